#include "security/core/curves/p256.h"

#include <algorithm>
#include <array>
#include <bit>
#include <vector>

#include "crypto/cpu.h"
#include "runtime/threads/first_use.h"
#include "security/core/bigint/montgomery.h"
#include "security/core/bigint/wide_product.h"
#include "security/core/curves/jacobian.h"
#include "security/core/curves/signed_windows.h"

#ifdef __x86_64__
#include <immintrin.h>
#endif

namespace xelvantis::p256 {
namespace {

using jacobian::Add;
using jacobian::AddAffine;
using jacobian::Combine;
using jacobian::Negate;
using jacobian::Normalize;
using jacobian::ToAffine;
using limbs::AddWithCarry;
using limbs::High;
using limbs::Low;
using limbs::MaskIfEqual;
using limbs::MaskIfZero;
using limbs::MaskOf;
using limbs::SubtractWithBorrow;

// An integer below p, least significant limb first, which the field code holds as x * 2^256 mod p.
using TElement = std::array<TLimb, 4>;
using TProduct = std::array<TLimb, 8>;

// p = 2^256 - 2^224 + 2^192 + 2^96 - 1.
constexpr TElement kPrime = {0xFFFFFFFFFFFFFFFF, 0x00000000FFFFFFFF, 0, 0xFFFFFFFF00000001};
constexpr TElement kRSquared = {0x0000000000000003, 0xFFFFFFFBFFFFFFFF, 0xFFFFFFFFFFFFFFFE,
                                0x00000004FFFFFFFD};
constexpr TElement kOne = {0x0000000000000001, 0xFFFFFFFF00000000, 0xFFFFFFFFFFFFFFFF,
                           0x00000000FFFFFFFE};

// The sum below 2p that `value` and `carry` make, reduced below p without a branch.
[[gnu::always_inline]] inline TElement ReduceOnce(const TElement& value, TLimb carry) {
  TElement reduced;
  TLimb borrow = 0;
#pragma GCC unroll 4
  for (size_t i = 0; i < 4; ++i) reduced[i] = SubtractWithBorrow(value[i], kPrime[i], borrow);
  SubtractWithBorrow(carry, 0, borrow);
  const TLimb keep = MaskOf(borrow);
  TElement result;
#pragma GCC unroll 4
  for (size_t i = 0; i < 4; ++i) result[i] = reduced[i] ^ ((reduced[i] ^ value[i]) & keep);
  return result;
}

// t / 2^256 mod p for t below p * 2^256. Because -1 / p is 1 modulo 2^64, each step adds the low
// limb m times p, which the prime's form turns into m * 2^96 and one product m * p3 * 2^192.
[[gnu::always_inline]] inline TElement Reduce(TProduct& t) {
  TLimb top = 0;
#pragma GCC unroll 4
  for (size_t i = 0; i < 4; ++i) {
    const TLimb m = t[i];
    const TDoubleLimb high = TDoubleLimb{m} * kPrime[3];
    TLimb carry = 0;
    t[i + 1] = AddWithCarry(t[i + 1], m << 32, carry);
    t[i + 2] = AddWithCarry(t[i + 2], m >> 32, carry);
    t[i + 3] = AddWithCarry(t[i + 3], Low(high), carry);
    t[i + 4] = AddWithCarry(t[i + 4], High(high), carry);
#pragma GCC unroll 3
    for (size_t j = i + 5; j < 8; ++j) t[j] = AddWithCarry(t[j], 0, carry);
    top += carry;
  }
  return ReduceOnce({t[4], t[5], t[6], t[7]}, top);
}

// out + a * b + carry, with the new carry.
[[gnu::always_inline]] inline TLimb MultiplyAdd(TLimb out, TLimb a, TLimb b, TLimb& carry) {
  const TDoubleLimb sum = TDoubleLimb{a} * b + out + carry;
  carry = High(sum);
  return Low(sum);
}

TElement MultiplyPortable(const TElement& a, const TElement& b) {
  TProduct t{};
#pragma GCC unroll 4
  for (size_t i = 0; i < 4; ++i) {
    TLimb carry = 0;
#pragma GCC unroll 4
    for (size_t j = 0; j < 4; ++j) t[i + j] = MultiplyAdd(t[i + j], a[i], b[j], carry);
    t[i + 4] = carry;
  }
  return Reduce(t);
}

TElement SquarePortable(const TElement& a) {
  TProduct t{};
  // The products of two different limbs, once each, then doubled.
#pragma GCC unroll 3
  for (size_t i = 0; i < 3; ++i) {
    TLimb carry = 0;
#pragma GCC unroll 3
    for (size_t j = i + 1; j < 4; ++j) t[i + j] = MultiplyAdd(t[i + j], a[i], a[j], carry);
    t[i + 4] = carry;
  }
  t[7] = t[6] >> 63;
#pragma GCC unroll 5
  for (size_t i = 6; i > 1; --i) t[i] = t[i] << 1 | t[i - 1] >> 63;
  t[1] <<= 1;
  TLimb carry = 0;
#pragma GCC unroll 4
  for (size_t i = 0; i < 4; ++i) {
    const TDoubleLimb square = TDoubleLimb{a[i]} * a[i];
    t[2 * i] = AddWithCarry(t[2 * i], Low(square), carry);
    t[2 * i + 1] = AddWithCarry(t[2 * i + 1], High(square), carry);
  }
  return Reduce(t);
}

#ifdef __x86_64__
// Reduce, on the wide path, where m * p3 is formed from shifts.
[[gnu::always_inline]] inline TElement ReduceWide(const T8Limbs& t) {
  auto [t0, t1, t2, t3, t4, t5, t6, t7] = t;
  // Each step adds m * 2^96 and m * p3 * 2^192 for the low limb m, as in Reduce, with
  // m * p3 = m * 2^64 - m * 2^32 + m.
  TLimb top = 0, shifted_up, shifted_down, high;
  // clang-format off
  asm(
#define XELVANTIS_P256_STEP(m, r1, r2, r3, r4, carries) \
      "movq %[" #m "], %[up]\n\t" \
      "shlq $32, %[up]\n\t" \
      "movq %[" #m "], %[down]\n\t" \
      "shrq $32, %[down]\n\t" \
      "movq %[" #m "], %[high]\n\t" \
      "subq %[up], %[" #m "]\n\t" \
      "sbbq %[down], %[high]\n\t" \
      "addq %[up], %[" #r1 "]\n\t" \
      "adcq %[down], %[" #r2 "]\n\t" \
      "adcq %[" #m "], %[" #r3 "]\n\t" \
      "adcq %[high], %[" #r4 "]\n\t" carries
      XELVANTIS_P256_STEP(t0, t1, t2, t3, t4,
                          "adcq $0, %[t5]\n\tadcq $0, %[t6]\n\tadcq $0, %[t7]\n\tadcq $0, %[top]\n\t")
      XELVANTIS_P256_STEP(t1, t2, t3, t4, t5, "adcq $0, %[t6]\n\tadcq $0, %[t7]\n\tadcq $0, %[top]\n\t")
      XELVANTIS_P256_STEP(t2, t3, t4, t5, t6, "adcq $0, %[t7]\n\tadcq $0, %[top]\n\t")
      XELVANTIS_P256_STEP(t3, t4, t5, t6, t7, "adcq $0, %[top]\n\t")
#undef XELVANTIS_P256_STEP
      // The value is below 2p: p is taken off unless that borrows.
      "movq %[t4], %[t0]\n\t"
      "movq %[t5], %[t1]\n\t"
      "movq %[t6], %[t2]\n\t"
      "movq %[t7], %[t3]\n\t"
      "subq $-1, %[t0]\n\t"
      "sbbq %[p1], %[t1]\n\t"
      "sbbq $0, %[t2]\n\t"
      "sbbq %[p3], %[t3]\n\t"
      "sbbq $0, %[top]\n\t"
      "cmovncq %[t0], %[t4]\n\t"
      "cmovncq %[t1], %[t5]\n\t"
      "cmovncq %[t2], %[t6]\n\t"
      "cmovncq %[t3], %[t7]\n\t"
      : [t0] "+&r"(t0), [t1] "+&r"(t1), [t2] "+&r"(t2), [t3] "+&r"(t3), [t4] "+&r"(t4),
        [t5] "+&r"(t5), [t6] "+&r"(t6), [t7] "+&r"(t7), [top] "+&r"(top), [up] "=&r"(shifted_up),
        [down] "=&r"(shifted_down), [high] "=&r"(high)
      : [p1] "m"(kPrime[1]), [p3] "m"(kPrime[3])
      : "cc");
  // clang-format on
  return {t4, t5, t6, t7};
}

// a + b and a - b modulo p, as the portable sums below, with the carry flag and cmov.
[[gnu::always_inline]] inline TElement AddWide(const TElement& a, const TElement& b) {
  TElement sum = a, reduced;
  TLimb carry = 0;
  asm("addq 0(%[b]), %[s0]\n\t"
      "adcq 8(%[b]), %[s1]\n\t"
      "adcq 16(%[b]), %[s2]\n\t"
      "adcq 24(%[b]), %[s3]\n\t"
      "adcq $0, %[carry]\n\t"
      "movq %[s0], %[r0]\n\t"
      "movq %[s1], %[r1]\n\t"
      "movq %[s2], %[r2]\n\t"
      "movq %[s3], %[r3]\n\t"
      "subq $-1, %[r0]\n\t"
      "sbbq %[p1], %[r1]\n\t"
      "sbbq $0, %[r2]\n\t"
      "sbbq %[p3], %[r3]\n\t"
      "sbbq $0, %[carry]\n\t"
      "cmovncq %[r0], %[s0]\n\t"
      "cmovncq %[r1], %[s1]\n\t"
      "cmovncq %[r2], %[s2]\n\t"
      "cmovncq %[r3], %[s3]\n\t"
      : [s0] "+&r"(sum[0]), [s1] "+&r"(sum[1]), [s2] "+&r"(sum[2]), [s3] "+&r"(sum[3]),
        [r0] "=&r"(reduced[0]), [r1] "=&r"(reduced[1]), [r2] "=&r"(reduced[2]),
        [r3] "=&r"(reduced[3]), [carry] "+&r"(carry)
      : [b] "r"(b.data()), "m"(b), [p1] "m"(kPrime[1]), [p3] "m"(kPrime[3])
      : "cc");
  return sum;
}

[[gnu::always_inline]] inline TElement SubtractWide(const TElement& a, const TElement& b) {
  TElement difference = a;
  TLimb mask, middle, high;
  asm("subq 0(%[b]), %[d0]\n\t"
      "sbbq 8(%[b]), %[d1]\n\t"
      "sbbq 16(%[b]), %[d2]\n\t"
      "sbbq 24(%[b]), %[d3]\n\t"
      "sbbq %[mask], %[mask]\n\t"
      // p or zero: the mask, its low half, zero, and its high half less the mask.
      "movq %[mask], %[middle]\n\t"
      "shrq $32, %[middle]\n\t"
      "movq %[mask], %[high]\n\t"
      "shlq $32, %[high]\n\t"
      "subq %[mask], %[high]\n\t"
      "addq %[mask], %[d0]\n\t"
      "adcq %[middle], %[d1]\n\t"
      "adcq $0, %[d2]\n\t"
      "adcq %[high], %[d3]\n\t"
      : [d0] "+&r"(difference[0]), [d1] "+&r"(difference[1]), [d2] "+&r"(difference[2]),
        [d3] "+&r"(difference[3]), [mask] "=&r"(mask), [middle] "=&r"(middle), [high] "=&r"(high)
      : [b] "r"(b.data()), "m"(b)
      : "cc");
  return difference;
}
#endif

// The two ways to multiply, which give the same results.
enum TPath { pPortable, pWide };

// A residue, with its operations on one path.
template <TPath kPath>
struct TResidue {
  bool operator==(const TResidue&) const = default;
  TElement Limbs{};
};

template <TPath kPath>
[[gnu::always_inline]] inline TResidue<kPath> operator*(const TResidue<kPath>& a,
                                                        const TResidue<kPath>& b) {
#ifdef __x86_64__
  if constexpr (kPath == pWide) return {ReduceWide(MultiplyWide(a.Limbs, b.Limbs))};
#endif
  return {MultiplyPortable(a.Limbs, b.Limbs)};
}

template <TPath kPath>
[[gnu::always_inline]] inline TResidue<kPath> Square(const TResidue<kPath>& a) {
#ifdef __x86_64__
  if constexpr (kPath == pWide) return {ReduceWide(SquareWide(a.Limbs))};
#endif
  return {SquarePortable(a.Limbs)};
}

template <TPath kPath>
[[gnu::always_inline]] inline TResidue<kPath> operator+(const TResidue<kPath>& x,
                                                        const TResidue<kPath>& y) {
#ifdef __x86_64__
  if constexpr (kPath == pWide) return {AddWide(x.Limbs, y.Limbs)};
#endif
  TElement sum;
  TLimb carry = 0;
#pragma GCC unroll 4
  for (size_t i = 0; i < 4; ++i) sum[i] = AddWithCarry(x.Limbs[i], y.Limbs[i], carry);
  return {ReduceOnce(sum, carry)};
}

template <TPath kPath>
[[gnu::always_inline]] inline TResidue<kPath> operator-(const TResidue<kPath>& x,
                                                        const TResidue<kPath>& y) {
#ifdef __x86_64__
  if constexpr (kPath == pWide) return {SubtractWide(x.Limbs, y.Limbs)};
#endif
  TElement difference;
  TLimb borrow = 0;
#pragma GCC unroll 4
  for (size_t i = 0; i < 4; ++i) difference[i] = SubtractWithBorrow(x.Limbs[i], y.Limbs[i], borrow);
  const TLimb add = MaskOf(borrow);
  TLimb carry = 0;
#pragma GCC unroll 4
  for (size_t i = 0; i < 4; ++i) {
    difference[i] = AddWithCarry(difference[i], kPrime[i] & add, carry);
  }
  return {difference};
}

template <TPath kPath>
[[gnu::always_inline]] inline TResidue<kPath> Twice(const TResidue<kPath>& a) {
  return a + a;
}

// a / 2 modulo p: a, or a + p where a is odd, shifted right with the carry of the sum.
template <TPath kPath>
[[gnu::always_inline]] inline TResidue<kPath> Half(const TResidue<kPath>& a) {
  const TLimb odd = MaskOf(a.Limbs[0] & 1U);
  TElement sum;
  TLimb carry = 0;
#pragma GCC unroll 4
  for (size_t i = 0; i < 4; ++i) sum[i] = AddWithCarry(a.Limbs[i], kPrime[i] & odd, carry);
  TElement half;
#pragma GCC unroll 3
  for (size_t i = 0; i < 3; ++i) half[i] = sum[i] >> 1 | sum[i + 1] << (kLimbBits - 1);
  half[3] = sum[3] >> 1 | carry << (kLimbBits - 1);
  return {half};
}

template <TPath kPath>
bool IsZero(const TResidue<kPath>& a) {
  return (a.Limbs[0] | a.Limbs[1] | a.Limbs[2] | a.Limbs[3]) == 0;
}

template <TPath kPath>
TLimb MaskIfZero(const TResidue<kPath>& a) {
  return MaskIfZero(a.Limbs[0] | a.Limbs[1] | a.Limbs[2] | a.Limbs[3]);
}

// Takes the value of `source` where `mask` is all ones, and keeps its own where it is zero.
template <TPath kPath>
[[gnu::always_inline]] inline void Select(TResidue<kPath>& target, const TResidue<kPath>& source,
                                          TLimb mask) {
#pragma GCC unroll 4
  for (size_t i = 0; i < 4; ++i) target.Limbs[i] ^= (target.Limbs[i] ^ source.Limbs[i]) & mask;
}

template <TPath kPath>
TResidue<kPath> SquareTimes(TResidue<kPath> a, int count) {
  for (int i = 0; i < count; ++i) a = Square(a);
  return a;
}

// a^(p - 2) by a fixed chain; each onesN is a to the power that is written as N one bits.
template <TPath kPath>
TResidue<kPath> Invert(const TResidue<kPath>& a) {
  const auto ones2 = Square(a) * a;
  const auto ones3 = Square(ones2) * a;
  const auto ones6 = SquareTimes(ones3, 3) * ones3;
  const auto ones12 = SquareTimes(ones6, 6) * ones6;
  const auto ones15 = SquareTimes(ones12, 3) * ones3;
  const auto ones30 = SquareTimes(ones15, 15) * ones15;
  const auto ones32 = SquareTimes(ones30, 2) * ones2;
  // p - 2 is 32 ones, 31 zeros, a one, 96 zeros, 62 ones, a zero and a one.
  auto power = SquareTimes(ones32, 32) * a;
  power = SquareTimes(power, 128) * ones32;
  power = SquareTimes(power, 32) * ones32;
  power = SquareTimes(power, 30) * ones30;
  return SquareTimes(power, 2) * a;
}

// The binary GCD of Pornin (2020) for the inverse of a public number, in variable time: each round
// runs 31 steps of the binary GCD on 64-bit stand-ins for a and b, their low 31 bits exact and
// their top 33 bits, then applies the steps' factors to a and b in full and to u and v, with
// a = u * y and b = v * y modulo p throughout, until a is 0 and b, their gcd, is 1: within 17
// rounds, as 511 steps bring numbers of 256 bits to that end. It takes about two thirds of the time
// of Invert.
namespace public_inverse {

constexpr unsigned kSteps = 31;
constexpr TLimb kLowSteps = (TLimb{1} << kSteps) - 1;

// A signed number of five limbs, in two's complement.
using TSigned = std::array<TLimb, 5>;

// f * x + g * y, for factors of at most 2^31 in size.
TSigned Combine(const TElement& x, int64_t f, const TElement& y, int64_t g) {
  TSigned sum;
  __int128 carry = 0;
#pragma GCC unroll 4
  for (size_t i = 0; i < 4; ++i) {
    const __int128 term = static_cast<__int128>(f) * static_cast<__int128>(x[i]) +
                          static_cast<__int128>(g) * static_cast<__int128>(y[i]) + carry;
    sum[i] = static_cast<TLimb>(term);
    carry = term >> kLimbBits;
  }
  sum[4] = static_cast<TLimb>(carry);
  return sum;
}

bool IsNegative(const TSigned& value) { return static_cast<int64_t>(value[4]) < 0; }

// |value| / 2^31, for a value that 2^31 divides, and the sign that it had.
TElement Shorten(TSigned value, bool& negative) {
  negative = IsNegative(value);
  if (negative) {
    TLimb carry = 1;
    for (TLimb& limb : value) limb = AddWithCarry(~limb, 0, carry);
  }
  TElement result;
  for (size_t i = 0; i < 4; ++i)
    result[i] = value[i] >> kSteps | value[i + 1] << (kLimbBits - kSteps);
  return result;
}

// (f * u + g * v) / 2^31 modulo p, for u and v below p: the multiple m * p that 2^31 then
// divides has m = s mod 2^31, as p is -1 modulo 2^64, and the quotient is from -2p to 3p.
TElement CombineModPrime(const TElement& u, int64_t f, const TElement& v, int64_t g) {
  TSigned sum = Combine(u, f, v, g);
  const TLimb m = sum[0] & kLowSteps;
  TLimb carry = 0, high = 0;
  for (size_t i = 0; i < 4; ++i) {
    const TDoubleLimb product = TDoubleLimb{m} * kPrime[i] + high;
    high = limbs::High(product);
    sum[i] = AddWithCarry(sum[i], limbs::Low(product), carry);
  }
  sum[4] += high + carry;
  TSigned quotient;
  for (size_t i = 0; i < 4; ++i) {
    quotient[i] = sum[i] >> kSteps | sum[i + 1] << (kLimbBits - kSteps);
  }
  quotient[4] = static_cast<TLimb>(static_cast<int64_t>(sum[4]) >> kSteps);
  const TSigned prime = {kPrime[0], kPrime[1], kPrime[2], kPrime[3], 0};
  while (IsNegative(quotient)) {
    TLimb sum_carry = 0;
    for (size_t i = 0; i < 5; ++i) quotient[i] = AddWithCarry(quotient[i], prime[i], sum_carry);
  }
  for (;;) {
    TSigned less;
    TLimb borrow = 0;
    for (size_t i = 0; i < 5; ++i) less[i] = SubtractWithBorrow(quotient[i], prime[i], borrow);
    if (borrow != 0) break;
    quotient = less;
  }
  return {quotient[0], quotient[1], quotient[2], quotient[3]};
}

unsigned BitLength(const TElement& a) {
  for (size_t i = 4; i-- > 0;) {
    if (a[i] != 0) return static_cast<unsigned>(kLimbBits * (i + 1)) - std::countl_zero(a[i]);
  }
  return 0;
}

// The 64-bit stand-in: with n bits at most in a, its top 33 bits and its low 31.
TLimb StandIn(const TElement& a, unsigned n) {
  if (n <= kLimbBits) return a[0];
  const unsigned start = n - (kLimbBits - kSteps);
  const size_t limb = start / kLimbBits, shift = start % kLimbBits;
  TLimb top = a[limb] >> shift;
  if (shift != 0 && limb + 1 < 4) top |= a[limb + 1] << (kLimbBits - shift);
  return top << kSteps | (a[0] & kLowSteps);
}

// 1 / y modulo p for y from 1 to p - 1; 0 for 0, as Invert gives.
TElement Inverse(const TElement& y) {
  TElement a = y, b = kPrime, u = {1, 0, 0, 0}, v{};
  if ((y[0] | y[1] | y[2] | y[3]) == 0) return y;
  while ((a[0] | a[1] | a[2] | a[3]) != 0) {
    const unsigned n = std::max(BitLength(a), BitLength(b));
    TLimb x = StandIn(a, n), z = StandIn(b, n);
    // a' = (f0 * a + g0 * b) / 2^31 and b' = (f1 * a + g1 * b) / 2^31. b stays odd: where x is
    // odd, the smaller of the two is taken from the larger, which then takes x's place.
    int64_t f0 = 1, g0 = 0, f1 = 0, g1 = 1;
    for (unsigned step = 0; step < kSteps; ++step) {
      const TLimb odd = 0 - (x & 1);
      const TLimb swap = odd & (0 - static_cast<TLimb>(x < z));
      const TLimb numbers = (x ^ z) & swap;
      x ^= numbers, z ^= numbers;
      const auto swap_mask = static_cast<int64_t>(swap), odd_mask = static_cast<int64_t>(odd);
      const int64_t fs = (f0 ^ f1) & swap_mask, gs = (g0 ^ g1) & swap_mask;
      f0 ^= fs, f1 ^= fs, g0 ^= gs, g1 ^= gs;
      x -= z & odd, f0 -= f1 & odd_mask, g0 -= g1 & odd_mask;
      x >>= 1, f1 *= 2, g1 *= 2;
    }
    // The stand-ins may take the wrong one for the smaller: a number that comes out negative
    // changes its sign, and so do its factors.
    bool negative_a = false, negative_b = false;
    const TElement next_a = Shorten(Combine(a, f0, b, g0), negative_a);
    const TElement next_b = Shorten(Combine(a, f1, b, g1), negative_b);
    if (negative_a) f0 = -f0, g0 = -g0;
    if (negative_b) f1 = -f1, g1 = -g1;
    const TElement next_u = CombineModPrime(u, f0, v, g0);
    v = CombineModPrime(u, f1, v, g1);
    a = next_a, b = next_b, u = next_u;
  }
  return v;
}

}  // namespace public_inverse

// 1 / a for a public residue a, in variable time. a's limbs hold a * 2^256 modulo p; their plain
// inverse times 2^512 is the residue of 1 / a, which the Montgomery product by 2^768 gives.
template <TPath kPath>
TResidue<kPath> InvertPublic(const TResidue<kPath>& a) {
  const TResidue<kPath> r_squared{kRSquared};
  return TResidue<kPath>{public_inverse::Inverse(a.Limbs)} * (r_squared * r_squared);
}

// InvertPublic, for the multiples and sums of public points.
constexpr auto kInvertPublic = [](const auto& value) { return InvertPublic(value); };

std::optional<TElement> Import(const TBigInteger& value) {
  const TLimbView limbs = value.Limbs();
  if (value.IsNegative() || limbs.size() > 4) return std::nullopt;
  TElement plain{};
  std::copy(limbs.begin(), limbs.end(), plain.begin());
  return plain;
}

// A coordinate below p in Montgomery form.
template <TPath kPath>
std::optional<TResidue<kPath>> ImportResidue(const TBigInteger& value) {
  const auto plain = Import(value);
  if (!plain || ReduceOnce(*plain, 0) != *plain) return std::nullopt;
  return TResidue<kPath>{*plain} * TResidue<kPath>{kRSquared};
}

template <TPath kPath>
TBigInteger Export(const TResidue<kPath>& residue) {
  const TElement plain = (residue * TResidue<kPath>{{1}}).Limbs;
  return TBigInteger(TLimbs(plain.begin(), plain.end()));
}

// Jacobian coordinates, x = X / Z^2 and y = Y / Z^3; Z = 0 is the point at infinity.
template <TPath kPath>
struct TPoint {
  TResidue<kPath> X, Y, Z;

