#pragma once

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "runtime/streams/stream.h"
#include "security/pki/certificates/distinguished_name.h"
#include "security/pki/certificates/extensions.h"
#include "security/pki/keys/key.h"
#include "security/pki/oids.h"

namespace xelvantis {

// What can be wrong with a certificate or a chain; an empty set means nothing. Revocation is never
// checked, so the library itself reports none of the statuses that concern it.
enum TScCertificateStatus {
  csValid,
  csOtherError,
  csExpired,             // Or not valid yet.
  csInsecureSignature,   // SHA-1.
  csForbiddenSignature,  // MD2, MD4 or MD5, or a key weaker than the caller allows.
  csInvalidPolicies,
  csUnknownCriticalExtension,  // Or name constraints, which are not enforced.
  csCRLNotFound,
  csCRLIsNotValid,
  csCertificateIsRevoked,
  csInvalidBasicConstraints,
  csInvalidKeyUsage,
  csIssuerNotEqualSubject,
  csInvalidSubjectName,
  csUntrustedRoot,
  csInvalidSignature,  // Or one by an algorithm that the library lacks.
};
using TScCertificateStatusSet = TEnumSet<TScCertificateStatus>;

using TScCertificateTime = std::chrono::sys_seconds;
TScCertificateTime CurrentCertificateTime();

// Something that a storage keeps under a name.
class TScStorageItem {
 public:
  const std::string& Name() const { return name_; }
  void SetName(std::string name) { name_ = std::move(name); }
  // Whether its content has been loaded.
  bool Ready() const { return ready_; }
  void SetReady(bool ready) { ready_ = ready; }

 private:
  std::string name_;
  bool ready_ = false;
};

// An X.509 certificate, to which its private key may be attached. Its const operations may run on
// many threads at once. Failures are EScError, and leave the certificate as it was.
class TScCertificate : public TScStorageItem {
 public:
  // The only form to accept from a peer.
  void ImportFromDer(TByteView data);
  // DER, or the first certificate in a PEM text; seNonCertificate when there is none.
  void ImportFrom(TByteView data);
  void ImportFromStream(TStream& stream) { ImportFrom(stream.ReadToEnd()); }
  void ImportFromFile(const std::string& file_name) { ImportFrom(ReadFileBytes(file_name)); }
  // Raises seKeyNotPrivate for a public key, and seCertKeyCannotBeChanged for another pair's key.
  void AttachPrivateKey(const TScKey& key);

  const TBytes& GetRawData() const { return raw_; }
  // The DER of the part that the issuer signed.
  const TBytes& GetSignedData() const { return signed_data_; }
  const TScSignatureAlgorithmIdentifier& GetSignatureAlgorithm() const { return algorithm_; }
  int GetVersion() const { return version_; }
  const TScDistinguishedName& GetIssuerName() const { return issuer_; }
  const TScDistinguishedName& GetSubjectName() const { return subject_; }
  std::string GetIssuer() const { return issuer_.ShortText(); }
  std::string GetSubject() const { return subject_.ShortText(); }
  TScCertificateTime GetNotBefore() const { return not_before_; }
  TScCertificateTime GetNotAfter() const { return not_after_; }
  const TScKey& GetKey() const { return key_; }
  const TScExtensions& GetExtensions() const { return extensions_; }

  bool IsSelfIssued() const { return issuer_.Equals(subject_); }
  // Self-issued, and signed by its own key.
  bool GetSelfSigned() const { return IsSelfIssued() && IsSignedBy(key_); }
  bool IsSignedBy(const TScKey& key) const;

  // Adds what is wrong with this certificate alone: its dates, or an extension that is not handled.
  void VerifyOwnFields(TScCertificateStatusSet& status,
                       TScCertificateTime now = CurrentCertificateTime()) const;
  // Adds that, and what is wrong with it as issued by `issuer`: the name, the signature and its
  // hash, and the issuer's right to sign certificates.
  void VerifyCertificate(const TScCertificate& issuer, TScCertificateStatusSet& status,
                         TScCertificateTime now = CurrentCertificateTime()) const;

  // The operations of the certificate's key.
  TBytes Sign(TByteView data, TScHashAlgorithm hash, TScPaddingMode padding) const {
    return key_.Sign(data, hash, padding);
  }
  TBytes SignHash(TByteView digest, TScHashAlgorithm hash, TScPaddingMode padding) const {
    return key_.SignHash(digest, hash, padding);
  }
  bool VerifySign(TByteView data, TByteView signature, TScHashAlgorithm hash,
                  TScPaddingMode padding) const {
    return key_.VerifySign(data, signature, hash, padding);
  }
  bool VerifyHashSign(TByteView digest, TByteView signature, TScHashAlgorithm hash,
                      TScPaddingMode padding) const {
    return key_.VerifyHashSign(digest, signature, hash, padding);
  }

 private:
  void ReadSignedFields(TDerReader fields, TByteView outer_algorithm);
  bool IsAuthority() const;

  TBytes raw_;
  TBytes signed_data_;
  TBytes signature_;
  TScSignatureAlgorithmIdentifier algorithm_;
  int version_ = 1;
  TScDistinguishedName issuer_;
  TScDistinguishedName subject_;
  TScCertificateTime not_before_;
  TScCertificateTime not_after_;
  TScKey key_;
  TScExtensions extensions_;
};

using TScCertificatePtr = std::shared_ptr<const TScCertificate>;
using TScCertificates = std::vector<TScCertificatePtr>;

class TScCertificateChain {
 public:
  TScCertificateChain() = delete;

  // Adds what is wrong with a chain that runs from its leaf to its anchor. The last certificate is
  // taken on trust, so it must come from the caller's own store; its signature is not looked at,
  // but its dates and constraints are. Every issuer that has an extended key usage must list
  // `purpose` in it; the leaf's own is left to the caller. An empty chain raises
  // seCertificateNotExists.
  static void VerifyChain(const TScCertificates& chain, TScCertificateStatusSet& status,
                          std::string_view purpose = oid::kServerAuth,
                          TScCertificateTime now = CurrentCertificateTime());
};

}  // namespace xelvantis
