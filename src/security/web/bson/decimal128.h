#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace xelvantis {

// An IEEE 754-2008 decimal128 in its binary-integer encoding, as BSON stores it.
struct TBinaryDecimal128 {
  uint64_t Low = 0;
  uint64_t High = 0;

  bool operator==(const TBinaryDecimal128&) const = default;
};
static_assert(sizeof(TBinaryDecimal128) == 16);

// Reads a decimal number, "Inf", "Infinity" or "NaN". Nothing for any other text, and for a number
// that would have to be rounded.
std::optional<TBinaryDecimal128> StringToDecimal128(std::string_view text);

// Keeps trailing zeros: "1.50", "0.001", "1.5E3", "1E-7", "-Infinity".
std::string Decimal128ToString(TBinaryDecimal128 value);

}  // namespace xelvantis
