#include "security/tls/handshake/certificate_chain.h"

#include <algorithm>
#include <atomic>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

#include "runtime/threads/immortal.h"
#include "runtime/threads/per_process.h"
#include "security/core/utils/text_utils.h"
#include "security/pki/oids.h"
#include "security/tls/socket/socket_address.h"

namespace xelvantis {
namespace {

constexpr size_t kMinWildcardLabels = 3;

// A forked child loads roots of its own: a thread of the parent may have been reading or loading
// these, under a lock that nobody in the child would release.
struct TSystemRoots {
  std::recursive_mutex Mutex;
  std::shared_ptr<TScStorage> Storage;
};

TSystemRoots& Roots() { return Immortal<TPerProcess<TSystemRoots>>().Get(); }

// A folder of roots loaded, for a forked child to load again: empty for the default. Each is kept
// for ever, and holds the one before it, so that a child may read the last whatever the parent's
// threads were doing.
struct TRootsFolder {
  std::optional<std::string> Folder;
  const TRootsFolder* Earlier;
};
std::atomic<const TRootsFolder*> roots_folder = nullptr;

// Under the roots' lock; null for the default.
void RememberRootsFolder(const std::string* folder) {
  const TRootsFolder* known = roots_folder.load(std::memory_order_acquire);
  const std::optional<std::string> wanted = folder ? std::optional(*folder) : std::nullopt;
  if (known == nullptr ? wanted.has_value() : known->Folder != wanted) {
    roots_folder.store(new TRootsFolder{wanted, known}, std::memory_order_release);
  }
}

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

// The bits of security of a key (NIST SP 800-57 part 1, table 2), or none when its size is unknown.
std::optional<int> SecurityBitsOf(const TScKey& key) {
  const int bits = key.GetBitCount();
  if (bits == 0) return std::nullopt;
  switch (key.GetKeyType()) {
    case ktRSA:
    case ktRSAPSS: {
      constexpr std::pair<int, int> kModuli[] = {
          {15360, 256}, {7680, 192}, {3072, 128}, {2048, 112}, {1024, 80}};
      for (const auto& [modulus, security] : kModuli) {
        if (bits >= modulus) return security;
      }
      return 0;
    }
    case ktECDSA:
    case ktEd25519:
    case ktX25519: return (bits + 1) / 2;
    default: return std::nullopt;
  }
}

bool KeysAreStrongEnough(const TScSecurityOptions& options, const TScCertificates& chain) {
  return std::ranges::all_of(chain, [&](const TScCertificatePtr& certificate) {
    const auto bits = SecurityBitsOf(certificate->GetKey());
    return !bits || *bits >= options.MinCertificateKeySecurity;
  });
}

// What is wrong with a chain from the leaf to its anchor, or to where no anchor was found.
TScCertificateStatusSet JudgeChain(const TScSecurityOptions& options, const TScCertificates& chain,
                                   bool anchored) {
  TScCertificateStatusSet status;
  if (!anchored) status.Add(csUntrustedRoot);
  TScCertificateChain::VerifyChain(chain, status, PurposeOfPeer(options));
  if (!KeysAreStrongEnough(options, chain)) status.Add(csForbiddenSignature);
  return status;
}

TScCertificateStatusSet VerifyTrust(const TScSecurityOptions& options, TScCertificates& chain) {
  TScCertificateStatusSet status;
  if (chain.size() == 1 && chain[0]->GetSelfSigned()) {
    if (!options.TrustSelfSignedCertificate) return {csOtherError, csUntrustedRoot};
    chain[0]->VerifyOwnFields(status);
    if (!KeysAreStrongEnough(options, chain)) status.Add(csForbiddenSignature);
    return status;
  }
  status = JudgeChain(options, chain, AppendAnchor(options, chain));
  if (options.CACertificate) chain.pop_back();
  return status;
}

// Looks for another chain from the leaf to a trusted certificate, for when the first one failed: an
// issuer may be known under one name by several certificates, such as one signed by an older root
// beside the new root itself, or a self-issued one that links an authority's old and new keys.
// Each step tries the trusted issuers first, then those that the peer sent and whose key made the
// signature. The budget bounds the work that a peer's list can cause.
class TPathSearch {
 public:
  TPathSearch(const TScSecurityOptions& options, const TScCertificates& received)
      : options_(options), received_(received.begin() + 1, received.end()) {
    std::erase_if(received_, [](const TScCertificatePtr& sent) { return sent->GetSelfSigned(); });
  }

