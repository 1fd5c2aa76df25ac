#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "runtime/numbers/decimal.h"
#include "typemap/converters/numbers/numbers.h"

// Numbers as text, always by the default format settings.
namespace xelvantis::TDataConverters {

// What cutting a number's text to `length` characters would lose: csFractionTruncated when only
// fraction digits go, else csValueOverflow.
TConvertStatus NumberTextStatus(std::string_view text, int32_t length);
// The same against a precision and a scale; the sign and a leading zero do not count.
TConvertStatus DecimalTextStatus(std::string_view text, int32_t precision, int32_t scale);
// Appends zeros until `text` has `scale` places, then gives its NumberTextStatus.
TConvertStatus PadFractionDigits(std::string& text, int32_t scale, int32_t length);
// Replaces the first comma or full stop.
void SetDecimalSeparator(std::string& text,
                         char separator = DefaultFormatSettings().DecimalSeparator);

// Holds the text of any integer, which IntegerToStr returns as a view of it.
using TIntegerDigits = std::array<char, 20>;
std::string_view IntegerToStr(TWideInteger value, TIntegerDigits& digits);
std::string FloatText(long double value, TDataType source);
inline std::string ScaledInt64ToStr(int64_t scaled) { return CurrToStr({scaled}); }

// A length in characters or, with a scale, a precision.
struct TTextLimit {
  int32_t Length;
  std::optional<int32_t> Scale = std::nullopt;
};

// The whole text, and its NumberTextStatus or DecimalTextStatus.
TChecked<std::string> FloatToStrStatus(long double value, TDataType source, TTextLimit limit);
TChecked<std::string> ScaledInt64ToStrStatus(int64_t scaled, TTextLimit limit);
TChecked<std::string> BcdToStrStatus(const TDecimalRecord& value, TTextLimit limit);

// Into a string or a text BLOB.
TConvertStatus IntegerToText(TWideInteger value, TDataType dest, TConvertInfo& info);
TConvertStatus FloatToText(long double value, TDataType source, TDataType dest, TConvertInfo& info);
TConvertStatus ScaledInt64ToText(int64_t scaled, TDataType dest, TConvertInfo& info);
TConvertStatus BcdToText(const TDecimalRecord& value, TDataType dest, TConvertInfo& info);

}  // namespace xelvantis::TDataConverters
