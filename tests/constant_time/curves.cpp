// The curves' work on secret scalars and seeds, and ECDSA signing with its key secret and the
// nonce that it draws marked so by the library itself. Ed25519 signing is left out: its R and the
// check of the public key are public although made from the seed, which memcheck cannot be told
// from inside; the multiplication by the nonce that makes R is the one the public key's case
// checks.

#include "crypto/constant_time.h"
#include "crypto/vectors.h"
#include "security/core/curve25519/curve25519.h"
#include "security/core/curves/weierstrass_curve.h"

namespace xelvantis::test {
namespace {

T32Bytes Sample(unsigned seed) { return Load<T32Bytes>(SampleBytes(32, seed).data()); }

// Signs a few hashes, of the order's length and longer, with a secret key.
void SignWith(TScECName name, size_t hash_size) {
  const auto owner = CreateCurve(name);
  const auto& curve = dynamic_cast<const TScECCryptographyBI&>(*owner);
  const TScECPrivateKey key = curve.CreatePrivateKey(SampleBytes(hash_size - 1, 5));
  const TLimbView limbs = PrivateKeyAs<TBigInteger>(key).Limbs();
  MarkSecret(limbs);
  for (const size_t size : {hash_size, 2 * hash_size}) {
    const TBytes signature = curve.Sign(SampleBytes(size, 6), key, curve.G);
    MarkPublic(signature);
  }
}

}  // namespace
}  // namespace xelvantis::test

int main() {
  using namespace xelvantis;
  using namespace xelvantis::test;
  return CheckConstantTime({
      {"ECDSA signing on P-256", [] { SignWith(secp256r1, 32); }},
      {"ECDSA signing on P-384", [] { SignWith(secp384r1, 48); }},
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
  });
}
