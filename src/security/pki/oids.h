/*
 * Names object identifiers as dotted decimal text, the form in which the certificate storage
 * compares them with what TDerReader::ReadOid returns, so a change of spelling would make a
 * comparison fail without an error.
 */
#pragma once

#include <string_view>

// The object identifiers of keys and certificates.
namespace xelvantis::oid {

inline constexpr std::string_view kRsaEncryption = "1.2.840.113549.1.1.1";
inline constexpr std::string_view kMgf1 = "1.2.840.113549.1.1.8";
inline constexpr std::string_view kRsaPss = "1.2.840.113549.1.1.10";
inline constexpr std::string_view kDsa = "1.2.840.10040.4.1";
inline constexpr std::string_view kEcPublicKey = "1.2.840.10045.2.1";
inline constexpr std::string_view kX25519 = "1.3.101.110";
inline constexpr std::string_view kEd25519 = "1.3.101.112";

inline constexpr std::string_view kCommonName = "2.5.4.3";
inline constexpr std::string_view kOrganization = "2.5.4.10";
inline constexpr std::string_view kOrganizationalUnit = "2.5.4.11";
// Lies under the PKCS #9 arc and not under 2.5.4 like the attributes above, so a test for that
// prefix would miss it.
inline constexpr std::string_view kEmailAddress = "1.2.840.113549.1.9.1";

inline constexpr std::string_view kKeyUsage = "2.5.29.15";
inline constexpr std::string_view kSubjectAlternativeName = "2.5.29.17";
inline constexpr std::string_view kBasicConstraints = "2.5.29.19";
inline constexpr std::string_view kNameConstraints = "2.5.29.30";
inline constexpr std::string_view kExtendedKeyUsage = "2.5.29.37";

// A value inside the kExtendedKeyUsage extension, one arc below its identifier, so the two must be
// compared whole and not by prefix.
inline constexpr std::string_view kAnyExtendedKeyUsage = "2.5.29.37.0";
inline constexpr std::string_view kServerAuth = "1.3.6.1.5.5.7.3.1";
inline constexpr std::string_view kClientAuth = "1.3.6.1.5.5.7.3.2";

}  // namespace xelvantis::oid
