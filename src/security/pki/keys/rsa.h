#pragma once

#include <memory>
#include <optional>

#include "security/core/bigint/montgomery.h"
#include "security/pki/keys/algorithm_identifier.h"

namespace xelvantis {

// An RSA key with the schemes of RFC 8017. Immutable. The private operations need IsPrivate().
class TRsaKey {
 public:
  // From the DER of an RSAPublicKey or a two-prime RSAPrivateKey. Numbers that make no key, or a
  // modulus outside 512 to 16384 bits, raise seBrokenKey.
  static TRsaKey DecodePublic(TByteView data);
  static TRsaKey DecodePrivate(TByteView data);

  int BitCount() const { return modulus_.Value().BitCount(); }
  bool IsPrivate() const { return secret_.has_value(); }
  bool SamePublicKey(const TRsaKey& other) const;

  // With haNone the digest is signed as it is, without a DigestInfo.
  TBytes SignPkcs1(TByteView digest, TScHashAlgorithm hash) const;
  bool VerifyPkcs1(TByteView digest, TScHashAlgorithm hash, TByteView signature) const;
  TBytes SignPss(TByteView digest, TScHashAlgorithm hash, const TScPSSParams& params) const;
  bool VerifyPss(TByteView digest, TScHashAlgorithm hash, const TScPSSParams& params,
                 TByteView signature) const;

  TBytes Encrypt(TByteView message) const;
  TSecretBytes Decrypt(TByteView ciphertext) const;
  TSecretBytes DecryptOrSubstitute(TByteView ciphertext, TByteView substitute) const;

 private:
  class TBlindingStock;
  struct TPrivatePart {
    TMontgomeryModulus P, Q;
    TBigInteger ExponentP, ExponentQ, InverseOfQ;
  };

  explicit TRsaKey(TDerReader& numbers);

  size_t Size() const { return static_cast<size_t>(modulus_.Value().ByteCount()); }
  // Both take and give blocks of Size() bytes, and give nothing for a number beyond the modulus.
  std::optional<TBytes> PublicOperation(TByteView block) const;
  std::optional<TSecretBytes> PrivateOperation(TByteView block) const;
  std::optional<TBigInteger> BlockToNumber(TByteView block) const;
  TBytes SignBlock(const std::optional<TBytes>& block) const;

  // Both give nothing when the key is too short for the content.
  std::optional<TBytes> Pkcs1Block(TByteView digest, TScHashAlgorithm hash) const;
  std::optional<TBytes> PssBlock(TByteView digest, TScHashAlgorithm hash,
                                 TScHashAlgorithm mask_hash, TByteView salt) const;
  // The number of bytes in a PSS encoding, which has one bit less than the modulus.
  size_t PssSize() const { return static_cast<size_t>(BitCount() + 6) / 8; }

  TMontgomeryModulus modulus_;
  TBigInteger exponent_;
  std::optional<TPrivatePart> secret_;
  std::shared_ptr<TBlindingStock> blindings_;  // Shared by the copies of a private key.
};

}  // namespace xelvantis
