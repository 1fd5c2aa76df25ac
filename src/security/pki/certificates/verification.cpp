// The checks of a certificate against its issuer, and of a chain (RFC 5280, section 6.1).

#include "security/pki/certificates/certificate.h"

namespace xelvantis {
namespace {

bool AllowsIntermediates(const TScExtensions& issuer, int count) {
  const auto* constraints = issuer.FindExtensionByClass<TScCertBasicConstraintsExtension>();
  return constraints == nullptr || count <= constraints->PathLengthConstraint.value_or(count);
}

// This is all that keeps an authority for mail or code signing from vouching for a server.
bool AllowsPurpose(const TScExtensions& issuer, std::string_view purpose) {
  const auto* usage = issuer.FindExtensionByClass<TScCertExtendedKeyUsageExtension>();
  return usage == nullptr || usage->Allows(purpose);
}

}  // namespace

TScCertificateTime CurrentCertificateTime() {
  return std::chrono::floor<std::chrono::seconds>(std::chrono::system_clock::now());
}

bool TScCertificate::IsSignedBy(const TScKey& key) const {
  const bool key_suits = key.GetKeyType() == algorithm_.KeyType ||
                         (key.GetKeyType() == ktRSA && algorithm_.KeyType == ktRSAPSS);
  return key_suits && key.VerifySign(signed_data_, signature_, algorithm_.HashAlgorithm,
                                     algorithm_.PaddingMode, algorithm_.PSSParams);
}

bool TScCertificate::IsAuthority() const {
  const auto* constraints = extensions_.FindExtensionByClass<TScCertBasicConstraintsExtension>();
  // Roots of version 1 come from before there were extensions.
  return constraints != nullptr ? constraints->CertificateAuthority
                                : version_ == 1 && GetSelfSigned();
}

void TScCertificate::VerifyOwnFields(TScCertificateStatusSet& status,
                                     TScCertificateTime now) const {
  if (now < not_before_ || now > not_after_) status.Add(csExpired);
  if (extensions_.HasUnhandledRestriction()) status.Add(csUnknownCriticalExtension);
}

void TScCertificate::VerifyCertificate(const TScCertificate& issuer,
                                       TScCertificateStatusSet& status,
                                       TScCertificateTime now) const {
  VerifyOwnFields(status, now);
  // A key that may sign certificates belongs to an authority (RFC 5280, section 4.2.1.9); an
  // anchor is taken as it is trusted.
  const auto* own_usage = extensions_.FindExtensionByClass<TScCertKeyUsageExtension>();
  if (own_usage != nullptr && own_usage->KeyUsages.Has(kfKeyCertSign) && !IsAuthority()) {
    status.Add(csInvalidKeyUsage);
  }
  if (!issuer_.Equals(issuer.subject_)) status.Add(csIssuerNotEqualSubject);
  if (!IsSignedBy(issuer.key_)) status.Add(csInvalidSignature);

  const TScHashAlgorithm hash = algorithm_.HashAlgorithm;
  if (hash == haSHA1) status.Add(csInsecureSignature);
  if (hash == haMD2 || hash == haMD4 || hash == haMD5) status.Add(csForbiddenSignature);

  if (!issuer.IsAuthority()) status.Add(csInvalidBasicConstraints);
  const auto* usage = issuer.extensions_.FindExtensionByClass<TScCertKeyUsageExtension>();
  if (usage != nullptr && !usage->KeyUsages.Has(kfKeyCertSign)) {
    status.Add(csInvalidKeyUsage);
  }
}

void TScCertificateChain::VerifyChain(const TScCertificates& chain, TScCertificateStatusSet& status,
                                      std::string_view purpose, TScCertificateTime now) {
  if (chain.empty()) throw EScError(seCertificateNotExists);
  chain.back()->VerifyOwnFields(status, now);

  int intermediates = 0;  // Below the issuer in hand; self-issued ones do not count.
  for (size_t i = 1; i < chain.size(); ++i) {
    const TScCertificate& issuer = *chain[i];
    chain[i - 1]->VerifyCertificate(issuer, status, now);
    if (!AllowsIntermediates(issuer.GetExtensions(), intermediates)) {
      status.Add(csInvalidBasicConstraints);
    }
    if (!AllowsPurpose(issuer.GetExtensions(), purpose)) status.Add(csInvalidKeyUsage);
    if (!issuer.IsSelfIssued()) ++intermediates;
  }
}

}  // namespace xelvantis
