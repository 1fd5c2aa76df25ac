/*
 * Turns text into date, time and timestamp values, and such values into text. On the way in, a
 * format becomes parser settings, the parsed value is paired with a status, and Deliver or
 * StoreTimeStamp hands both to the destination. On the way out, dates and times are first turned
 * into timestamp fields, while SQL timestamps are formatted straight from the fields they have.
 * The parser settings are kept per thread and partly carry over from one call to the next.
 */
#include "typemap/converters/dates/date_text.h"

#include <algorithm>
#include <cstdlib>

#include "foundation/timestamp/timestamp_text.h"
#include "runtime/numbers/parsing.h"
#include "runtime/text/text.h"
#include "runtime/time/date_time_text.h"
#include "typemap/converters/dates/date_times.h"
#include "typemap/converters/text/texts.h"

namespace xelvantis::TDataConverters {
namespace {

constexpr size_t npos = std::string_view::npos;
constexpr size_t kFractionDigits = 6;

// The settings that read a value of `type` by `format`.
const TFormatSettings& ReadingSettings(std::string_view format, TDataType type) {
  if (format.empty()) return DefaultFormatSettings();
  // Set from the defaults on a thread's first call with a format and then changed in place, so a
  // call for a date leaves the time format of an earlier call standing. The returned reference
  // shows later changes too: use it before the thread's next call.
  thread_local TFormatSettings settings = DefaultFormatSettings();
  if (type == dtDate) {
    settings.ShortDateFormat = format;
  } else if (type == dtTime) {
    settings.LongTimeFormat = format;
  } else {
    const size_t blank = format.find(' ');
    // "yyyy-mm-dd hh:nn" splits at its first blank into "yyyy-mm-dd" and "hh:nn". Without a blank
    // the whole format is the date format and the time format becomes empty.
    settings.ShortDateFormat = format.substr(0, blank);
    settings.LongTimeFormat = blank == npos ? "" : format.substr(blank + 1);
  }
  settings.DateSeparator = format.find('-') != npos ? '-' : '.';
  settings.DecimalSeparator = '.';
  return settings;
}

// A failed parse still yields a usable timestamp, so callers can take its day or time apart
// without testing the status first.
TChecked<TTimeStamp> CheckedTimeStamp(const std::optional<TDateTime>& value) {
  if (!value) return {kZeroTimeStamp, csInvalidDateTimeValue};
  return {DateTimeToTimeStamp(*value)};
}

struct TSplitFraction {
  std::string_view Rest;
  // Unset when no fraction was split off, but set and empty when the text ends in the separator,
  // as in "2024-01-05 10:20:30.".
  std::optional<std::string_view> Digits;
};

// Takes the fraction off the end of a date and time. Text without a blank keeps it, since there a
// full stop may just as well separate the fields of a date.
TSplitFraction SplitSecondFraction(std::string_view text, const TFormatSettings& settings) {
  const char stops[] = {' ', settings.TimeSeparator, settings.DecimalSeparator};
  // The last separator decides. In "2024-01-05 10:20:30.125" it is the full stop, which gives the
  // digits "125"; in "05.01.2024 10:20" it is the colon, so nothing is split off.
  const size_t stop = text.find_last_of({stops, std::size(stops)});
  // npos is larger than any index, so the last test holds just when the text has no blank.
  if (stop == npos || text[stop] != settings.DecimalSeparator || text.find(' ') > stop) {
    return {text, std::nullopt};
  }
  return {text.substr(0, stop), text.substr(stop + 1)};
}

TChecked<TSQLTimeStamp> ReadSQLTimeStamp(std::string_view text, std::string_view format) {
  const std::optional<TSQLTimeStamp> value = StrToSQLTimeStamp(text, format);
  return {value.value_or(kZeroSQLTimeStamp), value ? csSuccess : csInvalidDateTimeValue};
}

TChecked<std::string> TimeStampToText(const TChecked<TTimeStamp>& stamp, std::string_view format) {
  const auto [fields, status] = TimeStampToSQLTimeStamp(stamp);
  // A stamp that was already invalid arrives here as 1899-12-30, a real date, so only its status
  // keeps that date from being printed.
  return {status == csSuccess ? FormatDateTime(format, fields) : "", status};
}

TChecked<std::string> SourceAsText(TDataType source, std::string_view format,
                                   const TConvertInfo& info) {
  switch (source) {
    case dtDate: return DateToText(Load<int32_t>(info.Source), format);
    case dtTime: return TimeToText(Load<int32_t>(info.Source), format);
    case dtDateTime: return DateTimeToText(Load<double>(info.Source), format);
    case dtSQLTimeStamp:
      return {SQLTimeStampToText(Load<TSQLTimeStamp>(info.Source), info.SourceScale, format,
                                 FormatSettingsOf(info))};
    default:
      return {SQLTimeStampOffsetToText(Load<TSQLTimeStampOffset>(info.Source), info.SourceScale,
                                       format)};
  }
}

}  // namespace

std::string_view TruncateDateTimeFormat(std::string_view format, int32_t length) {
  if (std::ssize(format) <= length) return format;
  // The mark goes as a whole and ends the search, even if the rest is still too long: "hh:nn
  // AM/PM" becomes "hh:nn". The comparison is case-sensitive.
  for (const std::string_view mark : {"AM/PM", "AMPM", "A/P"}) {
    if (format.ends_with(mark)) return Trim(format.substr(0, format.size() - mark.size()));
  }
  while (std::ssize(format) > length && format.ends_with('z')) format.remove_suffix(1);
  // Cut to 8, "hh:nn:ss.zzz" loses each "z" and then this full stop; cut to 10, it stays
  // "hh:nn:ss.z". A format without a mark or fraction can come back longer than asked.
  if (format.ends_with('.')) format.remove_suffix(1);
  return Trim(format);
}

std::optional<TDateTime> TryStrToDateFmt(std::string_view text, std::string_view format) {
  return TryStrToDateTime(text, ReadingSettings(format, dtDate));
}

std::optional<TDateTime> TryStrToTimeFmt(std::string_view text, std::string_view format) {
  return TryStrToDateTime(text, ReadingSettings(format, dtTime));
}

std::optional<TDateTime> TryStrToDateTimeFmt(std::string_view text, std::string_view format) {
  return TryStrToDateTime(text, ReadingSettings(format, dtDateTime));
}

std::optional<TSQLTimeStamp> StrToSQLTimeStamp(std::string_view text, std::string_view format) {
  if (format.empty()) return TryStrToSQLTimeStamp(Trim(text));
  const TFormatSettings& settings = ReadingSettings(format, dtSQLTimeStamp);
  // Trimming comes first, because a trailing blank would be taken for the last separator and hide
  // the fraction.
  const auto [rest, digits] = SplitSecondFraction(Trim(text), settings);
  // One character that is not a digit rejects the whole text. An empty fraction passes this test.
  if (digits && !std::ranges::all_of(*digits, IsDigit)) return std::nullopt;
  std::optional<TSQLTimeStamp> value = TryStrToSQLTimeStampFmt(rest, settings);
  if (value && digits) value->Fractions = FractionToMicroseconds(*digits);
  return value;
}

TConvertStatus ParseDate(std::string_view text, TConvertInfo& info) {
  const auto [stamp, status] = CheckedTimeStamp(TryStrToDateFmt(text, info.Format));
  // Deliver runs first and its status leads, so truncation is reported only for a day that was
  // delivered without trouble. Unreadable text has time 0 and adds no truncation.
  return FirstProblem(Deliver<int32_t>({stamp.Date, status}, info),
                      stamp.Time != 0 ? csDataTruncated : csSuccess);
}

TConvertStatus ParseTime(std::string_view text, TConvertInfo& info) {
  const auto [stamp, status] = CheckedTimeStamp(TryStrToTimeFmt(text, info.Format));
  return Deliver<int32_t>({stamp.Time, status}, info);
}

TConvertStatus ParseDateTime(std::string_view text, TConvertInfo& info) {
  return StoreTimeStamp(CheckedTimeStamp(TryStrToDateTimeFmt(text, info.Format)), dtDateTime, info);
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
  // The blank put in here is what ReadingSettings splits at, and it keeps the format from ever
  // being empty. The separators come from the joined format, not from these settings.
  return Deliver(ReadSQLTimeStamp(text, settings.ShortDateFormat + ' ' + settings.LongTimeFormat),
                 info);
}

TChecked<std::string> DateToText(int32_t day, std::string_view format) {
  // Going through LoadTimeStamp applies its range check, so day 0 and negative days give no text.
  return TimeStampToText(LoadTimeStamp(dtDate, &day), format.empty() ? "ddddd" : format);
}

TChecked<std::string> TimeToText(int32_t milliseconds, std::string_view format) {
  // Times of 24 hours and more wrap round: 90,000,000 ms is 25 hours and is shown as one o'clock.
  return TimeStampToText(LoadTimeStamp(dtTime, &milliseconds), format.empty() ? "tt" : format);
}

TChecked<std::string> DateTimeToText(double milliseconds, std::string_view format) {
  return TimeStampToText(MSecsToTimeStampChecked(milliseconds), format);
}

std::string SQLTimeStampToText(const TSQLTimeStamp& value, int32_t fraction_digits,
                               std::string_view format, const TFormatSettings& settings) {
  const bool default_form = format.empty() || SameText(format, "c");
  std::string text = SQLTimeStampToStr(default_form ? "ddddd tt" : format, value, settings);
  if (fraction_digits > 0) {
    // Padding keeps the leading zeros: 5000 microseconds becomes "005000", and three digits of it
    // are ".005". Digits are cut off, not rounded, and asking for more than six adds no more than
    // six.
    const std::string digits = PadLeft(std::to_string(value.Fractions), kFractionDigits, '0');
    text += '.';
    text.append(digits, 0, static_cast<size_t>(fraction_digits));
  }
  return text;
}

std::string SQLTimeStampOffsetToText(const TSQLTimeStampOffset& value, int32_t fraction_digits,
                                     std::string_view format) {
  // The clock fields are printed as stored, not moved to local time, so they belong to the offset
  // printed after them.
  return SQLTimeStampToText(value, fraction_digits, format, DefaultFormatSettings()) + ' ' +
         SQLTimeStampZoneToStr(value);
}

TConvertStatus DateOrTimeToText(TDataType source, TDataType dest, TConvertInfo& info) {
  // For a destination of limited length the format is shortened rather than the finished text, so
  // what is written is a whole, shorter form.
  const std::string_view format =
      IsUnlimited(dest, info) ? info.Format : TruncateDateTimeFormat(info.Format, info.DestLen);
  const auto [text, status] = SourceAsText(source, format, info);
  // The write also happens after a failure, when the text is empty; the failure is still the
  // status that leads.
  return FirstProblem(status, WriteValueText(text, dest, info));
}

}  // namespace xelvantis::TDataConverters
