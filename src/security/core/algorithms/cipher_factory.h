#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "security/core/algorithms/algorithms.h"

namespace xelvantis {

// Converts between an algorithm's value and its objects, sizes, names and object identifiers. Names
// match in either case and are not trimmed; identifiers match exactly. What is unknown throws
// EScError with the code for that kind of algorithm.
class CipherFactory {
 public:
  // With its mode, key and IV set.
  static std::unique_ptr<TSymmetricAlgorithm> CreateCipher(TScSymmetricAlgorithm algorithm,
                                                           TByteView key, TByteView iv);
  // Without a key yet.
  static std::unique_ptr<TSymmetricAlgorithm> CreateCipherEx(TScSymmetricAlgorithmEx algorithm,
                                                             TCipherMode mode);
  static size_t GetKeySize(TScSymmetricAlgorithm algorithm);
  static size_t GetBlockSize(TScSymmetricAlgorithm algorithm);
  static size_t GetIVSize(TScSymmetricAlgorithm algorithm);

  // haNone has the size 0 and no class.
  static std::unique_ptr<THashAlgorithm> CreateHash(TScHashAlgorithm algorithm);
  static THashClass GetHashClass(TScHashAlgorithm algorithm);
  static size_t GetHashSize(TScHashAlgorithm algorithm);

  static std::unique_ptr<IHashTransform> CreateHMAC(TScHMACAlgorithm algorithm, TByteView key);
  static size_t GetHMACHashSize(TScHMACAlgorithm algorithm);

  static std::string_view CipherAlgorithmToSSHName(TScSymmetricAlgorithm algorithm);
  static TScSymmetricAlgorithm SSHNameToCipherAlgorithm(std::string_view name);
  static std::string_view HMACAlgorithmToSSHName(TScHMACAlgorithm algorithm);
  static TScHMACAlgorithm SSHNameToHMACAlgorithm(std::string_view name);
  static std::string_view CompressionAlgorithmToSSHName(TScCompressionAlgorithm algorithm);
  static TScCompressionAlgorithm SSHNameToCompressionAlgorithm(std::string_view name);
  // keCurve25519Sha256 has two names: it gives both, comma-separated, and either finds it.
  static std::string_view KeyExchangeAlgorithmToSSHName(TScKeyExchangeAlgorithm algorithm);
  static TScKeyExchangeAlgorithm SSHNameToKeyExchangeAlgorithm(std::string_view name);
  // The way back also takes the names of key types and signatures.
  static std::string_view PublicKeyAlgorithmToSSHName(TScAsymmetricAlgorithm algorithm);
  static TScAsymmetricAlgorithm SSHNameToPublicKeyAlgorithm(std::string_view name);

  // `curve` matters only for aaEC.
  static std::string GetSSHKeyTypeName(TScAsymmetricAlgorithm algorithm, TScECName curve);
  static TScHashAlgorithm GetSSHSignatureHashAlgorithm(TScAsymmetricAlgorithm algorithm,
                                                       TScECName curve);
  static std::string_view GetSSHSignatureAlgorithmList(TScAsymmetricAlgorithm algorithm);
  // haSHA1 for a name that it does not know.
  static TScHashAlgorithm SSHSignatureNameToHashAlgorithm(std::string_view name);

  static std::string_view PublicKeyAlgorithmToName(TScAsymmetricAlgorithm algorithm);
  static TScAsymmetricAlgorithm NameToPublicKeyAlgorithm(std::string_view name);
  static std::string_view HashAlgorithmToName(TScHashAlgorithm algorithm);
  static TScHashAlgorithm NameToHashAlgorithm(std::string_view name);

  // An empty identifier gives haNone or saUnknown, but those have none to give back; nor have the
  // ECDSA signatures, whose identifiers are only read.
  static TScHashAlgorithm OIDToHashAlgorithm(std::string_view oid);
  static std::string_view HashAlgorithmToOID(TScHashAlgorithm algorithm);
  static TScSignatureAlgorithm OIDToSignatureAlgorithm(std::string_view oid);
  static std::string_view SignatureAlgorithmToOID(TScSignatureAlgorithm algorithm);
  // haNone when the algorithm names no hash.
  static TScHashAlgorithm GetSignatureHashAlgorithm(TScSignatureAlgorithm algorithm);
  // Only AES and Triple DES in CBC have identifiers.
  static TScSymmetricAlgorithm OIDToCipherAlgorithm(std::string_view oid);
  static std::string_view CipherAlgorithmToOID(TScSymmetricAlgorithm algorithm);
};

}  // namespace xelvantis
