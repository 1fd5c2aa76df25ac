#include "security/tls/protocol/key_exchange.h"

#include "security/tls/wire/alerts.h"

#include "runtime/text/text.h"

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

// The peer's values that are no member of the group, or that force the secret, each refused with
// illegal_parameter in both the TLS 1.3 and the older form: in a field 0, 1, p - 1 and what is not
// below p (RFC 7919, section 5.1); on X25519 the points of small order, also with the top bit set
// or not reduced, whose secret is all zeros (RFC 7748, section 6.1), and shares of another length;
// on P-256 a point off the curve, the point at infinity, a compressed or a cut point.
TEST(KeyExchange, RefusesPeerValuesOutsideTheGroupOrOfSmallOrder) {
  const TBigInteger prime = FfdhePrimeOf(kex_ffDHE2048);
  const auto field = [](const TBigInteger& value) { return value.GetBytesPadded(256); };
  const auto le = [](std::string_view hex) { return TryFromHex(hex).value(); };
  const std::string ones(60, 'f');
  const TEphemeralKey p256(kex_secp256r1);
  TBytes off_curve = p256.PublicValue(), compressed = p256.PublicValue();
  off_curve.back() ^= 1;
  compressed.resize(33);
  compressed[0] = 2;
  const std::vector<std::pair<TScKExNamedGroupType, TBytes>> cases = {
      {kex_ffDHE2048, field(0)},
      {kex_ffDHE2048, field(1)},
      {kex_ffDHE2048, field(prime.SubtractInt(1))},
      {kex_ffDHE2048, field(prime)},
      {kex_ffDHE2048, field(prime.AddInt(1))},
      {kex_ffDHE2048, TBytes(256, 0xFF)},
      {kex_x25519, TBytes(32)},
      {kex_x25519, le("01" + std::string(62, '0'))},
      {kex_x25519, le("e0eb7a7c3b41b8ae1656e3faf19fc46ada098deb9c32b1fd866205165f49b800")},
      {kex_x25519, le("5f9c95bca3508c24b1d0b1559c83ef5b04445cc4581c8e86d8224eddd09f1157")},
      {kex_x25519, le("ec" + ones + "7f")},           // p - 1
      {kex_x25519, le("ed" + ones + "7f")},           // p, that is 0
      {kex_x25519, le("ee" + ones + "7f")},           // p + 1, that is 1
      {kex_x25519, le(std::string(62, '0') + "80")},  // 0 with the top bit
      {kex_x25519, le("5f9c95bca3508c24b1d0b1559c83ef5b04445cc4581c8e86d8224eddd09f11d7")},
      {kex_x25519, TBytes(31, 9)},
      {kex_x25519, TBytes(33, 9)},
      {kex_secp256r1, off_curve},
      {kex_secp256r1, TBytes{0}},
      {kex_secp256r1, compressed},
      {kex_secp256r1, TBytes(65)},
      {kex_secp256r1, ToBytes(TByteView(p256.PublicValue()).first(64))},
  };
  for (size_t i = 0; i < cases.size(); ++i) {
    const TEphemeralKey ours(cases[i].first);
    for (const bool tls13 : {true, false}) {
      try {
        tls13 ? ours.SharedSecret(cases[i].second) : ours.PreMasterSecret(cases[i].second);
        ADD_FAILURE() << i << " was taken";
      } catch (const EScAlertError& error) {
        EXPECT_EQ(error.Description, adIllegalParameter) << i;
      }
    }
  }
  // A u that is not reduced but of large order is taken as its residue, as the RFC asks.
  const TEphemeralKey ours(kex_x25519);
  EXPECT_EQ(ours.SharedSecret(le("f6" + ones + "7f")),
            ours.SharedSecret(le("09" + std::string(62, '0'))));
}

}  // namespace
}  // namespace xelvantis::test
