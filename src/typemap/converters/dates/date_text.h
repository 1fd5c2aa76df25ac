#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "foundation/record/data_type.h"
#include "foundation/timestamp/timestamp.h"
#include "runtime/format/format_settings.h"
#include "typemap/convert_info.h"
#include "typemap/converters/outcome.h"

// Dates, times and timestamps to and from text. An empty format means the default form.
//
// To read by a format is to take the order of its date fields, with "-" between them if the format
// has one and "." if not. Each thread remembers the date and time formats that it last read by.
namespace xelvantis::TDataConverters {

inline const TFormatSettings& FormatSettingsOf(const TConvertInfo& info) {
  return info.FormatSettings ? *info.FormatSettings : DefaultFormatSettings();
}

// Shortens a format longer than `length` by its AM/PM mark or, failing that, its fraction.
std::string_view TruncateDateTimeFormat(std::string_view format, int32_t length);

// Each reads a date, a time or both. They differ in what they take `format` for: a date format, a
// time format, or the two with a blank between.
std::optional<TDateTime> TryStrToDateFmt(std::string_view text, std::string_view format);
std::optional<TDateTime> TryStrToTimeFmt(std::string_view text, std::string_view format);
std::optional<TDateTime> TryStrToDateTimeFmt(std::string_view text, std::string_view format);
// `format` is a date format, a blank and a time format. The fraction is read to the microsecond.
std::optional<TSQLTimeStamp> StrToSQLTimeStamp(std::string_view text, std::string_view format);

// Each reads by `Format`. Text that does not read gives csInvalidDateTimeValue and, under
// `IgnoreErrors`, 1899-12-30 00:00:00. ParseDate stores the day of text that has a time even as it
// reports csDataTruncated; ParseTime drops a date in silence. Text carries no offset, so it is 0.
TConvertStatus ParseDate(std::string_view text, TConvertInfo& info);
TConvertStatus ParseTime(std::string_view text, TConvertInfo& info);
TConvertStatus ParseDateTime(std::string_view text, TConvertInfo& info);
TConvertStatus ParseSQLTimeStamp(std::string_view text, TConvertInfo& info);
TConvertStatus ParseSQLTimeStampOffset(std::string_view text, TConvertInfo& info);
// Reads by the short date and long time formats of `FormatSettings` instead.
TConvertStatus ParseSQLTimeStampBySettings(std::string_view text, TConvertInfo& info);

// An invalid value gives no text and csInvalidDateTimeValue.
TChecked<std::string> DateToText(int32_t day, std::string_view format);
TChecked<std::string> TimeToText(int32_t milliseconds, std::string_view format);
TChecked<std::string> DateTimeToText(double milliseconds, std::string_view format);

// The value by `format`, then the first `fraction_digits` of its microseconds. The default form
// shows the time even at midnight. The value is not validated.
std::string SQLTimeStampToText(const TSQLTimeStamp& value, int32_t fraction_digits,
                               std::string_view format, const TFormatSettings& settings);
// The same by the default settings, followed by the offset: " -05:30".
std::string SQLTimeStampOffsetToText(const TSQLTimeStampOffset& value, int32_t fraction_digits,
                                     std::string_view format);

// A source of any of the five types into a string or a text BLOB. An invalid date or time always
// leaves empty text there.
TConvertStatus DateOrTimeToText(TDataType source, TDataType dest, TConvertInfo& info);

}  // namespace xelvantis::TDataConverters
