#pragma once

#include <cstddef>
#include <optional>
#include <string>

#include "crypto/hash/hash_algorithm.h"
#include "security/core/codec/der.h"

namespace xelvantis {

enum TScPaddingMode {
  pmNone,   // For keys other than RSA.
  pmPKCS1,  // PKCS #1 v1.5 signatures.
  pmPKCS2,  // PKCS #1 v1.5 encryption.
  pmPSS,
};

// What RSASSA-PSS needs besides the hash of the message.
struct TScPSSParams {
  TScHashAlgorithm MaskGenHashAlgorithm;  // Under MGF1.
  size_t SaltLength;
};

enum TScKeyType {
  ktUnknown,  // No key, or one of an algorithm or curve that the library lacks.
  ktRSA,
  ktRSAPSS,  // An RSA key that is for PSS signatures only.
  ktDSA,     // Recognised, but unusable.
  ktECDSA,   // On a Weierstrass curve; it serves ECDH as well.
  ktX25519,
  ktEd25519,
};

// How a certificate is signed. An algorithm that the library lacks has the KeyType ktUnknown.
struct TScSignatureAlgorithmIdentifier {
  // From the DER of an AlgorithmIdentifier. Raises seWrongDataFormat when that is malformed.
  static TScSignatureAlgorithmIdentifier Decode(TByteView data);

  std::string Algorithm;  // The OID.
  TScKeyType KeyType = ktUnknown;
  TScHashAlgorithm HashAlgorithm = haNone;
  TScPaddingMode PaddingMode = pmNone;
  std::optional<TScPSSParams> PSSParams;
};

}  // namespace xelvantis
