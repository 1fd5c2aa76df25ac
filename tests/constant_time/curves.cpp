// The curves' work on secret scalars and seeds: ECDSA signing on every curve over a prime field and
// every binary one, with its key secret and the nonce that it draws marked so by the library
// itself, key pairs and ECDH on each kind of prime curve (its own field code, the general group
// with a = -3 and with a = 0) and on every binary curve, X25519, and the public key and signatures
// of Ed25519, which marks public what it makes public from the seed.

#include "crypto/constant_time.h"
#include "crypto/vectors.h"
#include "security/core/curve25519/curve25519.h"
#include "security/core/curves/weierstrass_curve.h"

namespace xelvantis::test {
namespace {

T32Bytes Sample(unsigned seed) { return Load<T32Bytes>(SampleBytes(32, seed).data()); }

// A key of a byte less than a coordinate, below the order.
TScECPrivateKey SampleKey(const TScECCryptographyBI& curve, unsigned seed) {
  const auto size = static_cast<size_t>(curve.CoordinateSize) - 1;
  return curve.CreatePrivateKey(
      TBigInteger::CreateFromBytes(SampleBytes(size, seed)).Mod(curve.N).GetBytes());
}

// Signs a few hashes, of the order's length and longer, with a secret key.
void SignWith(TScECName name) {
  const auto owner = CreateCurve(name);
  const auto& curve = dynamic_cast<const TScECCryptographyBI&>(*owner);
  const auto hash_size = static_cast<size_t>(curve.CoordinateSize);
  const TScECPrivateKey key = SampleKey(curve, 5);
  const TLimbView limbs = PrivateKeyAs<TBigInteger>(key).Limbs();
  MarkSecret(limbs);
  for (const size_t size : {hash_size, 2 * hash_size}) {
    const TBytes signature = curve.Sign(SampleBytes(size, 6), key, curve.G);
    MarkPublic(signature);
  }
}

// The public key of a secret key, and the secret that it agrees with another key's point.
void AgreeWith(TScECName name) {
  const auto owner = CreateCurve(name);
  const auto& curve = dynamic_cast<const TScECCryptographyBI&>(*owner);
  const auto peer = curve.GetPublicKey(SampleKey(curve, 7));
  const TScECPrivateKey key = SampleKey(curve, 8);
  MarkSecret(PrivateKeyAs<TBigInteger>(key).Limbs());
  const auto point = curve.GetPublicKey(key);
  const auto& coordinates = PointAs<TScECPointBI>(*point);
  MarkPublic(coordinates.X.Limbs());
  MarkPublic(coordinates.Y.Limbs());
  TSecretBytes secret = curve.SharedSecret(*peer, key);
  MarkPublic(secret);
}

}  // namespace
}  // namespace xelvantis::test

int main() {
  using namespace xelvantis;
  using namespace xelvantis::test;
  return CheckConstantTime({
      {"ECDSA signing on secp160r1", [] { SignWith(secp160r1); }},
      {"ECDSA signing on secp160r2", [] { SignWith(secp160r2); }},
      {"ECDSA signing on secp160k1", [] { SignWith(secp160k1); }},
      {"ECDSA signing on P-192", [] { SignWith(secp192r1); }},
      {"ECDSA signing on secp192k1", [] { SignWith(secp192k1); }},
      {"ECDSA signing on P-224", [] { SignWith(secp224r1); }},
      {"a key pair and ECDH on P-224", [] { AgreeWith(secp224r1); }},
      {"ECDSA signing on secp224k1", [] { SignWith(secp224k1); }},
      {"ECDSA signing on P-256", [] { SignWith(secp256r1); }},
      {"ECDSA signing on secp256k1", [] { SignWith(secp256k1); }},
      {"a key pair and ECDH on secp256k1", [] { AgreeWith(secp256k1); }},
      {"ECDSA signing on P-384", [] { SignWith(secp384r1); }},
      {"a key pair and ECDH on P-384", [] { AgreeWith(secp384r1); }},
      {"ECDSA signing on P-521", [] { SignWith(secp521r1); }},
      {"a key pair and ECDH on P-521", [] { AgreeWith(secp521r1); }},
      {"ECDSA signing on sect163r1", [] { SignWith(sect163r1); }},
      {"ECDSA signing on sect163r2", [] { SignWith(sect163r2); }},
      {"ECDSA signing on sect163k1", [] { SignWith(sect163k1); }},
      {"ECDSA signing on sect193r1", [] { SignWith(sect193r1); }},
      {"ECDSA signing on sect193r2", [] { SignWith(sect193r2); }},
      {"ECDSA signing on sect233r1", [] { SignWith(sect233r1); }},
      {"ECDSA signing on sect233k1", [] { SignWith(sect233k1); }},
      {"ECDSA signing on sect239k1", [] { SignWith(sect239k1); }},
      {"ECDSA signing on sect283r1", [] { SignWith(sect283r1); }},
      {"ECDSA signing on sect283k1", [] { SignWith(sect283k1); }},
      {"ECDSA signing on sect409r1", [] { SignWith(sect409r1); }},
      {"ECDSA signing on sect409k1", [] { SignWith(sect409k1); }},
      {"ECDSA signing on sect571r1", [] { SignWith(sect571r1); }},
      {"ECDSA signing on sect571k1", [] { SignWith(sect571k1); }},
      {"ECDH on sect163r1", [] { AgreeWith(sect163r1); }},
      {"ECDH on sect163r2", [] { AgreeWith(sect163r2); }},
      {"ECDH on sect163k1", [] { AgreeWith(sect163k1); }},
      {"ECDH on sect193r1", [] { AgreeWith(sect193r1); }},
      {"ECDH on sect193r2", [] { AgreeWith(sect193r2); }},
      {"ECDH on sect233r1", [] { AgreeWith(sect233r1); }},
      {"ECDH on sect233k1", [] { AgreeWith(sect233k1); }},
      {"ECDH on sect239k1", [] { AgreeWith(sect239k1); }},
      {"ECDH on sect283r1", [] { AgreeWith(sect283r1); }},
      {"ECDH on sect283k1", [] { AgreeWith(sect283k1); }},
      {"ECDH on sect409r1", [] { AgreeWith(sect409r1); }},
      {"ECDH on sect409k1", [] { AgreeWith(sect409k1); }},
      {"ECDH on sect571r1", [] { AgreeWith(sect571r1); }},
      {"ECDH on sect571k1", [] { AgreeWith(sect571k1); }},
      {"X25519",
       [] {
         T32Bytes scalar = Sample(1);
         MarkSecret(scalar);
         T32Bytes shared = X25519(scalar, Sample(2));
         MarkPublic(shared);
       }},
      {"Ed25519 public key",
       [] {
         T32Bytes seed = Sample(3);
         MarkSecret(seed);
         T32Bytes key = Ed25519PublicKey(seed);
         MarkPublic(key);
       }},
      {"Ed25519 signing",
       [] {
         T32Bytes seed = Sample(3);
         const T32Bytes key = Ed25519PublicKey(seed);
         MarkSecret(seed);
         for (const size_t size : {0, 64, 1000}) {
           TBytes signature = Ed25519Sign(SampleBytes(size, 4), seed, key);
           MarkPublic(signature);
         }
       }},
  });
}
