#include "security/core/curves/prime_curve.h"

#include <algorithm>
#include <array>
#include <numeric>

#include "crypto/secret_marks.h"
#include "security/core/bigint/montgomery.h"
#include "security/core/curves/p224.h"
#include "security/core/curves/p256.h"
#include "security/core/curves/p521.h"
#include "security/core/curves/scalar_multiplication.h"

namespace xelvantis {

// The group law on residues in Montgomery form, which live on the stack.
class TScECCryptographyFp::TGroup {
 public:
  static constexpr size_t kMaxLimbs = 9;
  using TElement = std::array<TLimb, kMaxLimbs>;

  struct TPoint {
    TElement X{}, Y{}, Z{};
  };

  TGroup(const TBigInteger& p, const TBigInteger& a, const TBigInteger& b)
      : field_(p),
        a_(Import(a)),
        b3_(Import(b.Multiply(3))),
        one_(Import(1)),
        a_is_zero_(a.IsZero()) {}

  TPoint Import(const TScECPointBI& p) const { return {Import(p.X), Import(p.Y), Import(p.Z)}; }
  TScECPointBI Export(const TPoint& p) const {
    return {field_.Export(p.X.data()), field_.Export(p.Y.data()), field_.Export(p.Z.data())};
  }
  static TPoint AsAddend(const TPoint& p) { return p; }
  TPoint Negate(const TPoint& p) const { return {p.X, Minus({}, p.Y), p.Z}; }

  // A point at infinity, or one with y = 0, gives Z = 0 by itself.
  TPoint Double(const TPoint& p) const {
    const TElement xx = Square(p.X);
    const TElement two_yy = Twice(Square(p.Y));
    const TElement s = Twice(Times(p.X, two_yy));
    const TElement m = Plus(Plus(Twice(xx), xx), Times(a_, Square(Square(p.Z))));
    const TElement x = Minus(Square(m), Twice(s));
    return {x, Minus(Times(m, Minus(s, x)), Twice(Square(two_yy))), Twice(Times(p.Y, p.Z))};
  }

  TPoint Add(const TPoint& p, const TPoint& q) const {
    if (IsZero(p.Z)) return q;
    if (IsZero(q.Z)) return p;
    const auto [u1, s1] = Scale(p, q.Z);
    const auto [u2, s2] = Scale(q, p.Z);
    const TElement h = Minus(u2, u1);
    const TElement r = Minus(s2, s1);
    if (IsZero(h)) return IsZero(r) ? Double(p) : TPoint();

    const TElement hh = Square(h);
    const TElement hhh = Times(hh, h);
    const TElement v = Times(u1, hh);
    const TElement x = Minus(Minus(Square(r), hhh), Twice(v));
    return {x, Minus(Times(r, Minus(v, x)), Times(s1, hhh)), Times(Times(p.Z, q.Z), h)};
  }

  // The affine x of scalar * point, as plain limbs of the field's width, with no branch and no
  // memory index from the scalar, for a scalar below 2^bits whose product is not at infinity.
  TLimbs ProductX(TLimbView scalar, const TScECPointBI& point, size_t bits) const {
    const TProjective sum = ProductInConstantTime(scalar, point, bits);
    TElement inverse{}, x{};
    Invert(inverse, sum.Z);
    field_.ExportLimbs(x.data(), Times(sum.X, inverse).data());
    return Plain(x);
  }

  // The affine form of scalar * point, or the point at infinity, with no branch and no memory index
  // from the scalar; as in ProductX, the scalar must lie below 2^bits. From there on the product
  // counts as public: a public key, or the x that key agreement hands over as its secret.
  TScECPointBI Product(TLimbView scalar, const TScECPointBI& point, size_t bits) const {
    const TProjective sum = ProductInConstantTime(scalar, point, bits);
    TElement inverse{}, x{}, y{};
    Invert(inverse, sum.Z);
    field_.ExportLimbs(x.data(), Times(sum.X, inverse).data());
    field_.ExportLimbs(y.data(), Times(sum.Y, inverse).data());
    TLimb infinity = limbs::MaskIfZero(
        std::accumulate(sum.Z.begin(), sum.Z.begin() + static_cast<ptrdiff_t>(field_.Size()),
                        TLimb{0}, [](TLimb any, TLimb limb) { return any | limb; }));
    MarkAsPublic(x.data(), sizeof(x));
    MarkAsPublic(y.data(), sizeof(y));
    MarkAsPublic(&infinity, sizeof(infinity));
    if (infinity != 0) return TScECPointBI();
    return TScECPointBI(TBigInteger(Plain(x)), TBigInteger(Plain(y)));
  }

