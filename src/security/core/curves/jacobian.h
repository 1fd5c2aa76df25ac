#pragma once

#include <array>
#include <vector>

#include "crypto/secret_marks.h"
#include "security/core/curves/named_curves.h"
#include "security/core/curves/signed_windows.h"
#include "security/core/curves/weierstrass_curve.h"

// The group law of a curve y^2 = x^3 - 3x + b in Jacobian coordinates, x = X / Z^2 and y = Y / Z^3,
// for the curves that have field code of their own. A residue type R has +, -, *, Square, Twice,
// IsZero, MaskIfZero, Invert and Export, found beside it. A point type has X, Y and Z of type R and
// Select(other, mask), which takes `other` where `mask` is all ones, and starts at infinity, Z = 0;
// an affine point type has X and Y.
namespace xelvantis::jacobian {

// For a residue type that holds its digits in `Digits` and has a MaskIfZero of its own: whether it
// is zero, and the value of `source` taken where `mask` is all ones and its own kept where it is
// zero, with no branch.
template <class TResidue>
requires requires(TResidue a) { a.Digits; }
bool IsZero(const TResidue& a) { return MaskIfZero(a) != 0; }

template <class TResidue>
requires requires(TResidue a) { a.Digits; }
[[gnu::always_inline]] inline void Select(TResidue& target, const TResidue& source, TLimb mask) {
#pragma GCC unroll 9
  for (size_t i = 0; i < target.Digits.size(); ++i) {
    target.Digits[i] ^= (target.Digits[i] ^ source.Digits[i]) & mask;
  }
}

// Select(target, source, mask), found beside the residue type, for the members of the points below
// that bear the same name.
template <class TResidue>
[[gnu::always_inline]] inline void SelectResidue(TResidue& target, const TResidue& source,
                                                 TLimb mask) {
  Select(target, source, mask);
}

// Jacobian coordinates over a residue type, x = X / Z^2 and y = Y / Z^3; Z = 0, where the point
// starts, is the point at infinity.
template <class TResidue>
struct TPoint {
  TResidue X, Y, Z;

  void Select(const TPoint& other, TLimb mask) {
    SelectResidue(X, other.X, mask);
    SelectResidue(Y, other.Y, mask);
    SelectResidue(Z, other.Z, mask);
  }
};

template <class TResidue>
struct TAffinePoint {
  TResidue X, Y;

