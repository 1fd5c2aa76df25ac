// TScKey from its stored forms.

#include "runtime/streams/stream.h"
#include "security/core/curves/x25519_curve.h"
#include "security/pki/keys/key.h"
#include "security/pki/keys/rsa.h"
#include "security/pki/oids.h"
#include "security/pki/pem.h"

namespace xelvantis {

class TKeyDecoder {
 public:
  // The forms differ in their first two elements, so PEM labels need not be trusted.
  static TScKey AnyForm(TByteView data) {
    TDerReader reader = TDerReader::OverSequence(data);
    const bool has_version = reader.ReadAny().Tag == der::kInteger;
    if (!has_version && reader.NextIs(der::kOctetString))
      throw EScError(seUnsupportedKeyEncryption);
    if (!has_version) return PublicKeyInfo(data);
    if (reader.NextIs(der::kSequence)) return PrivateKeyInfo(reader);

    TScKey key;
    if (reader.NextIs(der::kOctetString)) {
      SetEcPrivateKey(key, data);
    } else {
      key.type_ = ktRSA;
      key.rsa_ = std::make_shared<TRsaKey>(TRsaKey::DecodePrivate(data));
    }
    return key;
  }

  // SubjectPublicKeyInfo (RFC 5280, section 4.1).
  static TScKey PublicKeyInfo(TByteView data) {
    TDerReader reader = TDerReader::OverSequence(data);
    TScKey key = OfAlgorithm(reader.Enter());
    const TByteView bits = reader.ReadBitStringBytes();
    reader.ExpectEnd();
    if (IsRsa(key)) key.rsa_ = std::make_shared<TRsaKey>(TRsaKey::DecodePublic(bits));
    if (key.ec_.Cryptography) {
      // One byte can only be the point at infinity, which is nobody's key.
      if (bits.size() == 1) throw EScError(seWrongECPointFormat);
      key.ec_.PublicPoint = key.ec_.Cryptography->DecodePoint(bits);
    }
    return key;
  }

 private:
  static bool IsRsa(const TScKey& key) { return key.type_ == ktRSA || key.type_ == ktRSAPSS; }

  // A key with the type and the curve of an AlgorithmIdentifier, and nothing else yet.
  static TScKey OfAlgorithm(TDerReader identifier) {
    const std::string id = identifier.ReadOid();
    TScKey key;
    if (id == oid::kRsaEncryption) key.type_ = ktRSA;
    if (id == oid::kRsaPss) key.type_ = ktRSAPSS;
    if (id == oid::kDsa) key.type_ = ktDSA;
    if (id == oid::kEcPublicKey) SetNamedCurve(key, identifier);
    if (id == oid::kX25519 || id == oid::kEd25519) {
      auto curve = std::make_shared<TScECCryptographyX25519>();
      key.type_ = id == oid::kX25519 ? ktX25519 : ktEd25519;
      if (key.type_ == ktEd25519) curve->Mode = TScECCryptographyX25519::kModeEd25519;
      key.ec_.Cryptography = std::move(curve);
    }
    return key;
  }

  // Leaves the key alone when the parameters are explicit or name an unknown curve.
  static void SetNamedCurve(TScKey& key, TDerReader parameters) {
    if (!parameters.NextIs(der::kOid)) return;
    const std::string id = parameters.ReadOid();
    for (const TScECParameters& curve : NamedCurves()) {
      if (curve.OID != id || curve.Name == x25519) continue;
      key.type_ = ktECDSA;
      key.ec_.CurveName = curve.Name;
      key.ec_.Cryptography = CreateCurve(curve.Name);
    }
  }

  // The public point is derived rather than read, so that the two halves cannot disagree.
  static void SetScalar(TScECData& data, TByteView bytes) {
    data.PrivateKey = data.Cryptography->CreatePrivateKey(bytes);
    data.PublicPoint = data.Cryptography->GetPublicKey(data.PrivateKey);
  }

  // ECPrivateKey (RFC 5915). It names its curve unless the key already has one.
  static void SetEcPrivateKey(TScKey& key, TByteView data) {
    TDerReader reader = TDerReader::OverSequence(data);
    RequireWellFormed(reader.ReadSmallInteger() == 1);
    const TByteView scalar = reader.Read(der::kOctetString).Content;
    if (!key.ec_.Cryptography) SetNamedCurve(key, reader.Enter(der::Constructed(0)));
    if (!key.ec_.Cryptography) throw EScError(seUnknownEllipticCurveId);
    SetScalar(key.ec_, scalar);
  }

  // PrivateKeyInfo (RFC 5958), from after its version.
  static TScKey PrivateKeyInfo(TDerReader reader) {
    TScKey key = OfAlgorithm(reader.Enter());
    const TByteView content = reader.Read(der::kOctetString).Content;
    if (IsRsa(key)) {
      key.rsa_ = std::make_shared<TRsaKey>(TRsaKey::DecodePrivate(content));
    } else if (key.type_ == ktECDSA) {
      SetEcPrivateKey(key, content);
    } else if (key.ec_.Cryptography) {
      const TByteView seed = TDerReader(content).Read(der::kOctetString).Content;
      RequireWellFormed(seed.size() == sizeof(T32Bytes));
      SetScalar(key.ec_, seed);
    }
    return key;
  }
};

namespace {

TSecretBytes FirstKeyIn(std::string_view text) {
  for (const TPemBlock& block : FindPemBlocks(text)) {
    if (block.Label.ends_with(" KEY")) return block.Decode();
  }
  throw EScError(seWrongDataFormat);
}

}  // namespace

TScKey TScKey::FromSubjectPublicKeyInfo(TByteView data) { return TKeyDecoder::PublicKeyInfo(data); }

void TScKey::ImportFrom(TByteView data) {
  TScKey key =
      TKeyDecoder::AnyForm(IsDerSequence(data) ? ToSecret(data) : FirstKeyIn(AsText(data)));
  if (key.type_ == ktUnknown) throw EScError(seInvalidPublicKeyAlgorithm);
  *this = std::move(key);
}

void TScKey::ImportFromFile(const std::string& file_name) {
  TBytes content = ReadFileBytes(file_name);
  const TSecretBytes secret = ToSecret(content);
  Wipe(content);
  ImportFrom(secret);
}

}  // namespace xelvantis
