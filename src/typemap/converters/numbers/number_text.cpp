/*
 * Formats numbers as text in two stages. The functions that return a checked string give the whole
 * text and a status telling whether it fits a limit; those that write to a destination derive the
 * limit from it, call the first kind and store the result. Integers take a shorter way, through a
 * buffer that the caller owns and without a status from here. The first stage does not shorten the
 * text, so a caller that gets a problem status still holds all its digits.
 */
#include "typemap/converters/numbers/number_text.h"

#include <array>
#include <charconv>
#include <limits>

#include "typemap/converters/text/texts.h"

namespace xelvantis::TDataConverters {
namespace {

constexpr size_t npos = std::string_view::npos;

size_t FindSeparator(std::string_view text) {
  return text.find(DefaultFormatSettings().DecimalSeparator);
}

TChecked<std::string> Measured(std::string text, TTextLimit limit) {
  // The status has to be taken before the text is moved into the result. A limit with a scale
  // reads Length as a precision, one without it as a count of characters.
  const TConvertStatus status = limit.Scale ? DecimalTextStatus(text, limit.Length, *limit.Scale)
                                            : NumberTextStatus(text, limit.Length);
  return {std::move(text), status};
}

TTextLimit LimitOf(TDataType dest, const TConvertInfo& info) {
  // INT32_MAX makes NumberTextStatus succeed for an unlimited destination, so no separate case is
  // needed later.
  return {IsUnlimited(dest, info) ? INT32_MAX : info.DestLen};
}

TConvertStatus WriteNumberText(const TChecked<std::string>& text, TDataType dest,
                               TConvertInfo& info) {
  const int32_t skip = IsBlobType(dest) ? info.SourceOffset : 0;
  return FirstProblem(text.Status, WriteText({AsBytes(text.Value)}, skip, dest, info));
}

}  // namespace

TConvertStatus NumberTextStatus(std::string_view text, int32_t length) {
  if (length >= std::ssize(text)) return csSuccess;
  const size_t separator = FindSeparator(text);
  // Without its exponent the text would be another number altogether.
  const bool only_fraction = separator != npos && length >= static_cast<int64_t>(separator) &&
                             text.find_first_of("Ee") == npos;
  return only_fraction ? csFractionTruncated : csValueOverflow;
}

TConvertStatus DecimalTextStatus(std::string_view text, int32_t precision, int32_t scale) {
  if (text.starts_with('-')) text.remove_prefix(1);
  if (text.starts_with('0')) text.remove_prefix(1);
  if (precision >= std::ssize(text)) return csSuccess;
  const size_t separator = FindSeparator(text);
  // For 123.45 with precision 5 and scale 2, the 5 - 2 = 3 whole digits allowed are just enough
  // and the text fits. Precision 4 allows only 2 and overflows, while precision 5 with scale 1
  // loses a fraction digit.
  if (separator == npos || int64_t{precision} - scale < static_cast<int64_t>(separator)) {
    return csValueOverflow;
  }
  return scale < std::ssize(text.substr(separator + 1)) ? csFractionTruncated : csSuccess;
}

TConvertStatus PadFractionDigits(std::string& text, int32_t scale, int32_t length) {
  if (scale > 0) {
    if (FindSeparator(text) == npos) text += DefaultFormatSettings().DecimalSeparator;
    // The separator is searched again because the line above may have added it. With scale 2, 5
    // becomes 5.00, while 1.234 is already longer and stays as it is.
    const size_t padded = FindSeparator(text) + 1 + static_cast<size_t>(scale);
    if (text.size() < padded) text.resize(padded, '0');
  }
  return NumberTextStatus(text, length);
}

void SetDecimalSeparator(std::string& text, char separator) {
  if (const size_t position = text.find_first_of(",."); position != npos) {
    text[position] = separator;
  }
}

// A float widened to long double shows its binary error, 0.1 becoming 0.10000000149. Casting back
// recovers the float exactly.
std::string FloatText(long double value, TDataType source) {
  return source == dtSingle ? SingleToStr(static_cast<float>(value)) : FloatToStr(value);
}

// The view points into digits, so it is valid only while that buffer lives and is not reused. The
// value must lie between INT64_MIN and UINT64_MAX, or the casts would change it.
std::string_view IntegerToStr(TWideInteger value, TIntegerDigits& digits) {
  char* const first = digits.data();
  char* const last = first + digits.size();
  return {first, value < 0 ? std::to_chars(first, last, static_cast<int64_t>(value)).ptr
                           : std::to_chars(first, last, static_cast<uint64_t>(value)).ptr};
}

TChecked<std::string> FloatToStrStatus(long double value, TDataType source, TTextLimit limit) {
  return Measured(FloatText(value, source), limit);
}

TChecked<std::string> ScaledInt64ToStrStatus(int64_t scaled, TTextLimit limit) {
  return Measured(ScaledInt64ToStr(scaled), limit);
}

TChecked<std::string> BcdToStrStatus(const TDecimalRecord& value, TTextLimit limit) {
  return Measured(BcdToStr(value), limit);
}

TConvertStatus IntegerToText(TWideInteger value, TDataType dest, TConvertInfo& info) {
  TIntegerDigits digits;
  return WriteValueText(IntegerToStr(value, digits), dest, info);
}

TConvertStatus FloatToText(long double value, TDataType source, TDataType dest,
                           TConvertInfo& info) {
  return WriteNumberText(FloatToStrStatus(value, source, LimitOf(dest, info)), dest, info);
}

TConvertStatus ScaledInt64ToText(int64_t scaled, TDataType dest, TConvertInfo& info) {
  return WriteNumberText(ScaledInt64ToStrStatus(scaled, LimitOf(dest, info)), dest, info);
}

TConvertStatus BcdToText(const TDecimalRecord& value, TDataType dest, TConvertInfo& info) {
  return WriteNumberText(BcdToStrStatus(value, LimitOf(dest, info)), dest, info);
}

}  // namespace xelvantis::TDataConverters
