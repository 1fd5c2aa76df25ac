/*
 * Protects record bodies with one key. Seal and Open take the MAC path when there is a mac_ and
 * the AEAD path otherwise, then count the record in sequence_, which enters the MAC or the AEAD's
 * input. Both share that counter, so an object serves one direction, and records must pass in the
 * order of the wire. Open decrypts in place, and what it returns points into the caller's body.
 */
#include "security/tls/record/record_protection.h"

#include <algorithm>

#include "crypto/byte_utils.h"
#include "crypto/random/system_random.h"
#include "security/tls/wire/alerts.h"

namespace xelvantis {
namespace {

constexpr size_t kTagSize = TSymmetricAlgorithm::kTagSize;
constexpr size_t kSequenceSize = sizeof(uint64_t);
constexpr size_t kSaltSize = 4;
// The largest length byte, 255, and the 255 bytes it counts.
constexpr size_t kMaxPadding = 256;

// All ones when a < b, without a branch. Both are far below 2^63.
size_t MaskIfLess(size_t a, size_t b) { return 0 - ((a - b) >> 63); }

// The size of the padding with its length byte, or 0 when it is wrong or would reach into the MAC.
// The time taken depends only on the size of `data`. SSL 3.0 leaves the bytes of the padding free,
// but the padding must be shorter than a block (RFC 6101, section 5.2.3.2).
size_t PaddingSize(TByteView data, size_t mac_size, size_t block_size, bool ssl3) {
  // The length byte leaves itself out: a last byte of 3 means 4 bytes, all of value 3. The caller
  // makes sure that data is longer than the MAC, so the subtraction below cannot wrap.
  const size_t size = data.back() + size_t{1};
  size_t wrong = MaskIfLess(data.size() - mac_size, size) & 1;
  if (ssl3) wrong |= MaskIfLess(block_size, size) & 1;
  // Walks up to 256 bytes whatever the length byte says, and the mask drops differences beyond the
  // padding. For an ending of 3, 5, 3, 3 the size is 4, and the 5 leaves a bit in `wrong`, so the
  // result is 0.
  for (size_t i = 0; !ssl3 && i < std::min(data.size(), kMaxPadding); ++i) {
    wrong |= MaskIfLess(i, size) & (data[data.size() - 1 - i] ^ data.back());
  }
  return size & ~MaskIfLess(0, wrong);
}

// TLS 1.3 ends a fragment with its content type, and any number of zeros.
TPlainRecord UnwrapInnerType(TByteView data) {
  while (!data.empty() && data.back() == 0) data = data.first(data.size() - 1);
  // A record of zeros alone has no type, and a protected change_cipher_spec may not be: either
  // MUST end the connection with unexpected_message (RFC 8446, sections 5.4 and 5).
  AlertUnless(!data.empty() && data.back() != ctChangeCipherSpec, adUnexpectedMessage,
              seCorruptMessage);
  return {TScLayersHelper::ToContentType(data.back()), data.first(data.size() - 1)};
}

}  // namespace

TRecordProtection::TRecordProtection(TScSSLProtocol protocol,
                                     std::unique_ptr<TSymmetricAlgorithm> cipher, TByteView iv,
                                     std::unique_ptr<THashAlgorithm> mac)
    : protocol_(protocol), cipher_(std::move(cipher)), mac_(std::move(mac)) {
  // GCM authenticates by itself and must come without a MAC; every other mode accepted here must
  // bring one.
  if (!cipher_ || Mode() == cmCTR || (Mode() == cmGCM) == (mac_ != nullptr)) {
    throw EScError(seInvalidInputArgs);
  }
  // From TLS 1.1 on, each CBC record starts with its own IV of one block.
  if (Mode() == cmCBC && protocol >= spTls11) explicit_size_ = cipher_->BlockSize();
  if (Mode() != cmGCM) return;

  // A 4-byte salt leaves 8 bytes of the nonce to be sent with each record; a full-length IV leaves
  // none.
  AlertUnless(iv.size() == kSaltSize || iv.size() == iv_.size(), adDecodeError, seInvalidInputArgs);
  CopyToStart(iv, iv_);
  explicit_size_ = iv_.size() - iv.size();
  // Starts at random and then counts up, so no nonce comes twice under this key before 2^64
  // records.
  if (explicit_size_ > 0) next_explicit_nonce_ = Load<uint64_t>(RandomBytes(kSequenceSize).data());
}

void TRecordProtection::Seal(TRecordMessageInfo& header, TByteView fragment, TByteSpan body) {
  header.RecordLength =
      mac_ ? SealWithMac(header, fragment, body) : SealAead(header, fragment, body);
  ++sequence_;
}

TPlainRecord TRecordProtection::Open(const TRecordMessageInfo& header, TByteSpan body) {
  const TPlainRecord record =
      mac_ ? TPlainRecord{header.ContentType, OpenWithMac(header, body)} : OpenAead(header, body);
  // A record that fails throws before this and is not counted. Nor are those that TRecordLayer
  // takes in the clear, since they never come here.
  ++sequence_;
  return record;
}

size_t TRecordProtection::SealWithMac(const TRecordMessageInfo& header, TByteView fragment,
                                      TByteSpan body) {
  // CBC needs an IV that nobody can predict. Where there is no explicit part the span is empty.
  FillRandom(body.first(explicit_size_));
  cipher_->SetIV(body.first(explicit_size_));

  const TByteSpan data = body.subspan(explicit_size_);
  size_t size = CopyToStart(fragment, data).size();
  size += CopyToStart(ComputeMac(header, fragment), data.subspan(size)).size();
  if (Mode() == cmCBC) {
    // Never empty, as the length byte needs a place. With blocks of 16, a size of 21 gets 11 bytes
    // of value 10, and a size of 32 gets a whole block of value 15.
    const TByteSpan padding =
        data.subspan(size, cipher_->BlockSize() - size % cipher_->BlockSize());
    std::fill(padding.begin(), padding.end(), padding.size() - 1);
    if (protocol_ == spSsl3) FillRandom(padding.first(padding.size() - 1));
    size += padding.size();
  }
  cipher_->Encode(data.first(size));
  return explicit_size_ + size;
}

TByteView TRecordProtection::OpenWithMac(const TRecordMessageInfo& header, TByteSpan body) {
  const bool padded = Mode() == cmCBC;
  const size_t mac_size = mac_->GetHashSize();
  // Leaves room for at least the MAC and a length byte, on which PaddingSize relies. The explicit
  // IV is itself one block, so the whole body can be tested for whole blocks.
  AlertUnless(body.size() >= explicit_size_ + mac_size + (padded ? 1 : 0) &&
                  (!padded || body.size() % cipher_->BlockSize() == 0),
              adBadRecordMac, seInvalidMessageLength);
  cipher_->SetIV(body.first(explicit_size_));
  const TByteSpan data = body.subspan(explicit_size_);
  cipher_->Decode(data);

  // Bad padding costs a MAC too, and hashing the padding evens out the work, so that the time tells
  // as little about the plaintext as the alert does.
  const size_t padding =
      padded ? PaddingSize(data, mac_size, cipher_->BlockSize(), protocol_ == spSsl3) : 0;
  // Wrong padding counts as 0 here, which still gives a valid range to hash. For 48 bytes with 11
  // of padding and a MAC of 20, the fragment has 17.
  const TByteView fragment = data.first(data.size() - padding - mac_size);
  // A single | evaluates both sides, where || would stop at a wrong MAC.
  const int faults =
      ConstantTimeCompare(ComputeMac(header, fragment), data.subspan(fragment.size(), mac_size)) |
      static_cast<int>(padded && padding == 0);
  mac_->Initialize();
  mac_->Update(data.last(padding));
  AlertUnless(faults == 0, adBadRecordMac, seCorruptMessage);
  return fragment;
}

size_t TRecordProtection::SealAead(TRecordMessageInfo& header, TByteView fragment, TByteSpan body) {
  if (explicit_size_ > 0) StoreBE<uint64_t>(body.data(), next_explicit_nonce_++);
  const TByteSpan data = body.subspan(explicit_size_);
  size_t size = CopyToStart(fragment, data).size();
  // TLS 1.3 hides the real type behind the data and shows application_data outside. This must
  // precede StartAead, which authenticates the outer header.
  if (protocol_ == spTls13) data[size++] = std::exchange(header.ContentType, ctApplicationData);

  StartAead(header, body.first(explicit_size_), size);
  cipher_->Encode(data.first(size));
  CopyToStart(cipher_->GetTag(), data.subspan(size));
  return explicit_size_ + size + kTagSize;
}

TPlainRecord TRecordProtection::OpenAead(const TRecordMessageInfo& header, TByteSpan body) {
  AlertUnless(body.size() >= explicit_size_ + kTagSize, adBadRecordMac, seInvalidMessageLength);
  const TByteSpan data = body.first(body.size() - kTagSize).subspan(explicit_size_);
  StartAead(header, body.first(explicit_size_), data.size());
  cipher_->SetTag(body.last(kTagSize));
  try {
    cipher_->Decode(data);
  } catch (const EScError& error) {
    // TRecordLayer::Run answers a plain EScError with internal_error, so a failed tag has to
    // become bad_record_mac here.
    throw EScAlertError(adBadRecordMac, error.ErrorCode);
  }
  return protocol_ == spTls13 ? UnwrapInnerType(data) : TPlainRecord{header.ContentType, data};
}

// Sequence number, type, version and length. The header is a copy, so setting its length leaves
// the caller's alone.
std::array<uint8_t, 13> TRecordProtection::PseudoHeader(TRecordMessageInfo header,
                                                        size_t length) const {
  std::array<uint8_t, kSequenceSize + TRecordMessageInfo::kHeaderSize> bytes{};
  StoreBE<uint64_t>(bytes.data(), sequence_);
  header.RecordLength = length;
  header.WriteHeader(TByteSpan(bytes).subspan(kSequenceSize));
  return bytes;
}

TByteView TRecordProtection::ComputeMac(const TRecordMessageInfo& header, TByteView fragment) {
  const auto bytes = PseudoHeader(header, fragment.size());
  mac_->Initialize();
  if (protocol_ == spSsl3) {  // It leaves the version out.
    // The sequence number and the type, 9 bytes; the 2 of the version are skipped, and the length
    // follows.
    mac_->Update(TByteView(bytes).first(kSequenceSize + 1));
    mac_->Update(TByteView(bytes).last(2));
  } else {
    mac_->Update(bytes);
  }
  return mac_->TransformFinalBlock(fragment);
}

void TRecordProtection::StartAead(const TRecordMessageInfo& header, TByteView explicit_nonce,
                                  size_t length) {
  const bool tls13 = protocol_ == spTls13;
  // TLS 1.3 authenticates only the 5-byte header, with the length as sent: 100 bytes of data and
  // their type make 101, and 117 with the tag. Earlier versions authenticate all 13 bytes, with
  // the plaintext's length of 100.
  const auto bytes = PseudoHeader(header, tls13 ? length + kTagSize : length);
  cipher_->SetAAD(TByteView(bytes).subspan(tls13 ? kSequenceSize : 0));

  TNonce nonce = iv_;
  // Without an explicit nonce the sequence number makes each nonce unique, so it must never repeat
  // under one key. With one, the bytes of iv_ after the salt must be zero for it to come through
  // unchanged.
  XorBuffers(TByteSpan(nonce).subspan(kSaltSize),
             explicit_nonce.empty() ? TByteView(bytes).first(kSequenceSize) : explicit_nonce);
  cipher_->SetIV(nonce);
}

}  // namespace xelvantis
