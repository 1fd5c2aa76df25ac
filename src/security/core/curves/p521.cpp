#include "security/core/curves/p521.h"

#include <algorithm>
#include <array>
#include <vector>

#include "crypto/secret_marks.h"
#include "runtime/threads/first_use.h"
#include "security/core/curves/jacobian.h"
#include "security/core/curves/scalar_multiplication.h"
#include "security/core/curves/signed_windows.h"

namespace xelvantis::p521 {
namespace {

using jacobian::SquareTimes;
using limbs::Low;
using limbs::MaskIfEqual;

const jacobian::TCurveNumbers& Numbers() {
  static constinit TFirstUse<jacobian::TCurveNumbers> numbers(
      [] { return jacobian::TCurveNumbers(secp521r1); });
  return numbers.Get();
}

// An integer modulo p = 2^521 - 1 as nine digits, digit i worth 2^(58 * i). A reduced digit has 58
// bits and the last one 57. Every operation gives digits of at most 2^58 + 2^12, the last one below
// 2^57, which a difference can take off 2p digit by digit; a product takes digits of up to 61 bits.
// The headroom lets a product gather its columns in 128 bits without a carry, and a sum or
// difference settle in one pass of carries.
constexpr size_t kBits = 521;
constexpr size_t kDigits = 9;
constexpr unsigned kDigitBits = 58;
constexpr unsigned kTopBits = kBits - kDigitBits * (kDigits - 1);
constexpr TLimb kDigitMask = (TLimb{1} << kDigitBits) - 1;
constexpr TLimb kTopMask = (TLimb{1} << kTopBits) - 1;

using TElement = std::array<TLimb, kDigits>;
// A number below 2^576 in 64-bit limbs, least significant first.
using TPlain = std::array<TLimb, kDigits>;

// One pass of carries over digits of up to 63 bits, in which 2^521 = 1 sends the last digit's
// carry to the first.
[[gnu::always_inline]] inline void CarryAround(TElement& x) {
#pragma GCC unroll 8
  for (size_t i = 0; i + 1 < kDigits; ++i) {
    x[i + 1] += x[i] >> kDigitBits;
    x[i] &= kDigitMask;
  }
  x[0] += x[kDigits - 1] >> kTopBits;
  x[kDigits - 1] &= kTopMask;
}

// The digits of a sum or difference, which that pass and one more carry bring down.
[[gnu::always_inline]] inline TElement Carry(TElement x) {
  CarryAround(x);
  x[1] += x[0] >> kDigitBits;
  x[0] &= kDigitMask;
  return x;
}

// The columns of a product, each below 2^127, brought down to digits.
[[gnu::always_inline]] inline TElement Settle(std::array<TDoubleLimb, kDigits>& columns) {
  TElement x;
#pragma GCC unroll 8
  for (size_t i = 0; i + 1 < kDigits; ++i) {
    columns[i + 1] += columns[i] >> kDigitBits;
    x[i] = Low(columns[i]) & kDigitMask;
  }
  x[kDigits - 1] = Low(columns[kDigits - 1]) & kTopMask;
  const TDoubleLimb first = TDoubleLimb{x[0]} + (columns[kDigits - 1] >> kTopBits);
  x[0] = Low(first) & kDigitMask;
  x[1] += Low(first >> kDigitBits);
  return x;
}

// Column k gathers the products of digits i + j = k, and twice those of i + j = k + 9, which are
// worth 2^522 = 2 times as much.
[[gnu::always_inline]] inline TElement Multiply(const TElement& a, const TElement& b) {
  TElement twice;
#pragma GCC unroll 9
  for (size_t j = 0; j < kDigits; ++j) twice[j] = 2 * b[j];
  std::array<TDoubleLimb, kDigits> columns;
#pragma GCC unroll 9
  for (size_t k = 0; k < kDigits; ++k) {
    TDoubleLimb column = 0;
#pragma GCC unroll 9
    for (size_t i = 0; i <= k; ++i) column += TDoubleLimb{a[i]} * b[k - i];
#pragma GCC unroll 9
    for (size_t i = k + 1; i < kDigits; ++i) column += TDoubleLimb{a[i]} * twice[k + kDigits - i];
    columns[k] = column;
  }
  return Settle(columns);
}

// The same columns, with each product of two different digits taken once and doubled.
[[gnu::always_inline]] inline TElement Square(const TElement& a) {
  TElement twice, four;
#pragma GCC unroll 9
  for (size_t j = 0; j < kDigits; ++j) {
    twice[j] = 2 * a[j];
    four[j] = 4 * a[j];
  }
  std::array<TDoubleLimb, kDigits> columns;
#pragma GCC unroll 9
  for (size_t k = 0; k < kDigits; ++k) {
    TDoubleLimb column = 0;
#pragma GCC unroll 9
    for (size_t i = 0; 2 * i <= k; ++i) {
      column += TDoubleLimb{a[i]} * (2 * i == k ? a[i] : twice[k - i]);
    }
#pragma GCC unroll 9
    for (size_t i = k + 1; 2 * i <= k + kDigits; ++i) {
      column += TDoubleLimb{a[i]} * (2 * i == k + kDigits ? twice[i] : four[k + kDigits - i]);
    }
    columns[k] = column;
  }
  return Settle(columns);
}

// 2p, digit by digit, which keeps a difference's digits from going below zero.
constexpr TElement kTwicePrime = {2 * kDigitMask, 2 * kDigitMask, 2 * kDigitMask,
                                  2 * kDigitMask, 2 * kDigitMask, 2 * kDigitMask,
                                  2 * kDigitMask, 2 * kDigitMask, 2 * kTopMask};

// The value below p, in reduced digits: two passes of carries leave a value below 2^521, of which
// only p itself, all ones, is too large.
TElement Canonical(TElement x) {
  CarryAround(x);
  CarryAround(x);
  TLimb is_prime = MaskIfEqual(x[kDigits - 1], kTopMask);
  for (size_t i = 0; i + 1 < kDigits; ++i) is_prime &= MaskIfEqual(x[i], kDigitMask);
  for (TLimb& digit : x) digit &= ~is_prime;
  return x;
}

TElement FromPlain(const TPlain& plain) {
  TElement x;
  for (size_t i = 0; i < kDigits; ++i) {
    const size_t bit = kDigitBits * i, limb = bit / kLimbBits, shift = bit % kLimbBits;
    TLimb digit = plain[limb] >> shift;
    if (shift + kDigitBits > kLimbBits) digit |= plain[limb + 1] << (kLimbBits - shift);
    x[i] = digit & (i + 1 < kDigits ? kDigitMask : kTopMask);
  }
  return x;
}

TPlain ToPlain(const TElement& value) {
  const TElement x = Canonical(value);
  TPlain plain{};
  for (size_t i = 0; i < kDigits; ++i) {
    const size_t bit = kDigitBits * i, limb = bit / kLimbBits, shift = bit % kLimbBits;
    plain[limb] |= x[i] << shift;
    if (shift + kDigitBits > kLimbBits) plain[limb + 1] |= x[i] >> (kLimbBits - shift);
  }
  return plain;
}

// A field element, with its operations.
struct TResidue {
  TElement Digits{};
};

[[gnu::always_inline]] inline TResidue operator*(const TResidue& a, const TResidue& b) {
  return {Multiply(a.Digits, b.Digits)};
}

[[gnu::always_inline]] inline TResidue Square(const TResidue& a) { return {Square(a.Digits)}; }

[[gnu::always_inline]] inline TResidue operator+(const TResidue& a, const TResidue& b) {
  TElement sum;
#pragma GCC unroll 9
  for (size_t i = 0; i < kDigits; ++i) sum[i] = a.Digits[i] + b.Digits[i];
  return {Carry(sum)};
}

[[gnu::always_inline]] inline TResidue operator-(const TResidue& a, const TResidue& b) {
  TElement difference;
#pragma GCC unroll 9
  for (size_t i = 0; i < kDigits; ++i) {
    difference[i] = a.Digits[i] + kTwicePrime[i] - b.Digits[i];
  }
  return {Carry(difference)};
}

[[gnu::always_inline]] inline TResidue Twice(const TResidue& a) { return a + a; }

TLimb MaskIfZero(const TResidue& a) {
  const TElement x = Canonical(a.Digits);
  TLimb any = 0;
  for (const TLimb digit : x) any |= digit;
  return limbs::MaskIfZero(any);
}

constexpr TResidue kOne = {{1}};

// a^(p - 2) by a fixed chain; each onesN is a to the power that is written as N one bits. p - 2 is
// 519 ones, a zero and a one.
TResidue Invert(const TResidue& a) {
  const auto ones2 = Square(a) * a;
  const auto ones3 = Square(ones2) * a;
  const auto ones6 = SquareTimes(ones3, 3) * ones3;
  const auto ones7 = Square(ones6) * a;
  const auto ones8 = Square(ones7) * a;
  const auto ones16 = SquareTimes(ones8, 8) * ones8;
  const auto ones32 = SquareTimes(ones16, 16) * ones16;
  const auto ones64 = SquareTimes(ones32, 32) * ones32;
  const auto ones128 = SquareTimes(ones64, 64) * ones64;
  const auto ones256 = SquareTimes(ones128, 128) * ones128;
  const auto ones512 = SquareTimes(ones256, 256) * ones256;
  const auto ones519 = SquareTimes(ones512, 7) * ones7;
  return SquareTimes(ones519, 2) * a;
}

// A number from 0 to 2^521 - 1 in nine limbs.
std::optional<TPlain> ImportPlain(const TBigInteger& value) {
  if (value.IsNegative() || value.BitCount() > static_cast<int>(kBits)) return std::nullopt;
  const TLimbView limbs = value.Limbs();
  TPlain plain{};
  std::copy(limbs.begin(), limbs.end(), plain.begin());
  return plain;
}

// A coordinate below p.
std::optional<TResidue> ImportResidue(const TBigInteger& value) {
  if (value.IsNegative() || value >= Numbers().P) return std::nullopt;
  return TResidue{FromPlain(*ImportPlain(value))};
}

TBigInteger Export(const TResidue& residue) {
  const TPlain plain = ToPlain(residue.Digits);
  return TBigInteger(TLimbs(plain.begin(), plain.end()));
}

using TPoint = jacobian::TPoint<TResidue>;
using TAffinePoint = jacobian::TAffinePoint<TResidue>;

// The group law in the form that SumByWnaf takes, for sums of public products.
struct TGroup {
  using TPoint = p521::TPoint;

