#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "runtime/decimal.h"
#include "typemap/converters/numbers.h"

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

std::string FloatText(long double value, TDataType source);

// Into a string or a text BLOB.
TConvertStatus IntegerToText(TWideInteger value, TDataType dest, TConvertInfo& info);
TConvertStatus FloatToText(long double value, TDataType source, TDataType dest, TConvertInfo& info);
TConvertStatus ScaledInt64ToText(int64_t scaled, TDataType dest, TConvertInfo& info);
TConvertStatus BcdToText(const TDecimalRecord& value, TDataType dest, TConvertInfo& info);

}  // namespace xelvantis::TDataConverters
