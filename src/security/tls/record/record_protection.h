#pragma once

#include <array>
#include <memory>

#include "crypto/cipher/symmetric_algorithm.h"
#include "crypto/hash/hash_algorithm.h"
#include "security/tls/record/record_message.h"

namespace xelvantis {

struct TPlainRecord {
  TScContentType ContentType;
  TByteView Fragment;
};

// The keys and the sequence number of one direction, and the form that they give to records:
//
//   stream             E(fragment, MAC)
//   CBC                E(fragment, MAC, padding), from TLS 1.1 on behind an IV
//   AEAD, TLS 1.2      E(fragment), tag; with AES behind 8 bytes of the nonce
//   AEAD, TLS 1.3      E(fragment, content type), tag
class TRecordProtection {
 public:
  // The most by which Seal makes a body longer than its fragment.
  static constexpr size_t kMaxOverhead = 128;

  // An AEAD cipher has no `mac`, and an `iv` of 4 or 12 bytes. The others have their IV set.
  TRecordProtection(TScSSLProtocol protocol, std::unique_ptr<TSymmetricAlgorithm> cipher,
                    TByteView iv, std::unique_ptr<THashAlgorithm> mac);

  // Writes the body that carries `fragment`, and makes `header` the one that goes with it.
  void Seal(TRecordMessageInfo& header, TByteView fragment, TByteSpan body);
  // Decrypts in place. Whatever is wrong with the record, the alert is bad_record_mac; but under
  // TLS 1.3 a plaintext that names no type, or that of change_cipher_spec, is unexpected.
  TPlainRecord Open(const TRecordMessageInfo& header, TByteSpan body);

  uint64_t Sequence() const { return sequence_; }
  TCipherMode Mode() const { return cipher_->GetMode(); }

 private:
  using TNonce = TSecret<std::array<uint8_t, 12>>;

  size_t SealWithMac(const TRecordMessageInfo& header, TByteView fragment, TByteSpan body);
  size_t SealAead(TRecordMessageInfo& header, TByteView fragment, TByteSpan body);
  TByteView OpenWithMac(const TRecordMessageInfo& header, TByteSpan body);
  TPlainRecord OpenAead(const TRecordMessageInfo& header, TByteSpan body);

  // The sequence number and the header of the plain record, which a MAC or a tag covers.
  std::array<uint8_t, 13> PseudoHeader(TRecordMessageInfo header, size_t length) const;
  TByteView ComputeMac(const TRecordMessageInfo& header, TByteView fragment);
  void StartAead(const TRecordMessageInfo& header, TByteView explicit_nonce, size_t length);

  const TScSSLProtocol protocol_;
  const std::unique_ptr<TSymmetricAlgorithm> cipher_;
  const std::unique_ptr<THashAlgorithm> mac_;
  TNonce iv_;
  size_t explicit_size_ = 0;  // Of the IV or nonce that each record carries.
  uint64_t next_explicit_nonce_ = 0;
  uint64_t sequence_ = 0;
};

}  // namespace xelvantis
