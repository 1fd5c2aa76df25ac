/*
 * Turns DER or PEM input into a loaded certificate, to which a matching private key can then be
 * attached. ImportFrom picks the form and passes DER to ImportFromDer, which splits off the signed
 * part, the algorithm and the signature, and has ReadSignedFields decode the signed part.
 * Importing checks the structure and does not verify the signature.
 */
#include "security/pki/certificates/certificate.h"

#include "security/pki/pem.h"

namespace xelvantis {
namespace {

constexpr int kLatestVersion = 3;

}  // namespace

void TScCertificate::ImportFromDer(TByteView data) {
  TDerReader reader = TDerReader::OverSequence(data);
  const TByteView signed_data = reader.Read(der::kSequence).Encoded;
  const TByteView algorithm = reader.Read(der::kSequence).Encoded;

  // All is read into a separate object and moved over at the end, so an exception leaves this one
  // unchanged. The move also replaces key_, so a private key attached earlier is gone after a new
  // import.
  TScCertificate loaded;
  loaded.signature_ = ToBytes(reader.ReadBitStringBytes());
  reader.ExpectEnd();
  loaded.ReadSignedFields(TDerReader::OverSequence(signed_data), algorithm);
  loaded.raw_ = ToBytes(data);
  loaded.signed_data_ = ToBytes(signed_data);
  loaded.algorithm_ = TScSignatureAlgorithmIdentifier::Decode(algorithm);
  loaded.SetName(Name());
  loaded.SetReady(true);
  *this = std::move(loaded);
}

// TBSCertificate (RFC 5280, section 4.1).
void TScCertificate::ReadSignedFields(TDerReader fields, TByteView outer_algorithm) {
  if (auto version = fields.EnterIf(der::Constructed(0))) {
    const int stored = version->ReadSmallInteger();
    RequireWellFormed(stored < kLatestVersion && version->AtEnd());
    // The encoding counts from 0, so a stored 2 means version 3; without the field, version_ stays
    // 1.
    version_ = stored + 1;
  }
  fields.Read(der::kInteger);  // The serial number.
  // The outer identifier lies outside the signed bytes, so it must equal the copy within them.
  RequireWellFormed(SameBytes(fields.ReadAny().Encoded, outer_algorithm));
  issuer_.Decode(fields.ReadAny().Encoded);
  TDerReader validity = fields.Enter();
  not_before_ = validity.ReadTime();
  not_after_ = validity.ReadTime();
  validity.ExpectEnd();
  subject_.Decode(fields.ReadAny().Encoded);
  key_ = TScKey::FromSubjectPublicKeyInfo(fields.ReadAny().Encoded);
  fields.SkipIf(der::Primitive(1));  // The two unique identifiers.
  fields.SkipIf(der::Primitive(2));
  if (auto extensions = fields.EnterIf(der::Constructed(3))) {
    extensions_ = TScExtensions::Decode(extensions->Enter());
    RequireWellFormed(version_ == kLatestVersion && extensions->AtEnd());
  }
  fields.ExpectEnd();
}

void TScCertificate::ImportFrom(TByteView data) {
  if (IsDerSequence(data)) return ImportFromDer(data);
  for (const TPemBlock& block : FindPemBlocks(AsText(data))) {
    // Blocks with another label, such as a key ahead of the certificate, are passed over.
    if (block.Label == kPemCertificate) return ImportFromDer(block.Decode());
  }
  throw EScError(seNonCertificate);
}

void TScCertificate::AttachPrivateKey(const TScKey& key) {
  if (!key.GetIsPrivate()) throw EScError(seKeyNotPrivate);
  if (!key_.SamePublicKey(key)) throw EScError(seCertKeyCannotBeChanged);
  key_ = key;
}

}  // namespace xelvantis
