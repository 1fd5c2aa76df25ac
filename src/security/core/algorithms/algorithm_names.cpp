// CipherFactory's names of public keys, signatures, key exchanges and compression.

#include "security/core/algorithms/algorithm_table.h"
#include "security/core/algorithms/cipher_factory.h"

namespace xelvantis {
namespace {

using namespace algorithm_table;

constexpr struct {
  TScCompressionAlgorithm Algorithm;
  std::string_view Name;
} kCompressions[] = {{csaNone, "none"}, {csaZLib, "zlib"}, {csaZLibOpenSSH, "zlib@openssh.com"}};

// An algorithm gives the name in its first row and answers to all of them.
constexpr struct {
  TScKeyExchangeAlgorithm Algorithm;
  std::string_view Name;
} kKeyExchanges[] = {
    {keCurve25519Sha256, "curve25519-sha256,curve25519-sha256@libssh.org"},
    {keCurve25519Sha256, "curve25519-sha256"},
    {keCurve25519Sha256, "curve25519-sha256@libssh.org"},
    {keECDHSha2Nistp521, "ecdh-sha2-nistp521"},
    {keECDHSha2Nistp384, "ecdh-sha2-nistp384"},
    {keECDHSha2Nistp256, "ecdh-sha2-nistp256"},
    {keDHExchSha256, "diffie-hellman-group-exchange-sha256"},
    {keDHGroup16Sha512, "diffie-hellman-group16-sha512"},
    {keDHGroup18Sha512, "diffie-hellman-group18-sha512"},
    {keDHGroup14Sha256, "diffie-hellman-group14-sha256"},
    {keDHGroup14Sha1, "diffie-hellman-group14-sha1"},
    {keDHGroup1Sha1, "diffie-hellman-group1-sha1"},
    {keDHExchSha1, "diffie-hellman-group-exchange-sha1"},
};

struct TPublicKeyRow {
  TScAsymmetricAlgorithm Algorithm;
  std::string_view Name, SSHName, SSHSignatures;
};

constexpr TPublicKeyRow kPublicKeys[] = {
    {aaDSA, "DSA", "ssh-dss", "ssh-dss"},
    {aaRSA, "RSA", "ssh-rsa", "rsa-sha2-256,rsa-sha2-512,ssh-rsa"},
    {aaEC, "EC", "ecdsa",
     "ecdsa-sha2-nistp521,ecdsa-sha2-nistp384,ecdsa-sha2-nistp256,ssh-ed25519"},
};

constexpr struct {
  TScAsymmetricAlgorithm Algorithm;
  std::string_view Name;
  TScHashAlgorithm Hash;
} kSSHSignatures[] = {
    {aaDSA, "ssh-dss", haSHA1},
    {aaRSA, "ssh-rsa", haSHA1},
    {aaRSA, "rsa-sha2-256", haSHA2_256},
    {aaRSA, "rsa-sha2-512", haSHA2_512},
    {aaEC, "ecdsa-sha2-nistp256", haSHA2_256},
    {aaEC, "ecdsa-sha2-nistp384", haSHA2_384},
    {aaEC, "ecdsa-sha2-nistp521", haSHA2_512},
    {aaEC, "ssh-ed25519", haNone},
};

constexpr struct {
  TScSignatureAlgorithm Algorithm;
  std::string_view OID;
  TScHashAlgorithm Hash;
} kSignatures[] = {
    {saUnknown, "", haNone},
    {saRSA_Encryption, "1.2.840.113549.1.1.1", haNone},
    {saRSA_PSS_Encryption, "1.2.840.113549.1.1.10", haNone},
    {saSHA1_RSA_Encryption, "1.2.840.113549.1.1.5", haSHA1},
    {saSHA256_RSA_Encryption, "1.2.840.113549.1.1.11", haSHA2_256},
    {saSHA224_RSA_Encryption, "1.2.840.113549.1.1.14", haSHA2_224},
    {saSHA512_RSA_Encryption, "1.2.840.113549.1.1.13", haSHA2_512},
    {saSHA384_RSA_Encryption, "1.2.840.113549.1.1.12", haSHA2_384},
    {saMD5_RSA_Encryption, "1.2.840.113549.1.1.4", haMD5},
    {saMD4_RSA_Encryption, "1.2.840.113549.1.1.3", haMD4},
    {saMD2_RSA_Encryption, "1.2.840.113549.1.1.2", haMD2},
    {saDSA_Encryption, "1.2.840.10040.4.1", haNone},
    {saDSA_SHA1, "1.2.840.10040.4.3", haSHA1},
    {saDSA_SHA256, "2.16.840.1.101.3.4.3.2", haSHA2_256},
    {saDSA_SHA224, "2.16.840.1.101.3.4.3.1", haSHA2_224},
    {saEC_SHA1, "1.2.840.10045.4.1", haSHA1},
    {saEC_SHA224, "1.2.840.10045.4.3.1", haSHA2_224},
    {saEC_SHA256, "1.2.840.10045.4.3.2", haSHA2_256},
    {saEC_SHA384, "1.2.840.10045.4.3.3", haSHA2_384},
    {saEC_SHA512, "1.2.840.10045.4.3.4", haSHA2_512},
};

const TPublicKeyRow& Row(TScAsymmetricAlgorithm algorithm) {
  return RowOf(kPublicKeys, algorithm, seInvalidPublicKeyAlgorithm);
}

}  // namespace

std::string_view CipherFactory::CompressionAlgorithmToSSHName(TScCompressionAlgorithm algorithm) {
  return RowOf(kCompressions, algorithm, seInvalidCompressionAlgorithm).Name;
}

TScCompressionAlgorithm CipherFactory::SSHNameToCompressionAlgorithm(std::string_view name) {
  return FromName(kCompressions, name, seInvalidCompressionAlgorithm);
}

std::string_view CipherFactory::KeyExchangeAlgorithmToSSHName(TScKeyExchangeAlgorithm algorithm) {
  return RowOf(kKeyExchanges, algorithm, seInvalidKeyExchangeAlgorithm).Name;
}

TScKeyExchangeAlgorithm CipherFactory::SSHNameToKeyExchangeAlgorithm(std::string_view name) {
  return FromName(kKeyExchanges, name, seInvalidKeyExchangeAlgorithm);
}

std::string_view CipherFactory::PublicKeyAlgorithmToName(TScAsymmetricAlgorithm algorithm) {
  return Row(algorithm).Name;
}

TScAsymmetricAlgorithm CipherFactory::NameToPublicKeyAlgorithm(std::string_view name) {
  return FromName(kPublicKeys, name, seInvalidPublicKeyAlgorithm);
}

std::string_view CipherFactory::PublicKeyAlgorithmToSSHName(TScAsymmetricAlgorithm algorithm) {
  return Row(algorithm).SSHName;
}

TScAsymmetricAlgorithm CipherFactory::SSHNameToPublicKeyAlgorithm(std::string_view name) {
  if (StartsText(name, Row(aaEC).SSHName)) return aaEC;
  return FromName(kSSHSignatures, name, seInvalidPublicKeyAlgorithm);
}

std::string_view CipherFactory::GetSSHSignatureAlgorithmList(TScAsymmetricAlgorithm algorithm) {
  return Row(algorithm).SSHSignatures;
}

TScHashAlgorithm CipherFactory::SSHSignatureNameToHashAlgorithm(std::string_view name) {
  for (const auto& row : kSSHSignatures) {
    if (SameText(row.Name, name)) return row.Hash;
  }
  return haSHA1;
}

TScSignatureAlgorithm CipherFactory::OIDToSignatureAlgorithm(std::string_view oid) {
  return FromOID(kSignatures, oid, seUnknownSignatureAlgorithm);
}

std::string_view CipherFactory::SignatureAlgorithmToOID(TScSignatureAlgorithm algorithm) {
  return ToOID(kSignatures, algorithm, seUnknownSignatureAlgorithm);
}

TScHashAlgorithm CipherFactory::GetSignatureHashAlgorithm(TScSignatureAlgorithm algorithm) {
  for (const auto& row : kSignatures) {
    if (row.Algorithm == algorithm) return row.Hash;
  }
  return haNone;
}

}  // namespace xelvantis