  void Select(const TPoint& other, TLimb mask) {
    p256::Select(X, other.X, mask);
    p256::Select(Y, other.Y, mask);
    p256::Select(Z, other.Z, mask);
  }
};

// 2p. With M = 3 * (X - Z^2) * (X + Z^2), which is 3x^2 + a in Jacobian terms for a = -3, and
// S = 4 * X * Y^2, the double is (M^2 - 2S, M * (S - X') - 8Y^4, 2YZ); this one is the same point
// scaled by 1/2, (X' / 4, Y' / 8, Z' / 2), which takes fewer sums: with m = M / 2 and s = X * Y^2,
// (m^2 - 2s, m * (s - x) - Y^4, YZ). Infinity and a point with y = 0 give Z = 0 by themselves.
template <TPath kPath>
TPoint<kPath> Double(const TPoint<kPath>& p) {
  const auto delta = Square(p.Z);
  const auto gamma = Square(p.Y);
  const auto s = p.X * gamma;
  const auto product = (p.X - delta) * (p.X + delta);
  const auto m = product + Half(product);
  const auto x = Square(m) - Twice(s);
  return {x, m * (s - x) - Square(gamma), p.Y * p.Z};
}

template <TPath kPath>
struct TAffinePoint {
  TResidue<kPath> X, Y;

