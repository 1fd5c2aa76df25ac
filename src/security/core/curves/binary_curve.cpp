#include "security/core/curves/binary_curve.h"

#include "security/core/curves/scalar_multiplication.h"

namespace xelvantis {
namespace {

// The sum in a binary field.
TBigInteger operator^(const TBigInteger& x, const TBigInteger& y) { return x.Xor(y); }

// The curve's own operations, as scalar multiplication takes them.
struct TGroup {
  using TPoint = TScECPointBI;

  static TPoint Import(const TPoint& p) { return p; }
  static TPoint Export(const TPoint& p) { return p; }
  TPoint AsAddend(TPoint p) const {
    if (!p.IsInfinity()) Curve.NormalizePoint(p);
    return p;
  }
  TPoint Negate(TPoint p) const {
    Curve.NegatePoint(p);
    return p;
  }
  TPoint Double(TPoint p) const {
    Curve.DoublePoint(p, p);
    return p;
  }
  TPoint Add(TPoint p, const TPoint& q) const {
    Curve.AddPoints(p, q, p);
    return p;
  }

  const TScECCryptographyF2m& Curve;
};

}  // namespace

TScECCryptographyF2m::TScECCryptographyF2m(const TScECParameters& parameters)
    : TScECCryptographyBI(parameters) {
  TScECCryptographyF2m::Prepare();
}

void TScECCryptographyF2m::Prepare() {
  if (P.IsZero()) throw EScError(seECCryptographyNotInitialized);
  field_.emplace(P);
}

const TBinaryPolynomial& TScECCryptographyF2m::Field() const {
  if (!field_) throw EScError(seECCryptographyNotInitialized);
  return *field_;
}

bool TScECCryptographyF2m::IsFieldElement(const TBigInteger& value) const {
  return !value.IsNegative() && value.BitCount() <= Field().Degree();
}

void TScECCryptographyF2m::NegatePoint(TScECPointBI& point) const {
  if (point.IsInfinity()) return;
  NormalizePoint(point);
  point.Y.XorInPlace(point.X);
}

void TScECCryptographyF2m::AddPoints(const TScECPointBI& a, const TScECPointBI& b,
                                     TScECPointBI& result) const {
  if (a.IsInfinity() || b.IsInfinity()) {
    result = a.IsInfinity() ? b : a;
    return;
  }
  if (!b.IsNormalized()) throw EScError(seInvalidInputArgs);
  result = UsesLopezDahab() ? AddPointsLD(a, b) : AddPointsAffine(a, b);
}

void TScECCryptographyF2m::DoublePoint(const TScECPointBI& a, TScECPointBI& result) const {
  if (a.IsInfinity()) return SetInfinity(result);
  result = UsesLopezDahab() ? DoublePointLD(a) : AddPointsAffine(a, a);
}

TScECPointBI TScECCryptographyF2m::AddPointsLD(const TScECPointBI& a, const TScECPointBI& b) const {
  const TBigInteger zz = Square(a.Z);
  const TBigInteger dx = a.X ^ Times(a.Z, b.X);
  const TBigInteger dy = a.Y ^ Times(zz, b.Y);
  if (dx.IsZero()) return dy.IsZero() ? DoublePointLD(b) : TScECPointBI();

  const TBigInteger c = Times(a.Z, dx);
  const TBigInteger z = Square(c);
  const TBigInteger e = Times(c, dy);
  const TBigInteger x = Square(dy) ^ Times(Square(dx), A.IsZero() ? c : c ^ zz) ^ e;
  return {x, Times(e ^ z, x ^ Times(b.X, z)) ^ Times(b.X ^ b.Y, Square(z)), z};
}

TScECPointBI TScECCryptographyF2m::DoublePointLD(const TScECPointBI& a) const {
  const TBigInteger zz = Square(a.Z);
  const TBigInteger xx = Square(a.X);
  const TBigInteger z = Times(zz, xx);
  const TBigInteger bz4 = Times(Square(zz), B);
  const TBigInteger x = Square(xx) ^ bz4;
  const TBigInteger t = Square(a.Y) ^ bz4;
  return {x, Times(bz4, z) ^ Times(x, A.IsZero() ? t : t ^ z), z};
}

TScECPointBI TScECCryptographyF2m::AddPointsAffine(const TScECPointBI& a,
                                                   const TScECPointBI& b) const {
  const TBigInteger dx = a.X ^ b.X;
  if (dx.IsZero() && (a.Y != b.Y || a.X.IsZero())) return {};
  const TBigInteger slope =
      dx.IsZero() ? a.Y.GF2mDivide(a.X, Field()) ^ a.X : (a.Y ^ b.Y).GF2mDivide(dx, Field());
  const TBigInteger x = Square(slope) ^ slope ^ A ^ dx;
  return {x, Times(a.X ^ x, slope) ^ x ^ a.Y};
}

void TScECCryptographyF2m::NormalizePoint(TScECPointBI& point) const {
  if (point.IsInfinity()) throw EScError(sePointInfinitive);
  if (point.IsNormalized()) return;
  const TBigInteger inverse = point.Z.GF2mInverse(Field());
  point = {Times(point.X, inverse), Times(point.Y, Square(inverse))};
}

bool TScECCryptographyF2m::IsPointOnCurve(const TScECPointBI& point) const {
  return (Times(Times(point.X ^ A, point.X) ^ point.Y, point.X) ^ B) == Square(point.Y);
}

TScECPointBI TScECCryptographyF2m::SumOfProducts(
    std::initializer_list<TScECProduct> products) const {
  return SumByWnaf(TGroup{*this}, products);
}

}  // namespace xelvantis
