#pragma once

#include <memory>
#include <string_view>

#include "crypto/hash/hmac.h"

// The functions that stretch a secret into keys. Bad arguments raise seInvalidInputArgs.
namespace xelvantis {

// An endless stream of key material, made block by block. Each call goes on where the last ended.
class TDeriveBytes {
 public:
  virtual ~TDeriveBytes() = default;

  TSecretBytes GetBytes(size_t count);

 private:
  virtual TSecretBytes NextBlock() = 0;

  TSecretBytes block_;
  size_t position_ = 0;
};

// P_hash (RFC 5246, section 5).
class TExpansionDeriveBytes : public TDeriveBytes {
 public:
  TExpansionDeriveBytes(THashClass hash_class, TByteView secret, TByteView seed);

 private:
  TSecretBytes NextBlock() override;

  THMAC hmac_;
  TSecretBytes seed_;
  TSecretBytes chain_;  // A(i).
};

// The PRF of TLS 1.0 and 1.1 (RFC 2246, section 5).
class TPseudoRandomDeriveBytes1 final : public TDeriveBytes {
 public:
  TPseudoRandomDeriveBytes1(TByteView secret, std::string_view label, TByteView seed);

 private:
  TSecretBytes NextBlock() override;

  TExpansionDeriveBytes md5_;
  TExpansionDeriveBytes sha1_;
};

// The PRF of TLS 1.2, for a suite whose hash is `suite_hash`.
class TPseudoRandomDeriveBytes12 final : public TExpansionDeriveBytes {
 public:
  TPseudoRandomDeriveBytes12(TByteView secret, std::string_view label, TByteView seed,
                             TScHashAlgorithm suite_hash);
};

// The derivation of SSL 3.0 (RFC 6101, section 6.1), whose `seed` is the two randoms. It ends after
// 416 bytes, with seSsl3PseudoRandomError.
class TSsl3DeriveBytes final : public TDeriveBytes {
 public:
  TSsl3DeriveBytes(TByteView secret, TByteView seed);

 private:
  TSecretBytes NextBlock() override;

  TSecretBytes secret_;
  TSecretBytes seed_;
  size_t counter_ = 0;
};

// HKDF-Expand (RFC 5869), which ends after 255 blocks.
class THMACDeriveKeyBytes final : public TDeriveBytes {
 public:
  THMACDeriveKeyBytes(THashClass hash_class, TByteView prk, TByteView info);

 private:
  TSecretBytes NextBlock() override;

  THMAC hmac_;
  TSecretBytes info_;  // Followed by the counter.
  TSecretBytes previous_;
};

// The hash of the PRF, the key schedule and the transcript from TLS 1.2 on.
THashClass HandshakeHashClass(TScHashAlgorithm suite_hash);

TSecretBytes HkdfExtract(THashClass hash_class, TByteView salt, TByteView ikm);
// RFC 8446, section 7.1.
TSecretBytes HkdfExpandLabel(THashClass hash_class, TByteView secret, std::string_view label,
                             TByteView context, size_t length);

// The two one after the other.
TSecretBytes Concatenate(TByteView head, TByteView tail);

}  // namespace xelvantis