  void Select(const TAffinePoint& other, TLimb mask) {
    SelectResidue(X, other.X, mask);
    SelectResidue(Y, other.Y, mask);
  }
};

// a squared `count` times.
template <class TResidue>
TResidue SquareTimes(TResidue a, int count) {
  for (int i = 0; i < count; ++i) a = Square(a);
  return a;
}

// With a = -3, 3 * (X - Z^2) * (X + Z^2) is 3x^2 + a in Jacobian terms. Infinity and a point with
// y = 0 give Z = 0 by themselves.
template <class TPoint>
TPoint Double(const TPoint& p) {
  const auto delta = Square(p.Z);
  const auto gamma = Square(p.Y);
  const auto beta = Twice(Twice(p.X * gamma));
  const auto product = (p.X - delta) * (p.X + delta);
  const auto alpha = Twice(product) + product;
  const auto x = Square(alpha) - Twice(beta);
  const auto z = Square(p.Y + p.Z) - gamma - delta;
  return {x, alpha * (beta - x) - Twice(Twice(Twice(Square(gamma)))), z};
}

// The rest of an addition once both points are over one denominator: u1 = x1 * z^2, s1 = y1 * z^3
// and likewise for the second point; `z` is the product of the two Z.
template <class TPoint, class TResidue>
TPoint Combine(const TPoint& p, const TResidue& u1, const TResidue& s1, const TResidue& u2,
               const TResidue& s2, const TResidue& z) {
  const auto h = u2 - u1;
  const auto r = s2 - s1;
  if (IsZero(h)) return IsZero(r) ? Double(p) : TPoint();
  const auto hh = Square(h);
  const auto hhh = hh * h;
  const auto v = u1 * hh;
  const auto x = Square(r) - hhh - Twice(v);
  return {x, r * (v - x) - s1 * hhh, z * h};
}

// p + q, with branches for the point at infinity and for equal and opposite points.
template <class TPoint>
TPoint Add(const TPoint& p, const TPoint& q) {
  if (IsZero(p.Z)) return q;
  if (IsZero(q.Z)) return p;
  const auto pz2 = Square(p.Z);
  const auto qz2 = Square(q.Z);
  return Combine(p, p.X * qz2, p.Y * (qz2 * q.Z), q.X * pz2, q.Y * (pz2 * p.Z), p.Z * q.Z);
}

// p + q for an affine q, with branches for the point at infinity and for equal and opposite
// points, for public points. `one` is the field's 1.
template <class TPoint, class TAffinePoint, class TResidue>
TPoint AddPublicAffine(const TPoint& p, const TAffinePoint& q, const TResidue& one) {
  if (IsZero(p.Z)) return {q.X, q.Y, one};
  const auto pz2 = Square(p.Z);
  return Combine(p, p.X, p.Y, q.X * pz2, q.Y * (pz2 * p.Z), p.Z);
}

// p + q for an affine q, or p itself where `keep` is all ones, with no branch: where p is the point
// at infinity the sum is q, and where q is -p, Z = 0 makes it the point at infinity by itself. The
// one case that it gets wrong, q = p, is the caller's to rule out, unless kMayEqual has it take the
// double of q there, at the cost of a doubling. `one` is the field's 1.
template <bool kMayEqual = false, class TPoint, class TAffinePoint, class TResidue>
TPoint AddAffine(const TPoint& p, const TAffinePoint& q, TLimb keep, const TResidue& one) {
  const auto z2 = Square(p.Z);
  const auto h = q.X * z2 - p.X;
  const auto r = q.Y * (z2 * p.Z) - p.Y;
  const auto hh = Square(h);
  const auto hhh = hh * h;
  const auto v = p.X * hh;
  const auto x = Square(r) - hhh - Twice(v);
  TPoint sum{x, r * (v - x) - p.Y * hhh, p.Z * h};
  if constexpr (kMayEqual) sum.Select(Double(TPoint{q.X, q.Y, one}), MaskIfZero(h) & MaskIfZero(r));
  sum.Select({q.X, q.Y, one}, MaskIfZero(p.Z));
  sum.Select(p, keep);
  return sum;
}

template <class TAnyPoint>
TAnyPoint Negate(TAnyPoint p) {
  p.Y = decltype(p.Y)() - p.Y;
  return p;
}

// Invert, found beside the residue type: for values that may be secret.
inline constexpr auto kInvert = [](const auto& value) { return Invert(value); };

// The inverses of values none of which is zero, from a single inversion by invert(value): the
// products of the first i values, and one inverse that is peeled off backwards.
template <class TResidue, class TInvert>
std::vector<TResidue> InvertAll(const std::vector<TResidue>& values, const TInvert& invert) {
  std::vector<TResidue> prefix(values.size()), inverses(values.size());
  for (size_t i = 0; i < values.size(); ++i) {
    prefix[i] = i > 0 ? prefix[i - 1] * values[i] : values[i];
  }
  auto inverse = invert(prefix.back());
  for (size_t i = values.size(); i-- > 0;) {
    inverses[i] = i > 0 ? inverse * prefix[i - 1] : inverse;
    inverse = inverse * values[i];
  }
  return inverses;
}

// The affine forms of points none of which is at infinity, from a single inversion; points that
// are public may take a faster `invert`.
template <class TAffinePoint, class TPoint, class TInvert = decltype(kInvert)>
std::vector<TAffinePoint> ToAffine(const std::vector<TPoint>& points,
                                   const TInvert& invert = kInvert) {
  std::vector<decltype(TPoint().Z)> denominators(points.size());
  for (size_t i = 0; i < points.size(); ++i) denominators[i] = points[i].Z;
  const auto inverses = InvertAll(denominators, invert);
  std::vector<TAffinePoint> result(points.size());
  for (size_t i = 0; i < points.size(); ++i) {
    const auto square = Square(inverses[i]);
    result[i] = {points[i].X * square, points[i].Y * (square * inverses[i])};
  }
  return result;
}

// The affine form of a point, or the point at infinity; a public point may take a faster `invert`.
template <class TPoint, class TInvert = decltype(kInvert)>
TScECPointBI Normalize(const TPoint& point, const TInvert& invert = kInvert) {
  if (IsZero(point.Z)) return TScECPointBI();
  const auto inverse = invert(point.Z);
  const auto square = Square(inverse);
  return TScECPointBI(Export(point.X * square), Export(point.Y * (square * inverse)));
}

// Rows of multiples of a fixed point, made once from public numbers: row i of `count` holds 1 to
// kRowSize times 2^(kWidth * i) * base, affine, each in the form that `reduce` gives it for the
// table to keep.
template <unsigned kWidth, size_t kRowSize, class TResidue, class TReduce>
std::vector<std::array<TAffinePoint<TResidue>, kRowSize>> MultipleRows(TPoint<TResidue> base,
                                                                       size_t count,
                                                                       const TReduce& reduce) {
  std::vector<TPoint<TResidue>> multiples;
  multiples.reserve(count * kRowSize);
  for (size_t i = 0; i < count; ++i) {
    multiples.push_back(base);
    for (size_t j = 1; j < kRowSize; ++j) multiples.push_back(Add(multiples.back(), base));
    for (unsigned doubling = 0; doubling < kWidth; ++doubling) base = Double(base);
  }
  // No entry is the point at infinity, so every Z has an inverse.
  const auto affine = ToAffine<TAffinePoint<TResidue>>(multiples);
  std::vector<std::array<TAffinePoint<TResidue>, kRowSize>> rows(count);
  for (size_t i = 0; i < affine.size(); ++i) rows[i / kRowSize][i % kRowSize] = reduce(affine[i]);
  return rows;
}

// scalar * base from the rows of MultipleRows, one for each signed digit of width kWidth of a
// scalar below 2^kBits, with no doubling and no branch or memory index from the scalar: one
// addition for each digit d_i, of d_i * 2^(kWidth * i) * base from row i, in Jacobian coordinates.
// AddAffine masks the sum at infinity, as it is until the first digit other than 0, and the digit
// 0; the caller shows that the sum never meets the addend itself. `one` is the field's 1.
template <unsigned kWidth, size_t kBits, class TRow, size_t kLimbs, class TResidue>
auto SumOfRows(const std::vector<TRow>& rows, const std::array<TLimb, kLimbs>& scalar,
               const TResidue& one) {
  auto digits = SignedDigits<kWidth, kBits>(scalar);
  TPoint<TResidue> sum;
  for (size_t i = 0; i < digits.size(); ++i) {
    sum = AddAffine(sum, Lookup(rows[i], digits[i]),
                    limbs::MaskIfZero(static_cast<TLimb>(digits[i])), one);
  }
  Wipe(digits);
  return sum;
}

// The affine multiples 1 to kRowSize of a point, which is public, each in the form that `reduce`
// gives it for a table to keep. A point on the curve has order n, so none of them is at infinity.
template <size_t kRowSize, class TResidue, class TReduce>
std::array<TAffinePoint<TResidue>, kRowSize> PointRow(const TAffinePoint<TResidue>& point,
                                                      const TResidue& one, const TReduce& reduce) {
  std::vector<TPoint<TResidue>> multiples(kRowSize);
  multiples[0] = {point.X, point.Y, one};
  for (size_t j = 1; j < multiples.size(); ++j) multiples[j] = Add(multiples[j - 1], multiples[0]);
  const auto affine = ToAffine<TAffinePoint<TResidue>>(multiples);
  std::array<TAffinePoint<TResidue>, kRowSize> row;
  for (size_t j = 0; j < row.size(); ++j) row[j] = reduce(affine[j]);
  return row;
}

// scalar * point with no branch and no memory index from the scalar, for a scalar below 2^kBits
// and the multiples 1 to 2^(kWidth - 1) of the point in `row`: one signed digit of width kWidth at
// a time from the most significant down, each after kWidth doublings by `twice`.
//
// With kWidth = 4, before digit i, after its doublings, the sum is 16 * s * P, where s is the value
// of the digits above i; as every digit is at most 8 in size, |16 * s| < 2^kBits / 16^i + 16, which
// for i >= 1 is below n - 8 on a curve whose order n is above 2^kBits / 16 + 24, so 16 * s = +-d_i
// modulo n only where s = d_i = 0, and AddAffine masks both. The last digit meets the sum where the
// scalar is 2 * d_0 modulo n, such as 2 or n - 2, and takes the addition that doubles.
template <unsigned kWidth, size_t kBits, class TRow, size_t kLimbs, class TResidue, class TDouble>
TPoint<TResidue> ProductOfRow(const TRow& row, const std::array<TLimb, kLimbs>& scalar,
                              const TResidue& one, const TDouble& twice) {
  static_assert(kWidth == 4, "the bound above holds for windows of four bits");
  auto digits = SignedDigits<kWidth, kBits>(scalar);
  const size_t top = digits.size() - 1;
  const auto first = Lookup(row, digits[top]);
  TPoint<TResidue> sum{first.X, first.Y, one};
  sum.Select(TPoint<TResidue>(), limbs::MaskIfZero(static_cast<TLimb>(digits[top])));
  for (size_t i = top; i-- > 0;) {
    for (unsigned doubling = 0; doubling < kWidth; ++doubling) sum = twice(sum);
    const TLimb zero = limbs::MaskIfZero(static_cast<TLimb>(digits[i]));
    sum = i > 0 ? AddAffine(sum, Lookup(row, digits[i]), zero, one)
                : AddAffine<true>(sum, Lookup(row, digits[i]), zero, one);
  }
  Wipe(digits);
  return sum;
}

// The affine form of a product by a secret scalar, with no branch on it until it is made: a public
// key, or the x that key agreement hands over as its secret. From there on its coordinates count as
// public, for a TBigInteger's making follows their length in whole limbs. `canonical` gives a
// residue's value below p as plain limbs.
template <class TResidue, class TCanonical>
TScECPointBI ExportProduct(const TPoint<TResidue>& point, const TCanonical& canonical) {
  const TResidue inverse = Invert(point.Z);
  const TResidue square = Square(inverse);
  auto x = canonical(point.X * square);
  auto y = canonical(point.Y * (square * inverse));
  TLimb infinity = MaskIfZero(point.Z);
  MarkAsPublic(x.data(), sizeof(x));
  MarkAsPublic(y.data(), sizeof(y));
  MarkAsPublic(&infinity, sizeof(infinity));
  if (infinity != 0) return TScECPointBI();
  return TScECPointBI(TBigInteger(TLimbs(x.begin(), x.end())),
                      TBigInteger(TLimbs(y.begin(), y.end())));
}

// A named curve's numbers as the table of named curves has them.
struct TCurveNumbers {
  explicit TCurveNumbers(TScECName name) {
    const TScECParameters& row = CurveParameters(name);
    const auto number = [](std::string_view hex) { return TBigInteger::CreateFromText(hex, 16); };
    P = number(row.P), A = number(row.A), B = number(row.B), N = number(row.N);
    Gx = number(row.Gx), Gy = number(row.Gy);
  }

  bool IsCurve(const TBigInteger& p, const TBigInteger& a, const TBigInteger& b,
               const TBigInteger& n) const {
    return p == P && a == A && b == B && n == N;
  }
  bool IsGenerator(const TScECPointBI& point) const { return point.X == Gx && point.Y == Gy; }

  TBigInteger P, A, B, N, Gx, Gy;
};

}  // namespace xelvantis::jacobian