  void Select(const TAffinePoint& other, TLimb mask) {
    p256::Select(X, other.X, mask);
    p256::Select(Y, other.Y, mask);
  }
};

template <TPath kPath>
TPoint<kPath> Add(const TPoint<kPath>& p, const TAffinePoint<kPath>& q) {
  if (IsZero(p.Z)) return {q.X, q.Y, {kOne}};
  const auto pz2 = Square(p.Z);
  return Combine(p, p.X, p.Y, q.X * pz2, q.Y * (pz2 * p.Z), p.Z);
}

// The width-w non-adjacent form, least significant digit first: each digit is zero or odd, below
// 2^(w - 1) in size, and of any w digits in a row at most one is not zero.
using TDigits = std::array<int16_t, 257>;

TDigits Recode(const TElement& scalar, unsigned width) {
  TDigits digits{};
  std::array<TLimb, 5> k{scalar[0], scalar[1], scalar[2], scalar[3], 0};
  // k / 2^count, for a count from 1 to 64.
  const auto shift = [&k](unsigned count) {
    for (size_t i = 0; i < 4; ++i) {
      k[i] = count == kLimbBits ? k[i + 1] : k[i] >> count | k[i + 1] << (kLimbBits - count);
    }
    k[4] = count == kLimbBits ? 0 : k[4] >> count;
  };
  const auto window_mask = (TLimb{1} << width) - 1;
  // A run of zeros is passed over at once, and so are the w - 1 zeros that follow a digit.
  for (size_t position = 0; (k[0] | k[1] | k[2] | k[3] | k[4]) != 0;) {
    if ((k[0] & 1U) == 0) {
      const auto zeros = static_cast<unsigned>(k[0] == 0 ? kLimbBits : std::countr_zero(k[0]));
      shift(zeros);
      position += zeros;
      continue;
    }
    auto digit = static_cast<int64_t>(k[0] & window_mask);
    if (digit >= int64_t{1} << (width - 1)) digit -= int64_t{1} << width;
    digits[position] = static_cast<int16_t>(digit);
    // k - digit, which clears the low w bits.
    if (digit > 0) {
      k[0] -= static_cast<TLimb>(digit);
    } else {
      TLimb carry = 0;
      k[0] = AddWithCarry(k[0], static_cast<TLimb>(-digit), carry);
      for (size_t i = 1; i < k.size(); ++i) k[i] = AddWithCarry(k[i], 0, carry);
    }
    shift(width);
    position += width;
  }
  return digits;
}

// The widths of the non-adjacent forms of a sum of products, and of the signed digits of a single
// product by a secret scalar, with the number of multiples that each keeps of its point.
constexpr unsigned kGeneratorWidth = 7;
constexpr unsigned kPointWidth = 5;
constexpr size_t kGeneratorTableSize = size_t{1} << (kGeneratorWidth - 2);
constexpr size_t kPointTableSize = size_t{1} << (kPointWidth - 2);
constexpr unsigned kGeneratorDigitWidth = 6;
constexpr unsigned kPointDigitWidth = 4;
constexpr size_t kGeneratorRowSize = size_t{1} << (kGeneratorDigitWidth - 1);
constexpr size_t kPointRowSize = size_t{1} << (kPointDigitWidth - 1);

const jacobian::TCurveNumbers& Numbers() {
  static constinit TFirstUse<jacobian::TCurveNumbers> numbers(
      [] { return jacobian::TCurveNumbers(secp256r1); });
  return numbers.Get();
}

// The odd multiples of `point`, from 1 to 2 * size - 1 times, in Jacobian coordinates.
template <TPath kPath>
std::vector<TPoint<kPath>> OddMultiples(const TAffinePoint<kPath>& point, size_t size) {
  std::vector<TPoint<kPath>> multiples(size);
  multiples[0] = {point.X, point.Y, {kOne}};
  const TPoint<kPath> twice = Double(multiples[0]);
  for (size_t i = 1; i < size; ++i) multiples[i] = Add(twice, multiples[i - 1]);
  return multiples;
}

template <TPath kPath>
const TAffinePoint<kPath>& Generator() {
  static constinit TFirstUse<TAffinePoint<kPath>> generator([] {
    return TAffinePoint<kPath>{*ImportResidue<kPath>(Numbers().Gx),
                               *ImportResidue<kPath>(Numbers().Gy)};
  });
  return generator.Get();
}

// G, 3G, ... 63G in affine coordinates.
template <TPath kPath>
const std::vector<TAffinePoint<kPath>>& GeneratorTable() {
  static constinit TFirstUse<std::vector<TAffinePoint<kPath>>> table([] {
    return ToAffine<TAffinePoint<kPath>>(OddMultiples(Generator<kPath>(), kGeneratorTableSize));
  });
  return table.Get();
}

template <TPath kPath>
std::optional<TScECPointBI> SumOn(std::initializer_list<TScECProduct> products) {
  struct TTerm {
    TDigits Digits;
    const TAffinePoint<kPath>* Generator = nullptr;  // Table entries in place of Multiples.
    std::vector<TPoint<kPath>> Multiples;
  };
  std::vector<TTerm> terms;
  terms.reserve(products.size());
  for (const TScECProduct& product : products) {
    const auto scalar = Import(product.Scalar);
    if (!scalar || !product.Point.IsNormalized()) return std::nullopt;
    TTerm& term = terms.emplace_back();
    if (Numbers().IsGenerator(product.Point)) {
      term.Digits = Recode(*scalar, kGeneratorWidth);
      term.Generator = GeneratorTable<kPath>().data();
      continue;
    }
    const auto x = ImportResidue<kPath>(product.Point.X);
    const auto y = ImportResidue<kPath>(product.Point.Y);
    if (!x || !y) return std::nullopt;
    term.Digits = Recode(*scalar, kPointWidth);
    term.Multiples = OddMultiples<kPath>({*x, *y}, kPointTableSize);
  }

  TPoint<kPath> sum;
  for (size_t i = std::tuple_size_v<TDigits>; i-- > 0;) {
    if (!IsZero(sum.Z)) sum = Double(sum);
    for (const TTerm& term : terms) {
      const auto digit = static_cast<int>(term.Digits[i]);
      if (digit == 0) continue;
      const auto index = static_cast<size_t>(digit > 0 ? digit : -digit) / 2;
      if (term.Generator != nullptr) {
        const TAffinePoint<kPath>& multiple = term.Generator[index];
        sum = Add(sum, digit > 0 ? multiple : Negate(multiple));
      } else {
        const TPoint<kPath>& multiple = term.Multiples[index];
        sum = Add(sum, digit > 0 ? multiple : Negate(multiple));
      }
    }
  }
  return Normalize(sum, kInvertPublic);
}

// Homogeneous projective coordinates, x = X / Z and y = Y / Z, where the neutral element is
// (0 : 1 : 0). The complete formula of Renes, Costello and Batina (2016) for a = -3 adds any two
// points, the neutral one and equal ones included, with no branch at all.
template <TPath kPath>
struct TProjectivePoint {
  TResidue<kPath> X, Y{kOne}, Z;

