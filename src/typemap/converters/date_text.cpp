#include "typemap/converters/date_text.h"

#include <algorithm>
#include <cstdlib>

#include "foundation/timestamp/timestamp_text.h"
#include "runtime/date_time_text.h"
#include "runtime/text.h"
#include "typemap/converters/date_times.h"
#include "typemap/converters/texts.h"

namespace xelvantis::TDataConverters {
namespace {

constexpr size_t npos = std::string_view::npos;
constexpr size_t kFractionDigits = 6;

// The settings that read a value of `type` by `format`.
const TFormatSettings& ReadingSettings(std::string_view format, TDataType type) {
  if (format.empty()) return DefaultFormatSettings();
  thread_local TFormatSettings settings = DefaultFormatSettings();
  if (type == dtDate) {
    settings.ShortDateFormat = format;
  } else if (type == dtTime) {
    settings.LongTimeFormat = format;
  } else {
    const size_t blank = format.find(' ');
    settings.ShortDateFormat = format.substr(0, blank);
    settings.LongTimeFormat = blank == npos ? "" : format.substr(blank + 1);
  }
  settings.DateSeparator = format.find('-') != npos ? '-' : '.';
  settings.DecimalSeparator = '.';
  return settings;
}

TChecked<TTimeStamp> ReadDateTime(std::string_view text, TDataType type, const TConvertInfo& info) {
  const auto value = TryStrToDateTime(Trim(text), ReadingSettings(info.Format, type));
  if (!value) return {kZeroTimeStamp, csInvalidDateTimeValue};
  return {DateTimeToTimeStamp(*value)};
}

struct TSplitFraction {
  std::string_view Rest;
  std::optional<std::string_view> Digits;
};

// Takes the fraction off the end of a date and time. Text without a blank keeps it, since there a
// full stop may just as well separate the fields of a date.
TSplitFraction SplitSecondFraction(std::string_view text, const TFormatSettings& settings) {
  const char stops[] = {' ', settings.TimeSeparator, settings.DecimalSeparator};
  const size_t stop = text.find_last_of({stops, std::size(stops)});
  if (stop == npos || text[stop] != settings.DecimalSeparator || text.find(' ') > stop) {
    return {text, std::nullopt};
  }
  return {text.substr(0, stop), text.substr(stop + 1)};
}

uint32_t MicrosecondsOf(std::string_view digits) {
  uint32_t value = 0;
  for (size_t index = 0; index < kFractionDigits; ++index) {
    value = value * 10 + (index < digits.size() ? digits[index] - '0' : 0);
  }
  return value;
}

TChecked<TSQLTimeStamp> ReadSQLTimeStamp(std::string_view text, std::string_view format) {
  const std::optional<TSQLTimeStamp> value = StrToSQLTimeStamp(text, format);
  return {value.value_or(kZeroSQLTimeStamp), value ? csSuccess : csInvalidDateTimeValue};
}

TChecked<std::string> SourceAsText(TDataType source, std::string_view format,
                                   const TConvertInfo& info) {
  if (source == dtSQLTimeStamp) {
    return {SQLTimeStampToText(Load<TSQLTimeStamp>(info.Source), info.SourceScale, format,
                               FormatSettingsOf(info))};
  }
  if (source == dtSQLTimeStampOffset) {
    return {
        SQLTimeStampOffsetToText(Load<TSQLTimeStampOffset>(info.Source), info.SourceScale, format)};
  }
  const auto [fields, status] = TimeStampToSQLTimeStamp(LoadTimeStamp(source, info.Source));
  if (status != csSuccess) return {{}, status};
  if (format.empty()) format = source == dtDate ? "ddddd" : source == dtTime ? "tt" : "c";
  return {FormatDateTime(format, fields)};
}

}  // namespace

std::string_view TruncateDateTimeFormat(std::string_view format, int32_t length) {
  if (std::ssize(format) <= length) return format;
  for (const std::string_view mark : {"AM/PM", "AMPM", "A/P"}) {
    if (format.ends_with(mark)) return Trim(format.substr(0, format.size() - mark.size()));
  }
  while (std::ssize(format) > length && format.ends_with('z')) format.remove_suffix(1);
  if (format.ends_with('.')) format.remove_suffix(1);
  return Trim(format);
}

std::optional<TSQLTimeStamp> StrToSQLTimeStamp(std::string_view text, std::string_view format) {
  if (format.empty()) return TryStrToSQLTimeStamp(Trim(text));
  const TFormatSettings& settings = ReadingSettings(format, dtSQLTimeStamp);
  const auto [rest, digits] = SplitSecondFraction(Trim(text), settings);
  if (digits && !std::ranges::all_of(*digits, IsDigit)) return std::nullopt;
  std::optional<TSQLTimeStamp> value = TryStrToSQLTimeStampFmt(rest, settings);
  if (value && digits) value->Fractions = MicrosecondsOf(*digits);
  return value;
}

TConvertStatus ParseDate(std::string_view text, TConvertInfo& info) {
  const auto [stamp, status] = ReadDateTime(text, dtDate, info);
  return FirstProblem(Deliver<int32_t>({stamp.Date, status}, info),
                      stamp.Time != 0 ? csDataTruncated : csSuccess);
}

TConvertStatus ParseTime(std::string_view text, TConvertInfo& info) {
  const auto [stamp, status] = ReadDateTime(text, dtTime, info);
  return Deliver<int32_t>({stamp.Time, status}, info);
}

TConvertStatus ParseDateTime(std::string_view text, TConvertInfo& info) {
  return StoreTimeStamp(ReadDateTime(text, dtDateTime, info), dtDateTime, info);
}

TConvertStatus ParseSQLTimeStamp(std::string_view text, TConvertInfo& info) {
  return Deliver(ReadSQLTimeStamp(text, info.Format), info);
}

TConvertStatus ParseSQLTimeStampOffset(std::string_view text, TConvertInfo& info) {
  const auto [value, status] = ReadSQLTimeStamp(text, info.Format);
  return Deliver<TSQLTimeStampOffset>({{value}, status}, info);
}

TConvertStatus ParseSQLTimeStampBySettings(std::string_view text, TConvertInfo& info) {
  const TFormatSettings& settings = FormatSettingsOf(info);
  return Deliver(ReadSQLTimeStamp(text, settings.ShortDateFormat + ' ' + settings.LongTimeFormat),
                 info);
}

std::string SQLTimeStampToText(const TSQLTimeStamp& value, int32_t fraction_digits,
                               std::string_view format, const TFormatSettings& settings) {
  const bool default_form = format.empty() || SameText(format, "c");
  std::string text = SQLTimeStampToStr(default_form ? "ddddd tt" : format, value, settings);
  if (fraction_digits > 0) {
    const std::string digits = PadLeft(std::to_string(value.Fractions), kFractionDigits, '0');
    text += '.';
    text.append(digits, 0, static_cast<size_t>(fraction_digits));
  }
  return text;
}

std::string SQLTimeStampOffsetToText(const TSQLTimeStampOffset& value, int32_t fraction_digits,
                                     std::string_view format) {
  return SQLTimeStampToText(value, fraction_digits, format, DefaultFormatSettings()) +
         Format(" %s%.2d:%.2d", value.TimeZoneHour < 0 ? "-" : "+", std::abs(value.TimeZoneHour),
                value.TimeZoneMinute);
}

TConvertStatus DateOrTimeToText(TDataType source, TDataType dest, TConvertInfo& info) {
  const std::string_view format =
      IsUnlimited(dest, info) ? info.Format : TruncateDateTimeFormat(info.Format, info.DestLen);
  const auto [text, status] = SourceAsText(source, format, info);
  return FirstProblem(status, WriteValueText(text, dest, info));
}

}  // namespace xelvantis::TDataConverters
