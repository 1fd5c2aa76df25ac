#pragma once

#include <cstdint>

#include "runtime/time/date_time.h"

namespace xelvantis {

// A TIMESTAMP value: Year, Month, Day, Hour, Minute, Second and Fractions, which is microseconds.
// With every field 0 it is blank.
using TSQLTimeStamp = TDateTimeFields;

// A local time and its offset from UTC. The hours carry the offset's sign, so one of less than an
// hour is positive. Equality is of the fields; CompareSQLTimeStampOffsets compares the moments.
struct TSQLTimeStampOffset : TSQLTimeStamp {
  int16_t TimeZoneHour = 0;
  int16_t TimeZoneMinute = 0;

  bool operator==(const TSQLTimeStampOffset&) const = default;
  void operator<=>(const TSQLTimeStampOffset&) const = delete;
};
static_assert(sizeof(TSQLTimeStampOffset) == 20);

inline constexpr TSQLTimeStamp NullSQLTimeStamp;
inline constexpr TSQLTimeStampOffset NullSQLTimeStampOffset;

inline bool IsSQLTimeStampBlank(const TSQLTimeStamp& value) { return value == NullSQLTimeStamp; }
inline bool IsSQLTimeStampOffsetBlank(const TSQLTimeStampOffset& value) {
  return value == NullSQLTimeStampOffset;
}

// A real day and time, and an offset from -12:59 to +14:00. Year and Fractions are not tested.
bool IsValidSQLTimeStamp(const TSQLTimeStamp& value);
bool IsValidSQLTimeStampOffset(const TSQLTimeStampOffset& value);

// Blank, a time without a date, or a real date and time.
bool IsPossibleSQLTimeStamp(const TSQLTimeStamp& value);

// Throw EConvertError for a value that is not possible, or an offset beyond 14 hours.
void CheckSQLTimeStamp(const TSQLTimeStamp& value);
void CheckSQLTimeStampOffset(const TSQLTimeStampOffset& value);

// -1, 0 or 1.
int CompareSQLTimeStamps(const TSQLTimeStamp& a, const TSQLTimeStamp& b);
int CompareSQLTimeStampOffsets(const TSQLTimeStampOffset& a, const TSQLTimeStampOffset& b);

// The offset as signed minutes.
int SQLTimeStampOffsetMinutes(const TSQLTimeStampOffset& value);
// `local` at an offset of signed minutes. One of less than an hour west, as a few old local times
// have, has no form and gives the same moment in UTC.
TSQLTimeStampOffset SQLTimeStampAtOffset(const TSQLTimeStamp& local, int minutes);
// At the ends of the calendar the result may lie in year 0 or 10000.
TSQLTimeStamp SQLTimeStampOffsetToUTC(const TSQLTimeStampOffset& value);

// To the nearest millisecond. The second form adds the local offset in force at `value`.
TSQLTimeStamp DateTimeToSQLTimeStamp(TDateTime value);
TSQLTimeStampOffset DateTimeToSQLTimeStampOffset(TDateTime value);
// 0 for a blank value; EConvertError for an impossible one. The offset is ignored.
TDateTime SQLTimeStampToDateTime(const TSQLTimeStamp& value);
TDateTime SQLTimeStampOffsetToDateTime(const TSQLTimeStampOffset& value);

}  // namespace xelvantis