  void Select(const TProjectivePoint& other, TLimb mask) {
    p256::Select(X, other.X, mask);
    p256::Select(Y, other.Y, mask);
    p256::Select(Z, other.Z, mask);
  }
};

template <TPath kPath>
const TResidue<kPath>& CoefficientB() {
  static constinit TFirstUse<TResidue<kPath>> b([] { return *ImportResidue<kPath>(Numbers().B); });
  return b.Get();
}

template <TPath kPath>
TProjectivePoint<kPath> AddComplete(const TProjectivePoint<kPath>& p,
                                    const TProjectivePoint<kPath>& q) {
  const TResidue<kPath>& b = CoefficientB<kPath>();
  auto t0 = p.X * q.X, t1 = p.Y * q.Y, t2 = p.Z * q.Z;
  auto t3 = (p.X + p.Y) * (q.X + q.Y) - (t0 + t1);
  auto t4 = (p.Y + p.Z) * (q.Y + q.Z) - (t1 + t2);
  auto y3 = (p.X + p.Z) * (q.X + q.Z) - (t0 + t2);
  auto x3 = y3 - b * t2;
  x3 = Twice(x3) + x3;
  auto z3 = t1 - x3;
  x3 = t1 + x3;
  t2 = Twice(t2) + t2;
  y3 = b * y3 - t2 - t0;
  y3 = Twice(y3) + y3;
  t0 = Twice(t0) + t0 - t2;
  return {x3 * t3 - t4 * y3, x3 * z3 + t0 * y3, t4 * z3 + t3 * t0};
}

template <unsigned kWidth>
constexpr size_t kDigitCount = kSignedDigitCount<kWidth, 256>;

#ifdef __x86_64__
// Lookup of an affine point, its two coordinates a 256-bit vector each (cfVector).
template <TPath kPath, size_t kSize>
[[gnu::target("avx2")]] TAffinePoint<kPath> LookupInVectors(
    const std::array<TAffinePoint<kPath>, kSize>& row, int64_t digit) {
  static_assert(sizeof(TAffinePoint<kPath>) == 2 * sizeof(__m256i));
  const TLimb negative = MaskOf(static_cast<TLimb>(digit) >> 63);
  const TLimb size = (static_cast<TLimb>(digit) ^ negative) - negative;
  __m256i x = _mm256_setzero_si256(), y = x;
  for (size_t j = 0; j < kSize; ++j) {
    const __m256i mask = _mm256_set1_epi64x(static_cast<long long>(MaskIfEqual(size, j + 1)));
    const auto* entry = reinterpret_cast<const __m256i*>(&row[j]);
    x = _mm256_or_si256(x, _mm256_and_si256(_mm256_loadu_si256(entry), mask));
    y = _mm256_or_si256(y, _mm256_and_si256(_mm256_loadu_si256(entry + 1), mask));
  }
  TAffinePoint<kPath> taken;
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(&taken), x);
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(&taken) + 1, y);
  return FinishLookup(taken, size, negative);
}
#endif