 private:
  // X * z^2 and Y * z^3, which puts two points over one denominator.
  std::array<TElement, 2> Scale(const TPoint& p, const TElement& z) const {
    if (std::equal(z.begin(), z.begin() + field_.Size(), one_.begin())) return {p.X, p.Y};
    const TElement zz = Square(z);
    return {Times(p.X, zz), Times(p.Y, Times(zz, z))};
  }

  // Only the field's own number of limbs is ever set or read.
  bool IsZero(const TElement& x) const {
    return std::all_of(x.begin(), x.begin() + field_.Size(), [](TLimb limb) { return limb == 0; });
  }
  TElement Import(const TBigInteger& value) const {
    TElement result{};
    field_.Import(result.data(), value);
    return result;
  }
  template <auto kOperation, class... TOperands>
  TElement Apply(const TOperands&... operands) const {
    TElement result;
    (field_.*kOperation)(result.data(), operands.data()...);
    return result;
  }
  TElement Plus(const TElement& x, const TElement& y) const {
    return Apply<&TMontgomeryModulus::Add>(x, y);
  }
  TElement Minus(const TElement& x, const TElement& y) const {
    return Apply<&TMontgomeryModulus::Subtract>(x, y);
  }
  TElement Times(const TElement& x, const TElement& y) const {
    return Apply<&TMontgomeryModulus::Multiply>(x, y);
  }
  TElement Square(const TElement& x) const { return Apply<&TMontgomeryModulus::Square>(x); }
  TElement Twice(const TElement& x) const { return Plus(x, x); }
  // a * x, which is 0 on a curve whose a is.
  TElement TimesA(const TElement& x) const { return a_is_zero_ ? TElement{} : Times(a_, x); }

  // Projective coordinates, x = X / Z and y = Y / Z, with (0 : 1 : 0) the neutral element.
  struct TProjective {
    TElement X{}, Y{}, Z{};

    // Takes the value of `other` where `mask` is all ones.
    void Take(const TProjective& other, TLimb mask, size_t size) {
      for (size_t i = 0; i < size; ++i) {
        X[i] |= other.X[i] & mask;
        Y[i] |= other.Y[i] & mask;
        Z[i] |= other.Z[i] & mask;
      }
    }
  };

  // The complete addition of Renes, Costello and Batina (algorithm 1 of their paper of 2016) for
  // any a, with b3 = 3b. It adds and doubles every pair of points, the neutral one included, with
  // no branch at all.
  TProjective AddComplete(const TProjective& p, const TProjective& q) const {
    TElement t0 = Times(p.X, q.X), t1 = Times(p.Y, q.Y), t2 = Times(p.Z, q.Z);
    TElement t3 = Minus(Times(Plus(p.X, p.Y), Plus(q.X, q.Y)), Plus(t0, t1));
    TElement t4 = Minus(Times(Plus(p.X, p.Z), Plus(q.X, q.Z)), Plus(t0, t2));
    const TElement t5 = Minus(Times(Plus(p.Y, p.Z), Plus(q.Y, q.Z)), Plus(t1, t2));
    TElement z3 = Plus(Times(b3_, t2), TimesA(t4));
    TElement x3 = Minus(t1, z3);
    z3 = Plus(t1, z3);
    TElement y3 = Times(x3, z3);
    t1 = Plus(Twice(t0), t0);
    t2 = TimesA(t2);
    t4 = Times(b3_, t4);
    t1 = Plus(t1, t2);
    t2 = TimesA(Minus(t0, t2));
    t4 = Plus(t4, t2);
    y3 = Plus(y3, Times(t1, t4));
    x3 = Minus(Times(t3, x3), Times(t5, t4));
    z3 = Plus(Times(t5, z3), Times(t3, t1));
    return {x3, y3, z3};
  }

