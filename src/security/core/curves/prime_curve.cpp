#include "security/core/curves/prime_curve.h"

#include <algorithm>
#include <array>

#include "security/core/bigint/montgomery.h"
#include "security/core/curves/p256.h"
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

  TGroup(const TBigInteger& p, const TBigInteger& a) : field_(p), a_(Import(a)), one_(Import(1)) {}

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

  TMontgomeryModulus field_;
  TElement a_;
  TElement one_;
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
  group_ = std::make_shared<TGroup>(P, A);
  is_p256_ = p256::IsCurve(P, A, B, N);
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
  return is_p256_ ? p256::InvertModOrder(value) : TScECCryptographyBI::InvertModOrder(value);
}

TScECPointBI TScECCryptographyFp::SumOfProducts(
    std::initializer_list<TScECProduct> products) const {
  if (is_p256_) {
    if (auto sum = p256::SumOfProducts(products)) return *std::move(sum);
  }
  return SumByWnaf(Group(), products);
}

}  // namespace xelvantis