template <TPath kPath>
TScECPointBI Normalize(const TProjectivePoint<kPath>& point) {
  if (IsZero(point.Z)) return TScECPointBI();
  const auto inverse = Invert(point.Z);
  return TScECPointBI(Export(point.X * inverse), Export(point.Y * inverse));
}

// A point of Jacobian coordinates in projective ones, (XZ, Y, Z^3); the point at infinity, Z = 0,
// takes the neutral element's own coordinates, which Jacobian ones at infinity lose.
template <TPath kPath>
TProjectivePoint<kPath> ToProjective(const TPoint<kPath>& p) {
  TProjectivePoint<kPath> projective{p.X * p.Z, p.Y, Square(p.Z) * p.Z};
  projective.Select(TProjectivePoint<kPath>(), MaskIfZero(p.Z));
  return projective;
}

// The affine multiples 1 to kPointRowSize of a point, which is public: from Jacobian sums, which
// may branch on it, and a single inversion in variable time. A point on the curve has order n, so
// none of them is at infinity.
template <TPath kPath>
std::array<TAffinePoint<kPath>, kPointRowSize> PointRow(const TAffinePoint<kPath>& point) {
  std::vector<TPoint<kPath>> multiples(kPointRowSize);
  multiples[0] = {point.X, point.Y, {kOne}};
  for (size_t j = 1; j < multiples.size(); ++j) multiples[j] = Add(multiples[j - 1], point);
  const auto affine = ToAffine<TAffinePoint<kPath>>(multiples, kInvertPublic);
  std::array<TAffinePoint<kPath>, kPointRowSize> row;
  std::copy(affine.begin(), affine.end(), row.begin());
  return row;
}

