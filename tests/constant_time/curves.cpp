// The curves' work on secret scalars and seeds. Signing is left out: its R and the check of the
// public key are public although made from the seed, which memcheck cannot be told from inside;
// the multiplication by the nonce that makes R is the one the public key's case checks.

#include "crypto/constant_time.h"
#include "crypto/vectors.h"
#include "security/core/curve25519/curve25519.h"

namespace xelvantis::test {
namespace {

T32Bytes Sample(unsigned seed) { return Load<T32Bytes>(SampleBytes(32, seed).data()); }

}  // namespace
}  // namespace xelvantis::test

int main() {
  using namespace xelvantis;
  using namespace xelvantis::test;
  return CheckConstantTime({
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
