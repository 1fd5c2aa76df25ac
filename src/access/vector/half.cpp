/*
 * Converts between 32-bit floats and 16-bit halves by working on their bits. Both ways treat
 * infinity and NaN, normal numbers and subnormal ones apart, since each group needs another change
 * of exponent. Widening is exact, narrowing rounds.
 */
#include "access/vector/half.h"

#include <algorithm>
#include <bit>
#include <cmath>

namespace xelvantis {
namespace {

constexpr int kHalfFractionBits = 10;
constexpr int kSingleFractionBits = 23;
constexpr int kDroppedBits = kSingleFractionBits - kHalfFractionBits;
constexpr int kBiasDifference = 127 - 15;
constexpr int kSubnormalExponent = -24;

constexpr uint32_t kHalfSign = 0x8000;
constexpr uint32_t kHalfInfinity = 0x7C00;
constexpr uint32_t kHalfQuietBit = 0x0200;
constexpr uint32_t kHalfFraction = 0x03FF;
constexpr uint32_t kSingleInfinity = 0x7F800000;
constexpr uint32_t kSingleFraction = 0x007FFFFF;

// A carry out of the fraction raises the exponent, which is just what rounding up needs.
uint32_t RoundToHalf(uint32_t bits) { return (bits + (1U << (kDroppedBits - 1))) >> kDroppedBits; }

}  // namespace

Half SingleToHalf(float value) {
  const auto bits = std::bit_cast<uint32_t>(value);
  const uint32_t sign = bits >> 16 & kHalfSign;
  const uint32_t fraction = bits & kSingleFraction;
  const int exponent =
      static_cast<int>((bits & kSingleInfinity) >> kSingleFractionBits) - kBiasDifference;

  if (std::isnan(value)) {
    // A payload that lost its low bits may be 0, which would read as infinity; the quiet bit keeps
    // it a NaN.
    const uint32_t payload = fraction >> kDroppedBits;
    return sign | kHalfInfinity | (payload != 0 ? payload : kHalfQuietBit);
  }
  if (exponent > 0) {
    // The cap turns too large exponents into infinity. 65520 is a tie that rounds up to 0x7C00,
    // the cap itself.
    return sign | std::min(RoundToHalf(exponent << kSingleFractionBits | fraction), kHalfInfinity);
  }
  // 2^-25 has the exponent -10 here and still rounds up to the smallest subnormal; anything
  // smaller gives 0.
  if (exponent < -kHalfFractionBits) return 0;
  return sign | RoundToHalf((fraction | 1U << kSingleFractionBits) >> (1 - exponent));
}

float HalfToSingle(Half value) {
  const uint32_t exponent = value & kHalfInfinity;
  const uint32_t fraction = value & kHalfFraction;
  uint32_t bits = (exponent | fraction) << kDroppedBits;
  if (exponent == kHalfInfinity) {
    bits |= kSingleInfinity;
  } else if (exponent != 0) {
    bits += kBiasDifference << kSingleFractionBits;
  } else {
    bits = std::bit_cast<uint32_t>(std::ldexp(static_cast<float>(fraction), kSubnormalExponent));
  }
  return std::bit_cast<float>(bits | (value & kHalfSign) << 16);
}

}  // namespace xelvantis
