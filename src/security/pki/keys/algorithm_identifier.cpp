#include "security/pki/keys/algorithm_identifier.h"

#include "crypto/error.h"
#include "security/core/algorithms/cipher_factory.h"
#include "security/pki/oids.h"

namespace xelvantis {
namespace {

struct TKnownSignature {
  std::string_view Oid;
  TScKeyType KeyType;
  TScHashAlgorithm Hash;
};

constexpr TKnownSignature kKnownSignatures[] = {
    {"1.2.840.113549.1.1.2", ktRSA, haMD2},       {"1.2.840.113549.1.1.3", ktRSA, haMD4},
    {"1.2.840.113549.1.1.4", ktRSA, haMD5},       {"1.2.840.113549.1.1.5", ktRSA, haSHA1},
    {"1.2.840.113549.1.1.11", ktRSA, haSHA2_256}, {"1.2.840.113549.1.1.12", ktRSA, haSHA2_384},
    {"1.2.840.113549.1.1.13", ktRSA, haSHA2_512}, {"1.2.840.113549.1.1.14", ktRSA, haSHA2_224},
    {"1.2.840.10045.4.1", ktECDSA, haSHA1},       {"1.2.840.10045.4.3.1", ktECDSA, haSHA2_224},
    {"1.2.840.10045.4.3.2", ktECDSA, haSHA2_256}, {"1.2.840.10045.4.3.3", ktECDSA, haSHA2_384},
    {"1.2.840.10045.4.3.4", ktECDSA, haSHA2_512}, {oid::kEd25519, ktEd25519, haNone},
};

// haNone for a hash that the library lacks.
TScHashAlgorithm ReadHash(TDerReader& reader) {
  const std::string id = reader.Enter().ReadOid();
  try {
    return CipherFactory::OIDToHashAlgorithm(id);
  } catch (const EScError&) {
    return haNone;
  }
}

// RSASSA-PSS-params with their defaults (RFC 4055, section 3.1).
void ReadPssParameters(TDerReader reader, TScSignatureAlgorithmIdentifier& identifier) {
  TScHashAlgorithm hash = haSHA1;
  TScPSSParams params{haSHA1, 20};
  if (auto field = reader.EnterIf(der::Constructed(0))) hash = ReadHash(*field);
  if (auto field = reader.EnterIf(der::Constructed(1))) {
    TDerReader mask = field->Enter();
    params.MaskGenHashAlgorithm = mask.ReadOid() == oid::kMgf1 ? ReadHash(mask) : haNone;
  }
  if (auto field = reader.EnterIf(der::Constructed(2))) {
    params.SaltLength = static_cast<std::size_t>(field->ReadSmallInteger());
  }
  if (auto trailer = reader.EnterIf(der::Constructed(3))) {
    RequireWellFormed(trailer->ReadSmallInteger() == 1);
  }
  reader.ExpectEnd();

  identifier.HashAlgorithm = hash;
  identifier.PaddingMode = pmPSS;
  identifier.PSSParams = params;
  if (hash != haNone && params.MaskGenHashAlgorithm != haNone) identifier.KeyType = ktRSAPSS;
}

}  // namespace

TScSignatureAlgorithmIdentifier TScSignatureAlgorithmIdentifier::Decode(TByteView data) {
  TDerReader reader = TDerReader::OverSequence(data);
  TScSignatureAlgorithmIdentifier identifier;
  identifier.Algorithm = reader.ReadOid();
  if (identifier.Algorithm == oid::kRsaPss) ReadPssParameters(reader.Enter(), identifier);
  for (const TKnownSignature& known : kKnownSignatures) {
    if (known.Oid != identifier.Algorithm) continue;
    identifier.KeyType = known.KeyType;
    identifier.HashAlgorithm = known.Hash;
    identifier.PaddingMode = known.KeyType == ktRSA ? pmPKCS1 : pmNone;
  }
  return identifier;
}

}  // namespace xelvantis
