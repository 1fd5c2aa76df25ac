/*
 * Turns integers, floats, currencies and decimals into text, and reports what is lost when the
 * destination is too short. The conversion functions format the value first; all but the integer
 * one then hand it to WriteNumberText, which measures it with NumberTextStatus and writes it. The
 * decimal separator is looked up in the default format settings at each use, so a text must be
 * checked under the same settings that formatted it.
 */
#include "typemap/converters/number_text.h"

#include <array>
#include <charconv>
#include <limits>

#include "typemap/converters/texts.h"

namespace xelvantis::TDataConverters {
namespace {

constexpr size_t npos = std::string_view::npos;

size_t FindSeparator(std::string_view text) {
  return text.find(DefaultFormatSettings().DecimalSeparator);
}

TConvertStatus WriteNumberText(std::string_view text, TDataType dest, TConvertInfo& info) {
  // The whole text is measured, before any offset is applied, and WriteText runs even when a loss
  // has been found.
  const TConvertStatus fit =
      IsUnlimited(dest, info) ? csSuccess : NumberTextStatus(text, info.DestLen);
  const int32_t skip = IsBlobType(dest) ? info.SourceOffset : 0;
  return FirstProblem(fit, WriteText({AsBytes(text)}, skip, dest, info));
}

}  // namespace

// With a full stop as separator, 123.45 cut to 3 characters loses only its fraction, since the
// separator is at position 3. Cut to 2 it would read 12, hence csValueOverflow.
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
  if (separator == npos || int64_t{precision} - scale < static_cast<int64_t>(separator)) {
    return csValueOverflow;
  }
  return scale < std::ssize(text.substr(separator + 1)) ? csFractionTruncated : csSuccess;
}

TConvertStatus PadFractionDigits(std::string& text, int32_t scale, int32_t length) {
  if (scale > 0) {
    if (FindSeparator(text) == npos) text += DefaultFormatSettings().DecimalSeparator;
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

std::string FloatText(long double value, TDataType source) {
  return source == dtSingle ? SingleToStr(static_cast<float>(value)) : FloatToStr(value);
}

TConvertStatus IntegerToText(TWideInteger value, TDataType dest, TConvertInfo& info) {
  // Room for 20 characters: the largest unsigned 64-bit value has 20 digits, and the smallest
  // signed one has 19 and a minus sign. The result of to_chars therefore needs no error check.
  std::array<char, std::numeric_limits<uint64_t>::digits10 + 1> text;
  char* const first = text.data();
  char* const last = first + text.size();
  const char* end = value < 0 ? std::to_chars(first, last, static_cast<int64_t>(value)).ptr
                              : std::to_chars(first, last, static_cast<uint64_t>(value)).ptr;
  return WriteValueText({first, static_cast<size_t>(end - first)}, dest, info);
}

TConvertStatus FloatToText(long double value, TDataType source, TDataType dest,
                           TConvertInfo& info) {
  return WriteNumberText(FloatText(value, source), dest, info);
}

TConvertStatus ScaledInt64ToText(int64_t scaled, TDataType dest, TConvertInfo& info) {
  return WriteNumberText(CurrToStr({scaled}), dest, info);
}

TConvertStatus BcdToText(const TDecimalRecord& value, TDataType dest, TConvertInfo& info) {
  return WriteNumberText(BcdToStr(value), dest, info);
}

}  // namespace xelvantis::TDataConverters
