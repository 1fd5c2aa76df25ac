#include "security/tls/handshake/certificate_chain.h"

#include <algorithm>
#include <mutex>

#include "runtime/threads/immortal.h"
#include "security/core/utils/text_utils.h"
#include "security/pki/oids.h"
#include "security/tls/socket/socket_address.h"

namespace xelvantis {
namespace {

constexpr size_t kMinWildcardLabels = 3;

struct TSystemRoots {
  std::recursive_mutex Mutex;
  std::shared_ptr<TScStorage> Storage;
};

// From the leaf upwards, for as long as an issuer was sent. A root that the peer sent proves
// nothing, and is left out.
TScCertificates BuildChain(const TScCertificates& certificates) {
  TScCertificates chain{certificates.front()};
  TScCertificates rest(certificates.begin() + 1, certificates.end());
  while (!chain.back()->IsSelfIssued()) {
    const auto issuer = std::ranges::find_if(rest, [&](const TScCertificatePtr& candidate) {
      return candidate->GetSubjectName().Equals(chain.back()->GetIssuerName());
    });
    if (issuer == rest.end() || (*issuer)->IsSelfIssued()) break;
    chain.push_back(*issuer);
    rest.erase(issuer);
  }
  // Servers still send this root as signed by an older one that has expired.
  if (chain.size() > 1 && chain.back()->GetIssuer() == "DST Root CA X3" &&
      chain.back()->GetSubject() == "ISRG Root X1") {
    chain.pop_back();
  }
  return chain;
}

bool AppendIssuerFrom(TScStorage& storage, TScCertificates& chain) {
  auto issuer = storage.Certificates().FindCertificateBySubject(chain.back()->GetIssuerName());
  if (!issuer) return false;
  chain.push_back(std::move(issuer));
  return true;
}

// False when no trusted certificate has the name of the chain's last issuer.
bool AppendAnchor(const TScSecurityOptions& options, TScCertificates& chain) {
  if (options.CACertificate) {
    chain.push_back(options.CACertificate);
    return true;
  }
  const auto system = SystemStorage();
  if (AppendIssuerFrom(*system, chain)) return true;
  if (!options.Storage || !AppendIssuerFrom(*options.Storage, chain)) return false;
  if (!chain.back()->GetSelfSigned()) AppendIssuerFrom(*system, chain);
  return true;
}

std::string_view PurposeOfPeer(const TScSecurityOptions& options) {
  return options.IsServer ? oid::kClientAuth : oid::kServerAuth;
}

TScCertificateStatusSet VerifyTrust(const TScSecurityOptions& options, TScCertificates& chain) {
  TScCertificateStatusSet status;
  if (chain.size() == 1 && chain[0]->GetSelfSigned()) {
    if (!options.TrustSelfSignedCertificate) return {csOtherError, csUntrustedRoot};
    chain[0]->VerifyOwnFields(status);
    return status;
  }
  if (!AppendAnchor(options, chain)) status.Add(csUntrustedRoot);
  TScCertificateChain::VerifyChain(chain, status, PurposeOfPeer(options));
  if (options.CACertificate) chain.pop_back();
  return status;
}

bool IsIssuedTo(const TScCertificate& leaf, const std::string& host) {
  const auto address = ParseAddress(host, ivIPBoth);
  // A wildcard must not stand for part of an address.
  const auto matches = [&](std::string_view name) {
    return address ? SameText(host, name) : TScTLSCertificateChain::MatchHostName(host, name);
  };

  bool has_dns_names = false;
  if (const auto* names =
          leaf.GetExtensions().FindExtensionByClass<TScCertSubjectAlternativeNameExtension>()) {
    for (const TScGeneralName& name : names->GeneralNames) {
      if (name.Name == TScGeneralName::kDnsName) {
        has_dns_names = true;
        if (matches(name.Value)) return true;
      } else if (const auto listed = ParseAddress(name.Value, ivIPBoth); address && listed) {
        if (SameBytes(address->Bytes(), listed->Bytes())) return true;
      }
    }
  }
  return !has_dns_names && matches(leaf.GetSubjectName().GetValueByOId(oid::kCommonName));
}

bool MayServeAs(const TScCertificate& leaf, std::string_view purpose) {
  const TScExtensions& extensions = leaf.GetExtensions();
  const auto* usage = extensions.FindExtensionByClass<TScCertKeyUsageExtension>();
  const auto* purposes = extensions.FindExtensionByClass<TScCertExtendedKeyUsageExtension>();
  return (usage == nullptr || usage->KeyUsages.Has(kfDigitalSignature)) &&
         (purposes == nullptr || !purposes->Critical || purposes->Lists(purpose));
}

bool MatchWildcardLabel(std::string_view label, std::string_view pattern) {
  const size_t star = pattern.find('*');
  if (star == std::string_view::npos) return SameText(label, pattern);
  const std::string_view tail = pattern.substr(star + 1);
  return label.size() >= star + tail.size() &&
         SameText(label.substr(0, star), pattern.substr(0, star)) &&
         SameText(label.substr(label.size() - tail.size()), tail);
}

}  // namespace

TScCertificateStatusSet TScTLSCertificateChain::Verify(const TScCertificates& certificates,
                                                       const TScSecurityOptions& options,
                                                       const std::string& host) {
  if (certificates.empty()) throw EScError(seCertificateNotExists);
  const TScCertificate& leaf = *certificates.front();
  TScCertificates chain = BuildChain(certificates);
  TScCertificateStatusSet status = VerifyTrust(options, chain);
  if (!host.empty() && !IsIssuedTo(leaf, host)) status.Add(csInvalidSubjectName);
  if (!MayServeAs(leaf, PurposeOfPeer(options))) status.Add(csInvalidKeyUsage);
  if (options.OnValidateCertificate) options.OnValidateCertificate(&leaf, chain, status);
  return status;
}

bool TScTLSCertificateChain::MatchHostName(std::string_view host, std::string_view pattern) {
  const auto labels = SplitToStrings(host, '.', false);
  const auto patterns = SplitToStrings(pattern, '.', false);
  if (labels.empty() || labels.size() != patterns.size()) return false;
  for (size_t i = 0; i < labels.size(); ++i) {
    const bool wild = i == 0 && labels.size() >= kMinWildcardLabels;
    if (!(wild ? MatchWildcardLabel(labels[i], patterns[i]) : SameText(labels[i], patterns[i]))) {
      return false;
    }
  }
  return true;
}

bool IsAddressLiteral(const std::string& host) { return ParseAddress(host, ivIPBoth).has_value(); }

std::shared_ptr<TScStorage> SystemStorage() {
  auto& roots = Immortal<TSystemRoots>();
  const std::lock_guard lock(roots.Mutex);
  if (!roots.Storage) LoadSystemTrustedStorage();
  return roots.Storage;
}

void LoadSystemTrustedStorage(const std::string& folder) {
  auto storage = std::make_shared<TScFileStorage>();
  storage->SetCertificateExt("0");
  storage->SetPath(folder);
  try {
    if (storage->Certificates().Count() == 0) {
      storage->ImportCertificatesFromFile(folder + "/ca-bundle.trust.crt", "root");
    }
  } catch (const Exception&) {
    // Without a bundle there are no roots, and chains end untrusted.
  }
  auto& roots = Immortal<TSystemRoots>();
  const std::lock_guard lock(roots.Mutex);
  roots.Storage = std::move(storage);
}

void FreeSystemTrustedStorage() {
  auto& roots = Immortal<TSystemRoots>();
  const std::lock_guard lock(roots.Mutex);
  roots.Storage.reset();
}

}  // namespace xelvantis
