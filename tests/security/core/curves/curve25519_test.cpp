/*
 * Tests X25519 and Ed25519 against published vectors, against OpenSSL and on encodings at the
 * edges of what the two schemes accept. Most tests call the free functions with raw 32-byte
 * values, which Key makes from hexadecimal text; the last two reach the schemes through
 * TScECCryptographyX25519, whose Mode selects between them. The tests of the X25519 function run
 * under OnBothPaths, so one set of expected values holds for both paths. Coordinates and scalars
 * are little-endian, so a text starts with the lowest byte.
 */
#include "security/core/curve25519/curve25519.h"

#include <openssl/evp.h>

#include "crypto/random/system_random.h"
#include "crypto/vectors.h"
#include "runtime/text/text.h"
#include "security/core/curves/x25519_curve.h"
#include "security/core/fails_with.h"
#include "support/hex.h"
#include "support/raises.h"

namespace xelvantis {
namespace {

using test::Hex;

// Needs at least 64 hexadecimal digits, as Load is given a pointer without a length and takes 32
// bytes from it.
T32Bytes Key(std::string_view text) { return Load<T32Bytes>(Hex(text).data()); }

constexpr char kSeed[] = "4ccd089b28ff96da9db6c346ec114e0f5b8a319f35aba624da8cf6ed4fb8a6fb";
constexpr char kPublicKey[] = "3d4017c3e843895a92b70aa74d1b7ebc9c982ccf2ec4968cc0cd55f12af4660c";

TEST(X25519, PassesTheVectorsOfRfc7748) {
  test::OnBothPaths([] {
    // The second u has its top bit set.
    const test::TVectorKeys keys = {{"count", "input_scalar", "input_u", "output_u"}};
    test::ForEachVector("asymmetric/X25519/rfc7748.txt", keys, [](const auto& vector) {
      EXPECT_EQ(X25519(Key(vector.Text("input_scalar")), Key(vector.Text("input_u"))),
                Key(vector.Text("output_u")));
    });

    T32Bytes k{9};
    T32Bytes u{9};
    // The exchange stores the new result in k and hands back the old k, which becomes the next u,
    // so each round works on the last two values.
    for (int i = 0; i < 1000; ++i) u = std::exchange(k, X25519(k, u));
    EXPECT_EQ(k, Key("684cf59ba83309552800ef566f2f4d3c1c3887c49360e3875f2eb94d99532c51"));
  });
}

TEST(X25519, ReducesItsInputAndGivesZerosForSmallOrders) {
  test::OnBothPaths([] {
    const T32Bytes scalar = Key(kSeed);
    // p is 2^255 - 19, so its lowest byte is ed and its highest 7f. The lowest byte alone takes n,
    // without a carry, which holds up to n = 18; p_plus(9) starts with f6.
    const auto p_plus = [](int n) {
      return Key(IntToHex(0xED + n, 2) + std::string(60, 'f') + "7f");
    };
    EXPECT_EQ(X25519(scalar, p_plus(9)), X25519(scalar, {9}));
    // The top bit of u is not part of it.
    T32Bytes u = Key(kPublicKey);
    const T32Bytes expected = X25519(scalar, u);
    u[31] ^= 0x80;
    EXPECT_EQ(X25519(scalar, u), expected);
    // These are u = -1, 0 and 1, points of small order. Clamping makes the scalar a multiple of 8,
    // which takes each of them to the neutral element, encoded as zeros.
    for (const int n : {-1, 0, 1}) EXPECT_EQ(X25519(scalar, p_plus(n)), T32Bytes{}) << n;
  });
}

TEST(Ed25519, PassesTheVectorsOfRfc8032) {
  const struct {
    const char *Seed, *PublicKey, *Message, *Signature;
  } vectors[] = {
      {"9d61b19deffd5a60ba844af492ec2cc44449c5697b326919703bac031cae7f60",
       "d75a980182b10ab7d54bfed3c964073a0ee172f3daa62325af021a68f707511a", "",
       "e5564300c360ac729086e2cc806e828a84877f1eb8e5d974d873e06522490155"
       "5fb8821590a33bacc61e39701cf9b46bd25bf5f0595bbe24655141438e7a100b"},
      {kSeed, kPublicKey, "72",
       "92a009a9f0d4cab8720e820b5f642540a2b27b5416503f8fb3762223ebdb69da"
       "085ac1e43e15996e458f3613d0f11d8c387b2eaeb4302aeeb00d291612bb0c00"},
  };
  for (const auto& v : vectors) {
    EXPECT_EQ(Ed25519PublicKey(Key(v.Seed)), Key(v.PublicKey));
    EXPECT_EQ(Ed25519Sign(Hex(v.Message), Key(v.Seed), Key(v.PublicKey)), Hex(v.Signature));
    EXPECT_TRUE(Ed25519Verify(Hex(v.Message), Hex(v.Signature), Key(v.PublicKey)));
    EXPECT_FALSE(Ed25519Verify(Hex("73"), Hex(v.Signature), Key(v.PublicKey)));
  }
}

// The published list of 1024 keys, messages of 0 to 1023 bytes and their signatures.
TEST(Ed25519, SignsAndChecksThePublishedList) {
  // The seed and key, the key, the message, the signature and message, and nothing.
  const test::TVectorKeys keys = {
      {"seed_and_key", "public_key", "message", "signed_message", "end"}, {}, ':'};
  // Counted so that a list that is cut short fails. A failed ASSERT leaves the callback before the
  // increment.
  size_t count = 0;
  test::ForEachVector("asymmetric/Ed25519/sign.input", keys, [&](const auto& vector) {
    const T32Bytes seed = Key(vector.Text("seed_and_key").substr(0, 64));
    const T32Bytes public_key = Key(vector.Text("public_key"));
    const TBytes message = vector.Bytes("message");
    const TBytes signature = Hex(vector.Text("signed_message").substr(0, 128));
    ASSERT_EQ(Ed25519PublicKey(seed), public_key);
    ASSERT_EQ(Ed25519Sign(message, seed, public_key), signature);
    ASSERT_TRUE(Ed25519Verify(message, signature, public_key));
    ++count;
  });
  EXPECT_EQ(count, 1024U);
}

// Ed25519 derives its nonce from the seed and the message, so signing is deterministic and the two
// signatures can be compared byte for byte.
TEST(Ed25519, SignsExactlyAsOpenSslDoes) {
  for (size_t length = 1; length < 200; ++length) {
    const auto seed = Load<T32Bytes>(RandomBytes(32).data());
    const TBytes message = RandomBytes(length);
    const std::shared_ptr<EVP_PKEY> key(
        EVP_PKEY_new_raw_private_key(EVP_PKEY_ED25519, nullptr, seed.data(), seed.size()),
        EVP_PKEY_free);
    const std::shared_ptr<EVP_MD_CTX> context(EVP_MD_CTX_new(), EVP_MD_CTX_free);
    TBytes expected(64);
    size_t size = expected.size();
    EVP_DigestSignInit(context.get(), nullptr, nullptr, nullptr, key.get());
    EVP_DigestSign(context.get(), expected.data(), &size, message.data(), message.size());

    ASSERT_EQ(Ed25519Sign(message, seed, Ed25519PublicKey(seed)), expected) << ToHex(seed);
    ASSERT_TRUE(Ed25519Verify(message, expected, Ed25519PublicKey(seed))) << ToHex(seed);
  }
}

TEST(Ed25519, RefusesSecondFormsOfASignature) {
  TBytes signature = Ed25519Sign({}, Key(kSeed), Key(kPublicKey));
  EXPECT_FALSE(Ed25519Verify({}, TByteView(signature).first(63), Key(kPublicKey)));
  TBytes longer = signature;
  longer.push_back(0);
  EXPECT_FALSE(Ed25519Verify({}, longer, Key(kPublicKey)));

  // The second half of a signature is s in little-endian order, turned round here for
  // CreateFromBytes. Adding the group's order N leaves s * B as it was, so the equation would
  // still hold and only the demand that s be below N refuses it. As s is below N, which is near
  // 2^252, the sum still fits the 32 bytes.
  const TBigInteger s = TBigInteger::CreateFromBytes(TBigInteger::ReverseBytes(signature, 32, 32));
  TBigInteger::WriteBytesLE(s.Add(TBigInteger::CreateFromText(CurveParameters(x25519).N, 16)),
                            signature, 32);
  EXPECT_FALSE(Ed25519Verify({}, signature, Key(kPublicKey)));
}

TEST(Ed25519, RefusesSecondFormsOfAKey) {
  // The neutral element accepts (neutral, 0) for any message, so only its encoding is on trial.
  TBytes signature(64);
  // R becomes the encoding of y = 1 and s stays 0. With the key {1}, both sides of s * B = R + h *
  // A are the neutral element, whatever the hash h.
  signature[0] = 1;
  EXPECT_TRUE(Ed25519Verify({}, signature, {1}));
  EXPECT_FALSE(Ed25519Verify({}, signature, Key("ee" + std::string(60, 'f') + "7f")));  // y = p + 1
  EXPECT_FALSE(Ed25519Verify({}, signature, Key("01" + std::string(60, '0') + "80")));  // x = -0
  EXPECT_FALSE(Ed25519Verify({}, signature, {2}));                                      // No point.
}

// The encodings of small order, and the second encodings of small values of y, each as a public
// key and as the R of a signature with s = 0, against OpenSSL's verdict. Both take the points of
// small order, with the check that has no cofactor, and refuse a second encoding of R, whose
// product is never encoded so. A second encoding of the key is no point (RFC 8032, section
// 5.1.3), which OpenSSL decodes all the same.
TEST(Ed25519, JudgesSmallOrderAndSecondEncodingsAsOpenSslDoes) {
  const std::string ones(60, 'f');
  const std::pair<std::string, bool> encodings[] = {
      {"01" + std::string(62, '0'), true},  // The neutral element.
      {"ec" + ones + "7f", true},           // Order 2.
      {std::string(64, '0'), true},         // Order 4.
      {std::string(62, '0') + "80", true},  // Order 4.
      {"c7176a703d4dd84fba3c0b760d10670f2a2053fa2c39ccc64ec7fd7792ac037a", true},  // Order 8.
      {"c7176a703d4dd84fba3c0b760d10670f2a2053fa2c39ccc64ec7fd7792ac03fa", true},
      {"26e8958fc2b227b045c3f489f2ef98f0d5dfac05d3c63339b13802886d53fc05", true},
      {"26e8958fc2b227b045c3f489f2ef98f0d5dfac05d3c63339b13802886d53fc85", true},
      {kPublicKey, true},
      {"01" + std::string(60, '0') + "80", false},  // x = -0.
      {"ec" + ones + "ff", false},
      {"ed" + ones + "7f", false},  // y = p.
      {"ee" + ones + "7f", false},  // y = p + 1.
      {"ed" + ones + "ff", false},
      {"ee" + ones + "ff", false},
  };
  const TBytes message = ToBytes(AsBytes("message"));
  size_t taken = 0;
  for (const auto& [public_key, canonical] : encodings) {
    const T32Bytes key = Key(public_key);
    const std::shared_ptr<EVP_PKEY> theirs(
        EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr, key.data(), key.size()),
        EVP_PKEY_free);
    ASSERT_NE(theirs, nullptr);
    for (const auto& [r, unused] : encodings) {
      TBytes signature = Hex(r);
      signature.resize(64);
      const std::shared_ptr<EVP_MD_CTX> context(EVP_MD_CTX_new(), EVP_MD_CTX_free);
      EVP_DigestVerifyInit(context.get(), nullptr, nullptr, nullptr, theirs.get());
      // EVP_DigestVerify returns 0 for a mismatch and may return a negative value for other
      // errors, so only 1 counts as accepted.
      const bool expected = EVP_DigestVerify(context.get(), signature.data(), signature.size(),
                                             message.data(), message.size()) == 1;
      // The flag canonical is that of the key, from the outer loop. The flag of R goes unused, as
      // both sides refuse a second encoding there.
      EXPECT_EQ(Ed25519Verify(message, signature, key), expected && canonical)
          << public_key << " " << r;
      taken += expected && canonical;
    }
  }
  // Without this, a verifier that refused everything could pass if OpenSSL did the same. The
  // neutral element as both key and R is one pair that must be accepted.
  EXPECT_GT(taken, 0U);
}

// The public key is part of what gets hashed, so two signatures of one message under different
// public keys would share a nonce and reveal the private scalar. The key given here comes from
// another seed.
TEST(Ed25519, RefusesToSignUnderAnotherPublicKey) {
  EXPECT_FAILS_WITH(Ed25519Sign({}, Key(kSeed), Ed25519PublicKey({})), seInvalidInputArgs);
}

TEST(X25519Curve, AgreesOnTheSecretOfRfc7748) {
  const TScECCryptographyX25519 curve;
  const auto alice = curve.CreatePrivateKey(
      Hex("77076d0a7318a57d3c16c17251b26645df4c2f87ebc0992ab177fba51db92c2a"));
  const auto bob =
      curve.DecodePoint(Hex("de9edb7d7b7dc1b4d35b61c2ece435373f8343c85b78674dadfc7e146f882b4f"));
  EXPECT_EQ(curve.EncodePoint(*curve.GetPublicKey(alice)),
            Hex("8520f0098930a754748b7ddcb43ef75a0dbf3a0d26381af4eba4a98eaa9b4e6a"));
  EXPECT_EQ(ToBytes(curve.SharedSecret(*bob, alice)),
            Hex("4a5d9d5ba4ce2de1728e3bf480350f25e07e21c947d19e3376f09b3c1e161742"));

  // The lengths are one byte over and one byte under the 32 that points and private keys have
  // here. The number 5 is refused because this curve takes no TBigInteger as a scalar, unlike the
  // curves over big integers.
  EXPECT_FAILS_WITH(curve.DecodePoint(TBytes(33)), seWrongECPointFormat);
  EXPECT_FAILS_WITH(curve.CreatePrivateKey(TBytes(31)), seInvalidInputArgs);
  EXPECT_FAILS_WITH(curve.MultiplyPoint(*bob, TBigInteger(5)), seInvalidInputArgs);
}

TEST(X25519Curve, CopiesAndComparesItsMode) {
  TScECCryptographyX25519 edwards;
  edwards.Mode = TScECCryptographyX25519::kModeEd25519;
  TScECCryptographyX25519 copy;
  // A new object starts in a mode other than Ed25519, so the two differ until Assign copies the
  // mode.
  EXPECT_FALSE(copy.Equals(edwards));
  copy.Assign(&edwards);
  EXPECT_TRUE(copy.Equals(edwards));
  const auto seed = copy.CreatePrivateKey(Hex(kSeed));
  const auto point = copy.CreatePoint();
  point->Assign(copy.GetPublicKey(seed).get());
  // Getting the Ed25519 key for this seed shows that the copied mode is in effect.
  EXPECT_EQ(copy.EncodePoint(*point), Hex(kPublicKey));

  copy.Mode = 2;
  EXPECT_FAILS_WITH(copy.GetPublicKey(seed), sePreHashTypeNotSupported);
  EXPECT_RAISES(copy.Assign(CreateCurve(secp256r1).get()), EConvertError,
                "Cannot assign a TScECCryptographyFp to a TScECCryptographyX25519");
}

}  // namespace
}  // namespace xelvantis
