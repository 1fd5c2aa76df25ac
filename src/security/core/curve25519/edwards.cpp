/*
 * Points are kept in extended coordinates and added through TAddend, a precomputed form that both
 * scalar multiplications share. MultiplyBase recodes a secret scalar into signed nibbles and reads
 * its table with masks, so neither branches nor indexes follow the scalar. MultiplyAndAddBase
 * recodes public scalars with ComputeWNAF and does branch and index on the digits. The tables of
 * base point multiples are built on first use, from a point that Decode itself recovers.
 */
#include "security/core/curve25519/edwards.h"

#include <algorithm>

#include "runtime/threads/first_use.h"
#include "security/core/bigint/wnaf.h"

namespace xelvantis::curve25519 {
namespace {

// The curve's d = -121665 / 121666, and a square root of -1.
constexpr TField kD{
    {0x34DCA135978A3, 0x1A8283B156EBD, 0x5E7A26001C029, 0x739C663A03CBB, 0x52036CEE2B6FF}};
constexpr TField kRootOfMinusOne{
    {0x61B274A0EA0B0, 0x0D5A5FC8F189D, 0x7EF5E9CBD0C60, 0x78595A6804C9E, 0x2B8324804FC1D}};
constexpr unsigned kSignShift = 7;

// A point in the form that makes adding it cheapest. It starts as the neutral element.
struct TAddend {
  void Select(const TAddend& other, TLimb mask) {
    YPlusX.Select(other.YPlusX, mask);
    YMinusX.Select(other.YMinusX, mask);
    TwoZ.Select(other.TwoZ, mask);
    TwoDT.Select(other.TwoDT, mask);
  }
  // Negating a point flips x and with it T, so y + x and y - x change places and only the T term
  // changes sign.
  TAddend Negated() const { return {YMinusX, YPlusX, TwoZ, -TwoDT}; }

