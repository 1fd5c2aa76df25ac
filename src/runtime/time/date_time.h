#pragma once

#include <compare>
#include <cstdint>
#include <optional>

// The Gregorian calendar, years 1 to 9999. Where a Try form gives nothing, the plain form throws
// EConvertError.
namespace xelvantis {

// Days since 1899-12-30. The fraction is the time of day and counts forward from midnight on
// earlier days too: -1.25 is 1899-12-29 06:00.
using TDateTime = double;

inline constexpr int32_t kSecsPerDay = 86'400;
inline constexpr int32_t kMinsPerDay = 1440;
inline constexpr int32_t kMSecsPerDay = 86'400'000;
inline constexpr int32_t kMicrosecondsPerSecond = 1'000'000;
inline constexpr int32_t kDateDelta = 693'594;       // The day number of 1899-12-30.
inline constexpr int32_t kMaxDayNumber = 3'652'059;  // The day number of 9999-12-31.
inline constexpr int32_t kUnixDateDelta = 25'569;    // 1970-01-01 as a TDateTime.
inline constexpr TDateTime kMinDateTime = -693593.99999999;

struct TTimeStamp {
  int32_t Time = 0;  // Milliseconds since midnight.
  int32_t Date = 0;  // Day number: 1 is 0001-01-01.
};

// A date and time field by field, as record buffers hold it. Comparison is in time order.
struct TDateTimeFields {
  uint16_t Year = 0;
  uint16_t Month = 0;
  uint16_t Day = 0;
  uint16_t Hour = 0;
  uint16_t Minute = 0;
  uint16_t Second = 0;
  uint32_t Fractions = 0;  // Microseconds.

  // NOLINTNEXTLINE(modernize-use-nullptr): it sees the 0 that a defaulted comparison implies.
  auto operator<=>(const TDateTimeFields&) const = default;
};
static_assert(sizeof(TDateTimeFields) == 16);

constexpr bool IsLeapYear(int year) {
  return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0);
}
// 0 for a month outside 1 to 12.
int DaysInMonth(int year, int month);

std::optional<TDateTime> TryEncodeDate(int year, int month, int day);
std::optional<TDateTime> TryEncodeTimeEx(int hour, int minute, int second, int millisecond = 0);
std::optional<TDateTime> TryEncodeDateTime(int year, int month, int day, int hour, int minute,
                                           int second, int millisecond = 0);
TDateTime EncodeDate(int year, int month, int day);
TDateTime EncodeTime(int hour, int minute, int second, int millisecond = 0);
TDateTime EncodeDateTime(int year, int month, int day, int hour, int minute, int second,
                         int millisecond = 0);
// Keeps as much of the microseconds as a double can, and never rounds into the next day.
TDateTime EncodeDateTime(const TDateTimeFields& fields);
// The day of `date` at `time`, a fraction of a day.
TDateTime ComposeDateTime(TDateTime date, double time);

// To the nearest millisecond of the same day. Throws EConvertError outside the calendar.
TDateTimeFields DecodeDateTime(TDateTime value);
// The date fields of a day number, or all zeros for one outside the calendar.
TDateTimeFields DecodeDayNumber(int32_t day_number);
// The same with the time, which lies within the day.
TDateTimeFields DecodeDayAndTime(TTimeStamp stamp);
// 1 for Sunday to 7 for Saturday.
int DayOfWeek(TDateTime value);

// To the nearest millisecond of the same day, so at most 23:59:59.999. The day is not checked
// against the calendar; NaN, or a day beyond 32 bits, throws EConvertError.
TTimeStamp DateTimeToTimeStamp(TDateTime value);
// Throws EConvertError for a negative time or a day number below 1.
TDateTime TimeStampToDateTime(TTimeStamp stamp);
// To and from the count day number * kMSecsPerDay + time. A double whose day is beyond 32 bits
// throws EConvertError.
constexpr int64_t TimeStampToMSecs(TTimeStamp stamp) {
  return int64_t{stamp.Date} * kMSecsPerDay + stamp.Time;
}
constexpr TTimeStamp SplitMSecs(int64_t count) {
  return {static_cast<int32_t>(count % kMSecsPerDay), static_cast<int32_t>(count / kMSecsPerDay)};
}
TTimeStamp MSecsToTimeStamp(double milliseconds);

// `value` moved by `days`, which may have a fraction; never before kMinDateTime.
TDateTime AddDateTime(TDateTime value, double days);

// Seconds since 1970-01-01 00:00, rounded down. No zone is applied.
int64_t DateTimeToUnix(TDateTime value);
TDateTime UnixToDateTime(int64_t seconds);

// The `week`-th (above 4: the last) `day_of_week` (0 is Sunday) of a month, at the given time.
TDateTime DayOfWeekInMonth(int year, int month, int day_of_week, int week, int hour, int minute,
                           int second, int millisecond);

TDateTime Now();
TDateTime NowUtc();

// Local time minus UTC: now, or at the local time `local`. A time without a date gets today's.
int GetUtcOffsetSeconds();
int GetUtcOffsetSeconds(TDateTime local);
int GetUtcOffsetMinutes();
inline int GetTimeZoneSeconds() { return GetUtcOffsetSeconds(); }
// By the offset in force at that moment; a time without a date by today's.
TDateTime UtcToLocalTime(TDateTime utc);
TDateTime LocalTimeToUtc(TDateTime local);

}  // namespace xelvantis
