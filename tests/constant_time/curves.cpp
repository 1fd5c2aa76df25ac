// The curves' work on secret scalars and seeds: ECDSA signing on every curve over a prime field,
// with its key secret and the nonce that it draws marked so by the library itself, key pairs and
// ECDH on each kind of prime curve (its own field code, the general group with a = -3 and with
// a = 0), X25519, and the public key and signatures of Ed25519, which marks public what it makes
// public from the seed.

#include "crypto/constant_time.h"
#include "crypto/vectors.h"
#include "security/core/curve25519/curve25519.h"
#include "security/core/curves/weierstrass_curve.h"

namespace xelvantis::test {
namespace {

T32Bytes Sample(unsigned seed) { return Load<T32Bytes>(SampleBytes(32, seed).data()); }

// Signs a few hashes, of the order's length and longer, with a secret key.
void SignWith(TScECName name) {
  const auto owner = CreateCurve(name);
  const auto& curve = dynamic_cast<const TScECCryptographyBI&>(*owner);
  const auto hash_size = static_cast<size_t>(curve.CoordinateSize);
  const TScECPrivateKey key = curve.CreatePrivateKey(SampleBytes(hash_size - 1, 5));
  const TLimbView limbs = PrivateKeyAs<TBigInteger>(key).Limbs();
  MarkSecret(limbs);
  for (const size_t size : {hash_size, 2 * hash_size}) {
    const TBytes signature = curve.Sign(SampleBytes(size, 6), key, curve.G);
    MarkPublic(signature);
  }
}

// A key pair from a secret key, and the secret that the key agrees on with another's point.
void AgreeOn(TScECName name) {
  const auto owner = CreateCurve(name);
  const auto& curve = dynamic_cast<const TScECCryptographyBI&>(*owner);
  const auto size = static_cast<size_t>(curve.CoordinateSize);
  const auto peer = curve.GetPublicKey(curve.CreatePrivateKey(SampleBytes(size - 1, 7)));
  const TScECPrivateKey key = curve.CreatePrivateKey(SampleBytes(size - 1, 8));
  MarkSecret(PrivateKeyAs<TBigInteger>(key).Limbs());
  const auto point = curve.GetPublicKey(key);
  MarkPublic(PointAs<TScECPointBI>(*point).X.Limbs());
  MarkPublic(PointAs<TScECPointBI>(*point).Y.Limbs());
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
      {"a key pair and ECDH on P-224", [] { AgreeOn(secp224r1); }},
      {"ECDSA signing on secp224k1", [] { SignWith(secp224k1); }},
      {"ECDSA signing on P-256", [] { SignWith(secp256r1); }},
      {"ECDSA signing on secp256k1", [] { SignWith(secp256k1); }},
      {"a key pair and ECDH on secp256k1", [] { AgreeOn(secp256k1); }},
      {"ECDSA signing on P-384", [] { SignWith(secp384r1); }},
      {"a key pair and ECDH on P-384", [] { AgreeOn(secp384r1); }},
      {"ECDSA signing on P-521", [] { SignWith(secp521r1); }},
      {"a key pair and ECDH on P-521", [] { AgreeOn(secp521r1); }},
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
