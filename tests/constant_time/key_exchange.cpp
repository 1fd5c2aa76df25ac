// Diffie-Hellman in finite fields: making the key share and the shared secret, with the exponent
// marked secret by the key itself as it draws it, and the peer's share public.

#include "security/tls/protocol/key_exchange.h"
#include "crypto/constant_time.h"
#include "security/core/support/dh_primes.h"

namespace xelvantis::test {
namespace {

// Both sides of one exchange: each makes its share, and one computes the secret from the other's.
template <class... TField>
void Exchange(const TField&... field) {
  const TEphemeralKey ours(field...);
  const TEphemeralKey theirs(field...);
  MarkPublic(theirs.PublicValue());
  TSecretBytes secret = ours.SharedSecret(theirs.PublicValue());
  MarkPublic(secret);
}

}  // namespace
}  // namespace xelvantis::test

int main() {
  using namespace xelvantis;
  using namespace xelvantis::test;
  return CheckConstantTime({
      {"ffdhe2048", [] { Exchange(kex_ffDHE2048); }},
      {"ffdhe3072", [] { Exchange(kex_ffDHE3072); }},
      // A smaller field of the peer's choice, as a server names it below TLS 1.3.
      {"a 1024-bit field", [] { Exchange(ModpPrime(1024), TBigInteger(kFfdheGenerator)); }},
  });
}
