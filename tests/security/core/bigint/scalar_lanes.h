#pragma once

// A stand-in in plain C++ for the vector instructions of the 52-bit kernels, exact to the bit, so
// that the very kernels of the processor's 52-bit multiply-add run on every processor and under
// valgrind, which has no AVX-512. Each operation works lane by lane without a branch or an index
// from the values, as the instructions do, so memcheck follows the kernels' own data.

#include <array>

// The stand-in's lanes need no instructions beyond the baseline.
#define XELVANTIS_DIGIT_TARGET
#include "security/core/bigint/montgomery_digit_kernels.h"

namespace xelvantis::test {

struct TScalarLanes {
  using TVector = std::array<TLimb, montgomery::kLanes>;

  static TVector Zero() { return {}; }
  static TVector Broadcast(TLimb value) { return {value, value, value, value}; }
  static TVector Load(const TLimb* digits) { return {digits[0], digits[1], digits[2], digits[3]}; }
  static void Store(TLimb* digits, const TVector& vector) {
    std::copy(vector.begin(), vector.end(), digits);
  }
  static TVector MoveDown(const TVector& high, const TVector& low) {
    return {low[1], low[2], low[3], high[0]};
  }
  static TVector MultiplyAddLow(TVector sum, const TVector& a, const TVector& b) {
    for (size_t i = 0; i < sum.size(); ++i) {
      sum[i] += static_cast<TLimb>(Product(a[i], b[i])) & montgomery::kDigitMask;
    }
    return sum;
  }
  static TVector MultiplyAddHigh(TVector sum, const TVector& a, const TVector& b) {
    for (size_t i = 0; i < sum.size(); ++i) {
      sum[i] += static_cast<TLimb>(Product(a[i], b[i]) >> montgomery::kDigitBits);
    }
    return sum;
  }
  static TLimb SecondLane(const TVector& vector) { return vector[1]; }
  static TVector Or(TVector a, const TVector& b) {
    for (size_t i = 0; i < a.size(); ++i) a[i] |= b[i];
    return a;
  }
  static TVector And(TVector a, const TVector& b) {
    for (size_t i = 0; i < a.size(); ++i) a[i] &= b[i];
    return a;
  }

 private:
  // The product of the low 52 bits of each, of up to 104 bits.
  static TDoubleLimb Product(TLimb a, TLimb b) {
    return TDoubleLimb{a & montgomery::kDigitMask} * (b & montgomery::kDigitMask);
  }
};

// The stand-in with one fault on purpose: the high half of a product, made of the products of
// 26-bit halves, misses the carry out of the low half. The comparisons with other arithmetic must
// find it.
struct TScalarLanesMissingACarry : TScalarLanes {
  static TVector MultiplyAddHigh(TVector sum, const TVector& a, const TVector& b) {
    constexpr unsigned kHalf = montgomery::kDigitBits / 2;
    constexpr TLimb kHalfMask = (TLimb{1} << kHalf) - 1;
    for (size_t i = 0; i < sum.size(); ++i) {
      const TLimb a_high = a[i] >> kHalf & kHalfMask, a_low = a[i] & kHalfMask;
      const TLimb b_high = b[i] >> kHalf & kHalfMask, b_low = b[i] & kHalfMask;
      // Right: a_high * b_high + (middle + (a_low * b_low >> 26)) >> 26.
      const TLimb middle = a_high * b_low + a_low * b_high;
      sum[i] += a_high * b_high + (middle >> kHalf);
    }
    return sum;
  }
};

// The 52-bit kernels on the stand-in, and on the one with the fault.
constexpr const montgomery::TDigitKernels& kScalarDigitKernels =
    montgomery::kDigitKernelsOf<TScalarLanes>;
constexpr const montgomery::TDigitKernels& kScalarDigitKernelsMissingACarry =
    montgomery::kDigitKernelsOf<TScalarLanesMissingACarry>;

}  // namespace xelvantis::test