  // A chain without faults that starts with the leaf, with its anchor unless it is the CA
  // certificate of the options.
  std::optional<TScCertificates> Find(const TScCertificatePtr& leaf) {
    path_ = {leaf};
    if (!Extend()) return std::nullopt;
    if (options_.CACertificate) path_.pop_back();
    return std::move(path_);
  }

 private:
  static constexpr int kBudget = 64;

  bool Extend() {
    const TScCertificatePtr current = path_.back();
    for (const TScCertificates& tail : AnchorsOf(*current)) {
      if (!Spend()) return false;
      path_.insert(path_.end(), tail.begin(), tail.end());
      if (JudgeChain(options_, path_, /*anchored=*/true) == TScCertificateStatusSet()) return true;
      path_.resize(path_.size() - tail.size());
    }
    for (const TScCertificatePtr& issuer : received_) {
      if (!issuer->GetSubjectName().Equals(current->GetIssuerName()) ||
          std::ranges::find(path_, issuer) != path_.end() || !Spend() ||
          !current->IsSignedBy(issuer->GetKey())) {
        continue;
      }
      path_.push_back(issuer);
      if (Extend()) return true;
      path_.pop_back();
    }
    return false;
  }

  bool Spend() { return budget_-- > 0; }

  // The ways in which trusted certificates end a chain whose last certificate is `certificate`.
  std::vector<TScCertificates> AnchorsOf(const TScCertificate& certificate) const {
    const TScDistinguishedName& name = certificate.GetIssuerName();
    if (options_.CACertificate) {
      if (!options_.CACertificate->GetSubjectName().Equals(name)) return {};
      return {{options_.CACertificate}};
    }
    TScCertificateList& system = SystemStorage()->Certificates();
    std::vector<TScCertificates> tails;
    for (const TScCertificatePtr& anchor : system.FindCertificatesBySubject(name)) {
      tails.push_back({anchor});
    }
    if (!options_.Storage) return tails;
    // One that the application trusts may have its own issuer among the system's roots.
    for (const TScCertificatePtr& own :
         options_.Storage->Certificates().FindCertificatesBySubject(name)) {
      const TScCertificates roots = own->GetSelfSigned()
                                        ? TScCertificates()
                                        : system.FindCertificatesBySubject(own->GetIssuerName());
      for (const TScCertificatePtr& root : roots) tails.push_back({own, root});
      if (roots.empty()) tails.push_back({own});
    }
    return tails;
  }