  // The doubling of the same paper (its algorithm 3), which takes four products fewer than
  // AddComplete(p, p) and is as complete.
  TProjective DoubleComplete(const TProjective& p) const {
    const TElement t0 = Square(p.X), t1 = Square(p.Y), t2 = Square(p.Z);
    const TElement t3 = Twice(Times(p.X, p.Y));
    const TElement xz = Twice(Times(p.X, p.Z));
    TElement y3 = Plus(TimesA(xz), Times(b3_, t2));
    TElement x3 = Minus(t1, y3);
    y3 = Times(x3, Plus(t1, y3));
    x3 = Times(t3, x3);
    const TElement at2 = TimesA(t2);
    const TElement t4 = Plus(TimesA(Minus(t0, at2)), Times(b3_, xz));
    y3 = Plus(y3, Times(Plus(Plus(Twice(t0), t0), at2), t4));
    const TElement yz = Twice(Times(p.Y, p.Z));
    x3 = Minus(x3, Times(yz, t4));
    return {x3, y3, Twice(Twice(Times(yz, t1)))};
  }

  // scalar * point by fixed windows of four bits over the first `bits` of the scalar, the length
  // of the order that bounds it, each with four doublings and the addition of a multiple read from
  // the whole table. The complete formulas below take no branch, not even for the neutral element
  // or for equal points.
  TProjective ProductInConstantTime(TLimbView scalar, const TScECPointBI& point,
                                    size_t bits) const {
    constexpr size_t kWindow = 4;
    constexpr size_t kMultiples = size_t{1} << kWindow;
    std::array<TProjective, kMultiples> table;
    table[0] = {{}, one_, {}};
    table[1] = {Import(point.X), Import(point.Y), one_};
    for (size_t i = 2; i < kMultiples; ++i) table[i] = AddComplete(table[i - 1], table[1]);

    TProjective sum = table[0];
    for (size_t start = (bits + kWindow - 1) / kWindow * kWindow; start > 0;) {
      start -= kWindow;
      for (size_t i = 0; i < kWindow; ++i) sum = DoubleComplete(sum);
      const TLimb digit = scalar[start / kLimbBits] >> (start % kLimbBits) & (kMultiples - 1);
      TProjective multiple{};
      for (size_t index = 0; index < kMultiples; ++index) {
        multiple.Take(table[index], limbs::MaskIfEqual(index, digit), field_.Size());
      }
      sum = AddComplete(sum, multiple);
    }
    return sum;
  }

  // 1 / z, or 0 for z = 0, as Z^(p - 2): the exponent is public, and the power reads no index from
  // z.
  void Invert(TElement& inverse, const TElement& z) const {
    field_.PublicPower(inverse.data(), z.data(), field_.Value().Subtract(2));
  }

  TLimbs Plain(const TElement& value) const {
    return TLimbs(value.begin(), value.begin() + static_cast<ptrdiff_t>(field_.Size()));
  }

