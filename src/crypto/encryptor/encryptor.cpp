#include "crypto/encryptor/encryptor.h"

#include <algorithm>
#include <limits>

#include "crypto/byte_utils.h"
#include "crypto/encryptor/messages.h"
#include "crypto/error.h"
#include "foundation/base/memory/buffers.h"
#include "foundation/blob/blob.h"
#include "runtime/text/text.h"

namespace xelvantis {
namespace {

using enum TDecryptStatus;

constexpr std::array<uint8_t, 16> kTag = {0xc5, 0x44, 0xe5, 0x29, 0x2c, 0x9c, 0x42, 0xa5,
                                          0xb9, 0x4f, 0xe2, 0x79, 0x12, 0x70, 0x29, 0x01};
constexpr uint32_t kMarker = 0xbaadf00d;  // Written, and never checked.

// Where the parts of a stored value begin.
constexpr size_t kIvOffset = 16;
constexpr size_t kCipherOffset = 24;
constexpr size_t kLengthOffset = 28;
constexpr size_t kValueOffset = 32;
constexpr size_t kIvSize = kCipherOffset - kIvOffset;

// How much is decrypted at a time: a multiple of every block size.
constexpr size_t kPieceSize = 16 * 1024;

[[noreturn]] void RaiseUnsupportedType(TDataType type) {
  throw Exception(Format(encryptor_messages::kUnsupportedType, type));
}

[[noreturn]] void RaiseInvalidSize() { throw Exception(encryptor_messages::kInvalidSize); }

bool HasTag(TByteView stored) {
  return stored.size() >= kTag.size() && SameBytes(stored.first(kTag.size()), kTag);
}

size_t DigestSize(const std::unique_ptr<THashAlgorithm>& hash) {
  return hash ? hash->GetHashSize() : 0;
}

// A text field's size, and the bytes that it spells as far as it is hexadecimal.
struct THexField {
  size_t Size;
  TBytes Bytes;
  bool Whole;  // Nothing but a column's padding follows them.
};

template <class Char>
THexField ReadHexField(std::basic_string_view<Char> text, bool is_string,
                       size_t (*decode)(std::basic_string_view<Char>, TByteSpan)) {
  if (is_string) text = text.substr(0, text.find(Char{}));
  TBytes bytes(text.size() / 2);
  bytes.resize(decode(text, bytes));
  const bool whole = Trim(text.substr(2 * bytes.size())).empty();
  return {is_string ? text.size() : text.size() * sizeof(Char), std::move(bytes), whole};
}

THexField ReadHexField(TByteView data, TDataType type) {
  switch (type) {
    case dtString:
    case dtTextBlob: return ReadHexField(AsText(data), type == dtString, HexToBinA);
    case dtWideString:
    case dtWideTextBlob:
      return ReadHexField<char16_t>(LoadUtf16(data), type == dtWideString, HexToBinW);
    default: RaiseUnsupportedType(type);
  }
}

}  // namespace

TBytes TCREncryptor::EncryptBuffer(TByteView plain) {
  InitCipher();
  if (DataHeader == ehNone) {
    TBytes stored = ToBytes(plain);
    StartCipher({});
    cipher_->Encode(stored);
    return stored;
  }
  if (plain.size() > std::numeric_limits<uint32_t>::max()) RaiseInvalidSize();

  const auto hash = CreateHash();
  const size_t value_end = kValueOffset + plain.size();
  const size_t blocks = (value_end - kCipherOffset + DigestSize(hash)) / cipher_->BlockSize() + 1;
  TBytes stored(kCipherOffset + blocks * cipher_->BlockSize());
  const TByteSpan body = TByteSpan(stored).first(stored.size() - DigestSize(hash));
  const TByteSpan iv = body.subspan(kIvOffset, kIvSize);

  GetRandom().Random(iv);
  GetRandom().Random(body.subspan(value_end));
  CopyToStart(kTag, body);
  PutIntLE(kMarker, &body[kCipherOffset]);
  PutIntLE(plain.size(), &body[kLengthOffset]);
  CopyToStart(plain, body.subspan(kValueOffset));
  if (hash) CopyBytes(hash->TransformFinalBlock(plain), &stored[body.size()]);

  StartCipher(iv);
  cipher_->Encode(body.subspan(kCipherOffset));
  return stored;
}

TEncryptedValue TCREncryptor::EncryptValue(TByteView plain, TDataType type) {
  TBytes stored = EncryptBuffer(plain);
  const size_t size = stored.size();
  switch (type) {
    case dtBytes: return {std::move(stored), size};
    case dtString: return {ToHex(stored), 2 * size};
    case dtWideString: return {ToUtf16(ToHex(stored)), 2 * size};
    case dtTextBlob: return {ToBytes(ToHex(stored)), 2 * size};
    case dtWideTextBlob: return {ToBytes(AsBytes(ToUtf16(ToHex(stored)))), 4 * size};
    default: RaiseUnsupportedType(type);
  }
}

TDecryptResult TCREncryptor::DecryptValue(TByteSpan data, TDataType type) {
  InitCipher();
  if (type == dtBytes) {
    if (DataHeader == ehNone) return DecryptBinary(data, data);
    if (!HasTag(data)) return {data.size(), kNotEncrypted};
    return DecryptBinary(data.first(SizeWithoutColumnPadding(data)), data);
  }
  const THexField field = ReadHexField(data, type);
  if (DataHeader != ehNone && !HasTag(field.Bytes)) return {field.Size, kNotEncrypted};
  // Without a header nothing else would show that the value had been cut at a bad character.
  if (DataHeader == ehNone && !field.Whole) throw EInvalidEncData(ErrorMessage(seInvalidEncData));
  return DecryptBinary(field.Bytes, data);
}

// `dest` changes only once the value is accepted.
TDecryptResult TCREncryptor::DecryptBinary(TByteView stored, TByteSpan dest) {
  const TReader read = [&](size_t position, TByteSpan buffer) {
    CopyToStart(stored.subspan(position, buffer.size()), buffer);
  };
  const auto hash = CreateHash();
  const size_t end = CheckStoredSize(stored.size(), DigestSize(hash));
  TSecretBytes plain;
  DecryptPieces(read, end,
                [&](TByteView piece) { plain.insert(plain.end(), piece.begin(), piece.end()); });
  if (hash) {
    hash->Update(plain);
    if (!AcceptDigest(read, end, *hash)) return {0, kSkipped};
  }
  return {CopyToStart(plain, dest).size(), kDecrypted};
}

TDecryptResult TCREncryptor::DecryptValue(TBlob& blob) {
  InitCipher();
  const TReader read = [&](size_t position, TByteSpan buffer) {
    if (blob.Read(position, buffer.size(), buffer) != buffer.size()) RaiseInvalidSize();
  };
  if (DataHeader != ehNone) {
    TBytes start(std::min(blob.GetSize(), kTag.size()));
    read(0, start);
    if (!HasTag(start)) return {blob.GetSize(), kNotEncrypted};
  }
  const auto hash = CreateHash();
  const size_t end = CheckStoredSize(blob.GetSize(), DigestSize(hash));

  // The digest is checked in a pass of its own, so that a failure leaves the stored value intact.
  if (hash && InvalidHashAction != ihIgnoreError) {
    DecryptPieces(read, end, [&](TByteView piece) { hash->Update(piece); });
    if (!AcceptDigest(read, end, *hash)) {
      blob.GetData().Truncate(0);
      return {0, kSkipped};
    }
  }
  // Writing to the content itself keeps the BLOB from counting as changed.
  size_t size = 0;
  DecryptPieces(read, end, [&](TByteView piece) { size = blob.GetData().Write(size, piece); });
  blob.GetData().Truncate(size);
  return {size, kDecrypted};
}

// A fixed-length column pads a value with zeros, and the value itself may end in some.
size_t TCREncryptor::SizeWithoutColumnPadding(TByteView stored) const {
  const size_t block_size = cipher_->BlockSize();
  size_t size = stored.size();
  while (size > kCipherOffset + block_size && stored[size - 1] == 0) --size;
  if (size < kValueOffset) RaiseInvalidSize();
  size = kCipherOffset + (size - kCipherOffset + block_size - 1) / block_size * block_size;
  if (size > stored.size()) RaiseInvalidSize();
  return size;
}

// Returns where the encrypted part of a stored value of `size` bytes ends.
size_t TCREncryptor::CheckStoredSize(size_t size, size_t digest_size) const {
  if (DataHeader != ehNone &&
      (size < kValueOffset + digest_size || (size - kCipherOffset) % cipher_->BlockSize() != 0)) {
    RaiseInvalidSize();
  }
  return size - digest_size;
}

// Hands `write` the plain value, piece by piece, never ahead of what has been read.
void TCREncryptor::DecryptPieces(const TReader& read, size_t end, const TWriter& write) {
  std::array<uint8_t, kIvSize> iv{};
  size_t position = 0;
  if (DataHeader != ehNone) {
    read(kIvOffset, iv);
    position = kCipherOffset;
  }
  StartCipher(iv);

  TSecretBytes buffer(std::min(kPieceSize, end - position));
  for (size_t value_end = end; position < value_end; position += buffer.size()) {
    buffer.resize(std::min(buffer.size(), end - position));
    read(position, buffer);
    cipher_->Decode(buffer);
    size_t skipped = 0;
    if (DataHeader != ehNone && position == kCipherOffset) {
      value_end = kValueOffset + size_t{GetIntLE(&buffer[kLengthOffset - kCipherOffset])};
      if (value_end > end) throw EInvalidEncData(ErrorMessage(seInvalidEncData));
      skipped = kValueOffset - kCipherOffset;
    }
    write(TByteView(buffer).first(std::min(buffer.size(), value_end - position)).subspan(skipped));
  }
}

// Compares the digest of what `hash` was fed with the stored one, and reacts to a mismatch.
bool TCREncryptor::AcceptDigest(const TReader& read, size_t position, THashAlgorithm& hash) const {
  TBytes stored_digest(hash.GetHashSize());
  read(position, stored_digest);
  if (ConstantTimeEquals(hash.TransformFinalBlock(), stored_digest)) return true;
  if (InvalidHashAction == ihFail) throw EInvalidHash(encryptor_messages::kInvalidHash);
  return InvalidHashAction == ihIgnoreError;
}

}  // namespace xelvantis
