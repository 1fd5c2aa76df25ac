#include "security/tls/protocol/key_exchange.h"

#include "crypto/random/system_random.h"
#include "crypto/secret_marks.h"
#include "security/core/bigint/montgomery.h"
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

// The exponent is drawn straight into limbs and never becomes a TBigInteger, whose making and
// arithmetic follow its value; the constant-time checks follow it from the draw.
void TEphemeralKey::GenerateInField(const TBigInteger& generator) {
  exponent_.assign(ExponentSize(prime_) / sizeof(TLimb), 0);
  const TByteSpan bytes(reinterpret_cast<uint8_t*>(exponent_.data()),
                        exponent_.size() * sizeof(TLimb));
  FillRandom(bytes);
  MarkAsSecret(bytes.data(), bytes.size());
  // Every exponent is one bit shorter than its limbs and none is short.
  constexpr TLimb kTopBit = TLimb{1} << (kLimbBits - 2);
  exponent_.back() = (exponent_.back() & (2 * kTopBit - 1)) | kTopBit;
  TLimbs power = Power(generator);
  MarkAsPublic(power.data(), power.size() * sizeof(TLimb));
  public_value_ = TBigInteger(std::move(power)).GetBytesPadded(prime_.ByteCount());
}

// base^exponent modulo the prime, in plain limbs as many as the prime's. The steps follow the
// exponent's fixed width, not its value.
TLimbs TEphemeralKey::Power(const TBigInteger& base) const {
  const TMontgomeryModulus field(prime_);
  TLimbs power(field.Size());
  field.Import(power.data(), base);
  field.SecretPower(power.data(), power.data(), exponent_, exponent_.size() * kLimbBits);
  field.ExportLimbs(power.data(), power.data());
  return power;
}

void TEphemeralKey::RequireInField(const TBigInteger& value) const {
  AlertUnless(value > 1 && value < prime_.SubtractInt(1), adIllegalParameter, seWrongExtensionData);
}

TSecretBytes TEphemeralKey::SharedSecret(TByteView peer_value) const {
  AlertUnless(OnCurve() || std::cmp_equal(peer_value.size(), prime_.ByteCount()),
              adIllegalParameter, seIllegalKeyShareParameters);
  return AgreedSecret(peer_value);
}

TSecretBytes TEphemeralKey::AgreedSecret(TByteView peer_value) const {
  if (OnCurve()) {
    try {
      return curve_key_.SharedSecret(peer_value);
    } catch (const EScError&) {
      throw EScAlertError(adIllegalParameter, seIllegalKeyShareParameters);
    }
  }
  const TBigInteger value = TBigInteger::CreateFromBytes(peer_value);
  RequireInField(value);
  const TLimbs secret = Power(value);
  // Whether the secret is 0 or 1, found without a branch on it; only the outcome is public.
  TLimb high = secret[0] >> 1;
  for (size_t i = 1; i < secret.size(); ++i) high |= secret[i];
  const TLimb trivial = limbs::MaskIfZero(high);
  MarkAsPublic(&trivial, sizeof(trivial));
  AlertUnless(trivial == 0, adIllegalParameter, seIllegalKeyShareParameters);
  return LimbsToBytes(secret, static_cast<size_t>(prime_.ByteCount()));
}

TSecretBytes TEphemeralKey::PreMasterSecret(TByteView peer_value) const {
  const TSecretBytes secret = AgreedSecret(peer_value);
  return OnCurve() ? secret : ToSecret(WithoutLeadingZeros(secret));
}

}  // namespace xelvantis