// scalar * point with no branch and no memory index that depends on the scalar: four doublings and
// one addition of a looked up affine multiple for each signed digit d_i, from the most significant
// down, all in Jacobian coordinates; the doubling takes the point at infinity, and the only other
// point that it could fail on, one with y = 0, is not on the curve.
//
// AddAffine masks the sum at infinity and the digit 0, and gets only q = p wrong. Before digit i
// the sum is 16 * s * P, where s is the value of the digits above i; as |d_j| <= 8 for every digit,
// |s| < 2^256 / 16^(i + 1) + 1, so for i >= 1, |16 * s| <= 2^252 + 16 < n - 8, and 16 * s = d_i
// modulo n would make 16 * s = d_i, which only s = d_i = 0 satisfies. The last digit has no such
// bound (the scalar n - 2 reaches -P before adding -P), so it goes through the complete formula.
template <TPath kPath>
TScECPointBI ProductInConstantTime(const TElement& scalar, const TAffinePoint<kPath>& point) {
  const auto row = PointRow(point);
#ifdef __x86_64__
  const bool vectors = UseCpuFeature(cfVector);
  const auto lookup = [&](int64_t digit) {
    return vectors ? LookupInVectors(row, digit) : Lookup(row, digit);
  };
#else
  const auto lookup = [&](int64_t digit) { return Lookup(row, digit); };
#endif
  auto digits = SignedDigits<kPointDigitWidth, 256>(scalar);
  const TResidue<kPath> one{kOne};
  // The sum starts at the top digit's multiple, or at infinity for the digit 0.
  const size_t top = digits.size() - 1;
  const TAffinePoint<kPath> first = lookup(digits[top]);
  TPoint<kPath> sum{first.X, first.Y, one};
  sum.Select(TPoint<kPath>(), MaskIfZero(static_cast<TLimb>(digits[top])));
  for (size_t i = top; i-- > 0;) {
    for (int doubling = 0; doubling < 4; ++doubling) sum = Double(sum);
    if (i == 0) break;
    sum = AddAffine(sum, lookup(digits[i]), MaskIfZero(static_cast<TLimb>(digits[i])), one);
  }
  const TAffinePoint<kPath> last = lookup(digits[0]);
  TProjectivePoint<kPath> addend{last.X, last.Y, one};
  addend.Select(TProjectivePoint<kPath>(), MaskIfZero(static_cast<TLimb>(digits[0])));
  const TProjectivePoint<kPath> product = AddComplete(ToProjective(sum), addend);
  Wipe(digits);
  return Normalize(product);
}