  TMontgomeryModulus field_;
  TElement a_;
  TElement b3_;
  TElement one_;
  bool a_is_zero_;
};

TScECCryptographyFp::TScECCryptographyFp(const TScECParameters& parameters)
    : TScECCryptographyBI(parameters) {
  TScECCryptographyFp::Prepare();
}

void TScECCryptographyFp::Prepare() {
  if (P.IsZero()) throw EScError(seECCryptographyNotInitialized);
  if (!TMontgomeryModulus::Supports(P) || P.Limbs().size() > TGroup::kMaxLimbs) {
    throw EScError(seWrongEllipticCurvesParameters);
  }
  group_ = std::make_shared<TGroup>(P, A, B);
  own_code_ = p256::IsCurve(P, A, B, N)   ? ocP256
              : p224::IsCurve(P, A, B, N) ? ocP224
              : p521::IsCurve(P, A, B, N) ? ocP521
                                          : ocNone;
  // By Hasse's bound the curve has at most p + 1 + 2 sqrt(p) points, fewer than 2N where
  // (2N - p - 1)^2 > 4p, and then N is their number.
  const TBigInteger excess = N.Multiply(2).Subtract(P).SubtractInt(1);
  cyclic_ = N.TestBit(0) && excess > 0 && excess.Multiply(excess) > P.Multiply(4);
}

const TScECCryptographyFp::TGroup& TScECCryptographyFp::Group() const {
  if (!group_) throw EScError(seECCryptographyNotInitialized);
  return *group_;
}

void TScECCryptographyFp::NegatePoint(TScECPointBI& point) const {
  if (!point.IsInfinity()) point = Group().Export(Group().Negate(Group().Import(point)));
}

void TScECCryptographyFp::AddPoints(const TScECPointBI& a, const TScECPointBI& b,
                                    TScECPointBI& result) const {
  result = Group().Export(Group().Add(Group().Import(a), Group().Import(b)));
}

void TScECCryptographyFp::DoublePoint(const TScECPointBI& a, TScECPointBI& result) const {
  result = Group().Export(Group().Double(Group().Import(a)));
}

void TScECCryptographyFp::NormalizePoint(TScECPointBI& point) const {
  if (point.IsInfinity()) throw EScError(sePointInfinitive);
  if (point.IsNormalized()) return;
  const TBigInteger inverse = point.Z.ModInverse(P);
  const TBigInteger square = inverse.Multiply(inverse);
  point = {point.X.Multiply(square).Mod(P), point.Y.Multiply(square).Multiply(inverse).Mod(P)};
}

bool TScECCryptographyFp::IsPointOnCurve(const TScECPointBI& point) const {
  if (!group_) throw EScError(seECCryptographyNotInitialized);
  const TBigInteger right = point.X.Multiply(point.X).Add(A).Multiply(point.X).Add(B);
  return point.Y.Multiply(point.Y).Subtract(right).Mod(P).IsZero();
}

TBigInteger TScECCryptographyFp::InvertModOrder(const TBigInteger& value) const {
  return own_code_ == ocP256 ? p256::InvertModOrder(value)
                             : TScECCryptographyBI::InvertModOrder(value);
}

TLimbs TScECCryptographyFp::SecretGeneratorX(TLimbView scalar) const {
  switch (own_code_) {
    case ocP256: return p256::SecretGeneratorX(scalar);
    case ocP224: return p224::SecretGeneratorX(scalar);
    case ocP521: return p521::SecretGeneratorX(scalar);
    case ocNone: break;
  }
  return Group().ProductX(scalar, G, static_cast<size_t>(N.BitCount()));
}

TScECPointBI TScECCryptographyFp::SumOfProducts(
    std::initializer_list<TScECProduct> products) const {
  std::optional<TScECPointBI> sum;
  if (own_code_ == ocP256) sum = p256::SumOfProducts(products);
  if (own_code_ == ocP224) sum = p224::SumOfProducts(products);
  if (own_code_ == ocP521) sum = p521::SumOfProducts(products);
  if (own_code_ == ocNone && cyclic_ && products.size() == 1) {
    sum = SecretProduct(*products.begin());
  }
  if (sum) return *std::move(sum);
  return SumByWnaf(Group(), products);
}

// A single product is the one that a private key makes. Its scalar is read into the order's
// limbs with no branch on its value; one that is longer than the order, which no key is, is told
// apart only by that one fact and left to the sum.
std::optional<TScECPointBI> TScECCryptographyFp::SecretProduct(const TScECProduct& product) const {
  const TLimbView limbs = product.Scalar.Limbs();
  const auto bits = static_cast<size_t>(N.BitCount());
  if (product.Scalar.IsNegative() || !product.Point.IsNormalized() ||
      limbs.size() > N.Limbs().size()) {
    return std::nullopt;
  }
  TLimbs scalar(N.Limbs().size());
  std::copy(limbs.begin(), limbs.end(), scalar.begin());
  TLimb too_long = 0;
  for (size_t i = bits / kLimbBits; i < scalar.size(); ++i) {
    too_long |= i == bits / kLimbBits ? scalar[i] >> (bits % kLimbBits) : scalar[i];
  }
  MarkAsPublic(&too_long, sizeof(too_long));
  std::optional<TScECPointBI> result;
  if (too_long == 0) result = Group().Product(scalar, product.Point, bits);
  Wipe(scalar);
  return result;
}

}  // namespace xelvantis
