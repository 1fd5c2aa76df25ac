// CipherFactory's SSH names and hashes that depend on a curve.

#include "crypto/error.h"
#include "security/core/algorithms/cipher_factory.h"
#include "security/core/curves/named_curves.h"

namespace xelvantis {

std::string CipherFactory::GetSSHKeyTypeName(TScAsymmetricAlgorithm algorithm, TScECName curve) {
  if (algorithm != aaEC) return std::string(PublicKeyAlgorithmToSSHName(algorithm));
  const std::string name(CurveParameters(curve).SSHName);
  return curve == x25519 ? name : "ecdsa-sha2-" + name;
}

// For ECDSA, the rule of RFC 5656, section 6.2.1.
TScHashAlgorithm CipherFactory::GetSSHSignatureHashAlgorithm(TScAsymmetricAlgorithm algorithm,
                                                             TScECName curve) {
  if (algorithm == aaDSA || algorithm == aaRSA) return haSHA1;
  if (algorithm != aaEC) throw EScError(seInvalidPublicKeyAlgorithm);
  if (curve == x25519) return haNone;
  const int bits = CurveParameters(curve).Size * 8;
  if (bits > 384) return haSHA2_512;
  return bits > 256 ? haSHA2_384 : haSHA2_256;
}

}  // namespace xelvantis
