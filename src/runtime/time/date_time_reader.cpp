#include <algorithm>

#include "runtime/messages.h"
#include "runtime/numbers/number.h"
#include "runtime/numbers/parsing.h"
#include "runtime/text/text.h"
#include "runtime/time/date_time_text.h"

namespace xelvantis {
namespace {

constexpr TDateTimeFields kDayZero = {.Year = 1899, .Month = 12, .Day = 30};

std::optional<uint16_t> ReadField(std::string_view text) {
  constexpr size_t kMostDigits = 4;
  const std::string_view digits = TakeDigits(text);
  if (digits.empty() || digits.size() > kMostDigits || !text.empty()) return std::nullopt;
  return static_cast<uint16_t>(StrToInt(digits));
}

int CurrentYear() { return DecodeDateTime(Now()).Year; }

std::optional<uint16_t> ReadYear(std::string_view text) {
  const auto year = ReadField(text);
  if (!year || text.size() > 2) return year;
  const int earliest = CurrentYear() - 50;
  return static_cast<uint16_t>(earliest + (*year + 100 - earliest % 100) % 100);
}

std::optional<uint16_t> ReadMonth(std::string_view text, const TFormatSettings& settings) {
  if (const auto number = ReadField(text)) return number;
  for (uint16_t i = 0; i < 12; ++i) {
    if (SameText(text, settings.ShortMonthNames[i]) || SameText(text, settings.LongMonthNames[i])) {
      return i + 1;
    }
  }
  return std::nullopt;
}

// The letters Y, M and D in the order that `format` has them.
std::string FieldOrder(std::string_view format) {
  constexpr std::string_view kLetters = "YMD";
  std::string order;
  for (const char c : UpperCase(format) + std::string(kLetters)) {
    if (kLetters.find(c) != std::string_view::npos && order.find(c) == std::string::npos)
      order += c;
  }
  return order;
}

bool ReadDate(std::string_view text, const TFormatSettings& settings, TDateTimeFields& fields) {
  const auto pieces = Split(Trim(text), settings.DateSeparator);
  std::string order = FieldOrder(settings.ShortDateFormat);
  const bool has_year = pieces.size() != 2;
  if (!has_year) std::erase(order, 'Y');
  if (pieces.size() != order.size()) return false;

  const auto piece = [&](char letter) { return pieces[order.find(letter)]; };
  fields.Year = has_year ? ReadYear(piece('Y')).value_or(0) : CurrentYear();
  fields.Month = ReadMonth(piece('M'), settings).value_or(0);
  fields.Day = ReadField(piece('D')).value_or(0);
  return TryEncodeDate(fields.Year, fields.Month, fields.Day).has_value();
}

// Takes "AM" or "PM" off the end of `text` and returns the hour at which that half starts.
std::optional<int> TakeHalfOfDay(std::string_view& text, const TFormatSettings& settings) {
  const std::pair<std::string_view, int> halves[] = {
      {settings.TimeAMString, 0}, {settings.TimePMString, 12}, {"AM", 0}, {"PM", 12}};
  for (const auto& [word, first_hour] : halves) {
    if (word.empty() || !EndsText(text, word)) continue;
    text = TrimRight(text.substr(0, text.size() - word.size()));
    return first_hour;
  }
  return std::nullopt;
}

bool ReadFraction(std::string_view text, char decimal_separator, TDateTimeFields& fields) {
  if (!SkipChar(text, decimal_separator)) return false;
  const std::string_view digits = TakeDigits(text);
  if (digits.empty() || !text.empty()) return false;
  fields.Fractions = FractionToMicroseconds(digits);
  return true;
}

bool ReadTime(std::string_view text, const TFormatSettings& settings, TDateTimeFields& fields) {
  text = Trim(text);
  const auto half = TakeHalfOfDay(text, settings);
  for (uint16_t* field : {&fields.Hour, &fields.Minute, &fields.Second}) {
    if (field != &fields.Hour && !SkipChar(text, settings.TimeSeparator)) return false;
    const auto value = ReadField(TakeDigits(text));
    if (!value) return false;
    *field = *value;
    if (text.empty()) break;
  }
  if (!text.empty() && !ReadFraction(text, settings.DecimalSeparator, fields)) return false;
  if (half) {
    if (fields.Hour > 12) return false;
    fields.Hour = static_cast<uint16_t>(fields.Hour % 12 + *half);
  }
  return TryEncodeTimeEx(fields.Hour, fields.Minute, fields.Second).has_value();
}

// Dates and times are read into `kDayZero`, which supplies the missing half.
std::optional<TDateTime> ReadAndEncode(decltype(ReadDate)* read, std::string_view text,
                                       const TFormatSettings& settings) {
  TDateTimeFields fields = kDayZero;
  if (!read(text, settings, fields)) return std::nullopt;
  return EncodeDateTime(fields);
}

bool ReadDateTime(std::string_view text, const TFormatSettings& settings, TDateTimeFields& fields) {
  text = Trim(text);
  const size_t separator = text.find(settings.TimeSeparator);
  if (separator == std::string_view::npos) return ReadDate(text, settings, fields);
  const size_t blank = text.rfind(' ', separator);
  if (blank == std::string_view::npos) return ReadTime(text, settings, fields);
  return ReadDate(text.substr(0, blank), settings, fields) &&
         ReadTime(text.substr(blank), settings, fields);
}

}  // namespace

std::optional<TDateTimeFields> TryStrToDateTimeFields(std::string_view text,
                                                      const TFormatSettings& settings) {
  TDateTimeFields fields = kDayZero;
  if (!ReadDateTime(text, settings, fields)) return std::nullopt;
  return fields;
}

std::optional<TDateTime> TryStrToDateTime(std::string_view text, const TFormatSettings& settings) {
  return ReadAndEncode(ReadDateTime, text, settings);
}

std::optional<TDateTime> TryStrToDate(std::string_view text, const TFormatSettings& settings) {
  return ReadAndEncode(ReadDate, text, settings);
}

std::optional<TDateTime> TryStrToTime(std::string_view text, const TFormatSettings& settings) {
  return ReadAndEncode(ReadTime, text, settings);
}

TDateTime StrToDateTime(std::string_view text, const TFormatSettings& settings) {
  return OrRaise(TryStrToDateTime(text, settings), kNotADateTime, text);
}

TDateTime StrToDate(std::string_view text, const TFormatSettings& settings) {
  return OrRaise(TryStrToDate(text, settings), kNotADate, text);
}

TDateTime StrToTime(std::string_view text, const TFormatSettings& settings) {
  return OrRaise(TryStrToTime(text, settings), kNotATime, text);
}

}  // namespace xelvantis
