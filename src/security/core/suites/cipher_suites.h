#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>

#include "crypto/cipher/symmetric_algorithm.h"
#include "crypto/hash/hash_algorithm.h"
#include "security/core/algorithms/algorithms.h"
#include "security/core/suites/tls_types.h"

namespace xelvantis {

// How a cipher suite protects records.
struct TCipherDefinition {
  TCipherClass CipherClass;  // Null for caNone.
  TCipherMode Mode;
  int KeyLength;
  int IVLength;                             // For GCM under TLS 1.2, of the implicit part.
  TScHashAlgorithm HashAlgorithm = haNone;  // Of the MAC or the PRF.
  TScSSLProtocols Protocols = {};           // Under which the suite may be offered.
};

// The keyed objects of a negotiated suite. "Write" is the direction in which this side sends.
struct TCipherSuite {
  std::unique_ptr<TSymmetricAlgorithm> WriteCipher, ReadCipher;
  std::unique_ptr<THashAlgorithm> WriteMac, ReadMac;
  TSecretBytes WriteIV, ReadIV;
};

// Cipher suites, signature schemes, groups and curves by their IANA codes and their names.
class TCipherSuites {
 public:
  TCipherSuites() = delete;

  static const TCipherDefinition& Definition(TScSSLCipherAlgorithm algorithm);
  // caNone for an unknown code.
  static TScSSLCipherAlgorithm CodeToCipherAlgorithm(uint16_t code);
  static uint16_t CipherAlgorithmToCode(TScSSLCipherAlgorithm algorithm);
  // Raises seInvalidInputArgs when the buffer has no room for two bytes.
  static void WriteCipherCode(TScSSLCipherAlgorithm algorithm, TByteSpan buffer);
  static std::string_view CipherAlgorithmToName(TScSSLCipherAlgorithm algorithm);
  // Takes either case, "-" for "_", and IANA's "TLS_" and "WITH_". An unknown name raises
  // seInvalidCipherAlgorithm.
  static TScSSLCipherAlgorithm NameToCipherAlgorithm(std::string_view name);

  // ssNone for an unknown code.
  static TScSSLSignatureScheme CodeToSignatureScheme(uint16_t code);
  static uint16_t SignatureSchemeToCode(TScSSLSignatureScheme scheme);

  static bool IsCurve(TScKExNamedGroupType group) { return group < kex_ffDHE2048; }
  // Knows the finite-field groups too.
  static std::optional<TScKExNamedGroupType> FindNamedGroup(uint16_t code);
  static uint16_t NamedGroupToCode(TScKExNamedGroupType group);
  // Both raise seInvalidEllipticCurveName for anything but a curve.
  static TScKExNamedGroupType CodeToNamedGroup(uint16_t code);
  static TScECName NamedGroupToCurve(TScKExNamedGroupType group);
  static uint8_t CurveDomainTypeToCode(TScECurveDomainType type);

  // Case is ignored. An unknown curve raises seUnknownEllipticCurveId.
  static TScECName OIDToCurve(std::string_view oid);
  static std::string_view CurveToOID(TScECName curve);
  static TScECName SSHNameToCurve(std::string_view name);
  static std::string_view CurveToSSHName(TScECName curve);
};

}  // namespace xelvantis
