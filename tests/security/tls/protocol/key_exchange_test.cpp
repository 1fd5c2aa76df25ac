#include "security/tls/protocol/key_exchange.h"

#include <gmock/gmock.h>

#include <algorithm>

namespace xelvantis::test {
namespace {

// In a field of 61 bits a secret starts with a zero byte once in 32 exchanges, where one of 2048
// bits would need 256 of the slow kind. TLS 1.3 keeps that byte (RFC 8446, section 7.4.1), older
// versions drop it (RFC 5246, section 8.1.2); both sides must agree on either.
TEST(KeyExchange, AFieldSecretKeepsItsLeadingZeroOnlyInTls13) {
  const TBigInteger prime = TBigInteger(1).ShiftLeft(61).SubtractInt(1);
  constexpr size_t kPrimeSize = 8;
  for (int attempt = 0; attempt < 1000; ++attempt) {
    const TEphemeralKey ours(prime, 3);
    const TEphemeralKey theirs(prime, 3);
    const TSecretBytes shared = ours.SharedSecret(theirs.PublicValue());
    ASSERT_EQ(shared.size(), kPrimeSize);
    if (shared[0] != 0) continue;

    EXPECT_EQ(theirs.SharedSecret(ours.PublicValue()), shared);
    const auto first_digit = std::ranges::find_if(shared, [](uint8_t byte) { return byte != 0; });
    const TBytes stripped(first_digit, shared.end());
    EXPECT_EQ(ToBytes(ours.PreMasterSecret(theirs.PublicValue())), stripped);
    EXPECT_EQ(ToBytes(theirs.PreMasterSecret(ours.PublicValue())), stripped);
    return;
  }
  FAIL() << "no secret started with a zero byte";
}

}  // namespace
}  // namespace xelvantis::test
