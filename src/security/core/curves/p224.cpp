#include "security/core/curves/p224.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <vector>

#include "crypto/secret_marks.h"
#include "runtime/threads/first_use.h"
#include "security/core/bigint/wnaf.h"
#include "security/core/curves/jacobian.h"
#include "security/core/curves/signed_windows.h"

namespace xelvantis::p224 {
namespace {

using jacobian::Add;
using jacobian::Double;
using jacobian::SquareTimes;
using limbs::Low;
using limbs::MaskOf;

const jacobian::TCurveNumbers& Numbers() {
  static constinit TFirstUse<jacobian::TCurveNumbers> numbers(
      [] { return jacobian::TCurveNumbers(secp224r1); });
  return numbers.Get();
}

// An integer modulo p = 2^224 - 2^96 + 1 as four digits, digit i worth 2^(56 * i). Every operation
// gives digits below 2^57 and takes them, but for a product, which takes digits below 2^59 and
// gathers its columns in 128 bits with room to spare. A number at 2^224 or above folds back as
// 2^224 = 2^96 - 1: 2^96 is 2^40 on the next digit up.
constexpr size_t kBits = 224;
constexpr size_t kDigits = 4;
constexpr unsigned kDigitBits = 56;
constexpr unsigned kFoldShift = 96 - kDigitBits;
constexpr TLimb kDigitMask = (TLimb{1} << kDigitBits) - 1;

using TElement = std::array<TLimb, kDigits>;
// A number below 2^256 in 64-bit limbs, least significant first.
using TPlain = std::array<TLimb, kDigits>;
using TSignedColumn = __int128;

// 2^s * p in digits from 2^(56 + s) - 2^(40 + s) - 2^s to 2^(56 + s) + 2^s, each large enough to
// take off what a difference or a fold takes from it without going below zero.
template <class TDigit, unsigned kShift>
constexpr std::array<TDigit, kDigits> kPrimeMultiple = {
    (TDigit{1} << (kDigitBits + kShift)) + (TDigit{1} << kShift),
    (TDigit{1} << (kDigitBits + kShift)) - (TDigit{1} << (kFoldShift + kShift)) -
        (TDigit{1} << kShift),
    (TDigit{1} << (kDigitBits + kShift)) - (TDigit{1} << kShift),
    (TDigit{1} << (kDigitBits + kShift)) - (TDigit{1} << kShift)};

// Digits of up to 63 bits down to digits below 2^57: one pass of carries, and the carry out of the
// last digit, t * 2^224, brought back as t * 2^96 - t, which the next digit up has room to lend.
[[gnu::always_inline]] inline TElement Carry(TElement x) {
#pragma GCC unroll 3
  for (size_t i = 0; i + 1 < kDigits; ++i) {
    x[i + 1] += x[i] >> kDigitBits;
    x[i] &= kDigitMask;
  }
  const TLimb top = x[kDigits - 1] >> kDigitBits;
  x[kDigits - 1] &= kDigitMask;
  const auto first = static_cast<int64_t>(x[0]) - static_cast<int64_t>(top);
  x[1] += (top << kFoldShift) + static_cast<TLimb>(first >> kDigitBits);
  x[0] = static_cast<TLimb>(first) & kDigitMask;
  return x;
}

// The seven columns of a product, each below 2^121, as digits below 2^57. Columns 4 to 6 are
// brought to 56 bits and what is above them to a column 7; 2^16 * p keeps the columns that lose a
// fold from going below zero. Column k of 4 to 7, worth 2^(56 * (k - 4)) * 2^224, then leaves its
// value times 2^40 on column k - 3 and takes it off column k - 4.
[[gnu::always_inline]] inline TElement Settle(std::array<TDoubleLimb, 2 * kDigits - 1>& c) {
  c[5] += c[4] >> kDigitBits;
  c[4] &= kDigitMask;
  c[6] += c[5] >> kDigitBits;
  c[5] &= kDigitMask;
  const TDoubleLimb c7 = c[6] >> kDigitBits;
  c[6] &= kDigitMask;
#pragma GCC unroll 4
  for (size_t i = 0; i < kDigits; ++i) c[i] += kPrimeMultiple<TDoubleLimb, 16>[i];
  c[4] += c7 << kFoldShift;
  c[3] -= c7;
  c[3] += c[6] << kFoldShift;
  c[2] -= c[6];
  c[2] += c[5] << kFoldShift;
  c[1] -= c[5];
  const TDoubleLimb high = c[4] >> kDigitBits, low = c[4] & kDigitMask;
  c[2] += high << kFoldShift;
  c[1] -= high;
  c[1] += low << kFoldShift;
  c[0] -= low;
#pragma GCC unroll 3
  for (size_t i = 0; i + 1 < kDigits; ++i) {
    c[i + 1] += c[i] >> kDigitBits;
    c[i] &= kDigitMask;
  }
  // The carry out of the last column, below 2^65, folds back once more.
  const TDoubleLimb top = c[3] >> kDigitBits;
  const TSignedColumn first = static_cast<TSignedColumn>(c[0]) - static_cast<TSignedColumn>(top);
  const TSignedColumn second =
      static_cast<TSignedColumn>(c[1] + (top << kFoldShift)) + (first >> kDigitBits);
  const TSignedColumn third = static_cast<TSignedColumn>(c[2]) + (second >> kDigitBits);
  return {static_cast<TLimb>(first) & kDigitMask, static_cast<TLimb>(second) & kDigitMask,
          static_cast<TLimb>(third) & kDigitMask,
          (Low(c[3]) & kDigitMask) + static_cast<TLimb>(third >> kDigitBits)};
}

[[gnu::always_inline]] inline TElement Multiply(const TElement& a, const TElement& b) {
  std::array<TDoubleLimb, 2 * kDigits - 1> columns{};
#pragma GCC unroll 4
  for (size_t i = 0; i < kDigits; ++i) {
#pragma GCC unroll 4
    for (size_t j = 0; j < kDigits; ++j) columns[i + j] += TDoubleLimb{a[i]} * b[j];
  }
  return Settle(columns);
}

// The same columns, with each product of two different digits taken once and doubled.
[[gnu::always_inline]] inline TElement Square(const TElement& a) {
  const TLimb a0 = a[0], a1 = a[1], a2 = a[2], a3 = a[3];
  const TLimb twice0 = 2 * a0, twice1 = 2 * a1, twice2 = 2 * a2;
  std::array<TDoubleLimb, 2 * kDigits - 1> columns = {
      TDoubleLimb{a0} * a0,
      TDoubleLimb{twice0} * a1,
      TDoubleLimb{twice0} * a2 + TDoubleLimb{a1} * a1,
      TDoubleLimb{twice0} * a3 + TDoubleLimb{twice1} * a2,
      TDoubleLimb{twice1} * a3 + TDoubleLimb{a2} * a2,
      TDoubleLimb{twice2} * a3,
      TDoubleLimb{a3} * a3};
  return Settle(columns);
}

// The value below p, in 64-bit limbs: the digits carried to 56 bits each, with the carry out of the
// last at 2^224, a number below 2^225 that loses 2p and then p where it has them.
TPlain Canonical(const TElement& value) {
  TElement x = Carry(value);
  x[2] += x[1] >> kDigitBits;
  x[1] &= kDigitMask;
  x[3] += x[2] >> kDigitBits;
  x[2] &= kDigitMask;
  TPlain plain = {x[0] | x[1] << kDigitBits, x[1] >> 8 | x[2] << 48, x[2] >> 16 | x[3] << 40,
                  x[3] >> 24};
  static constexpr TPlain kPrime = {1, 0xFFFFFFFF00000000, 0xFFFFFFFFFFFFFFFF, 0x00000000FFFFFFFF};
  static constexpr TPlain kTwicePrime = {2, 0xFFFFFFFE00000000, 0xFFFFFFFFFFFFFFFF,
                                         0x00000001FFFFFFFF};
  for (const TPlain* modulus : {&kTwicePrime, &kPrime}) {
    TPlain less;
    TLimb borrow = 0;
    for (size_t i = 0; i < kDigits; ++i) {
      less[i] = limbs::SubtractWithBorrow(plain[i], (*modulus)[i], borrow);
    }
    const TLimb keep = MaskOf(borrow);
    for (size_t i = 0; i < kDigits; ++i) plain[i] = less[i] ^ ((less[i] ^ plain[i]) & keep);
  }
  return plain;
}

// The digits of a number below 2^224.
TElement FromPlain(const TPlain& plain) {
  return {plain[0] & kDigitMask, (plain[0] >> 56 | plain[1] << 8) & kDigitMask,
          (plain[1] >> 48 | plain[2] << 16) & kDigitMask, (plain[2] >> 40 | plain[3] << 24)};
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
#pragma GCC unroll 4
  for (size_t i = 0; i < kDigits; ++i) sum[i] = a.Digits[i] + b.Digits[i];
  return {Carry(sum)};
}

// With 4p added, whose digits are each above 2^57.
[[gnu::always_inline]] inline TResidue operator-(const TResidue& a, const TResidue& b) {
  TElement difference;
#pragma GCC unroll 4
  for (size_t i = 0; i < kDigits; ++i) {
    difference[i] = a.Digits[i] + kPrimeMultiple<TLimb, 2>[i] - b.Digits[i];
  }
  return {Carry(difference)};
}

[[gnu::always_inline]] inline TResidue Twice(const TResidue& a) { return a + a; }

// kFactor times a number, of digits below 2^57, in one pass of carries.
template <TLimb kFactor>
[[gnu::always_inline]] inline TResidue Times(const TResidue& a) {
  static_assert(kFactor <= 8);
  TElement product;
#pragma GCC unroll 4
  for (size_t i = 0; i < kDigits; ++i) product[i] = kFactor * a.Digits[i];
  return {Carry(product)};
}

// A sum, a difference or three times a number, of digits below 2^57, left uncarried with digits
// below 2^59, which a product takes as they are.
[[gnu::always_inline]] inline TResidue LazySum(const TResidue& a, const TResidue& b) {
  TResidue sum;
#pragma GCC unroll 4
  for (size_t i = 0; i < kDigits; ++i) sum.Digits[i] = a.Digits[i] + b.Digits[i];
  return sum;
}

[[gnu::always_inline]] inline TResidue LazyDifference(const TResidue& a, const TResidue& b) {
  TResidue difference;
#pragma GCC unroll 4
  for (size_t i = 0; i < kDigits; ++i) {
    difference.Digits[i] = a.Digits[i] + kPrimeMultiple<TLimb, 2>[i] - b.Digits[i];
  }
  return difference;
}

[[gnu::always_inline]] inline TResidue LazyTriple(const TResidue& a) {
  TResidue triple;
#pragma GCC unroll 4
  for (size_t i = 0; i < kDigits; ++i) triple.Digits[i] = 3 * a.Digits[i];
  return triple;
}

TLimb MaskIfZero(const TResidue& a) {
  const TPlain x = Canonical(a.Digits);
  return limbs::MaskIfZero(x[0] | x[1] | x[2] | x[3]);
}

constexpr TResidue kOne = {{1}};

// a^(p - 2) by a fixed chain; each onesN is a to the power that is written as N one bits. p - 2 is
// 127 ones, a zero and 96 ones.
TResidue Invert(const TResidue& a) {
  const auto ones2 = Square(a) * a;
  const auto ones3 = Square(ones2) * a;
  const auto ones6 = SquareTimes(ones3, 3) * ones3;
  const auto ones12 = SquareTimes(ones6, 6) * ones6;
  const auto ones24 = SquareTimes(ones12, 12) * ones12;
  const auto ones48 = SquareTimes(ones24, 24) * ones24;
  const auto ones96 = SquareTimes(ones48, 48) * ones48;
  const auto ones120 = SquareTimes(ones96, 24) * ones24;
  const auto ones126 = SquareTimes(ones120, 6) * ones6;
  const auto ones127 = Square(ones126) * a;
  return SquareTimes(ones127, 97) * ones96;
}

// A scalar of up to four limbs, which may be secret, with nothing read from it but its number of
// limbs, as a number below 2^224 that is equal to it modulo N: 2^224 is 2^224 - N modulo N, a
// number of 112 bits, so the 32 bits above 2^224 fold down as that many times it, and what that
// leaves above 2^224, a 1 at most, folds down again into the 144 bits below.
std::optional<TPlain> ImportScalar(const TBigInteger& value) {
  const TLimbView limbs = value.Limbs();
  if (value.IsNegative() || limbs.size() > kDigits) return std::nullopt;
  TPlain k{};
  std::copy(limbs.begin(), limbs.end(), k.begin());
  constexpr std::array<TLimb, 2> kOrderComplement = {0xEC22D6BAA3A3D5C3, 0x0000E95D1F470FC1};
  for (int round = 0; round < 2; ++round) {
    const TLimb high = k[3] >> 32;
    k[3] &= 0xFFFFFFFF;
    TLimb carry = 0;
    for (size_t i = 0; i < kDigits; ++i) {
      const TDoubleLimb sum =
          TDoubleLimb{high} * (i < kOrderComplement.size() ? kOrderComplement[i] : 0) + k[i] +
          carry;
      k[i] = Low(sum);
      carry = limbs::High(sum);
    }
  }
  return k;
}

// A coordinate below p.
std::optional<TResidue> ImportResidue(const TBigInteger& value) {
  if (value.IsNegative() || value >= Numbers().P) return std::nullopt;
  const TLimbView limbs = value.Limbs();
  TPlain plain{};
  std::copy(limbs.begin(), limbs.end(), plain.begin());
  return TResidue{FromPlain(plain)};
}

TBigInteger Export(const TResidue& residue) {
  const TPlain plain = Canonical(residue.Digits);
  return TBigInteger(TLimbs(plain.begin(), plain.end()));
}

using TPoint = jacobian::TPoint<TResidue>;
using TAffinePoint = jacobian::TAffinePoint<TResidue>;

// 2p by the formula of jacobian::Double, with the sums and differences that only a product takes
// left uncarried, and small multiples carried once.
TPoint DoublePoint(const TPoint& p) {
  const TResidue delta = Square(p.Z);
  const TResidue gamma = Square(p.Y);
  const TResidue beta = Times<4>(p.X * gamma);
  const TResidue alpha = LazyTriple(LazyDifference(p.X, delta) * LazySum(p.X, delta));
  const TResidue x = Square(alpha) - Twice(beta);
  const TResidue z = Square(LazySum(p.Y, p.Z)) - gamma - delta;
  return {x, alpha * LazyDifference(beta, x) - Times<8>(Square(gamma)), z};
}

// An affine point whose digits are each below 2^56, as a table keeps them.
TAffinePoint Reduced(const TAffinePoint& point) {
  return {{FromPlain(Canonical(point.X.Digits))}, {FromPlain(Canonical(point.Y.Digits))}};
}

// The generator's product adds one multiple of 2^(6i) * G, from a row of 32, for each of its 38
// signed digits.
constexpr unsigned kGeneratorDigitWidth = 6;
constexpr size_t kGeneratorDigits = kSignedDigitCount<kGeneratorDigitWidth, kBits>;
constexpr size_t kGeneratorRowSize = size_t{1} << (kGeneratorDigitWidth - 1);
using TGeneratorRow = std::array<TAffinePoint, kGeneratorRowSize>;

// Row i holds 1 to 32 times 2^(6i) * G, affine, in digits that are reduced. Made on first use, from
// public numbers alone.
const std::vector<TGeneratorRow>& GeneratorRows() {
  // On the heap, as the rows take 76 KiB.
  static constinit TFirstUse<std::vector<TGeneratorRow>> rows([] {
    return jacobian::MultipleRows<kGeneratorDigitWidth, kGeneratorRowSize>(
        TPoint{*ImportResidue(Numbers().Gx), *ImportResidue(Numbers().Gy), kOne}, kGeneratorDigits,
        Reduced);
  });
  return rows.Get();
}

// scalar * G with no doubling and no branch or memory index from the scalar: one addition for each
// signed digit d_i, of d_i * 2^(6i) * G from row i, in Jacobian coordinates.
//
// From the least significant digit up, the sum before digit i is s * G with |s| at most
// 2^(6i) * 32 / 63, while the addend's multiple is d_i * 2^(6i) with d_i other than 0. Both
// s - d_i * 2^(6i) and s + d_i * 2^(6i) are not 0 and smaller than N in size for every digit
// but the last, i = 37, worth 2^222, whose d_i is at most 4. There the second is the scalar, and
// the first is a multiple of N only for a scalar of d_i * 2^223 mod N: 2^223, 2^224 - N,
// 2^223 + 2^224 - N and 2^225 - 2N, whose last digits are 2, 0, 2 and 0, none of them the d_i
// that they would need. AddAffine masks the cases that are left: the sum at infinity, as it is
// until the first digit other than 0, and the digit 0.
TPoint GeneratorSum(const TPlain& scalar) {
  return jacobian::SumOfRows<kGeneratorDigitWidth, kBits>(GeneratorRows(), scalar, kOne);
}

// The sum of public products by their non-adjacent forms, which share one run of doublings. The
// generator's odd multiples come from the first row of its table, affine, and need no making;
// another point's are made in Jacobian coordinates.
TScECPointBI SumOn(std::initializer_list<TScECProduct> products) {
  struct TTerm {
    TWnafDigits Digits;
    const TGeneratorRow* Generator = nullptr;
    std::array<TPoint, kWnafTableSize> OddMultiples;
  };
  static_assert(2 * kWnafTableSize <= kGeneratorRowSize);
  std::vector<TTerm> terms;
  terms.reserve(products.size());
  size_t length = 0;
  for (const TScECProduct& product : products) {
    TTerm& term = terms.emplace_back();
    term.Digits = ComputeWNAF(product.Scalar);
    length = std::max(length, term.Digits.size());
    if (Numbers().IsGenerator(product.Point)) {
      term.Generator = &GeneratorRows()[0];
      continue;
    }
    term.OddMultiples[0] = {*ImportResidue(product.Point.X), *ImportResidue(product.Point.Y), kOne};
    const TPoint twice = Double(term.OddMultiples[0]);
    for (size_t i = 1; i < kWnafTableSize; ++i) {
      term.OddMultiples[i] = Add(twice, term.OddMultiples[i - 1]);
    }
  }

  TPoint sum;
  for (size_t i = length; i-- > 0;) {
    sum = DoublePoint(sum);
    for (const TTerm& term : terms) {
      if (i >= term.Digits.size() || term.Digits[i] == 0) continue;
      const int digit = term.Digits[i];
      if (term.Generator != nullptr) {
        const TAffinePoint& multiple = (*term.Generator)[static_cast<size_t>(std::abs(digit)) - 1];
        sum =
            jacobian::AddPublicAffine(sum, digit > 0 ? multiple : jacobian::Negate(multiple), kOne);
      } else {
        const TPoint& multiple = term.OddMultiples[WnafTableIndex(digit)];
        sum = Add(sum, digit > 0 ? multiple : jacobian::Negate(multiple));
      }
    }
  }
  return jacobian::Normalize(sum);
}

// A point's product adds, for each of its 57 signed digits of 4 bits from the most significant
// down, one of its multiples 1 to 8 after four doublings.
constexpr unsigned kPointDigitWidth = 4;
constexpr size_t kPointRowSize = size_t{1} << (kPointDigitWidth - 1);

// scalar * point with no branch and no memory index from the scalar, for a scalar below 2^224.
TPoint ProductInConstantTime(const TPlain& scalar, const TAffinePoint& point) {
  return jacobian::ProductOfRow<kPointDigitWidth, kBits>(
      jacobian::PointRow<kPointRowSize>(point, kOne, Reduced), scalar, kOne, DoublePoint);
}

TScECPointBI ExportProduct(const TPoint& point) {
  return jacobian::ExportProduct(point,
                                 [](const TResidue& value) { return Canonical(value.Digits); });
}

std::optional<TScECPointBI> ProductOn(const TScECProduct& product) {
  auto scalar = ImportScalar(product.Scalar);
  if (!scalar || !product.Point.IsNormalized()) return std::nullopt;
  const auto x = ImportResidue(product.Point.X);
  const auto y = ImportResidue(product.Point.Y);
  if (!x || !y) return std::nullopt;
  const TScECPointBI result = Numbers().IsGenerator(product.Point)
                                  ? ExportProduct(GeneratorSum(*scalar))
                                  : ExportProduct(ProductInConstantTime(*scalar, {*x, *y}));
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
  const TPlain x = Canonical((sum.X * Square(Invert(sum.Z))).Digits);
  return TLimbs(x.begin(), x.end());
}

std::optional<TScECPointBI> SumOfProducts(std::initializer_list<TScECProduct> products) {
  if (products.size() == 1) return ProductOn(*products.begin());
  for (const TScECProduct& product : products) {
    if (product.Scalar.IsNegative() || !product.Point.IsNormalized() ||
        !ImportResidue(product.Point.X) || !ImportResidue(product.Point.Y)) {
      return std::nullopt;
    }
  }
  return SumOn(products);
}

}  // namespace xelvantis::p224