// Row i holds 1 to 2^(kGeneratorDigitWidth - 1) times 2^(kGeneratorDigitWidth * i) * G, affine.
template <TPath kPath>
using TGeneratorRow = std::array<TAffinePoint<kPath>, kGeneratorRowSize>;

template <TPath kPath>
const std::vector<TGeneratorRow<kPath>>& GeneratorRows() {
  // On the heap, as the rows take 88 KiB.
  static constinit TFirstUse<std::vector<TGeneratorRow<kPath>>> rows([] {
    std::vector<TPoint<kPath>> multiples;
    TPoint<kPath> base{Generator<kPath>().X, Generator<kPath>().Y, {kOne}};
    for (size_t i = 0; i < kDigitCount<kGeneratorDigitWidth>; ++i) {
      multiples.push_back(base);
      for (size_t j = 1; j < kGeneratorRowSize; ++j) {
        multiples.push_back(Add(multiples.back(), base));
      }
      for (unsigned doubling = 0; doubling < kGeneratorDigitWidth; ++doubling) base = Double(base);
    }
    // No entry is the point at infinity, so every Z has an inverse.
    const auto affine = ToAffine<TAffinePoint<kPath>>(multiples);
    std::vector<TGeneratorRow<kPath>> result(kDigitCount<kGeneratorDigitWidth>);
    for (size_t i = 0; i < affine.size(); ++i) {
      result[i / kGeneratorRowSize][i % kGeneratorRowSize] = affine[i];
    }
    return result;
  });
  return rows.Get();
}

