/*
 * Builds and takes apart SSH binary packets. Encode compresses, pads and protects a payload into
 * buffer_; TryDecode waits until a whole packet has been received, undoes those steps and leaves
 * the payload in buffer_. SetCipher picks one of four schemes, which decides what is encrypted,
 * what the tag covers and in which order. sequence_number_ goes up once per packet and enters the
 * tag, except under GCM, where the cipher keeps its own counter, so packets must be handled
 * strictly in order.
 */
#include "security/tls/ssh/packet.h"

#include <algorithm>

#include "crypto/error.h"
#include "security/tls/ssh/messages.h"
#include "security/tls/ssh/plain_socket.h"

namespace xelvantis {
namespace {

constexpr size_t kMinPadding = 4;
constexpr size_t kSmallBlock = 8;
constexpr size_t kLargeBlock = 16;

void CheckTag(TByteView computed, TByteView received) {
  if (!ConstantTimeEquals(computed, received)) throw EScError(seHashVerificationNotCorrespond);
}

// Runs a step of the compressor, turning its failure, or a result of false, into an EScError.
template <class Step>
void RunCompressor(std::string_view message, const Step& step) {
  std::string reason(kNoCompleteOutput);
  try {
    if (step()) return;
  } catch (const std::exception& error) {
    reason = error.what();
  }
  throw EScError::CreateFmt(seCompressionNotSupported, message, reason);
}

}  // namespace

// Takes effect from the next packet, while sequence_number_ runs on. A second cipher selects
// ChaCha20-Poly1305 whatever the flag says, and a GCM cipher overrides encrypt_then_mac.
void TSsh2Packet::SetCipher(std::unique_ptr<ICryptoTransform> cipher,
                            std::unique_ptr<ICryptoTransform> second_cipher,
                            std::unique_ptr<IHashTransform> mac, bool encrypt_then_mac) {
  Require(cipher || !second_cipher);
  mac_ = std::move(mac);
  if (second_cipher) {
    scheme_ = kChaChaPoly;
    length_cipher_ = std::move(cipher);
    cipher_ = std::move(second_cipher);
    // SSH combines the bare stream with plain Poly1305, which is not the AEAD of RFC 8439.
    length_cipher_->SetMode(cmCTR);
    cipher_->SetMode(cmCTR);
    return;
  }
  length_cipher_.reset();
  cipher_ = std::move(cipher);
  const bool gcm = cipher_ && cipher_->GetMode() == cmGCM;
  scheme_ = gcm ? kGcm : encrypt_then_mac ? kEncryptThenMac : kEncryptAndMac;
}

size_t TSsh2Packet::GetMACSize() const {
  if (scheme_ == kGcm || scheme_ == kChaChaPoly) return ICryptoTransform::kTagSize;
  return mac_ ? mac_->GetHashSize() : 0;
}

size_t TSsh2Packet::BlockSize() const {
  return cipher_ && cipher_->BlockSize() == kLargeBlock ? kLargeBlock : kSmallBlock;
}

// Under encrypt-and-MAC the length sits inside the first cipher block, so that whole block must be
// decrypted to read it; the other schemes can read the field's four bytes alone.
size_t TSsh2Packet::FirstPieceSize() const {
  return scheme_ == kEncryptAndMac && cipher_ ? BlockSize() : kLengthSize;
}

// Each packet gets its own nonce: eight zero bytes, then the sequence number in big-endian order,
// so number 258 ends in 0, 0, 1, 2.
void TSsh2Packet::RestartStream(ICryptoTransform& cipher) const {
  std::array<uint8_t, 12> nonce{};
  StoreBE<uint32_t>(&nonce[8], sequence_number_);
  cipher.SetIV(nonce);
}

// The sequence number is hashed in front of the packet but not sent with it, so a dropped or
// reordered packet fails the check. Without a MAC the result is empty.
TByteView TSsh2Packet::ComputeMAC(TByteView packet) const {
  if (!mac_) return {};
  std::array<uint8_t, sizeof(uint32_t)> sequence_number;
  StoreBE<uint32_t>(sequence_number.data(), sequence_number_);
  mac_->Initialize();
  mac_->Update(sequence_number);
  return mac_->TransformFinalBlock(packet);
}

void TSsh2Packet::Encode(TByteView payload, IScRandom& random) {
  TBytes compressed;
  if (compression_) payload = compressed = Compress(payload);

  const size_t block = BlockSize();
  // The padding fills up the last block and is at least four bytes long. With 16-byte blocks under
  // encrypt-and-MAC it starts at 11: a payload of 5 gets 11 - 5 = 6, making 16 bytes in all, while
  // one of 10 gets 11 + 16 - 10 = 17, making 32.
  size_t padding = kLargeBlock - AlignedLengthSize() - 1;
  const size_t excess = payload.size() % block;
  padding = padding < excess + kMinPadding ? padding + block - excess : padding - excess;
  packet_length_ = 1 + payload.size() + padding;
  if (packet_length_ > UINT32_MAX) throw EScError(seInvalidPacketSize, packet_length_);

  buffer_.resize(kLengthSize + packet_length_ + GetMACSize());
  const TByteSpan packet = TByteSpan(buffer_).first(kLengthSize + packet_length_);
  StoreBE<uint32_t>(packet.data(), packet_length_);
  packet[kLengthSize] = static_cast<uint8_t>(padding);
  CopyBytes(payload, &packet[kLengthSize + 1]);
  random.Random(packet.last(padding));

  Protect(packet, TByteSpan(buffer_).subspan(packet.size()));
  ++sequence_number_;
}

void TSsh2Packet::Protect(TByteSpan packet, TByteSpan tag) const {
  const TByteSpan length = packet.first(kLengthSize);
  const TByteSpan body = packet.subspan(kLengthSize);
  switch (scheme_) {
    case kEncryptAndMac:
      // The MAC covers the plaintext, so it must be computed before the packet is encrypted in
      // place.
      CopyBytes(ComputeMAC(packet), tag.data());
      if (cipher_) cipher_->Encode(packet);
      break;
    case kEncryptThenMac:
      if (cipher_) cipher_->Encode(body);
      CopyBytes(ComputeMAC(packet), tag.data());
      break;
    case kGcm:
      cipher_->SetAAD(length);
      cipher_->Encode(body);
      CopyBytes(cipher_->GetTag(), tag.data());
      cipher_->IncrementInvocationCounter();
      break;
    case kChaChaPoly:
      RestartStream(*length_cipher_);
      length_cipher_->Encode(length);
      RestartStream(*cipher_);
      cipher_->IncrementCounter();  // block 0 keys Poly1305
      cipher_->Encode(body);
      CopyBytes(cipher_->ComputeTag(packet), tag.data());
      break;
  }
}

void TSsh2Packet::Send(TPlainSocket& socket) const { socket.Write(Wire()); }

bool TSsh2Packet::TryDecode(TDataPacket& data, int& needed) {
  const TByteSpan unread = data.Unread();
  const auto lacks = [&](size_t size) {
    needed = size > unread.size() ? static_cast<int>(size - unread.size()) : 0;
    return needed > 0;
  };
  needed = 0;
  if (unread.empty()) return false;
  // ReadLength may decrypt the first block in place, so it must succeed only once per packet;
  // arriving_length_ keeps the result while the rest arrives.
  if (arriving_length_ == 0) {
    if (lacks(FirstPieceSize())) return false;
    arriving_length_ = ReadLength(unread.first(FirstPieceSize()));
  }

  const size_t packet_size = kLengthSize + arriving_length_;
  if (lacks(packet_size + GetMACSize())) {
    if (needed > kMaxSshPacketSize) throw EScError(seInvalidPacketSize, needed);
    return false;
  }
  Decode(unread.first(packet_size), unread.subspan(packet_size, GetMACSize()));
  data.ReadOffset += packet_size + GetMACSize();
  arriving_length_ = 0;
  return true;
}

size_t TSsh2Packet::ReadLength(TByteSpan first_piece) const {
  if (scheme_ == kEncryptAndMac && cipher_) cipher_->Decode(first_piece);
  auto field = Load<std::array<uint8_t, kLengthSize>>(first_piece.data());
  if (scheme_ == kChaChaPoly) {
    // Only the copy, since the tag covers the field as it arrived.
    RestartStream(*length_cipher_);
    length_cipher_->Decode(field);
  }
  const size_t length = LoadBE<uint32_t>(field.data());
  // The tag has not been checked yet, so the length is bounded before anything relies on it. With
  // 16-byte blocks under encrypt-and-MAC, 28 passes, as 4 + 28 is 32, and 30 does not.
  if (length < 1 || length > kMaxSshPacketSize ||
      (AlignedLengthSize() + length) % BlockSize() != 0) {
    throw EScError(seInvalidPacketSize, length);
  }
  return length;
}

void TSsh2Packet::Unprotect(TByteSpan packet, TByteView tag) const {
  const TByteSpan body = packet.subspan(kLengthSize);
  switch (scheme_) {
    case kEncryptAndMac:
      // ReadLength has already decrypted the first block, and the cipher carries on from there.
      if (cipher_) cipher_->Decode(packet.subspan(FirstPieceSize()));
      CheckTag(ComputeMAC(packet), tag);
      break;
    case kEncryptThenMac:
      CheckTag(ComputeMAC(packet), tag);
      if (cipher_) cipher_->Decode(body);
      break;
    case kGcm:
      cipher_->SetAAD(packet.first(kLengthSize));
      cipher_->SetTag(tag);
      cipher_->Decode(body);
      cipher_->IncrementInvocationCounter();
      break;
    case kChaChaPoly:
      RestartStream(*cipher_);
      CheckTag(cipher_->ComputeTag(packet), tag);  // leaves the stream at block 1
      cipher_->Decode(body);
      break;
  }
}

void TSsh2Packet::Decode(TByteSpan packet, TByteView tag) {
  Unprotect(packet, tag);
  const size_t padding = packet[kLengthSize];
  const TByteView padded = packet.subspan(kLengthSize + 1);
  // At least one payload byte must remain: with 12 bytes after the padding count, a padding of 11
  // passes and 12 throws.
  if (padding < kMinPadding || padding >= padded.size()) throw EScError(seInvalidPaddingSize);

  const TByteView payload = padded.first(padded.size() - padding);
  if (compression_) {
    Decompress(payload);
  } else {
    buffer_.assign(payload.begin(), payload.end());
  }
  packet_length_ = buffer_.size();
  ++sequence_number_;
}

TBytes TSsh2Packet::Compress(TByteView payload) const {
  constexpr size_t kStep = 256;
  // Leaves a tenth and 12 bytes to spare, rounded up to a multiple of 256: a payload of 1000 gets
  // 1367 / 256 * 256 = 1280 bytes.
  TBytes output((payload.size() + payload.size() / 10 + kStep + 11) / kStep * kStep);
  size_t written = 0;
  RunCompressor(kPacketCompressionFailed, [&] {
    return compression_->Compress(payload, output, written, /*last=*/false) && written > 0;
  });
  output.resize(written);
  return output;
}

void TSsh2Packet::Decompress(TByteView source) {
  constexpr size_t kLimit = kMaxSshPacketSize;
  size_t total = 0;
  RunCompressor(kPacketDecompressionFailed, [&] {
    // Each pass offers more room: 1000 source bytes get 4000 at first, then 8000 beyond what was
    // written. A pass that neither consumes nor produces anything is a failure.
    for (size_t room = 4 * source.size(); total <= kLimit; room = std::min(2 * room, kLimit)) {
      // One byte beyond the limit shows that it was passed.
      buffer_.resize(std::min(total + room, kLimit + 1));
      const size_t unread = source.size();
      size_t written = 0;
      const bool done =
          compression_->Decompress(source, TByteSpan(buffer_).subspan(total), written);
      total += written;
      if (done) return total > 0;
      if (written == 0 && source.size() == unread) return false;
    }
    return true;
  });
  if (total > kLimit) throw EScError(seInvalidPacketSize, total);
  buffer_.resize(total);
}

// PacketReceived may switch the ciphers, since by then its packet is fully consumed and the next
// one is not yet begun.
int TSsh2DataHandler::ProcessData(TDataPacket& data) {
  if (failed_) return 0;
  try {
    int needed = 0;
    while (packet_.TryDecode(data, needed)) PacketReceived(packet_);
    data.Compact();
    return needed;
  } catch (const EScError& error) {
    failed_ = true;
    HandleError(error);
    return 0;
  }
}

const TSsh2Packet* TSsh2DataHandler::GetPacket(TDataPacket& data, int& needed) {
  if (!packet_.TryDecode(data, needed)) return nullptr;
  // Compact moves only the bytes in `data`; packet_ holds its own copy of the payload, which lasts
  // until the next packet is decoded.
  data.Compact();
  return &packet_;
}

}  // namespace xelvantis