  const TScSecurityOptions& options_;
  TScCertificates received_;
  TScCertificates path_;
  int budget_ = kBudget;
};

// An address matches only an iPAddress entry, and a name a DNS name or, when there is none, the
// common name (RFC 6125, sections 6.2.1 and 6.4.4; RFC 2818, section 3.1).
bool IsIssuedTo(const TScCertificate& leaf, const std::string& host) {
  const auto address = ParseAddress(host, ivIPBoth);
  bool has_dns_names = false;
  if (const auto* names =
          leaf.GetExtensions().FindExtensionByClass<TScCertSubjectAlternativeNameExtension>()) {
    for (const TScGeneralName& name : names->GeneralNames) {
      if (name.Name == TScGeneralName::kDnsName) {
        has_dns_names = true;
        if (!address && TScTLSCertificateChain::MatchHostName(host, name.Value)) return true;
      } else if (const auto listed = ParseAddress(name.Value, ivIPBoth); address && listed) {
        if (SameBytes(address->Bytes(), listed->Bytes())) return true;
      }
    }
  }
  return !address && !has_dns_names &&
         TScTLSCertificateChain::MatchHostName(
             host, leaf.GetSubjectName().GetValueByOId(oid::kCommonName));
}

// An extended key usage binds, critical or not: else any client of an authority could pose as its
// servers.
bool MayServeAs(const TScCertificate& leaf, std::string_view purpose) {
  const TScExtensions& extensions = leaf.GetExtensions();
  const auto* usage = extensions.FindExtensionByClass<TScCertKeyUsageExtension>();
  const auto* purposes = extensions.FindExtensionByClass<TScCertExtendedKeyUsageExtension>();
  return (usage == nullptr || usage->KeyUsages.Has(kfDigitalSignature)) &&
         (purposes == nullptr || purposes->Allows(purpose));
}

// A wildcard inside an A-label, or one that stands for part of an A-label, would stand for part of
// an encoding, not of a name (RFC 6125, section 6.4.3). Only the whole label may be wild there. A
// wildcard stands for letters, digits and hyphens alone, so a name in UTF-8 matches only through
// its A-label; and for one of them at least where it is the whole label or stands between two
// parts.
bool MatchWildcardLabel(std::string_view label, std::string_view pattern) {
  const size_t star = pattern.find('*');
  if (star == std::string_view::npos) return SameText(label, pattern);
  if (StartsText(pattern, "xn--") || (pattern != "*" && StartsText(label, "xn--"))) return false;
  const std::string_view tail = pattern.substr(star + 1);
  const bool inner = pattern == "*" || (star > 0 && !tail.empty());
  if (label.size() < star + tail.size() + (inner ? 1 : 0)) return false;
  const std::string_view wild = label.substr(star, label.size() - star - tail.size());
  return std::ranges::all_of(wild,
                             [](char c) { return IsLatinLetter(c) || IsDigit(c) || c == '-'; }) &&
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
  if (status != TScCertificateStatusSet() && !(chain.size() == 1 && leaf.GetSelfSigned())) {
    if (auto other = TPathSearch(options, certificates).Find(certificates.front())) {
      chain = std::move(*other);
      status = {};
    }
  }
  if (!host.empty() && !IsIssuedTo(leaf, host)) status.Add(csInvalidSubjectName);
  if (!MayServeAs(leaf, PurposeOfPeer(options))) status.Add(csInvalidKeyUsage);
  if (options.OnValidateCertificate) options.OnValidateCertificate(&leaf, chain, status);
  return status;
}

// Label by label, empty ones too: a trailing dot or an empty label is part of the name, and a
// pattern that has one is no wildcard.
bool TScTLSCertificateChain::MatchHostName(std::string_view host, std::string_view pattern) {
  const auto labels = Split(host, '.');
  const auto patterns = Split(pattern, '.');
  if (host.empty() || labels.size() != patterns.size()) return false;
  const bool may_be_wild = labels.size() >= kMinWildcardLabels &&
                           std::ranges::none_of(patterns, &std::string_view::empty);
  for (size_t i = 0; i < labels.size(); ++i) {
    const bool wild = i == 0 && may_be_wild;
    if (!(wild ? MatchWildcardLabel(labels[i], patterns[i]) : SameText(labels[i], patterns[i]))) {
      return false;
    }
  }
  return true;
}

bool IsAddressLiteral(const std::string& host) { return ParseAddress(host, ivIPBoth).has_value(); }

std::shared_ptr<TScStorage> SystemStorage() {
  auto& roots = Roots();
  const std::lock_guard lock(roots.Mutex);
  if (roots.Storage) return roots.Storage;
  const TRootsFolder* known = roots_folder.load(std::memory_order_acquire);
  if (known != nullptr && known->Folder.has_value()) {
    LoadSystemTrustedStorage(*known->Folder);
  } else {
    LoadSystemTrustedStorage();
  }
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
  auto& roots = Roots();
  const std::lock_guard lock(roots.Mutex);
  roots.Storage = std::move(storage);
  RememberRootsFolder(&folder);
}

void FreeSystemTrustedStorage() {
  auto& roots = Roots();
  const std::lock_guard lock(roots.Mutex);
  roots.Storage.reset();
  RememberRootsFolder(nullptr);
}

}  // namespace xelvantis
