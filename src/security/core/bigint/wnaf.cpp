/*
 * Slides a five-bit window up the scalar, taking one signed digit at each bit.
 */
#include "security/core/bigint/wnaf.h"

namespace xelvantis {

TWnafDigits ComputeWNAF(const TBigInteger& scalar) {
  constexpr size_t kWidth = 5;
  constexpr int kTopBit = 1 << (kWidth - 1);
  const auto length = static_cast<size_t>(scalar.BitCount());

  TWnafDigits digits;
  digits.reserve(length + 1);
  int window = scalar.IntValue() & (2 * kTopBit - 1);
  while (window != 0 || digits.size() + kWidth < length) {
    int digit = window % 2 == 0 ? 0 : window;
    // Near the top 16 comes off instead of 32, so that no carry adds a digit: 17 gives 1, 0, 0, 0,
    // 1.
    if (digit > kTopBit) digit -= digits.size() + kWidth >= length ? kTopBit : 2 * kTopBit;
    digits.push_back(digit);
    window = (window - digit) / 2 + (scalar.TestBit(digits.size() + kWidth - 1) ? kTopBit : 0);
  }
  return digits;
}

}  // namespace xelvantis
