#pragma once

#include <cstdint>

namespace xelvantis {

// A length or scale that is unknown, or a bound that is open.
inline constexpr int32_t kAnySize = -1;

// Whether a column's length or scale lies between two bounds; an unknown one always does.
constexpr bool SizeInRange(int32_t size, int32_t min, int32_t max) {
  return size == kAnySize || ((min == kAnySize || size >= min) && (max == kAnySize || size <= max));
}

}  // namespace xelvantis