// scalar * G with no doubling and no branch or memory index from the scalar: one addition for each
// signed digit d_i, of d_i * 2^(w * i) * G from row i, in Jacobian coordinates (w is
// kGeneratorDigitWidth).
//
// From the least significant digit up, the sum before digit i is s * G with |s| at most
// 2^(w * i) * 2^(w - 1) / (2^w - 1), just over half of 2^(w * i), while the addend's multiple is
// d_i * 2^(w * i) with d_i other than 0. So s - d_i * 2^(w * i) and s + d_i * 2^(w * i) are not 0,
// and smaller than N in size, for every digit but the last. At the last one, the second is the
// scalar, not 0 modulo N, and the first is 0 modulo N only for the scalar 2 * d_i * 2^(w * i) mod
// N, whose last digit is not d_i for any d_i from 1 to 16. So the sum never meets its addend or the
// addend's negation, and AddAffine masks the only cases left: the sum at infinity, as it is until
// the first digit other than 0, and the digit 0.
template <TPath kPath>
TPoint<kPath> GeneratorSum(const TElement& scalar) {
  const auto& rows = GeneratorRows<kPath>();
  auto digits = SignedDigits<kGeneratorDigitWidth, 256>(scalar);
#ifdef __x86_64__
  const bool vectors = UseCpuFeature(cfVector);
#endif
  TPoint<kPath> sum;
  for (size_t i = 0; i < digits.size(); ++i) {
#ifdef __x86_64__
    const auto multiple =
        vectors ? LookupInVectors(rows[i], digits[i]) : Lookup(rows[i], digits[i]);
#else
    const auto multiple = Lookup(rows[i], digits[i]);
#endif
    sum =
        AddAffine(sum, multiple, MaskIfZero(static_cast<TLimb>(digits[i])), TResidue<kPath>{kOne});
  }
  Wipe(digits);
  return sum;
}

template <TPath kPath>
TScECPointBI GeneratorProductInConstantTime(const TElement& scalar) {
  return Normalize(GeneratorSum<kPath>(scalar));
}

// The product of a scalar from 1 to n - 1 is never the point at infinity, so Z has an inverse.
template <TPath kPath>
TLimbs GeneratorXOn(const TElement& scalar) {
  const TPoint<kPath> sum = GeneratorSum<kPath>(scalar);
  const TElement x = (sum.X * Square(Invert(sum.Z)) * TResidue<kPath>{{1}}).Limbs;
  return TLimbs(x.begin(), x.end());
}

template <TPath kPath>
std::optional<TScECPointBI> ProductOn(const TScECProduct& product) {
  const auto scalar = Import(product.Scalar);
  if (!scalar || !product.Point.IsNormalized()) return std::nullopt;
  if (Numbers().IsGenerator(product.Point)) return GeneratorProductInConstantTime<kPath>(*scalar);
  const auto x = ImportResidue<kPath>(product.Point.X);
  const auto y = ImportResidue<kPath>(product.Point.Y);
  if (!x || !y) return std::nullopt;
  return ProductInConstantTime<kPath>(*scalar, {*x, *y});
}

}  // namespace

bool IsCurve(const TBigInteger& p, const TBigInteger& a, const TBigInteger& b,
             const TBigInteger& n) {
  return Numbers().IsCurve(p, a, b, n);
}

TBigInteger InvertModOrder(const TBigInteger& value) {
  static constinit TFirstUse<TMontgomeryModulus> order(
      [] { return TMontgomeryModulus(Numbers().N); });
  TLimbs inverse(order.Get().Size());
  order.Get().PublicInverse(inverse.data(), value.Limbs());
  return order.Get().Export(inverse.data());
}

TBigInteger InvertPublicInField(const TBigInteger& value) {
  const TElement inverse = public_inverse::Inverse(*Import(value.Mod(Numbers().P)));
  return TBigInteger(TLimbs(inverse.begin(), inverse.end()));
}

TLimbs SecretGeneratorX(TLimbView scalar) {
  TElement plain{};
  std::copy(scalar.begin(), scalar.begin() + static_cast<ptrdiff_t>(plain.size()), plain.begin());
  TLimbs x =
      UseCpuFeature(cfWideMultiply) ? GeneratorXOn<pWide>(plain) : GeneratorXOn<pPortable>(plain);
  Wipe(plain);
  return x;
}

std::optional<TScECPointBI> SumOfProducts(std::initializer_list<TScECProduct> products) {
  // A single product is the one that a private key or a nonce makes.
  const bool wide = UseCpuFeature(cfWideMultiply);
  if (products.size() == 1) {
    return wide ? ProductOn<pWide>(*products.begin()) : ProductOn<pPortable>(*products.begin());
  }
  return wide ? SumOn<pWide>(products) : SumOn<pPortable>(products);
}

}  // namespace xelvantis::p256
