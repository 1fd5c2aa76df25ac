/*
 * Validates, compares and converts timestamps, with or without an offset from UTC. A few
 * predicates on the date, the time and the offset are combined into a strict test, which needs a
 * real day, and a looser one, which also lets an all-zero date through. Ordering values that have
 * offsets goes through SQLTimeStampOffsetToUTC, which relies on SQLTimeStampOffsetMinutes to join
 * the two offset fields into one signed number.
 */
#include "foundation/timestamp/timestamp.h"

#include <chrono>
#include <cstdlib>

#include "foundation/timestamp/messages.h"
#include "runtime/errors/exception.h"
#include "runtime/format/format.h"

namespace xelvantis {
namespace {

// The west limit is tested on the hour field alone, so -12:59 passes; the east limit is tested in
// minutes, so 14:00 (840) passes and 14:01 does not.
constexpr int kWestmostHour = -12;
constexpr int kEastmostHour = 14;

// One nonzero field is enough, so a half-filled date counts as a date and must then be a real one.
bool HasDate(const TSQLTimeStamp& value) { return (value.Year | value.Month | value.Day) != 0; }

bool IsDayOfMonth(const TSQLTimeStamp& value) {
  return value.Day >= 1 && value.Day <= DaysInMonth(value.Year, value.Month);
}

// Year 0 needs its own test, because IsDayOfMonth uses the year only to find the length of the
// month.
bool HasImpossibleDate(const TSQLTimeStamp& value) {
  return HasDate(value) && (value.Year == 0 || !IsDayOfMonth(value));
}

bool IsTimeOfDay(const TSQLTimeStamp& value) {
  return TryEncodeTimeEx(value.Hour, value.Minute, value.Second).has_value();
}

// Minutes must not be negative, since the sign belongs to the hours: -30 with hour 0 is refused.
bool IsOffsetWithinLimit(const TSQLTimeStampOffset& value) {
  return value.TimeZoneMinute >= 0 && value.TimeZoneMinute <= 59 &&
         std::abs(SQLTimeStampOffsetMinutes(value)) <= kEastmostHour * 60;
}

}  // namespace

bool IsValidSQLTimeStamp(const TSQLTimeStamp& value) {
  return IsDayOfMonth(value) && IsTimeOfDay(value);
}

bool IsValidSQLTimeStampOffset(const TSQLTimeStampOffset& value) {
  return IsValidSQLTimeStamp(value) && IsOffsetWithinLimit(value) &&
         value.TimeZoneHour >= kWestmostHour;
}

bool IsPossibleSQLTimeStamp(const TSQLTimeStamp& value) {
  return !HasImpossibleDate(value) && IsTimeOfDay(value);
}

// The date is tested first because its message can show the bad value: 30 February 2023 is
// reported as '2023-02-30'.
void CheckSQLTimeStamp(const TSQLTimeStamp& value) {
  if (HasImpossibleDate(value)) {
    throw EConvertError(Format(kInvalidSQLDate, value.Year, value.Month, value.Day));
  }
  if (!IsTimeOfDay(value)) throw EConvertError(kInvalidSQLDateTime);
}

// Here the limit is the same both ways, so -13:30 passes although IsValidSQLTimeStampOffset
// refuses it.
void CheckSQLTimeStampOffset(const TSQLTimeStampOffset& value) {
  if (!IsPossibleSQLTimeStamp(value) || !IsOffsetWithinLimit(value)) {
    throw EConvertError(kInvalidSQLDateTime);
  }
}

int CompareSQLTimeStamps(const TSQLTimeStamp& a, const TSQLTimeStamp& b) {
  return (a > b) - (a < b);
}

// Noon at +02:00 and 10:00 at +00:00 on the same day give 0, though == finds them different.
int CompareSQLTimeStampOffsets(const TSQLTimeStampOffset& a, const TSQLTimeStampOffset& b) {
  return CompareSQLTimeStamps(SQLTimeStampOffsetToUTC(a), SQLTimeStampOffsetToUTC(b));
}

int SQLTimeStampOffsetMinutes(const TSQLTimeStampOffset& value) {
  // The minutes take the sign of the hours: -5 and 30 give -300 - 30 = -330, not -270.
  return value.TimeZoneHour * 60 + (value.TimeZoneHour < 0 ? -1 : 1) * value.TimeZoneMinute;
}

TSQLTimeStampOffset SQLTimeStampAtOffset(const TSQLTimeStamp& local, int minutes) {
  // Division truncates toward zero, so -330 splits into hours -5 and, by the last line, minutes
  // 30.
  const auto hours = static_cast<int16_t>(minutes / 60);
  // Hour 0 cannot carry a minus sign. For -20 the value is moved to UTC instead, through a
  // temporary whose minutes are negative: 12:00 becomes 12:20 at offset 0.
  if (minutes < 0 && hours == 0) {
    return {SQLTimeStampOffsetToUTC({local, 0, static_cast<int16_t>(minutes)})};
  }
  return {local, hours, static_cast<int16_t>(std::abs(minutes) % 60)};
}

TSQLTimeStamp SQLTimeStampOffsetToUTC(const TSQLTimeStampOffset& value) {
  namespace chrono = std::chrono;
  TSQLTimeStamp utc = value;
  const int offset = SQLTimeStampOffsetMinutes(value);
  if (offset == 0) return utc;

  // Minutes from local midnight, which may fall below 0 or pass 1440. Rounding down keeps the rest
  // positive: 01:30 at +02:00 is -30, which is day -1 and 1410 minutes, or 23:30.
  const chrono::minutes clock(value.Hour * 60 + value.Minute - offset);
  const auto days = chrono::floor<chrono::days>(clock);
  utc.Hour = static_cast<uint16_t>((clock - days).count() / 60);
  utc.Minute = static_cast<uint16_t>((clock - days).count() % 60);
  // A time without a date wraps around the clock, and the day carried is dropped.
  if (!HasDate(value)) return utc;

  // Day numbers are shifted to the 1970 epoch so that the chrono calendar carries over months and
  // years: 00:30 on 1 March 2023 at +01:00 becomes 23:30 on 28 February.
  const int local_days = static_cast<int>(EncodeDate(value.Year, value.Month, value.Day));
  const chrono::year_month_day date(
      chrono::sys_days(days + chrono::days(local_days - kUnixDateDelta)));
  utc.Year = static_cast<uint16_t>(int{date.year()});
  utc.Month = static_cast<uint16_t>(unsigned{date.month()});
  utc.Day = static_cast<uint16_t>(unsigned{date.day()});
  return utc;
}

TSQLTimeStamp DateTimeToSQLTimeStamp(TDateTime value) { return DecodeDateTime(value); }

TSQLTimeStampOffset DateTimeToSQLTimeStampOffset(TDateTime value) {
  // Offsets are kept in whole minutes; odd seconds are dropped by the division.
  return SQLTimeStampAtOffset(DecodeDateTime(value), GetUtcOffsetSeconds(value) / 60);
}

TDateTime SQLTimeStampToDateTime(const TSQLTimeStamp& value) {
  return IsSQLTimeStampBlank(value) ? 0 : EncodeDateTime(value);
}

TDateTime SQLTimeStampOffsetToDateTime(const TSQLTimeStampOffset& value) {
  return SQLTimeStampToDateTime(value);
}

}  // namespace xelvantis
