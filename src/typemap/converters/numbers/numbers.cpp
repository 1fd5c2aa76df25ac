/*
 * Reads, checks and stores integers, floats and booleans. Text is parsed into a value with a
 * status, and a storing function then narrows the value to the destination's range. Integers
 * travel in a type wider than 64 bits, so that StoreCheckedInteger can serve signed and unsigned
 * destinations alike; floats travel as long double and are bounded by FitFloat. Text that does not
 * read as an integer is tried again as a float before it is refused.
 */
#include "typemap/converters/numbers/numbers.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <limits>
#include <optional>

#include "runtime/text/text.h"
#include "typemap/converters/value_forms.h"

namespace xelvantis::TDataConverters {
namespace {

// Slightly below the largest float, about 3.4028E38, so values between the two count as out of
// range.
constexpr long double kMaxSingle = 3.4E38L;
constexpr long double kMaxExtended = std::numeric_limits<long double>::max();

// Reads float text. A number too large even for 80 bits gives the largest that they hold.
std::optional<TChecked<long double>> ReadNumber(std::string_view text) {
  if (const auto value = TryStrToExtended(text)) return {{*value}};
  // A well-formed number that does not read is too large, and reads once its exponent is zeroed.
  const size_t exponent = text.find_first_of("Ee");
  if (exponent == std::string_view::npos) return std::nullopt;
  std::string small(text);
  // If 1E5000 does not read, it is tried as 1E0000. That shows the text is well formed and gives
  // the sign for the largest value.
  std::replace_if(small.begin() + static_cast<ptrdiff_t>(exponent), small.end(), IsDigit, '0');
  const auto mantissa = TryStrToExtended(small);
  if (!mantissa) return std::nullopt;
  return {{std::copysign(kMaxExtended, *mantissa), csValueOutOfRange}};
}

TWhole ReadWholeOfFloat(std::string_view text, TDataType dest) {
  const auto number = ReadNumber(text);
  if (!number || std::isnan(number->Value)) return {0, csInvalidIntegerValue};
  // The status of the reading can be dropped: a number too large for 80 bits comes back as the
  // largest one, which fails the range check by itself.
  return FloatToInt64Status(number->Value, dest);
}

TConvertStatus StoreFloatText(std::string_view text, TDataType dest, const TConvertInfo& info) {
  const auto number =
      ReadNumber(Trim(text)).value_or(TChecked<long double>{0, csInvalidNumericValue});
  return Proceed(number.Status, info, [&] { return StoreCheckedFloat(number.Value, dest, info); });
}

}  // namespace

TWhole FloatToInt64Status(long double value, TDataType dest) {
  const bool in_range = dest == dtUInt64 ? value >= 0 && value <= UINT64_MAX
                                         : value >= INT64_MIN && value <= INT64_MAX;
  if (!in_range) return {0, csValueOutOfRange};
  const TWideInteger whole = value < 0 ? TWideInteger{static_cast<int64_t>(value)}
                                       : TWideInteger{static_cast<uint64_t>(value)};
  return {whole, std::trunc(value) == value ? csSuccess : csFractionTruncated};
}

TWhole ScaledInt64ToWhole(int64_t scaled) {
  return {scaled / TCurrency::kScale,
          scaled % TCurrency::kScale == 0 ? csSuccess : csFractionTruncated};
}

TWhole StrToInt64Status(std::string_view text) {
  const auto value = TryStrToInt64(text);
  // Text such as 12.5 or 1E3 takes the second way, and so does an integer beyond 64 bits, which
  // then reports csValueOutOfRange.
  return value ? TWhole{*value} : ReadWholeOfFloat(text, dtInt64);
}

TWhole StrToUInt64Status(std::string_view text) {
  const auto value = TryStrToUInt64(text);
  return value ? TWhole{*value} : ReadWholeOfFloat(text, dtUInt64);
}

TConvertStatus StoreCheckedInteger(TWideInteger value, TDataType dest, const TConvertInfo& info) {
  const size_t size = ImageSize(dest);
  const TWideInteger count = TWideInteger{1} << (size * CHAR_BIT);
  // Relies on the unsigned integer codes standing at or after dtUInt8 and the signed ones before
  // it. One signed byte gives a count of 256 and the range -128 to 127, so 300 is stored as 127
  // when errors are ignored.
  const TWideInteger min = dest >= dtUInt8 ? 0 : -count / 2;
  const TWideInteger nearest = std::clamp(value, min, min + count - 1);
  const TConvertStatus status = nearest == value ? csSuccess : csValueOutOfRange;
  if (MayWrite(status, info)) std::memcpy(info.Dest, &nearest, size);  // the low bytes come first
  return status;
}

TConvertStatus StoreWhole(const TWhole& whole, TDataType dest, const TConvertInfo& info) {
  if (dest == dtBoolean) return StoreBoolean({whole.Value != 0, whole.Status}, info);
  return Proceed(whole.Status, info, [&] { return StoreCheckedInteger(whole.Value, dest, info); });
}

TConvertStatus StrToIntegerChecked(std::string_view text, TDataType dest,
                                   const TConvertInfo& info) {
  // Only dtUInt64 needs the unsigned reading. For a narrower unsigned type, -5 is read as signed
  // and then raised to 0 with csValueOutOfRange.
  const TWhole whole =
      dest == dtUInt64 ? StrToUInt64Status(Trim(text)) : StrToInt64Status(Trim(text));
  if (!MayWrite(whole.Status, info)) return whole.Status;
  // The greater code is returned, so the order of TConvertStatus decides which of two problems is
  // reported.
  return std::max(whole.Status, StoreCheckedInteger(whole.Value, dest, info));
}

void StoreFloat(long double value, TDataType dest, void* address) {
  if (dest == dtSingle) {
    Store(address, static_cast<float>(value));
  } else if (dest == dtExtended) {
    StoreExtended(address, value);
  } else {
    Store(address, static_cast<double>(value));
  }
}

TChecked<long double> FitFloat(long double value, TDataType dest) {
  if (dest == dtSingle && std::fabs(value) > kMaxSingle) {
    return {std::copysign(kMaxSingle, value), csValueOutOfRange};
  }
  // An infinite value passes through unchanged for a double, while the check above turns it into
  // the bound for a single. NaN passes in both cases.
  if (dest != dtExtended && std::isfinite(value) && std::isinf(static_cast<double>(value))) {
    return {std::copysign(std::numeric_limits<double>::max(), value), csValueOutOfRange};
  }
  return {value};
}

TConvertStatus StoreCheckedFloat(long double value, TDataType dest, const TConvertInfo& info) {
  const auto [nearest, status] = FitFloat(value, dest);
  if (MayWrite(status, info)) StoreFloat(nearest, dest, info.Dest);
  return status;
}

TConvertStatus IntegerToFloat(TWideInteger value, TDataType dest, const TConvertInfo& info) {
  // No range check is needed: 64-bit integers reach about 1.8E19, far below the limit of a single.
  StoreFloat(static_cast<long double>(value), dest, info.Dest);
  return csSuccess;
}

TConvertStatus StrToSingleStatus(std::string_view text, const TConvertInfo& info) {
  // Read straight into a float: rounding the 80-bit reading once more can miss the nearest one.
  // Text near the bound takes the 80-bit reading, against which the bound is checked.
  constexpr float kSurelyInRange = 3.3E38F;
  // Text of 3.401E38 would fit a float but lies above kMaxSingle, so it must go the longer way to
  // be reported as out of range.
  if (const auto value = TryStrToSingle(text); value && std::fabs(*value) < kSurelyInRange) {
    return Deliver<float>({*value}, info);
  }
  return StoreFloatText(text, dtSingle, info);
}

TConvertStatus StrToDoubleStatus(std::string_view text, const TConvertInfo& info) {
  // Reading a double directly is faster, and rounds once rather than twice.
  if (const auto value = TryStrToFloat(text)) return Deliver<double>({*value}, info);
  return StoreFloatText(text, dtDouble, info);
}

TConvertStatus StrToExtendedStatus(std::string_view text, const TConvertInfo& info) {
  return StoreFloatText(text, dtExtended, info);
}

TConvertStatus StrToBooleanStatus(std::string_view text, const TConvertInfo& info) {
  const std::optional<bool> value = TryStrToBool(text);
  // Unreadable text counts as false, with csInvalidBooleanValue.
  return StoreBoolean({value.value_or(false), value ? csSuccess : csInvalidBooleanValue}, info);
}

}  // namespace xelvantis::TDataConverters
