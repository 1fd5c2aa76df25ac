#include <openssl/evp.h>

#include <deque>
#include <functional>
#include <map>
#include <optional>

#include "crypto/random/system_random.h"
#include "crypto/vectors.h"
#include "runtime/text/text.h"
#include "security/core/algorithms/cipher_factory.h"
#include "security/core/codec/der.h"
#include "security/core/curves/binary_curve.h"
#include "security/core/curves/p256.h"
#include "security/core/curves/prime_curve.h"
#include "security/core/fails_with.h"

namespace xelvantis {
namespace {

// One curve for each set of formulas: a = -3, a = 0, and binary with a = 0, a = 1 and any other a.
class Curve : public ::testing::TestWithParam<TScECName> {
 protected:
  TScECPointBI Times(const TBigInteger& k) const {
    return PointAs<TScECPointBI>(*curve.MultiplyPoint(curve.G, k));
  }
  bool Same(TScECPointBI point, const TScECPointBI& affine) const {
    curve.NormalizePoint(point);
    return point.Equals(affine);
  }

  std::unique_ptr<TScCustomECCryptography> owner = CreateCurve(GetParam());
  TScECCryptographyBI& curve = dynamic_cast<TScECCryptographyBI&>(*owner);
};

INSTANTIATE_TEST_SUITE_P(Each, Curve,
                         ::testing::Values(secp256r1, secp160k1, sect233k1, sect163r2, sect193r1));

TBytes DerSignature(const TBigInteger& r, const TBigInteger& s) {
  return der::Encode(der::kSequence,
                     {der::EncodeUnsigned(r.GetBytes()), der::EncodeUnsigned(s.GetBytes())});
}

// Hands out the given numbers, one for each draw.
struct TScriptedRandom : IScRandom {
  void Seed(TByteView) override {}
  void Random(TByteSpan buffer) override {
    CopyBytes(Values.at(0).GetBytesPadded(static_cast<int>(buffer.size())), buffer.data());
    Values.pop_front();
  }
  std::deque<TBigInteger> Values;
};

TEST_P(Curve, FollowsTheGroupLawInPlace) {
  TScECPointBI sum;
  for (int k = 1; k <= 40; ++k) {
    curve.AddPoints(sum, curve.G, sum);
    ASSERT_TRUE(Same(sum, Times(k))) << k;
  }
  curve.DoublePoint(sum, sum);
  curve.AddPoints(sum, TScECPointBI(), sum);
  EXPECT_TRUE(Same(sum, Times(80)));

  // Equal points that are stored differently still double, and opposite ones cancel.
  TScECPointBI result;
  TScECCryptographyBI::CopyPoint(Times(80), result);
  curve.AddPoints(sum, result, result);
  EXPECT_TRUE(Same(result, Times(160)));
  curve.AddPoints(sum, Times(curve.N.Subtract(80)), result);
  EXPECT_TRUE(result.IsInfinity());
  EXPECT_FAILS_WITH(curve.NormalizePoint(result), sePointInfinitive);
  EXPECT_FAILS_WITH(Times(curve.N), sePointInfinitive);

  curve.NegatePoint(sum);
  EXPECT_TRUE(Same(sum, Times(curve.N.Subtract(80))));
}

TEST_P(Curve, DecodesOnlyItsOwnUncompressedPoints) {
  const TBytes good = curve.EncodePoint(curve.G);
  EXPECT_TRUE(curve.DecodePoint(good)->Equals(curve.G));
  EXPECT_EQ(curve.EncodePoint(*curve.DecodePoint(TBytes{0})), TBytes{0});

  std::vector<TBytes> bad(5, good);
  bad[0].clear();
  bad[1].pop_back();
  bad[2].front() = 6;
  bad[3].back() ^= 1;
  std::fill(bad[4].begin() + 1, bad[4].end(), 0);
  for (const TBytes& data : bad) EXPECT_FAILS_WITH(curve.DecodePoint(data), seWrongECPointFormat);
}

TEST(Curves, RefuseCoordinatesOutsideTheField) {
  const TScECCryptographyFp prime(CurveParameters(secp521r1));
  const TScECPointBI above(prime.G.X.Add(prime.P), prime.G.Y);
  EXPECT_TRUE(prime.IsPointOnCurve(above));
  EXPECT_FAILS_WITH(prime.DecodePoint(prime.EncodePoint(above)), seWrongECPointFormat);

  const TScECCryptographyF2m binary(CurveParameters(sect163k1));
  const TScECPointBI longer(binary.G.X, binary.G.Y.Xor(binary.P));
  EXPECT_TRUE(binary.IsPointOnCurve(longer));
  EXPECT_FAILS_WITH(binary.DecodePoint(binary.EncodePoint(longer)), seWrongECPointFormat);
}

TEST_P(Curve, UsesNoPointThatIsOffTheCurveOrInfinite) {
  const TBytes hash(20, 7);
  const TBytes signature = curve.Sign(hash, TBigInteger(1), curve.G);
  EXPECT_TRUE(curve.Verify(hash, signature, curve.G));
  for (const TScECPointBI& point :
       {TScECPointBI(curve.G.X, curve.G.Y.Xor(1)), TScECPointBI(curve.G.X, curve.G.Y, 0),
        TScECPointBI(curve.G.X, curve.G.Y, 2)}) {
    EXPECT_FAILS_WITH(curve.MultiplyPoint(point, TBigInteger(3)), seInvalidInputArgs);
    EXPECT_FALSE(curve.Verify(hash, signature, point));
  }
  EXPECT_FAILS_WITH(curve.MultiplyPoint(*CreateCurve(x25519)->CreatePoint(), TBigInteger(3)),
                    seInvalidInputArgs);
  EXPECT_FAILS_WITH(curve.Sign(hash, T32BytesField(), curve.G), seInvalidInputArgs);
}

TEST_P(Curve, SignsInBothEncodingsAndEvenAZeroHash) {
  TScECData key;
  curve.GenerateKeyPair(key, nullptr);
  for (const bool ssh : {false, true}) {
    curve.SSHSignatureFormat = ssh;
    for (TBytes hash : {RandomBytes(64), TBytes(20)}) {
      TBytes signature = curve.Sign(hash, key.PrivateKey, *key.PublicPoint);
      EXPECT_EQ(signature[0], ssh ? 0 : der::kSequence);
      EXPECT_TRUE(curve.Verify(hash, signature, *key.PublicPoint));
      hash[3] ^= 1;
      EXPECT_FALSE(curve.Verify(hash, signature, *key.PublicPoint));
      signature.pop_back();
      EXPECT_FAILS_WITH(curve.Verify(hash, signature, *key.PublicPoint),
                        ssh ? seUnexpectedEOP : seWrongDataFormat);
    }
  }
}

TEST_P(Curve, RefusesSignaturesOutOfRange) {
  // With the key 1, the nonce 1 and the hash 0, both halves are the base point's x.
  const TBigInteger r = curve.G.X.Mod(curve.N);
  const auto verifies = [&](const TBigInteger& first, const TBigInteger& second) {
    return curve.Verify(TBytes(20), DerSignature(first, second), curve.G);
  };
  EXPECT_TRUE(verifies(r, r));
  EXPECT_FALSE(verifies(r, r.Add(curve.N)));
  EXPECT_FALSE(verifies(r.Add(curve.N), r));
  EXPECT_FALSE(verifies(0, r));
  EXPECT_FALSE(verifies(r, 0));
}

TEST_P(Curve, DrawsPrivateKeysAgainRatherThanBendThem) {
  TScriptedRandom random;
  random.Values = {curve.N, curve.N.Subtract(1), curve.N.Subtract(2), 0};
  EXPECT_EQ(curve.GeneratePrivateKey(&random), curve.N.Subtract(1));
  EXPECT_EQ(curve.GeneratePrivateKey(&random), 1);
}

TEST(Curves, NameTheirFailures) {
  const std::pair<TScErrorCode, const char*> texts[] = {
      {seWrongECPointFormat, "Wrong Elliptic Curve point format"},
      {seWrongEllipticCurvesParameters, "Wrong Elliptic Curves parameters"},
      {sePointInfinitive, "Point is Infinitive"},
      {seWrongDataFormat, "Wrong data format"},
      {sePreHashTypeNotSupported, "This PreHash type is not supported"},
      {seECCryptographyNotInitialized, "ECCryptography is not initialized"},
  };
  for (const auto& [code, text] : texts) EXPECT_EQ(EScError(code).Message(), text) << code;
}

TEST(Curves, WorkFromExplicitParameters) {
  // y^2 = x^3 + 2x + 2 modulo 17 has 19 points.
  TScECCryptographyFp curve;
  EXPECT_FAILS_WITH(curve.Prepare(), seECCryptographyNotInitialized);
  curve.CoordinateSize = 1;
  curve.P = 17;
  curve.A = curve.B = 2;
  curve.N = 19;
  EXPECT_FAILS_WITH(curve.DecodePoint(TBytes{4, 5, 1}), seECCryptographyNotInitialized);
  curve.Prepare();
  curve.G.Assign(curve.DecodePoint(TBytes{4, 5, 1}).get());

  TScECCryptographyFp copy(CurveParameters(secp256r1));
  EXPECT_FALSE(copy.Equals(curve));
  copy.Assign(&curve);
  EXPECT_TRUE(copy.Equals(curve));
  EXPECT_FALSE(copy.IsNamedCurve);
  EXPECT_EQ(ToHex(copy.EncodePoint(*copy.GetPublicKey(TBigInteger(13)))), "041004");

  copy.CoordinateSize = 2;
  EXPECT_EQ(ToHex(copy.BigIntegerToBytes(17)) + ToHex(copy.BigIntegerToBytes(1 << 16)),
            "0011010000");
  copy.P = 18;
  EXPECT_FAILS_WITH(copy.Prepare(), seWrongEllipticCurvesParameters);
}

TEST(Curves, MultiplyAPointOfOrderTwo) {
  const TScECCryptographyF2m curve(CurveParameters(sect233k1));
  const TScECPointBI point(0, 1);
  EXPECT_TRUE(curve.MultiplyPoint(point, TBigInteger(1001))->Equals(point));
  EXPECT_FAILS_WITH(curve.MultiplyPoint(point, TBigInteger(1000)), sePointInfinitive);
}

// scalar * point by the general group law, one bit at a time.
TScECPointBI ByGroupLaw(const TScECCryptographyBI& curve, const TBigInteger& k,
                        const TScECPointBI& point) {
  TScECPointBI sum;
  for (int bit = k.BitCount(); bit-- > 0;) {
    curve.DoublePoint(sum, sum);
    if (k.TestBit(static_cast<size_t>(bit))) curve.AddPoints(sum, point, sum);
  }
  curve.NormalizePoint(sum);
  return sum;
}

// A curve's own field code, on both paths, against the general group law: for the generator, whose
// multiples come from a table, and another point. The generator's product adds one multiple of
// 2^(w * i) * G for each signed digit i of the scalar in base 2^w, so among the scalars are those
// whose sum stays at infinity for the first digits or meets a digit 0 (multiples of powers of
// 2^w), every digit -2^(w - 1), and those whose last digits come nearest to the sum of the digits
// before them.
struct TOwnCodeCase {
  TScECName Curve;
  unsigned Width;        // Of the generator's digits.
  size_t Digits;         // Their number.
  std::string_view Low;  // Every digit -2^(w - 1) but the last, 1.
};

TEST(Curves, MultiplyOnTheirOwnCodeAsTheGroupLawDoes) {
  const TOwnCodeCase cases[] = {
      {secp224r1, 6, 38, "1F7DF7DF7DF7DF7DF7DF7DF7DF7DF7DF7DF7DF7DF7DF7DF7DF7DF7E0"},
      {secp256r1, 6, 43, "7DF7DF7DF7DF7DF7DF7DF7DF7DF7DF7DF7DF7DF7DF7DF7DF7DF7DF7DF7DF7DF7E0"},
      {secp521r1, 5, 105,
       "7BDEF7BDEF7BDEF7BDEF7BDEF7BDEF7BDEF7BDEF7BDEF7BDEF7BDEF7BDEF7BDEF7BDEF7BDEF7BDEF7BDEF7BDEF"
       "7BDEF7BDEF7BDEF7BDEF7BDEF7BDEF7BDF0"}};
  for (const TOwnCodeCase& own : cases) {
    const TScECCryptographyFp curve(CurveParameters(own.Curve));
    const auto width = static_cast<int>(own.Width);
    const auto last = static_cast<int>(own.Digits) - 1;
    const TBigInteger top = TBigInteger(1).ShiftLeft(static_cast<size_t>(curve.N.BitCount() - 1));
    const TBigInteger radix = TBigInteger(1).ShiftLeft(own.Width);
    std::vector<TBigInteger> scalars = {
        1, 2, radix.Subtract(1), radix, radix.Add(1), top, top.Subtract(1), curve.N.Subtract(1),
        curve.N.Subtract(2), curve.N.Subtract(top), TBigInteger::CreateFromText(own.Low, 16),
        // Scalars of N and above, which are taken modulo N.
        curve.N.Add(1), TBigInteger(1).ShiftLeft(kLimbBits * curve.N.Limbs().size()).Subtract(1)};
    for (unsigned seed = 1; seed <= 4; ++seed) {
      scalars.push_back(TBigInteger::CreateFromBytes(
                            test::SampleBytes(static_cast<size_t>(curve.CoordinateSize), seed))
                            .Mod(curve.N));
    }
    const int most = (1 << width) - 1;
    for (const auto& [factor, digit] : {std::pair{1, 1},
                                        {most, 1},
                                        {1, last / 2},
                                        {1, last - 1},
                                        {most, last - 1},
                                        {1, last},
                                        {15, last}}) {
      scalars.push_back(
          TBigInteger(factor).ShiftLeft(own.Width * static_cast<size_t>(digit)).Mod(curve.N));
    }
    // Where the sum before the last digit d is d * 2^(w * last) less N; and, for another point,
    // whose digits of 4 bits run from the most significant down, where the sum before the last
    // digit d may be d * P, so that adding it doubles: scalars of 2d modulo N, N + 6 among them
    // on P-224.
    for (int d = 1; d <= 1 << (width - 1); ++d) {
      scalars.push_back(TBigInteger(2 * d).ShiftLeft(own.Width * (own.Digits - 1)).Mod(curve.N));
      if (d <= 8) {
        scalars.push_back(TBigInteger(2 * d));
        scalars.push_back(curve.N.Subtract(2 * d));
        scalars.push_back(curve.N.Add(2 * d));
      }
    }
    const TScECPointBI other = ByGroupLaw(curve, 12345, curve.G);
    std::vector<std::pair<TBigInteger, TScECPointBI>> expected;
    for (const TScECPointBI& point : {curve.G, other}) {
      for (const TBigInteger& k : scalars) expected.emplace_back(k, ByGroupLaw(curve, k, point));
    }
    test::OnBothPaths([&] {
      for (size_t i = 0; i < expected.size(); ++i) {
        const TScECPointBI& point = i < scalars.size() ? curve.G : other;
        EXPECT_TRUE(curve.MultiplyPoint(point, expected[i].first)->Equals(expected[i].second))
            << own.Curve << ' ' << i;
      }
    });
  }
}

// The products that a private key makes, which take no branch from it, against the general group
// law on every kind of prime curve: its own field code (P-224, P-521) and the general group with
// a = -3 and a = 0, for the generator, its negation and another point, at the ends of the scalars'
// range, where the sum may meet its addend. A scalar of N is refused as it always was.
TEST(Curves, MultiplyBySecretScalarsAsTheGroupLawDoes) {
  for (const TScECName name : {secp192r1, secp224r1, secp384r1, secp521r1, secp160r1, secp256k1}) {
    const TScECCryptographyFp curve(CurveParameters(name));
    TScECPointBI negated = curve.G;
    curve.NegatePoint(negated);
    const TScECPointBI other = ByGroupLaw(curve, 12345, curve.G);
    const TBigInteger& n = curve.N;
    std::vector<TBigInteger> scalars = {
        1, 2, 3, 4, 16, n.SubtractInt(1), n.SubtractInt(2), n.SubtractInt(16)};
    for (unsigned seed = 1; seed <= 2; ++seed) {
      scalars.push_back(TBigInteger::CreateFromBytes(
                            test::SampleBytes(static_cast<size_t>(curve.CoordinateSize), seed))
                            .Mod(n));
    }
    struct TCase {
      TScECPointBI Point;
      TBigInteger Scalar;
      TScECPointBI Product;
    };
    std::vector<TCase> expected;
    for (const TScECPointBI& point : {curve.G, negated, other}) {
      for (const TBigInteger& k : scalars)
        expected.push_back({point, k, ByGroupLaw(curve, k, point)});
    }
    test::OnBothPaths([&] {
      for (const TCase& row : expected) {
        EXPECT_TRUE(curve.MultiplyPoint(row.Point, row.Scalar)->Equals(row.Product))
            << name << ' ' << row.Scalar.ToString();
        EXPECT_FAILS_WITH(curve.MultiplyPoint(row.Point, n), sePointInfinitive);
      }
    });
  }
}

// scalar * point, or none where the product is at infinity, which MultiplyPoint refuses.
std::optional<TScECPointBI> ProductOrNone(const std::function<TScECPointBI()>& product) {
  try {
    return product();
  } catch (const EScError& error) {
    EXPECT_EQ(error.ErrorCode, sePointInfinitive);
    return std::nullopt;
  }
}

// Each binary curve's own code, on both paths, against the general group law: scalars at the ends
// of the range, powers of two, runs of ones and zeros, and scalars that the ladder does not take,
// for the generator, another point of its group and points outside it: the generator plus the
// point of order two, which only the group's full order multiplies as the scalar does, and where
// the cofactor is 4, (1, 0), of order four, whose multiples reach infinity within the ladder, and
// the generator plus that point.
TEST(Curves, MultiplyOnTheirOwnBinaryCodeAsTheGroupLawDoes) {
  for (int index = sect163r1; index <= sect571k1; ++index) {
    const auto name = static_cast<TScECName>(index);
    const TScECCryptographyF2m curve(CurveParameters(name));
    const TBigInteger& n = curve.N;
    const auto bits = static_cast<size_t>(n.BitCount());
    const TBigInteger top = TBigInteger(1).ShiftLeft(bits - 1);
    const TBigInteger ones = TBigInteger(1).ShiftLeft(bits / 2).Subtract(1);
    std::vector<TBigInteger> scalars = {1,
                                        2,
                                        3,
                                        4,
                                        6,
                                        n.Subtract(1),
                                        n.Subtract(2),
                                        n.Subtract(3),
                                        top,
                                        top.Subtract(1),
                                        ones,
                                        ones.ShiftLeft(bits / 2 - 2),
                                        top.Add(1),
                                        n.Add(1),
                                        TBigInteger(1).ShiftLeft(bits + 4).Add(1)};
    for (unsigned seed = 1; seed <= 2; ++seed) {
      scalars.push_back(TBigInteger::CreateFromBytes(
                            test::SampleBytes(static_cast<size_t>(curve.CoordinateSize), seed))
                            .Mod(n));
    }
    const auto plus_g = [&](const TScECPointBI& point) {
      TScECPointBI sum;
      curve.AddPoints(point, curve.G, sum);
      curve.NormalizePoint(sum);
      return sum;
    };
    // y^2 = b at x = 0: y is the square root of b, b^(2^(m - 1)).
    TBigInteger root = curve.B;
    for (int i = 1; i < curve.GetBitCount() - 1; ++i) {
      root = root.GF2mSquare(TBinaryPolynomial(curve.P));
    }
    std::vector<TScECPointBI> points = {curve.G, ByGroupLaw(curve, 12345, curve.G),
                                        plus_g(TScECPointBI(0, root))};
    const TScECPointBI fourth(1, 0);
    if (curve.IsPointOnCurve(fourth)) {
      points.push_back(fourth);
      points.push_back(plus_g(fourth));
    }
    for (const TScECPointBI& point : points) ASSERT_TRUE(curve.IsPointOnCurve(point));
    std::vector<std::optional<TScECPointBI>> expected;
    for (const TScECPointBI& point : points) {
      for (const TBigInteger& k : scalars) {
        expected.push_back(ProductOrNone([&] { return ByGroupLaw(curve, k, point); }));
      }
    }
    test::OnBothPaths([&] {
      for (size_t i = 0; i < expected.size(); ++i) {
        const TScECPointBI& point = points[i / scalars.size()];
        const TBigInteger& k = scalars[i % scalars.size()];
        const auto product =
            ProductOrNone([&] { return PointAs<TScECPointBI>(*curve.MultiplyPoint(point, k)); });
        EXPECT_EQ(product.has_value(), expected[i].has_value()) << name << ' ' << i;
        if (product && expected[i]) {
          EXPECT_TRUE(product->Equals(*expected[i])) << name << ' ' << i;
        }
      }
      const TBytes hash = test::SampleBytes(static_cast<size_t>(curve.CoordinateSize), 3);
      const auto key = curve.CreatePrivateKey(n.Subtract(1).GetBytes());
      const TBytes signature = curve.Sign(hash, key, *curve.GetPublicKey(key));
      EXPECT_TRUE(curve.Verify(hash, signature, *curve.GetPublicKey(key))) << name;
    });
  }
}

// P-256's inverse of public numbers, which works on stand-ins of 64 bits for the numbers, against
// the general one: at the ends of the field, at powers of two, and where the stand-ins take the
// wrong number for the smaller, so that one of the numbers, the other or both change their sign.
TEST(Curves, InvertPublicNumbersInTheFieldOfP256) {
  const TBigInteger p = TScECCryptographyFp(CurveParameters(secp256r1)).P;
  std::vector<TBigInteger> values = {1,
                                     2,
                                     3,
                                     p.Subtract(1),
                                     p.Subtract(2),
                                     p.Add(1).ShiftRight(1),
                                     TBigInteger(1).ShiftLeft(64).Subtract(1),
                                     TBigInteger(1).ShiftLeft(192),
                                     TBigInteger(1).ShiftLeft(255)};
  for (const std::string_view hex :
       {"058665376F651C193DAE61BA5AC3C5608E8E96C34464579AE8DF81CB5CBC7353",
        "C13ABB000B12BEEB753435A2B09906A2166384C803B1C526E44EEC17B4BB6CE4",
        "B8DD314705AFCDB139A94C2F3EF716666FFDCDC25706C15FE4B069A9927B6C34",
        "C8332E136CCD64D1791CEADF1987CFC2E8C631F329316DC2EE73E9DF2DE3CE10",
        "FBE5442059F838A8DA42CC16C2D3B045CED01489B58CACE7259CE244EE8E59B5"}) {
    values.push_back(TBigInteger::CreateFromText(hex, 16));
  }
  for (unsigned seed = 1; seed <= 8; ++seed) {
    values.push_back(TBigInteger::CreateFromBytes(test::SampleBytes(32, seed)).Mod(p));
  }
  for (const TBigInteger& value : values) {
    EXPECT_EQ(p256::InvertPublicInField(value), value.ModInverse(p)) << value.ToStringRadix(16);
  }
  EXPECT_TRUE(p256::InvertPublicInField(0).IsZero());
}

// Signatures whose two products are equal, so that the sum's additions meet equal points and must
// double, and, against the negated key, opposite points, which cancel to the point at infinity.
TEST(Curves, CheckOwnCodeSignaturesWhoseProductsMeet) {
  for (const TScECName name : {secp224r1, secp256r1, secp521r1}) {
    const TScECCryptographyFp curve(CurveParameters(name));
    const auto size = static_cast<size_t>(curve.CoordinateSize);
    // With the key 1 and the hash r, u1 = u2 = k / 2 for the nonce k.
    const TBigInteger k = TBigInteger::CreateFromBytes(test::SampleBytes(size)).Mod(curve.N);
    const TBigInteger r = PointAs<TScECPointBI>(*curve.MultiplyPoint(curve.G, k)).X.Mod(curve.N);
    const TBigInteger s = k.ModInverse(curve.N).Multiply(r.Add(r)).Mod(curve.N);
    // P-521's hash is cut to N's 521 bits, so r takes the place of its leftmost ones.
    const TBytes hash = r.ShiftLeft(8 * size - static_cast<size_t>(curve.N.BitCount()))
                            .GetBytesPadded(static_cast<int>(size));
    const TBytes signature = DerSignature(r, s);
    const TScECPointBI negated(curve.G.X, curve.P.Subtract(curve.G.Y));
    test::OnBothPaths([&] {
      EXPECT_TRUE(curve.Verify(hash, signature, curve.G)) << name;
      EXPECT_FALSE(curve.Verify(hash, signature, negated)) << name;
    });
  }
}

// NIST's signing cases over the prime curves: each key's public point, and the r that each nonce
// gives, the x of the nonce's product by the generator, which P-256 and P-521 take from a table.
// Each prime and binary curve of NIST's by the name that its files use.
const std::map<std::string, TScECName> kNistCurves = {
    {"P-192", secp192r1}, {"P-224", secp224r1}, {"P-256", secp256r1}, {"P-384", secp384r1},
    {"P-521", secp521r1}, {"K-163", sect163k1}, {"K-233", sect233k1}, {"K-283", sect283k1},
    {"K-409", sect409k1}, {"K-571", sect571k1}, {"B-163", sect163r2}, {"B-233", sect233r1},
    {"B-283", sect283r1}, {"B-409", sect409r1}, {"B-571", sect571r1}};

TEST(Curves, MatchNistKeysAndNonceProducts) {
  const auto& curves = kNistCurves;
  std::map<TScECName, std::unique_ptr<TScCustomECCryptography>> owners;
  size_t checked = 0;
  const test::TVectorKeys keys = {{"msg", "d", "qx", "qy", "k", "r", "s"}};
  test::ForEachVector("asymmetric/ECDSA/FIPS_186-3/SigGen.txt", keys, [&](const auto& vector) {
    const auto name = curves.find(vector.Section.substr(0, vector.Section.find(',')));
    if (name == curves.end()) return;
    auto& owner = owners[name->second];
    if (!owner) owner = CreateCurve(name->second);
    const auto& curve = dynamic_cast<const TScECCryptographyBI&>(*owner);
    const auto number = [&](const char* key) {
      return TBigInteger::CreateFromText(vector.Text(key), 16);
    };
    const TScECPointBI point(number("qx"), number("qy"));
    test::OnBothPaths([&] {
      EXPECT_TRUE(
          curve.GetPublicKey(curve.CreatePrivateKey(number("d").GetBytes()))->Equals(point));
      const TBigInteger x = PointAs<TScECPointBI>(*curve.MultiplyPoint(curve.G, number("k"))).X;
      EXPECT_EQ(x.Mod(curve.N), number("r"));
    });
    ++checked;
  });
  EXPECT_EQ(checked, 1125U);
}

// The uncompressed form of the point whose coordinates the case gives in hexadecimal, each padded
// to the curve's size, or longer where it does not fit.
TBytes NistPoint(const TScCustomECCryptography& curve, const test::TVector& vector, const char* x,
                 const char* y) {
  TBytes encoded{4};
  for (const char* name : {x, y}) {
    const TBigInteger value = TBigInteger::CreateFromText(vector.Text(name), 16);
    Append(encoded, value.ByteCount() > curve.CoordinateSize
                        ? value.GetBytes()
                        : value.GetBytesPadded(curve.CoordinateSize));
  }
  return encoded;
}

// NIST's checks of public keys on every curve: a coordinate beyond the field, of a binary one too,
// or a point off the curve is refused.
TEST(Curves, PassNistPublicKeyChecks) {
  size_t passed = 0;
  test::ForEachVector("asymmetric/ECDSA/FIPS_186-3/PKV.rsp", {{"qx", "qy", "result"}},
                      [&](const test::TVector& vector) {
                        const auto curve = CreateCurve(kNistCurves.at(vector.Section));
                        const TBytes point = NistPoint(*curve, vector, "qx", "qy");
                        if (vector.Text("result").starts_with('P')) {
                          EXPECT_EQ(curve->EncodePoint(*curve->DecodePoint(point)), point);
                          ++passed;
                        } else {
                          EXPECT_FAILS_WITH(curve->DecodePoint(point), seWrongECPointFormat);
                        }
                      });
  EXPECT_EQ(passed, 60U);
}

// NIST's key pairs on every curve, on both paths: the public point of each private key.
TEST(Curves, MatchNistKeyPairs) {
  size_t checked = 0;
  const test::TVectorKeys keys = {.Required = {"d", "qx", "qy"}, .Shared = {"n"}};
  test::ForEachVector("asymmetric/ECDSA/FIPS_186-3/KeyPair.rsp", keys, [&](const auto& vector) {
    const auto curve = CreateCurve(kNistCurves.at(vector.Section.substr(0, 5)));
    const auto key = curve->CreatePrivateKey(vector.Bytes("d"));
    test::OnBothPaths([&] {
      EXPECT_EQ(curve->EncodePoint(*curve->GetPublicKey(key)),
                NistPoint(*curve, vector, "qx", "qy"));
    });
    ++checked;
  });
  EXPECT_EQ(checked, 150U);
}

// NIST's signature checks over every prime and binary curve that it covers, with hashes shorter and
// longer than the order, so that only the hash's leftmost bits count.
TEST(Curves, PassNistSignatureChecks) {
  const auto& curves = kNistCurves;
  std::string section;
  std::unique_ptr<TScCustomECCryptography> curve;
  const EVP_MD* digest = nullptr;
  size_t passed = 0;
  size_t failed = 0;
  const test::TVectorKeys keys = {{"msg", "qx", "qy", "r", "s", "result"}};
  test::ForEachVector("asymmetric/ECDSA/FIPS_186-*/SigVer.rsp", keys, [&](const auto& vector) {
    if (vector.Section != section) {
      section = vector.Section;
      const size_t comma = section.find(',');
      curve = CreateCurve(curves.at(section.substr(0, comma)));
      // The older file has SHA-1 alone, and no hash in its headers.
      const std::string hash = comma == std::string::npos ? "SHA-1" : section.substr(comma + 1);
      digest = EVP_get_digestbyname(hash == "SHA-1" ? "SHA1" : hash.c_str());
      ASSERT_NE(digest, nullptr) << hash;
    }
    const TBytes message = vector.Bytes("msg");
    TBytes hash(EVP_MAX_MD_SIZE);
    unsigned int size = 0;
    EVP_Digest(message.data(), message.size(), hash.data(), &size, digest, nullptr);
    hash.resize(size);
    const auto number = [&](const char* name) {
      return TBigInteger::CreateFromText(vector.Text(name), 16);
    };
    const TScECPointBI key(number("qx"), number("qy"));
    const bool expected = vector.Text("result").starts_with('P');
    const auto check = [&] {
      ASSERT_EQ(curve->Verify(hash, DerSignature(number("r"), number("s")), key), expected);
    };
    // P-256, P-521 and the binary curves have faster paths of their own where the processor
    // allows them.
    section.starts_with("P-256") || section.starts_with("P-521") || !section.starts_with("P-")
        ? test::OnBothPaths(check)
        : check();
    ++(expected ? passed : failed);
  });
  EXPECT_GT(passed, 250U);
  EXPECT_GT(failed, 750U);
}

// The signatures of the secp256k1 file, with SHA-1 and SHA-2 of every length: each key's point, and
// each signature checks, with its message and no other.
TEST(Curves, CheckPublishedSecp256k1Signatures) {
  const auto curve = CreateCurve(secp256k1);
  const std::map<std::string, TScHashAlgorithm> hashes = {{"SHA-1", haSHA1},
                                                          {"SHA-224", haSHA2_224},
                                                          {"SHA-256", haSHA2_256},
                                                          {"SHA-384", haSHA2_384},
                                                          {"SHA-512", haSHA2_512}};
  size_t checked = 0;
  const test::TVectorKeys keys = {{"msg", "d", "qx", "qy", "r", "s"}};
  test::ForEachVector("asymmetric/ECDSA/SECP256K1/SigGen.txt", keys, [&](const auto& vector) {
    const auto number = [&](const char* name) {
      return TBigInteger::CreateFromText(vector.Text(name), 16);
    };
    const auto point = curve->GetPublicKey(curve->CreatePrivateKey(number("d").GetBytes()));
    EXPECT_EQ(curve->EncodePoint(*point), NistPoint(*curve, vector, "qx", "qy"));
    const auto hasher = CipherFactory::CreateHash(hashes.at(vector.Section.substr(6)));
    TBytes hash = hasher->ComputeHash(vector.Bytes("msg"));
    const TBytes signature = DerSignature(number("r"), number("s"));
    EXPECT_TRUE(curve->Verify(hash, signature, *point));
    hash[0] ^= 1;
    EXPECT_FALSE(curve->Verify(hash, signature, *point));
    ++checked;
  });
  EXPECT_EQ(checked, 1125U);
}

// NIST's checks of static key agreements on the prime curves. A case fails where a point of either
// side is off its curve, where the private key is not that of its point, or where the secret is
// another; a peer's point off the curve must never be taken.
TEST(Curves, PassNistKeyAgreementChecks) {
  const std::map<std::string, TScECName> curves = {{"EA", secp192r1},
                                                   {"EB", secp224r1},
                                                   {"EC", secp256r1},
                                                   {"ED", secp384r1},
                                                   {"EE", secp521r1}};
  size_t passed = 0;
  size_t off_the_curve = 0;
  const auto check = [&](const test::TVector& vector) {
    const auto owner = CreateCurve(curves.at(vector.Section.substr(0, 2)));
    const auto& curve = dynamic_cast<const TScECCryptographyBI&>(*owner);
    const auto point = [&](const char* x, const char* y) { return NistPoint(curve, vector, x, y); };
    const std::string& result = vector.Text("result");
    const TBytes peer = point("qscavsx", "qscavsy");
    if (result.find("CAVS's Static public key") != std::string::npos) {
      EXPECT_FAILS_WITH(curve.DecodePoint(peer), seWrongECPointFormat);
      ++off_the_curve;
      return;
    }
    const auto agrees = [&] {
      try {
        const auto own = curve.DecodePoint(point("qsiutx", "qsiuty"));
        const auto key = curve.CreatePrivateKey(vector.Bytes("dsiut"));
        return curve.GetPublicKey(key)->Equals(*own) &&
               ToBytes(curve.SharedSecret(*curve.DecodePoint(peer), key)) == vector.Bytes("z");
      } catch (const EScError& error) {
        // A point off its curve, or a private key beyond the order.
        EXPECT_THAT(error.ErrorCode, ::testing::AnyOf(seWrongECPointFormat, seInvalidInputArgs));
        return false;
      }
    };
    test::OnBothPaths([&] { EXPECT_EQ(agrees(), result.starts_with('P')); });
    passed += result.starts_with('P');
  };
  test::ForEachVector("asymmetric/ECDH/KASValidityTest_ECCStaticUnified_NOKC_ZZOnly_*.fax",
                      {{"count", "dscavs", "qscavsx", "qscavsy", "dsiut", "qsiutx", "qsiuty", "z",
                        "cavshashzz", "result"}},
                      check);
  EXPECT_EQ(passed, 180U);
  EXPECT_EQ(off_the_curve, 40U);
}

}  // namespace
}  // namespace xelvantis