  static TPoint Import(const TScECPointBI& point) {
    return {*ImportResidue(point.X), *ImportResidue(point.Y), kOne};
  }
  static TScECPointBI Export(const TPoint& point) { return jacobian::Normalize(point); }
  static TPoint Add(const TPoint& p, const TPoint& q) { return jacobian::Add(p, q); }
  static TPoint Double(const TPoint& p) { return jacobian::Double(p); }
  static TPoint Negate(const TPoint& p) { return jacobian::Negate(p); }
  static TPoint AsAddend(const TPoint& p) { return p; }
};

// The generator's product adds one multiple of 2^(5i) * G, from a row of 16, for each of its 105
// signed digits.
constexpr unsigned kGeneratorDigitWidth = 5;
constexpr size_t kGeneratorDigits = kSignedDigitCount<kGeneratorDigitWidth, kBits>;
constexpr size_t kGeneratorRowSize = size_t{1} << (kGeneratorDigitWidth - 1);
using TGeneratorRow = std::array<TAffinePoint, kGeneratorRowSize>;

// Row i holds 1 to 16 times 2^(5i) * G, affine, in digits that are reduced. Made on first use, from
// public numbers alone.
const std::vector<TGeneratorRow>& GeneratorRows() {
  // On the heap, as the rows take 236 KiB.
  static constinit TFirstUse<std::vector<TGeneratorRow>> rows([] {
    return jacobian::MultipleRows<kGeneratorDigitWidth, kGeneratorRowSize>(
        TPoint{*ImportResidue(Numbers().Gx), *ImportResidue(Numbers().Gy), kOne}, kGeneratorDigits,
        [](const TAffinePoint& point) {
          return TAffinePoint{{Canonical(point.X.Digits)}, {Canonical(point.Y.Digits)}};
        });
  });
  return rows.Get();
}

// scalar * G with no doubling and no branch or memory index from the scalar: one addition for each
// signed digit d_i, of d_i * 2^(5i) * G from row i, in Jacobian coordinates.
//
// From the least significant digit up, the sum before digit i is s * G with |s| at most
// 2^(5i) * 16 / 31, while the addend's multiple is d_i * 2^(5i) with d_i other than 0. The sum
// meets its addend only where s - d_i * 2^(5i), which is not 0 and at most 2^(5i) * 16.52 in
// size, is a multiple of N. That needs 5i + 4 bits at least 520, N's length less one: only the last
// digit, i = 104, whose d_i is 1 or 2. There s + d_i * 2^520 is the scalar, and s - d_i * 2^520 is
// a multiple of N only for a scalar of d_i * 2^521 mod N, which is below 2^260 and so has a last
// digit of 0. AddAffine masks the cases that are left: the sum at infinity, as it is until the
// first digit other than 0, and the digit 0.
TPoint GeneratorSum(const TPlain& scalar) {
  return jacobian::SumOfRows<kGeneratorDigitWidth, kBits>(GeneratorRows(), scalar, kOne);
}

// A point's product adds, for each of its 131 signed digits of 4 bits from the most significant
// down, one of its multiples 1 to 8 after four doublings.
constexpr unsigned kPointDigitWidth = 4;
constexpr size_t kPointRowSize = size_t{1} << (kPointDigitWidth - 1);

TAffinePoint Reduced(const TAffinePoint& point) {
  return {{Canonical(point.X.Digits)}, {Canonical(point.Y.Digits)}};
}

// A secret scalar below 2^521, read with no branch on its value: a scalar of nine limbs whose bits
// from 521 up are not all zero, which no key has, is told apart only by that one fact.
std::optional<TPlain> ImportScalar(const TBigInteger& value) {
  const TLimbView limbs = value.Limbs();
  if (value.IsNegative() || limbs.size() > kDigits) return std::nullopt;
  TPlain plain{};
  std::copy(limbs.begin(), limbs.end(), plain.begin());
  TLimb too_long = plain[kDigits - 1] >> (kBits % kLimbBits);
  MarkAsPublic(&too_long, sizeof(too_long));
  if (too_long != 0) {
    Wipe(plain);
    return std::nullopt;
  }
  return plain;
}

TScECPointBI ExportProduct(const TPoint& point) {
  return jacobian::ExportProduct(point,
                                 [](const TResidue& value) { return ToPlain(value.Digits); });
}

std::optional<TScECPointBI> ProductOn(const TScECProduct& product) {
  auto scalar = ImportScalar(product.Scalar);
  if (!scalar || !product.Point.IsNormalized()) return std::nullopt;
  const auto x = ImportResidue(product.Point.X);
  const auto y = ImportResidue(product.Point.Y);
  if (!x || !y) return std::nullopt;
  const TScECPointBI result =
      Numbers().IsGenerator(product.Point)
          ? ExportProduct(GeneratorSum(*scalar))
          : ExportProduct(jacobian::ProductOfRow<kPointDigitWidth, kBits>(
                jacobian::PointRow<kPointRowSize>(TAffinePoint{*x, *y}, kOne, Reduced), *scalar,
                kOne, [](const TPoint& point) { return jacobian::Double(point); }));
  Wipe(*scalar);
  return result;
}

}  // namespace

bool IsCurve(const TBigInteger& p, const TBigInteger& a, const TBigInteger& b,
             const TBigInteger& n) {
  return Numbers().IsCurve(p, a, b, n);
}

// The product of a scalar from 1 to n - 1 is never the point at infinity, so Z has an inverse.
TLimbs SecretGeneratorX(TLimbView scalar) {
  TPlain plain{};
  std::copy(scalar.begin(), scalar.begin() + static_cast<ptrdiff_t>(plain.size()), plain.begin());
  const TPoint sum = GeneratorSum(plain);
  Wipe(plain);
  const TPlain x = ToPlain((sum.X * Square(Invert(sum.Z))).Digits);
  return TLimbs(x.begin(), x.end());
}

std::optional<TScECPointBI> SumOfProducts(std::initializer_list<TScECProduct> products) {
  // A single product is the one that a private key makes.
  if (products.size() == 1) return ProductOn(*products.begin());
  for (const TScECProduct& product : products) {
    if (!ImportPlain(product.Scalar) || !product.Point.IsNormalized() ||
        !ImportResidue(product.Point.X) || !ImportResidue(product.Point.Y)) {
      return std::nullopt;
    }
  }
  return SumByWnaf(TGroup(), products);
}

}  // namespace xelvantis::p521