  // The neutral element has x = 0, y = 1, Z = 1 and T = 0, which gives 1, 1, 2 and 0 in these
  // fields.
  TField YPlusX = kOne;
  TField YMinusX = kOne;
  TField TwoZ{{2}};
  TField TwoDT;
};

using TMultiples = std::array<TAddend, 8>;

// y is below 2^255 once encoded, so the top bit of the last byte is free to hold the parity of x.
T32Bytes EncodeAffine(const TField& x, const TField& y) {
  T32Bytes bytes = y.Encode();
  bytes.back() |= static_cast<uint8_t>(x.LowBit() << kSignShift);
  return bytes;
}

TAddend ToAddend(const TEdwardsPoint& p) {
  return {p.Y + p.X, p.Y - p.X, p.Z + p.Z, p.T * (kD + kD)};
}

// The formulas of RFC 8032, section 5.1.4, which hold for every pair of points.
TEdwardsPoint Add(const TEdwardsPoint& p, const TAddend& q) {
  const TField a = (p.Y - p.X) * q.YMinusX, b = (p.Y + p.X) * q.YPlusX;
  const TField c = p.T * q.TwoDT, d = p.Z * q.TwoZ;
  const TField e = b - a, f = d - c, g = d + c, h = b + a;
  return {e * f, g * h, f * g, e * h};
}

TEdwardsPoint Double(const TEdwardsPoint& p) {
  const TField a = Square(p.X), b = Square(p.Y), zz = Square(p.Z);
  // e comes to -2XY. f sums three carried results, which stays within the four that a product
  // accepts. T of the input is not read.
  const TField h = a + b, e = h - Square(p.X + p.Y), g = a - b, f = zz + zz + g;
  return {e * f, g * h, f * g, e * h};
}

TEdwardsPoint DoubleTimes(TEdwardsPoint p, int count) {
  for (int i = 0; i < count; ++i) p = Double(p);
  return p;
}

// first, first + step, first + 2 * step and so on.
TMultiples Progression(TEdwardsPoint first, const TEdwardsPoint& step) {
  // The step is converted once for all additions. When first equals step, the first addition is a
  // doubling, which Add covers as well. OddMultiples passes 2P as the step and so gets P, 3P, 5P
  // and on to 15P.
  const TAddend addend = ToAddend(step);
  TMultiples multiples;
  for (TAddend& multiple : multiples) {
    multiple = ToAddend(first);
    first = Add(first, addend);
  }
  return multiples;
}

TMultiples OddMultiples(const TEdwardsPoint& p) { return Progression(p, Double(p)); }

// The point with y = 4/5 and an even x.
TEdwardsPoint BasePoint() {
  // Encode leaves the sign bit clear, and Decode takes that as a request for the even x.
  return TEdwardsPoint::Decode((TField{{4}} * TField{{5}}.Invert()).Encode()).value();
}

// Row i holds 1 to 8 times 256^i * B.
std::array<TMultiples, 32> MakeBaseTable() {
  std::array<TMultiples, 32> table;
  TEdwardsPoint point = BasePoint();
  for (TMultiples& row : table) {
    row = Progression(point, point);
    // Eight doublings multiply by 256, so each row serves the two nibbles of one scalar byte.
    point = DoubleTimes(point, 8);
  }
  return table;
}

// The multiple of the row's first point for a secret digit from -8 to 8. Reads the whole row.
TAddend LookUp(const TMultiples& row, int8_t digit) {
  // The digit is sign-extended, then made positive without a branch. For -3, `negative` is all
  // ones, the xor gives 2 and subtracting all ones adds 1, so the magnitude is 3.
  const auto bits = static_cast<TLimb>(int64_t{digit});
  const TLimb negative = limbs::MaskOf(bits >> (kLimbBits - 1));
  const TLimb magnitude = (bits ^ negative) - negative;
  TAddend addend;
  for (size_t i = 0; i < row.size(); ++i) {
    // Magnitude 3 matches at i = 2. Magnitude 0 matches nowhere and leaves the neutral element, so
    // a zero digit costs the same addition as the others.
    addend.Select(row[i], limbs::MaskIfEqual(magnitude, i + 1));
  }
  addend.Select(addend.Negated(), negative);
  return addend;
}

// The scalar in base 16 with digits from -8 to 8, least significant first.
std::array<int8_t, 64> SignedNibbles(const T32Bytes& scalar) {
  std::array<int8_t, 64> digits{};
  int carry = 0;
  for (size_t i = 0; i < digits.size(); ++i) {
    const int digit = (scalar[i / 2] >> i % 2 * 4 & 15) + carry;
    // A digit of 8 or more borrows 16 from the next place: 8 becomes -8 with carry 1, while 7
    // stays. The last digit has no next place; with the scalar's top bit clear it is at most 7 + 1
    // = 8, which the table still holds.
    carry = i + 1 < digits.size() ? (digit + 8) >> 4 : 0;
    digits[i] = static_cast<int8_t>(digit - 16 * carry);
  }
  return digits;
}

void AddDigit(TEdwardsPoint& sum, const TWnafDigits& digits, size_t index,
              const TMultiples& odd_multiples) {
  // The two recodings may differ in length, so a place past the end counts as a zero digit.
  if (index >= digits.size() || digits[index] == 0) return;
  const TAddend& multiple = odd_multiples[WnafTableIndex(digits[index])];
  sum = Add(sum, digits[index] > 0 ? multiple : multiple.Negated());
}

}  // namespace

// RFC 8032, section 5.1.3.
std::optional<TEdwardsPoint> TEdwardsPoint::Decode(const T32Bytes& bytes) {
  const TField y = TField::Decode(bytes);
  const TField u = Square(y) - kOne, v = kD * Square(y) + kOne;
  const TField v3 = Square(v) * v;
  // The candidate root of u / v is u * v^3 * (u * v^7)^((p - 5) / 8), which needs no separate
  // inversion.
  TField x = u * v3 * (u * Square(v3) * v).PowForRoot();
  // v * x^2 can be -u instead of u, and the root of -1 mends exactly that case. If neither fits, u
  // / v has no root and no point has this y.
  if (!(v * Square(x) - u).IsZero()) x = x * kRootOfMinusOne;
  if (!(v * Square(x) - u).IsZero()) return std::nullopt;
  if (x.LowBit() != TLimb{bytes.back()} >> kSignShift) x = -x;

  // A y of p or more, or a sign on x = 0, shows as different bytes.
  if (EncodeAffine(x, y) != bytes) return std::nullopt;
  return TEdwardsPoint{x, y, kOne, x * y};
}

T32Bytes TEdwardsPoint::Encode() const {
  const TField inverse = Z.Invert();
  return EncodeAffine(X * inverse, Y * inverse);
}

TEdwardsPoint MultiplyBase(const T32Bytes& scalar) {
  static constinit TFirstUse<decltype(MakeBaseTable())> base_table(MakeBaseTable);
  const auto& table = base_table.Get();
  auto digits = SignedNibbles(scalar);
  TEdwardsPoint sum;
  // An odd digit i weighs 16 * 256^(i / 2). The odd digits are summed first, the four doublings
  // supply their common factor 16, and the even digits follow without it.
  for (size_t i = 1; i < digits.size(); i += 2) sum = Add(sum, LookUp(table[i / 2], digits[i]));
  sum = DoubleTimes(sum, 4);
  for (size_t i = 0; i < digits.size(); i += 2) sum = Add(sum, LookUp(table[i / 2], digits[i]));
  // The digits give away the whole scalar.
  Wipe(digits);
  return sum;
}

TEdwardsPoint MultiplyAndAddBase(const TBigInteger& k, const TEdwardsPoint& p,
                                 const TBigInteger& s) {
  static constinit TFirstUse<TMultiples> base_odd_multiples(
      [] { return OddMultiples(BasePoint()); });
  const TMultiples& base_multiples = base_odd_multiples.Get();
  const TMultiples multiples = OddMultiples(p);
  const TWnafDigits k_digits = ComputeWNAF(k);
  const TWnafDigits s_digits = ComputeWNAF(s);
  TEdwardsPoint sum;
  // Both scalars run from the top digit down and share one doubling per place. Two zero scalars
  // would leave the neutral element.
  for (size_t i = std::max(k_digits.size(), s_digits.size()); i-- > 0;) {
    sum = Double(sum);
    AddDigit(sum, k_digits, i, multiples);
    AddDigit(sum, s_digits, i, base_multiples);
  }
  return sum;
}

}  // namespace xelvantis::curve25519
