/*
 * Carries out the operations of a key by passing them to its RSA half or to its curve. Most
 * methods branch on whether `rsa_` is set, and use `type_` where keys of the same kind differ in
 * what they may do. Signing and verifying share one check of key, hash and padding, which the
 * first turns into an exception and the second into false; encryption and decryption likewise
 * share the choice of key.
 */
#include "security/pki/keys/key.h"

#include "security/core/algorithms/cipher_factory.h"
#include "security/core/curves/named_curves.h"
#include "security/core/suites/cipher_suites.h"
#include "security/pki/keys/rsa.h"

namespace xelvantis {
namespace {

TBytes DigestOf(TByteView data, TScHashAlgorithm hash) {
  return hash == haNone ? ToBytes(data) : CipherFactory::CreateHash(hash)->ComputeHash(data);
}

}  // namespace

void TScKey::GenerateEC(TScECName curve) {
  // The pair is made in a local key, so a failure leaves this one as it was. Moving the whole
  // value over also drops a former `rsa_`, which would otherwise still decide the branches.
  TScKey key;
  key.type_ = curve == x25519 ? ktX25519 : ktECDSA;
  key.ec_.CurveName = curve;
  key.ec_.Cryptography = CreateCurve(curve);
  key.ec_.Cryptography->GenerateKeyPair(key.ec_, nullptr);
  *this = std::move(key);
}

void TScKey::GenerateEC(TScKExNamedGroupType group) {
  GenerateEC(TCipherSuites::NamedGroupToCurve(group));
}

TScAsymmetricAlgorithm TScKey::GetAlgorithm() const {
  if (type_ == ktUnknown) throw EScError(seInvalidPublicKeyAlgorithm);
  if (type_ == ktDSA) return aaDSA;
  return rsa_ ? aaRSA : aaEC;
}

int TScKey::GetBitCount() const {
  if (rsa_) return rsa_->BitCount();
  return ec_.Cryptography ? ec_.Cryptography->GetBitCount() : 0;
}

bool TScKey::GetIsPrivate() const {
  // Off the RSA side, std::monostate stands for a missing private half.
  return rsa_ ? rsa_->IsPrivate() : !std::holds_alternative<std::monostate>(ec_.PrivateKey);
}

const TScECData& TScKey::GetECData() const {
  if (!ec_.Cryptography) throw EScError(seInvalidPublicKeyAlgorithm);
  return ec_;
}

bool TScKey::SamePublicKey(const TScKey& other) const {
  // Equal types also ensure that `other.rsa_` is set when `rsa_` is. X25519 and Ed25519 keys share
  // a CurveName, so only the type tells them apart.
  if (type_ != other.type_) return false;
  if (rsa_) return rsa_->SamePublicKey(*other.rsa_);
  return ec_.Cryptography && ec_.CurveName == other.ec_.CurveName &&
         ec_.PublicPoint->Equals(*other.ec_.PublicPoint);
}

std::optional<TScErrorCode> TScKey::SignatureMisfit(TByteView digest, TScHashAlgorithm hash,
                                                    TScPaddingMode padding) const {
  if (!rsa_ && type_ != ktECDSA && type_ != ktEd25519) return seInvalidPublicKeyAlgorithm;
  // PSS suits both RSA types, but PKCS #1 v1.5 signatures only ktRSA; pmNone and pmPKCS2 suit
  // neither.
  if (rsa_ && padding != pmPSS && (padding != pmPKCS1 || type_ == ktRSAPSS)) {
    return seImproperPaddingMode;
  }
  // With haNone the input has no fixed length to check, and only PSS refuses it. A named hash
  // rules out Ed25519 and needs a digest of its exact size, such as 20 bytes for SHA-1.
  const bool hash_suits =
      hash == haNone ? !rsa_ || padding != pmPSS
                     : type_ != ktEd25519 && digest.size() == CipherFactory::GetHashSize(hash);
  if (!hash_suits) return seInvalidHashAlgorithm;
  return std::nullopt;
}

TBytes TScKey::Sign(TByteView data, TScHashAlgorithm hash, TScPaddingMode padding,
                    const std::optional<TScPSSParams>& pss) const {
  return SignHash(DigestOf(data, hash), hash, padding, pss);
}

TBytes TScKey::SignHash(TByteView digest, TScHashAlgorithm hash, TScPaddingMode padding,
                        const std::optional<TScPSSParams>& pss) const {
  if (!GetIsPrivate()) throw EScError(seCannotSignData);
  if (const auto misfit = SignatureMisfit(digest, hash, padding)) throw EScError(*misfit);
  // The check above lets only ECDSA and Ed25519 get here without `rsa_`, so the curve is there to
  // call.
  if (!rsa_) return ec_.Cryptography->Sign(digest, ec_.PrivateKey, *ec_.PublicPoint);
  if (padding == pmPKCS1) return rsa_->SignPkcs1(digest, hash);
  return rsa_->SignPss(digest, hash, pss.value_or(TScPSSParams{hash, digest.size()}));
}

bool TScKey::VerifySign(TByteView data, TByteView signature, TScHashAlgorithm hash,
                        TScPaddingMode padding, const std::optional<TScPSSParams>& pss) const {
  return VerifyHashSign(DigestOf(data, hash), signature, hash, padding, pss);
}

bool TScKey::VerifyHashSign(TByteView digest, TByteView signature, TScHashAlgorithm hash,
                            TScPaddingMode padding, const std::optional<TScPSSParams>& pss) const {
  if (SignatureMisfit(digest, hash, padding)) return false;
  if (rsa_ && padding == pmPKCS1) return rsa_->VerifyPkcs1(digest, hash, signature);
  if (rsa_) {
    return rsa_->VerifyPss(digest, hash, pss.value_or(TScPSSParams{hash, digest.size()}),
                           signature);
  }
  try {
    return ec_.Cryptography->Verify(digest, signature, *ec_.PublicPoint);
  } catch (const EScError& error) {
    // Only a malformed signature counts as a failed check; other errors go on to the caller.
    if (error.ErrorCode != seWrongDataFormat) throw;
    return false;
  }
}

const TRsaKey& TScKey::EncryptionKey(TScPaddingMode padding) const {
  // GetAlgorithm comes first because it raises for ktUnknown, which would otherwise be reported as
  // an EC key.
  if (GetAlgorithm() == aaDSA) throw EScError(seDSACannotEncrypt);
  if (!rsa_) throw EScError(seECCannotEncrypt);
  if (padding != pmPKCS2 || type_ == ktRSAPSS) throw EScError(seImproperPaddingMode);
  return *rsa_;
}

const TRsaKey& TScKey::DecryptionKey(TScPaddingMode padding) const {
  // The limits on encryption hold here too, so a PSS key is refused before its private half is
  // looked for.
  const TRsaKey& key = EncryptionKey(padding);
  if (!key.IsPrivate()) throw EScError(seCannotDecryptData);
  return key;
}

TBytes TScKey::Encrypt(TByteView data, TScPaddingMode padding) const {
  return EncryptionKey(padding).Encrypt(data);
}

TSecretBytes TScKey::Decrypt(TByteView data, TScPaddingMode padding) const {
  return DecryptionKey(padding).Decrypt(data);
}

TSecretBytes TScKey::DecryptOrSubstitute(TByteView data, TByteView substitute) const {
  // An unsuitable key still raises, before `data` is used; the substitute is no answer to that.
  return DecryptionKey(pmPKCS2).DecryptOrSubstitute(data, substitute);
}

TBytes TScKey::EncodePublicPoint() const {
  return GetECData().Cryptography->EncodePoint(*ec_.PublicPoint);
}

TSecretBytes TScKey::SharedSecret(TByteView peer_point) const {
  // The type is tested rather than the curve, since an Ed25519 key has a curve too but only signs.
  if (type_ != ktECDSA && type_ != ktX25519) throw EScError(seInvalidPublicKeyAlgorithm);
  if (!GetIsPrivate()) throw EScError(seKeyNotPrivate);
  const TScCustomECCryptography& curve = *ec_.Cryptography;
  TSecretBytes secret = curve.SharedSecret(*curve.DecodePoint(peer_point), ec_.PrivateKey);
  // Some X25519 points of small order give zeros whatever the private key is, so such a secret
  // would not depend on it.
  if (ConstantTimeEquals(secret, TBytes(secret.size()))) throw EScError(seInvalidInputArgs);
  return secret;
}

}  // namespace xelvantis
