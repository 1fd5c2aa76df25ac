/*
 * Converts between currency, decimal records and the other number types, and fits results to the
 * destination's precision and scale. Text, and floats bound for a decimal, are first parsed into a
 * record by StoreParsedBcd. Currency results end in StoreWithinScale, except those made from
 * integers, which have no fraction to check; decimal results end in FitBcd. ScaledDigits turns a
 * record into an integer for currency and whole results. A record from raw memory should come
 * through LoadBcd, because the helpers index digits by its Precision without checking it.
 */
#include "typemap/converters/numbers/decimals.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "runtime/text/text.h"
#include "typemap/converters/numbers/number_text.h"

namespace xelvantis::TDataConverters {
namespace {

// The largest whole amount whose scaled form fits 64 bits: 922337203685477 times 10000 is
// 9223372036854770000, a little under INT64_MAX.
constexpr int64_t kMaxWholeCurrency = INT64_MAX / TCurrency::kScale;

bool HasLimits(const TConvertInfo& info) { return info.DestLen > 0 || info.DestScale > 0; }

template <class T>
TConvertStatus StoreWithinScale(T scaled, const TConvertInfo& info) {
  static constexpr std::array<T, TCurrency::kPlaces> kDivisors = {10000, 1000, 100, 10};
  const bool limited =
      HasLimits(info) && info.DestScale >= 0 && info.DestScale < TCurrency::kPlaces;
  // With a scale of 2, 12345 (that is 1.2345) has an excess of 45 and becomes 12300. The remainder
  // has the sign of the value, so negative amounts are cut toward zero too.
  const T excess = limited ? scaled % kDivisors[info.DestScale] : 0;
  return Deliver<T>({scaled - excess, excess == 0 ? csSuccess : csInvalidValueScale}, info);
}

// `tolerance` is in units of the eighth decimal place.
TConvertStatus ScaleFloat(long double value, int64_t tolerance, const TConvertInfo& info) {
  TConvertStatus status = csSuccess;
  // Written as a negation so that NaN, for which the comparison is false, enters the branch as
  // well.
  if (!(std::fabs(value) <= kMaxWholeCurrency)) {
    status = csValueOutOfRange;
    value = std::isnan(value) ? 0 : value < 0 ? -kMaxWholeCurrency : kMaxWholeCurrency;
  }
  const auto whole = static_cast<int64_t>(value);
  // Rounding at the eighth place absorbs binary noise: the double 0.29 lies just below 0.29, and
  // cutting it straight to four places would give 2899 instead of 2900.
  const int64_t eight_places = std::llrint((value - whole) * TCurrency::kScale * TCurrency::kScale);
  // A value replaced by a bound or by 0 has no fraction, so csValueOutOfRange is not overwritten
  // here. For 1.23456 the remainder is 6000, and 12345 goes on with csFractionTruncated.
  if (std::abs(eight_places % TCurrency::kScale) > tolerance) status = csFractionTruncated;
  const int64_t scaled = whole * TCurrency::kScale + eight_places / TCurrency::kScale;
  return Proceed(status, info, [&] { return CheckScaledInt64Scale(scaled, info); });
}

// The value times 10^places, cut toward zero. Far beyond 64 bits it stops growing.
TWideInteger ScaledDigits(const TDecimalRecord& value, int places) {
  // Callers compare or clamp the result to 64-bit bounds, so a number that stopped at the ceiling
  // still counts as out of range.
  constexpr TWideInteger kCeiling = TWideInteger{1} << 100;
  const int count = value.Precision - value.Places() + places;
  TWideInteger magnitude = 0;
  for (int index = 0; index < count && magnitude < kCeiling; ++index) {
    magnitude = magnitude * 10 + value.Digit(index);
  }
  return value.IsNegative() ? -magnitude : magnitude;
}

TWhole WholePart(const TDecimalRecord& value, TWideInteger min, TWideInteger max) {
  const TWideInteger whole = ScaledDigits(value, 0);
  // The check sees the whole part, so -0.5 passes a minimum of 0 and reports csFractionTruncated.
  // A whole out of range is handed on unclamped.
  if (whole < min || whole > max) return {whole, csValueOutOfRange};
  return {whole, BcdIsInteger(value) ? csSuccess : csFractionTruncated};
}

// The digits before the point, without leading zeros.
int WholeDigits(const TDecimalRecord& value) {
  const int count = value.Precision - value.Places();
  int first = 0;
  while (first < count && value.Digit(first) == 0) ++first;
  // This gives 1 for 007.5 and 0 for 0.5.
  return std::max(count - first, 0);
}

TDecimalRecord CutToScale(TDecimalRecord value, int scale) {
  NormalizeBcd(value, value, std::max(WholeDigits(value) + scale, 1), scale);
  // Cutting -0.04 to one place leaves a zero that may still carry its sign; the mask drops the
  // sign and keeps the places.
  if (BcdIsZero(value)) value.SignAndPlaces &= TDecimalRecord::kPlacesMask;
  return value;
}

TDecimalRecord LargestBcd(int whole_digits, int scale, bool negative) {
  // The caller keeps whole_digits within kMaxBcdPrecision, or the places would turn negative.
  // Three whole digits and a scale of 2 give 999.99.
  const int places = std::min({scale, kMaxBcdPlaces, kMaxBcdPrecision - whole_digits});
  TDecimalRecord value;
  value.Precision = static_cast<uint8_t>(whole_digits + places);
  value.SignAndPlaces = static_cast<uint8_t>(places | (negative ? TDecimalRecord::kSignBit : 0));
  for (int index = 0; index < value.Precision; ++index) value.SetDigit(index, 9);
  return value;
}

template <class Store>
TConvertStatus StoreParsedBcd(std::string_view text, TConvertStatus unreadable,
                              const TConvertInfo& info, Store store) {
  const std::optional<TDecimalRecord> value = TryStrToBcdSafe(text);
  return Proceed(value ? csSuccess : unreadable, info,
                 [&] { return store(value.value_or(kZeroDecimal), info); });
}

}  // namespace

std::optional<TDecimalRecord> TryStrToBcdSafe(std::string_view text) {
  constexpr size_t kMaxLength = 255;
  // Trimmed before it is measured, so surrounding blanks do not count toward the limit.
  text = Trim(text);
  if (text.empty() || text.size() > kMaxLength) return std::nullopt;
  return TryStrToBcd(text);
}

TChecked<TDecimalRecord> LoadBcd(const void* address, TConvertStatus invalid) {
  const auto value = Load<TDecimalRecord>(address);
  // A byte holds two digits, so 0x1A is refused for its low half. The bytes past Precision are
  // tested too.
  const auto are_digits = [](uint8_t pair) { return pair >> 4 <= 9 && (pair & 0x0F) <= 9; };
  if (value.Precision > kMaxBcdPrecision || value.Places() > value.Precision ||
      !std::ranges::all_of(value.Digits, are_digits)) {
    return {kZeroDecimal, invalid};
  }
  return {value};
}

TConvertStatus CheckScaledInt64Scale(int64_t scaled, const TConvertInfo& info) {
  return StoreWithinScale(scaled, info);
}

TConvertStatus CheckScaledUInt64Scale(uint64_t scaled, const TConvertInfo& info) {
  return StoreWithinScale(scaled, info);
}

TConvertStatus IntegerToScaledInt64(TWideInteger value, const TConvertInfo& info) {
  // Clamped before the multiplication, which could overflow otherwise.
  const auto whole =
      static_cast<int64_t>(std::clamp<TWideInteger>(value, -kMaxWholeCurrency, kMaxWholeCurrency));
  return Deliver<int64_t>(
      {whole * TCurrency::kScale, whole == value ? csSuccess : csValueOutOfRange}, info);
}

TConvertStatus FloatToScaledInt64(long double value, const TConvertInfo& info) {
  return ScaleFloat(value, 0, info);
}

TConvertStatus FloatToScaledInt64Tolerant(long double value, const TConvertInfo& info) {
  constexpr int64_t kTolerance = 900;
  return ScaleFloat(value, kTolerance, info);
}

TConvertStatus BcdToScaledInt64(const TDecimalRecord& value, const TConvertInfo& info) {
  TConvertStatus status =
      BcdActualScale(value) > TCurrency::kPlaces ? csFractionTruncated : csSuccess;
  // The range is tested only after this point, which is why a clamped value is stored even when
  // errors are not ignored.
  if (!MayWrite(status, info)) return status;
  const TWideInteger exact = ScaledDigits(value, TCurrency::kPlaces);
  const auto scaled = static_cast<int64_t>(std::clamp<TWideInteger>(exact, INT64_MIN, INT64_MAX));
  if (scaled != exact) status = csValueOutOfRange;
  return FirstProblem(status, CheckScaledInt64Scale(scaled, info));
}

TConvertStatus BcdToScaledInt64Within(const TDecimalRecord& value, const TConvertInfo& info) {
  const TWideInteger exact = ScaledDigits(value, TCurrency::kPlaces);
  if (exact >= INT64_MIN && exact <= INT64_MAX) return BcdToScaledInt64(value, info);
  if (!info.IgnoreErrors) return csValueOutOfRange;
  // The bound is a whole amount, 922337203685477, where BcdToScaledInt64 would go up to INT64_MAX,
  // which is 922337203685477.5807.
  const int64_t bound = value.IsNegative() ? -kMaxWholeCurrency : kMaxWholeCurrency;
  return FirstProblem(csValueOutOfRange, CheckScaledInt64Scale(bound * TCurrency::kScale, info));
}

TConvertStatus StrToScaledInt64Status(std::string_view text, const TConvertInfo& info) {
  return StoreParsedBcd(text, csInvalidNumericValue, info, BcdToScaledInt64);
}

// Take precision 5, scale 2 and the value 1234.567. Without IgnoreErrors the third place ends the
// call with csInvalidValueScale. With it the value is cut to 1234.56, whose four whole digits
// exceed 5 - 2 = 3, so 999.99 is delivered and csValueOutOfRange replaces the earlier status.
TConvertStatus FitBcd(TDecimalRecord value, const TConvertInfo& info) {
  TConvertStatus status = csSuccess;
  if (HasLimits(info) && info.DestScale >= 0 && info.DestScale < BcdActualScale(value)) {
    status = csInvalidValueScale;
    if (!info.IgnoreErrors) return status;
    value = CutToScale(value, info.DestScale);
  }
  if (info.DestLen > 0) {
    const int scale = std::max(info.DestScale, 0);
    const int whole_digits = std::max(info.DestLen - scale, 0);
    if (WholeDigits(value) > whole_digits) {
      status = csValueOutOfRange;
      value = LargestBcd(std::min(whole_digits, kMaxBcdPrecision), scale, value.IsNegative());
    }
  }
  return Deliver<TDecimalRecord>({value, status}, info);
}

// The sign picks the helper, so that both INT64_MIN and UINT64_MAX convert; the value must lie
// between them.
TConvertStatus IntegerToBcd(TWideInteger value, const TConvertInfo& info) {
  return FitBcd(value < 0 ? Int64ToBcd(static_cast<int64_t>(value))
                          : UInt64ToBcd(static_cast<uint64_t>(value)),
                info);
}

TConvertStatus ScaledInt64ToBcd(int64_t scaled, const TConvertInfo& info) {
  return FitBcd(Int64ToBcd(scaled, TCurrency::kPlaces), info);
}

TConvertStatus FloatToBcd(long double value, TDataType source, const TConvertInfo& info) {
  return StoreParsedBcd(FloatText(value, source), csValueOutOfRange, info, FitBcd);
}

TConvertStatus StrToBcdStatus(std::string_view text, const TConvertInfo& info) {
  return StoreParsedBcd(text, csInvalidNumericValue, info, FitBcd);
}

TWhole BcdToInt64(const TDecimalRecord& value) { return WholePart(value, INT64_MIN, INT64_MAX); }

TWhole BcdToUInt64(const TDecimalRecord& value) { return WholePart(value, 0, UINT64_MAX); }

TConvertStatus BcdToFloat(const TDecimalRecord& value, TDataType dest, const TConvertInfo& info) {
  // A double is computed directly, since going through extended could round it twice.
  return StoreCheckedFloat(dest == dtDouble ? BcdToDouble(value) : BcdToExtended(value), dest,
                           info);
}

}  // namespace xelvantis::TDataConverters
