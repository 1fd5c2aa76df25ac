#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "runtime/time/date_time.h"

// The dates of mail and HTTP headers. The readers never throw.
namespace xelvantis {

struct TInternetDate {
  TDateTime Value;        // As written, whatever the zone.
  std::string_view Zone;  // Borrowed from the text.
};

// Reads the layouts of RFC 1123, RFC 850 and asctime, and their common variations.
std::optional<TInternetDate> ParseInternetDate(std::string_view text);
// As written, and moved from its zone to local time. 0 when the text does not read.
TDateTime InternetStrToDateTime(std::string_view text);
TDateTime InternetStrToLocalDateTime(std::string_view text);

// "Sun, 06 Nov 1994 08:49:37 GMT". The value is not converted to UTC.
std::string DateTimeToInternetStr(TDateTime value);
// "Sun, 6 Nov 1994 08:49:37 +0100", with the local offset.
std::string DateTimeToInternetStrLocal(bool use_gmt, TDateTime value);
// "-0530"; no offset is "GMT" with `use_gmt`.
std::string UtcOffsetToText(int minutes, bool use_gmt);

// 1 for "Sun" to 7; 1 to 12 for a month's abbreviation in several languages. Otherwise 0.
int DayNameToIndex(std::string_view name);
int MonthNameToIndex(std::string_view name);
// "+0100" for "CET"; "-0000" for an unknown name.
std::string ZoneNameToOffset(std::string_view name);
// The offset of "+05", "+0530", "+05:30" or a zone's name as a fraction of a day; otherwise 0.
double ZoneOffsetToDays(std::string_view text);

}  // namespace xelvantis
