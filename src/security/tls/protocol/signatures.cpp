/*
 * Chooses, writes and checks handshake signatures that carry the code of their scheme. A table
 * indexed by scheme gives the key type, hash, padding and curve, and the functions here look their
 * answers up in it. A signer calls ChooseScheme and then WriteSignature; a verifier calls
 * TPeerSignature::Read and then Verify, which applies the same fitting rule as the choice.
 */
#include "security/tls/protocol/signatures.h"

#include "security/core/algorithms/cipher_factory.h"
#include "security/core/suites/cipher_suites.h"

namespace xelvantis {
namespace {

// Curve matters from TLS 1.3 on; a scheme without one, other than PSS or Ed25519, does not fit any
// key there.
struct TSchemeDefinition {
  TScKeyType KeyType;
  TScHashAlgorithm Hash;
  TScPaddingMode Padding;
  std::optional<TScECName> Curve = {};
};

// In the order of TScSSLSignatureScheme.
constexpr TSchemeDefinition kSchemes[] = {
    {ktRSA, haSHA2_256, pmPKCS1},
    {ktRSA, haSHA2_384, pmPKCS1},
    {ktRSA, haSHA2_512, pmPKCS1},
    {ktECDSA, haSHA2_256, pmNone, secp256r1},
    {ktECDSA, haSHA2_384, pmNone, secp384r1},
    {ktECDSA, haSHA2_512, pmNone, secp521r1},
    {ktRSA, haSHA2_256, pmPSS},
    {ktRSA, haSHA2_384, pmPSS},
    {ktRSA, haSHA2_512, pmPSS},
    {ktRSAPSS, haSHA2_256, pmPSS},
    {ktRSAPSS, haSHA2_384, pmPSS},
    {ktRSAPSS, haSHA2_512, pmPSS},
    {ktEd25519, haNone, pmNone},
    {ktRSA, haSHA1, pmPKCS1},
    {ktECDSA, haSHA1, pmNone},
};
// Catches a missing or surplus row, but not two rows in the wrong order.
static_assert(std::size(kSchemes) == ssECDSA_SHA1 + 1);

// A PSS block holds the digest, a salt as long, and two more bytes.
bool HoldsPssBlock(const TScKey& key, TScHashAlgorithm hash) {
  // Rounds the key's bits less one up to bytes. A 1024-bit key gives 128: enough for SHA-384,
  // which needs 98, but not for SHA-512, which needs 130.
  return static_cast<size_t>(key.GetBitCount() + 6) / 8 >= 2 * CipherFactory::GetHashSize(hash) + 2;
}

}  // namespace

bool SchemeFitsKey(TScSSLSignatureScheme scheme, const TScKey& key, TScSSLProtocol protocol) {
  const TSchemeDefinition& definition = kSchemes[scheme];
  if (key.GetKeyType() != definition.KeyType) return false;
  if (definition.Padding == pmPSS) return HoldsPssBlock(key, definition.Hash);
  // Before TLS 1.3 a P-256 key may sign with ssECDSA_SHA1 or with the secp384r1 row; from 1.3 on
  // just the secp256r1 row fits it.
  if (protocol < spTls13) return true;
  return definition.KeyType == ktEd25519 ||
         (definition.Curve && definition.Curve == key.GetECData().CurveName);
}

bool UsesSha1(TScSSLSignatureScheme scheme) { return kSchemes[scheme].Hash == haSHA1; }

std::optional<TScSSLSignatureScheme> ChooseScheme(const TScSSLSignatureSchemes& schemes,
                                                  const TScKey& key, TScSSLProtocol protocol,
                                                  bool allow_sha1) {
  // Two passes keep SHA-1 a last resort: a fitting SHA-1 scheme at the head of the peer's list
  // still loses to a later one with SHA-256.
  for (const bool sha1 : {false, true}) {
    if (sha1 && !allow_sha1) break;
    for (const TScSSLSignatureScheme scheme : schemes) {
      if (UsesSha1(scheme) == sha1 && SchemeFitsKey(scheme, key, protocol)) return scheme;
    }
  }
  return std::nullopt;
}

void WriteSignature(THandshakeMessage& message, TScSSLSignatureScheme scheme, const TScKey& key,
                    TByteView content) {
  message.WriteInt16(TCipherSuites::SignatureSchemeToCode(scheme));
  // Sign takes the content itself, not a digest, and hashes it as the scheme says.
  message.WriteBuf16(key.Sign(content, kSchemes[scheme].Hash, kSchemes[scheme].Padding));
}

TPeerSignature TPeerSignature::Read(TMessageReader& message) {
  const TScSSLSignatureScheme scheme = TCipherSuites::CodeToSignatureScheme(message.ReadInt16());
  AlertUnless(scheme != ssNone, adDecryptError, seInvalidSignatureSchemeAlgorithm);
  // Value is a view, so the result must not outlast the bytes it was read from.
  return {scheme, message.ReadBuf16(1, TMessageReader::kMax16)};
}

bool TPeerSignature::IsSha1For(const TScKey& key) const {
  return UsesSha1(Scheme) && kSchemes[Scheme].KeyType == key.GetKeyType();
}

// SHA-1 is not refused here before TLS 1.3, so a caller that rejects it has to ask IsSha1For
// first.
void TPeerSignature::Verify(const TScKey& key, TScSSLProtocol protocol, TByteView content,
                            TScErrorCode misfit) const {
  // The scheme MUST fit the key and have been offered, and the signature MUST verify; else the
  // handshake ends with decrypt_error (RFC 8446, section 4.4.3).
  AlertUnless(SchemeFitsKey(Scheme, key, protocol), adDecryptError, misfit);
  AlertUnless(key.VerifySign(content, Value, kSchemes[Scheme].Hash, kSchemes[Scheme].Padding),
              adDecryptError, seHashVerificationNotCorrespond);
}

}  // namespace xelvantis
