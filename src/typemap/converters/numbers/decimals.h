#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "runtime/numbers/decimal.h"
#include "typemap/converters/numbers/numbers.h"

// The two exact number types: currency, an integer scaled by 10000, and the decimal record. Their
// destinations take `DestLen` as the precision and `DestScale` as the scale, and are open when
// neither is above 0. Digits are cut, never rounded.
namespace xelvantis::TDataConverters {

// What stands in for a value that is no decimal.
inline constexpr TDecimalRecord kZeroDecimal = {8, 2};

// Nothing for empty text, text that is no decimal number, and more than 255 characters.
std::optional<TDecimalRecord> TryStrToBcdSafe(std::string_view text);
// The record at `address`, or zero and `invalid` when its bytes are not safe to compute with.
TChecked<TDecimalRecord> LoadBcd(const void* address, TConvertStatus invalid);

// Stores a currency; more places than the scale allows give csInvalidValueScale.
TConvertStatus CheckScaledInt64Scale(int64_t scaled, const TConvertInfo& info);
TConvertStatus CheckScaledUInt64Scale(uint64_t scaled, const TConvertInfo& info);
TConvertStatus IntegerToScaledInt64(TWideInteger value, const TConvertInfo& info);
// Digits from the fifth place to the eighth give csFractionTruncated. The tolerant form lets them
// pass while they are worth no more than 0.09 of the fourth.
TConvertStatus FloatToScaledInt64(long double value, const TConvertInfo& info);
TConvertStatus FloatToScaledInt64Tolerant(long double value, const TConvertInfo& info);
// For a value out of range the nearest bound is stored even without `IgnoreErrors`.
TConvertStatus BcdToScaledInt64(const TDecimalRecord& value, const TConvertInfo& info);
// The same with a float's limits: a value that does not fit is stored only with `IgnoreErrors`, and
// then as the largest whole number that a float may become.
TConvertStatus BcdToScaledInt64Within(const TDecimalRecord& value, const TConvertInfo& info);
TConvertStatus StrToScaledInt64Status(std::string_view text, const TConvertInfo& info);

// Stores a decimal. Too many places give csInvalidValueScale and too many whole digits
// csValueOutOfRange; a precision of 0 or a negative scale sets no limit.
TConvertStatus FitBcd(TDecimalRecord value, const TConvertInfo& info);
TConvertStatus IntegerToBcd(TWideInteger value, const TConvertInfo& info);
TConvertStatus ScaledInt64ToBcd(int64_t scaled, const TConvertInfo& info);
// Takes the digits that the float's text shows.
TConvertStatus FloatToBcd(long double value, TDataType source, const TConvertInfo& info);
TConvertStatus StrToBcdStatus(std::string_view text, const TConvertInfo& info);

// The whole part; csValueOutOfRange beyond the signed or the unsigned 64 bits.
TWhole BcdToInt64(const TDecimalRecord& value);
TWhole BcdToUInt64(const TDecimalRecord& value);
TConvertStatus BcdToFloat(const TDecimalRecord& value, TDataType dest, const TConvertInfo& info);

inline double ScaledInt64ToDouble(int64_t scaled) {
  return static_cast<double>(scaled) / TCurrency::kScale;
}

// The nearest extended: every 64-bit integer fits its mantissa, so only the division rounds.
inline long double ScaledInt64ToExtended(int64_t scaled) {
  return static_cast<long double>(scaled) / TCurrency::kScale;
}

}  // namespace xelvantis::TDataConverters
