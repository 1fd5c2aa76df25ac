#include "security/tls/protocol/key_exchange.h"

#include "security/tls/wire/alerts.h"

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

// A peer that picks a field with small subgroups can send a member of one, of order 3 here, so that
// a third of the secrets it forces are 1; those are refused, and the rest agree.
TEST(KeyExchange, AFieldSecretOfOneIsRefused) {
  const TBigInteger prime = TBigInteger(1).ShiftLeft(127).SubtractInt(1);
  constexpr size_t kPrimeSize = 16;
  const TBigInteger peer = TBigInteger(5).ModPow(prime.SubtractInt(1).Divide(3), prime);
  ASSERT_NE(peer, 1);
  int refused = 0, agreed = 0;
  for (int attempt = 0; attempt < 100; ++attempt) {
    const TEphemeralKey ours(prime, 3);
    try {
      const TSecretBytes shared = ours.SharedSecret(peer.GetBytesPadded(kPrimeSize));
      EXPECT_GT(TBigInteger::CreateFromBytes(shared), 1);
      ++agreed;
    } catch (const EScAlertError& error) {
      EXPECT_EQ(error.Description, adIllegalParameter);
      EXPECT_EQ(error.ErrorCode, seIllegalKeyShareParameters);
      ++refused;
    }
  }
  EXPECT_GT(refused, 10);
  EXPECT_GT(agreed, 10);
}

}  // namespace
}  // namespace xelvantis::test
