/*
 * Turns the DER of an AlgorithmIdentifier into the key type, hash and padding that a signature
 * check needs. Decode handles PSS, whose parameters carry the hashes, and Ed25519 by themselves,
 * and looks up other OIDs in CipherFactory. An algorithm that is not supported is reported through
 * ktUnknown, while malformed DER raises.
 */
#include "security/pki/keys/algorithm_identifier.h"

#include "crypto/error.h"
#include "security/core/algorithms/cipher_factory.h"
#include "security/pki/oids.h"

namespace xelvantis {
namespace {

// What `look_up` gives for an identifier, or `unknown` when it throws.
template <class Algorithm>
Algorithm FromOid(Algorithm (*look_up)(std::string_view), std::string_view id, Algorithm unknown) {
  try {
    return look_up(id);
  } catch (const EScError&) {
    return unknown;
  }
}

// haNone for a hash that the library lacks.
TScHashAlgorithm ReadHash(TDerReader& reader) {
  // The OID is read while the arguments are evaluated, outside the try block in FromOid, so
  // malformed DER still raises and only a failed lookup gives haNone.
  return FromOid(CipherFactory::OIDToHashAlgorithm, reader.Enter().ReadOid(), haNone);
}

// Of the algorithms that name their hash, and so not of bare RSA.
TScKeyType KeyTypeOf(TScSignatureAlgorithm algorithm) {
  // Both tests are ranges, so they depend on the order of TScSignatureAlgorithm.
  if (algorithm >= saSHA1_RSA_Encryption && algorithm <= saMD2_RSA_Encryption) return ktRSA;
  return algorithm >= saEC_SHA1 && algorithm <= saEC_SHA512 ? ktECDSA : ktUnknown;
}

// RSASSA-PSS-params with their defaults (RFC 4055, section 3.1).
void ReadPssParameters(TDerReader reader, TScSignatureAlgorithmIdentifier& identifier) {
  // Each field falls back on its own: if only the hash is given, as SHA-256, the mask still uses
  // SHA-1 and the salt 20 bytes. The fields are tried in tag order, so one out of order is left
  // over for ExpectEnd.
  TScHashAlgorithm hash = haSHA1;
  TScPSSParams params{haSHA1, 20};
  if (auto field = reader.EnterIf(der::Constructed(0))) hash = ReadHash(*field);
  if (auto field = reader.EnterIf(der::Constructed(1))) {
    TDerReader mask = field->Enter();
    params.MaskGenHashAlgorithm = mask.ReadOid() == oid::kMgf1 ? ReadHash(mask) : haNone;
  }
  if (auto field = reader.EnterIf(der::Constructed(2))) {
    params.SaltLength = static_cast<size_t>(field->ReadSmallInteger());
  }
  if (auto trailer = reader.EnterIf(der::Constructed(3))) {
    RequireWellFormed(trailer->ReadSmallInteger() == 1);
  }
  reader.ExpectEnd();

  identifier.HashAlgorithm = hash;
  identifier.PaddingMode = pmPSS;
  identifier.PSSParams = params;
  // With either hash unknown the type stays ktUnknown, which no RSA key matches in IsSignedBy.
  if (hash != haNone && params.MaskGenHashAlgorithm != haNone) identifier.KeyType = ktRSAPSS;
}

}  // namespace

TScSignatureAlgorithmIdentifier TScSignatureAlgorithmIdentifier::Decode(TByteView data) {
  TDerReader reader = TDerReader::OverSequence(data);
  TScSignatureAlgorithmIdentifier identifier;
  identifier.Algorithm = reader.ReadOid();
  if (identifier.Algorithm == oid::kRsaPss) {
    ReadPssParameters(reader.Enter(), identifier);
  } else if (identifier.Algorithm == oid::kEd25519) {
    // The hash stays haNone, since Ed25519 signs the message itself.
    identifier.KeyType = ktEd25519;
  } else {
    const TScSignatureAlgorithm algorithm =
        FromOid(CipherFactory::OIDToSignatureAlgorithm, identifier.Algorithm, saUnknown);
    identifier.KeyType = KeyTypeOf(algorithm);
    identifier.HashAlgorithm = CipherFactory::GetSignatureHashAlgorithm(algorithm);
    if (identifier.KeyType == ktRSA) identifier.PaddingMode = pmPKCS1;
  }
  return identifier;
}

}  // namespace xelvantis
