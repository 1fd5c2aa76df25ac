#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "runtime/enum_set.h"
#include "security/core/codec/der.h"

namespace xelvantis {

struct TScCertificateExtension {
  bool Critical = false;
};

struct TScCertBasicConstraintsExtension : TScCertificateExtension {
  bool CertificateAuthority = false;
  std::optional<int> PathLengthConstraint;  // The most intermediates that may follow.
};

enum TScKeyUsageFlag {
  kfDigitalSignature,
  kfNonRepudiation,
  kfKeyEncipherment,
  kfDataEncipherment,
  kfKeyAgreement,
  kfKeyCertSign,
  kfCRLSign,
  kfEncipherOnly,
  kfDecipherOnly,
};

struct TScCertKeyUsageExtension : TScCertificateExtension {
  TEnumSet<TScKeyUsageFlag> KeyUsages;
};

struct TScCertExtendedKeyUsageExtension : TScCertificateExtension {
  bool Lists(std::string_view id) const;
  // Whether the key may serve `purpose`: the list names it or anyExtendedKeyUsage (RFC 5280,
  // section 4.2.1.12).
  bool Allows(std::string_view purpose) const;

  std::vector<std::string> ExtendedKeyUsages;  // OIDs.
};

struct TScGeneralName {
  static constexpr std::string_view kDnsName = "DNSName";
  static constexpr std::string_view kIpAddress = "IPAddress";

  std::string_view Name;  // One of the two above.
  // A DNS name exactly as it is stored, embedded NULs included; an address as inet_ntop writes it.
  std::string Value;
};

// Only DNS names and IP addresses are kept.
struct TScCertSubjectAlternativeNameExtension : TScCertificateExtension {
  std::vector<TScGeneralName> GeneralNames;
};

// The extensions of a certificate.
class TScExtensions {
 public:
  // Reads the elements of the Extensions SEQUENCE. An extension that is malformed or comes twice
  // raises seWrongDataFormat.
  static TScExtensions Decode(TDerReader list);

  // Null when the certificate has none of that class.
  template <class TExtension>
  const TExtension* FindExtensionByClass() const {
    const auto& extension = std::get<std::optional<TExtension>>(known_);
    return extension ? &*extension : nullptr;
  }

  // Whether there is a restriction that the library cannot enforce: a critical extension of another
  // class, or name constraints, critical or not.
  bool HasUnhandledRestriction() const { return unhandled_restriction_; }

 private:
  void Add(std::string_view id, bool critical, TDerReader value);

  std::tuple<std::optional<TScCertBasicConstraintsExtension>,
             std::optional<TScCertKeyUsageExtension>,
             std::optional<TScCertExtendedKeyUsageExtension>,
             std::optional<TScCertSubjectAlternativeNameExtension>>
      known_;
  bool unhandled_restriction_ = false;
};

}  // namespace xelvantis
