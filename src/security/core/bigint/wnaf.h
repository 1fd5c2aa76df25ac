#pragma once

#include <cstdlib>
#include <vector>

#include "security/core/bigint/big_integer.h"

namespace xelvantis {

using TWnafDigits = std::vector<int, TWipingAllocator<int>>;

// The number of odd multiples, P to 15P, that the digits call for.
inline constexpr size_t kWnafTableSize = 8;

// The width-5 non-adjacent form of a scalar that is not negative, least significant digit first:
// each digit is zero or odd, from -15 to 15. It ends on a positive digit where that is shorter.
TWnafDigits ComputeWNAF(const TBigInteger& scalar);

inline size_t WnafTableIndex(int digit) { return static_cast<size_t>(std::abs(digit) / 2); }

}  // namespace xelvantis
