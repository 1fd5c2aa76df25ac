#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "runtime/format/format_settings.h"
#include "runtime/time/date_time.h"

// Dates and times to and from text. Where a Try form gives nothing, the plain form throws
// EConvertError.
namespace xelvantis {

// Writes by a format of these letters, in either case; an empty format is "c".
//   c            short date, then the long time unless it is midnight     t, tt  short, long time
//   d, dd        day       ddd, dddd  day name       ddddd, dddddd  short, long date
//   m, mm        month (minute after an hour)        mmm, mmmm      month name
//   yy, yyyy     year      h, hh  hour     n, nn  minute     s, ss  second
//   z to zzzzzzz so many digits of the second's fraction
//   am/pm, a/p, ampm   the half of the day, which makes the clock a 12-hour one
//   / and :      the separators          '...' and "..."  the text itself
// The fields are not validated. The TDateTime form throws EConvertError outside the calendar.
std::string FormatDateTime(std::string_view format, const TDateTimeFields& fields,
                           const TFormatSettings& settings = DefaultFormatSettings());
std::string FormatDateTime(std::string_view format, TDateTime value,
                           const TFormatSettings& settings = DefaultFormatSettings());
std::string DateToStr(TDateTime value, const TFormatSettings& settings = DefaultFormatSettings());
std::string TimeToStr(TDateTime value, const TFormatSettings& settings = DefaultFormatSettings());
std::string DateTimeToStr(TDateTime value,
                          const TFormatSettings& settings = DefaultFormatSettings());

// Reads a date, a time (which falls on 1899-12-30), or a date, a blank and a time. A date has its
// fields in the order of the short date format, between date separators; the year may be left out,
// and one of two digits lies within 50 years of now. A time is "h[:n[:s[.fraction]]] [AM|PM]".
std::optional<TDateTimeFields> TryStrToDateTimeFields(
    std::string_view text, const TFormatSettings& settings = DefaultFormatSettings());
std::optional<TDateTime> TryStrToDateTime(
    std::string_view text, const TFormatSettings& settings = DefaultFormatSettings());
std::optional<TDateTime> TryStrToDate(std::string_view text,
                                      const TFormatSettings& settings = DefaultFormatSettings());
std::optional<TDateTime> TryStrToTime(std::string_view text,
                                      const TFormatSettings& settings = DefaultFormatSettings());
TDateTime StrToDateTime(std::string_view text,
                        const TFormatSettings& settings = DefaultFormatSettings());
TDateTime StrToDate(std::string_view text,
                    const TFormatSettings& settings = DefaultFormatSettings());
TDateTime StrToTime(std::string_view text,
                    const TFormatSettings& settings = DefaultFormatSettings());

}  // namespace xelvantis
