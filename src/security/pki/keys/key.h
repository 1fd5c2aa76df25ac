#pragma once

#include <memory>
#include <optional>
#include <string>

#include "security/core/curves/ec_cryptography.h"
#include "security/core/suites/tls_types.h"
#include "security/pki/keys/algorithm_identifier.h"

namespace xelvantis {

class TRsaKey;

// A public key, with or without its private half. A cheap value whose const operations may run on
// many threads at once. Failures are EScError, and leave the key as it was.
//
// X25519, Ed25519 signing, ECDSA signing on the curves over a prime field, and RSA signing and
// decryption take no branch and no memory index from a secret; the rest runs in variable time:
// reading a private key, ECDSA signing on the binary curves, and ECDH and the making of keys on
// every curve but 25519.
class TScKey {
 public:
  // Loads DER, or the first key in a PEM text: a private key (PKCS #8, PKCS #1 or SEC 1) or a
  // SubjectPublicKeyInfo. Encrypted keys raise seUnsupportedKeyEncryption, and algorithms that the
  // library lacks seInvalidPublicKeyAlgorithm.
  void ImportFrom(TByteView data);
  void ImportFromFile(const std::string& file_name);
  // The key of a certificate. An algorithm or curve that the library lacks gives ktUnknown.
  static TScKey FromSubjectPublicKeyInfo(TByteView data);
  // A new key pair for key agreement, and on a Weierstrass curve for signatures too.
  void GenerateEC(TScECName curve);
  void GenerateEC(TScKExNamedGroupType group);

  TScKeyType GetKeyType() const { return type_; }
  // Raises seInvalidPublicKeyAlgorithm for ktUnknown.
  TScAsymmetricAlgorithm GetAlgorithm() const;
  // Of the modulus or the field; 0 for ktUnknown and ktDSA.
  int GetBitCount() const;
  bool GetIsPrivate() const;
  // The curve, the public point and the private scalar. Raises seInvalidPublicKeyAlgorithm for a
  // key that is not on a curve. Ed25519 keys have the CurveName x25519.
  const TScECData& GetECData() const;
  bool SamePublicKey(const TScKey& other) const;

  // Signs the hash of `data`, or with haNone `data` itself, which is the only way for Ed25519.
  // RSA needs pmPKCS1 or pmPSS (else seImproperPaddingMode); other keys ignore the padding. PSS
  // defaults to what TLS uses: MGF1 with the same hash, and a salt as long as the digest.
  // A key that cannot sign raises seCannotSignData.
  TBytes Sign(TByteView data, TScHashAlgorithm hash, TScPaddingMode padding,
              const std::optional<TScPSSParams>& pss = {}) const;
  TBytes SignHash(TByteView digest, TScHashAlgorithm hash, TScPaddingMode padding,
                  const std::optional<TScPSSParams>& pss = {}) const;
  // False for a malformed signature too, and when the hash or padding does not suit the key.
  bool VerifySign(TByteView data, TByteView signature, TScHashAlgorithm hash,
                  TScPaddingMode padding, const std::optional<TScPSSParams>& pss = {}) const;
  bool VerifyHashSign(TByteView digest, TByteView signature, TScHashAlgorithm hash,
                      TScPaddingMode padding, const std::optional<TScPSSParams>& pss = {}) const;

  // RSA with pmPKCS2 only. A bad padding raises seIPCorruptData, which a peer must never learn of.
  TBytes Encrypt(TByteView data, TScPaddingMode padding) const;
  TSecretBytes Decrypt(TByteView data, TScPaddingMode padding) const;
  // The plaintext when its padding is good and it is as long as `substitute`, otherwise
  // `substitute`. The choice is made without a branch (RFC 5246, section 7.4.7.1).
  TSecretBytes DecryptOrSubstitute(TByteView data, TByteView substitute) const;

  // This key's point as a peer expects it.
  TBytes EncodePublicPoint() const;
  // The secret agreed with the peer who sent `peer_point`. What is not a point of the curve raises
  // seWrongECPointFormat; the point at infinity, or an all-zero result, seInvalidInputArgs.
  TSecretBytes SharedSecret(TByteView peer_point) const;

 private:
  friend class TKeyDecoder;

  // Why this key can have no such signature, if so.
  std::optional<TScErrorCode> SignatureMisfit(TByteView digest, TScHashAlgorithm hash,
                                              TScPaddingMode padding) const;
  const TRsaKey& EncryptionKey(TScPaddingMode padding) const;
  const TRsaKey& DecryptionKey(TScPaddingMode padding) const;

  TScKeyType type_ = ktUnknown;
  std::shared_ptr<const TRsaKey> rsa_;
  TScECData ec_;
};

}  // namespace xelvantis
