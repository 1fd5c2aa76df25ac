#include "security/tls/protocol/key_exchange.h"

#include "crypto/random/system_random.h"
#include "security/core/codec/der.h"
#include "security/core/suites/cipher_suites.h"
#include "security/core/support/dh_primes.h"
#include "security/tls/wire/alerts.h"

namespace xelvantis {
namespace {

constexpr int kFfdheBits[] = {2048, 3072, 4096, 6144, 8192};
// Anything longer only makes this side work.
constexpr int kMaxPrimeBits = 16384;

size_t ExponentSize(const TBigInteger& prime) { return prime.BitCount() >= 2048 ? 128 : 64; }

}  // namespace

TKeyExchangeKind KeyExchangeOf(TScSSLCipherAlgorithm suite) {
  if (suite >= caAES_128_GCM_SHA256) return kxKeyShare;
  if (suite >= caECDHE_ECDSA_RC4_128_SHA) return kxEcdheEcdsa;
  if (suite >= caECDHE_RSA_RC4_128_SHA) return kxEcdheRsa;
  if (suite >= caDHE_RSA_DES_56_CBC_SHA) return kxDheRsa;
  return suite >= caRSA_RC4_128_MD5 ? kxRsa : kxAnonymous;
}

bool KeyFitsSuite(const TScKey& key, TScSSLCipherAlgorithm suite, TScSSLProtocol protocol) {
  // The newer keys sign only where a signature names its scheme.
  const bool has_schemes = protocol >= spTls12;
  const TScKeyType type = key.GetKeyType();
  const bool signs_rsa = type == ktRSA || (type == ktRSAPSS && has_schemes);
  const bool signs_ec = type == ktECDSA || (type == ktEd25519 && has_schemes);
  switch (KeyExchangeOf(suite)) {
    case kxRsa: return type == ktRSA;
    case kxDheRsa:
    case kxEcdheRsa: return signs_rsa;
    case kxEcdheEcdsa: return signs_ec;
    case kxKeyShare: return signs_rsa || signs_ec;
    case kxAnonymous: break;
  }
  return false;
}

TBigInteger FfdhePrimeOf(TScKExNamedGroupType group) {
  Require(!TCipherSuites::IsCurve(group));
  return FfdhePrime(kFfdheBits[group - kex_ffDHE2048]);
}

TEphemeralKey::TEphemeralKey(TScKExNamedGroupType group) {
  if (TCipherSuites::IsCurve(group)) {
    curve_key_.GenerateEC(group);
    public_value_ = curve_key_.EncodePublicPoint();
  } else {
    prime_ = FfdhePrimeOf(group);
    GenerateInField(kFfdheGenerator);
  }
}

TEphemeralKey::TEphemeralKey(TBigInteger prime, const TBigInteger& generator)
    : prime_(std::move(prime)) {
  AlertUnless(prime_.IsOdd() && prime_.BitCount() <= kMaxPrimeBits, adIllegalParameter,
              seWrongExtensionData);
  RequireInField(generator);
  GenerateInField(generator);
}

void TEphemeralKey::GenerateInField(const TBigInteger& generator) {
  TSecretBytes random(ExponentSize(prime_));
  FillRandom(random);
  random[0] = (random[0] & 0x7F) | 0x40;  // Every exponent takes as many steps.
  exponent_ = TBigInteger::CreateFromBytes(random);
  public_value_ = generator.ModPow(exponent_, prime_).GetBytesPadded(prime_.ByteCount());
}

void TEphemeralKey::RequireInField(const TBigInteger& value) const {
  AlertUnless(value > 1 && value < prime_.SubtractInt(1), adIllegalParameter, seWrongExtensionData);
}

TSecretBytes TEphemeralKey::SharedSecret(TByteView peer_value) const {
  if (OnCurve()) {
    try {
      return curve_key_.SharedSecret(peer_value);
    } catch (const EScError&) {
      throw EScAlertError(adIllegalParameter, seIllegalKeyShareParameters);
    }
  }
  const TBigInteger value = TBigInteger::CreateFromBytes(peer_value);
  RequireInField(value);
  const TBigInteger secret = value.ModPow(exponent_, prime_);
  AlertUnless(secret > 1, adIllegalParameter, seIllegalKeyShareParameters);
  return secret.GetSecretBytes(prime_.ByteCount());
}

TSecretBytes TEphemeralKey::PreMasterSecret(TByteView peer_value) const {
  const TSecretBytes secret = SharedSecret(peer_value);
  return OnCurve() ? secret : ToSecret(WithoutLeadingZeros(secret));
}

}  // namespace xelvantis
