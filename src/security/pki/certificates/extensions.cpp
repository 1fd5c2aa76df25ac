/*
 * Reads the extensions of a certificate into typed records, of which there is at most one per
 * class. Decode walks the list, and Add picks the reader by OID and files the result in the tuple
 * slot of its type. What has no reader leaves no record, but may set the flag for a restriction
 * that is not enforced.
 */
#include "security/pki/certificates/extensions.h"

#include <arpa/inet.h>

#include <algorithm>
#include <array>
#include <set>

#include "security/pki/oids.h"

namespace xelvantis {
namespace {

constexpr uint8_t kDnsNameTag = der::Primitive(2);
constexpr uint8_t kIpAddressTag = der::Primitive(7);

TScCertBasicConstraintsExtension ReadBasicConstraints(TDerReader& value) {
  TDerReader fields = value.Enter();
  TScCertBasicConstraintsExtension extension;
  extension.CertificateAuthority = fields.ReadOptionalBoolean();
  // Without this field the constraint stays empty, which AllowsIntermediates in verification.cpp
  // takes as no limit.
  if (!fields.AtEnd()) extension.PathLengthConstraint = fields.ReadSmallInteger();
  fields.ExpectEnd();
  return extension;
}

TScCertKeyUsageExtension ReadKeyUsage(TDerReader& value) {
  const uint32_t bits = value.ReadNamedBits();
  TScCertKeyUsageExtension extension;
  // The flags are numbered as the bits are, so the order of the enum matters: kfKeyCertSign is 5
  // and is found in the mask 0x20. Bits above kfDecipherOnly are ignored.
  for (int flag = kfDigitalSignature; flag <= kfDecipherOnly; ++flag) {
    if ((bits >> flag & 1) != 0) extension.KeyUsages.Add(static_cast<TScKeyUsageFlag>(flag));
  }
  return extension;
}

TScCertExtendedKeyUsageExtension ReadExtendedKeyUsage(TDerReader& value) {
  TScCertExtendedKeyUsageExtension extension;
  // An empty list gives an extension that allows no purpose, whereas AllowsPurpose accepts an
  // issuer without the extension.
  for (TDerReader list = value.Enter(); !list.AtEnd();) {
    extension.ExtendedKeyUsages.push_back(list.ReadOid());
  }
  return extension;
}

std::string AddressText(TByteView address) {
  // The length alone tells the family: 4 bytes are IPv4 and 16 are IPv6. The zeroed in6_addr has
  // room for either.
  RequireWellFormed(address.size() == sizeof(in_addr) || address.size() == sizeof(in6_addr));
  in6_addr aligned{};
  CopyBytes(address, &aligned);
  std::array<char, INET6_ADDRSTRLEN> text{};
  inet_ntop(address.size() == sizeof(in_addr) ? AF_INET : AF_INET6, &aligned, text.data(),
            text.size());
  return text.data();
}

TScCertSubjectAlternativeNameExtension ReadAlternativeNames(TDerReader& value) {
  TScCertSubjectAlternativeNameExtension extension;
  for (TDerReader list = value.Enter(); !list.AtEnd();) {
    const TDerElement name = list.ReadAny();
    if (name.Tag == kDnsNameTag) {
      extension.GeneralNames.push_back(
          {TScGeneralName::kDnsName, std::string(AsText(name.Content))});
    } else if (name.Tag == kIpAddressTag) {
      extension.GeneralNames.push_back({TScGeneralName::kIpAddress, AddressText(name.Content)});
    }
  }
  return extension;
}

}  // namespace

bool TScCertExtendedKeyUsageExtension::Lists(std::string_view id) const {
  return std::find(ExtendedKeyUsages.begin(), ExtendedKeyUsages.end(), id) !=
         ExtendedKeyUsages.end();
}

bool TScCertExtendedKeyUsageExtension::Allows(std::string_view purpose) const {
  return Lists(purpose) || Lists(oid::kAnyExtendedKeyUsage);
}

TScExtensions TScExtensions::Decode(TDerReader list) {
  TScExtensions extensions;
  std::set<std::string> seen;
  while (!list.AtEnd()) {
    TDerReader fields = list.Enter();
    const std::string id = fields.ReadOid();
    // Insertion fails for an OID seen before, so a repeat is refused even when Add has no reader
    // for it.
    RequireWellFormed(seen.insert(id).second);
    const bool critical = fields.ReadOptionalBoolean();
    extensions.Add(id, critical, fields.Enter(der::kOctetString));
    fields.ExpectEnd();
  }
  return extensions;
}

void TScExtensions::Add(std::string_view id, bool critical, TDerReader value) {
  // `value` is captured by reference, and the reader functions advance that same object before
  // this body runs, so ExpectEnd catches bytes left after the extension. The slot is chosen by
  // type, so the types in `known_` must differ from one another.
  const auto keep = [&](auto extension) {
    value.ExpectEnd();
    extension.Critical = critical;
    std::get<std::optional<decltype(extension)>>(known_) = std::move(extension);
  };
  if (id == oid::kBasicConstraints) return keep(ReadBasicConstraints(value));
  if (id == oid::kKeyUsage) return keep(ReadKeyUsage(value));
  if (id == oid::kExtendedKeyUsage) return keep(ReadExtendedKeyUsage(value));
  if (id == oid::kSubjectAlternativeName) return keep(ReadAlternativeNames(value));
  // Other extensions that are not critical are dropped with their contents unread. The flag
  // becomes csUnknownCriticalExtension in VerifyOwnFields.
  if (critical || id == oid::kNameConstraints) unhandled_restriction_ = true;
}

}  // namespace xelvantis
