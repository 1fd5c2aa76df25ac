#include "runtime/time/date_time.h"

#include <time.h>

#include <algorithm>
#include <cfloat>
#include <chrono>
#include <cmath>

#include "runtime/errors/exception.h"
#include "runtime/messages.h"
#include "runtime/numbers/number.h"
#include "runtime/numbers/parsing.h"

namespace xelvantis {
namespace {

namespace chrono = std::chrono;

constexpr int kLastYear = 9999;
constexpr int32_t kUnixDayNumber = kDateDelta + kUnixDateDelta;
constexpr double kMostDays = INT32_MAX - kDateDelta;

bool InRange(int value, int low, int high) { return value >= low && value <= high; }

[[noreturn]] void RaiseNotADateTime(double value) {
  throw EConvertError(Format(kNotADateTime, FloatToStr(value)));
}

double TimeOfDay(TDateTime value) { return std::abs(value - std::trunc(value)); }

// Far from 1899 a double is too coarse for the day's last microseconds, which would round up.
TDateTime WithinDay(double day, double time) {
  const TDateTime result = ComposeDateTime(day, time);
  return std::trunc(result) == day ? result : std::nextafter(result, 0.0);
}

int OffsetAt(time_t moment) {
  tm local{};
  return localtime_r(&moment, &local) ? static_cast<int>(local.tm_gmtoff) : 0;
}

bool IsTimeOnly(TDateTime value) { return std::abs(value) < 1; }

TDateTime AddSeconds(TDateTime value, int seconds) {
  return AddDateTime(value, static_cast<double>(seconds) / kSecsPerDay);
}

}  // namespace

int DaysInMonth(int year, int month) {
  constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (!InRange(month, 1, 12)) return 0;
  return kDays[month - 1] + (month == 2 && IsLeapYear(year));
}

std::optional<TDateTime> TryEncodeDate(int year, int month, int day) {
  if (!InRange(year, 1, kLastYear) || !InRange(day, 1, DaysInMonth(year, month))) {
    return std::nullopt;
  }
  const chrono::sys_days date = chrono::year(year) / month / day;
  return date.time_since_epoch().count() + kUnixDateDelta;
}

std::optional<TDateTime> TryEncodeTimeEx(int hour, int minute, int second, int millisecond) {
  if (!InRange(hour, 0, 23) || !InRange(minute, 0, 59) || !InRange(second, 0, 59) ||
      !InRange(millisecond, 0, 999)) {
    return std::nullopt;
  }
  return (((hour * 60 + minute) * 60 + second) * 1000.0 + millisecond) / kMSecsPerDay;
}

std::optional<TDateTime> TryEncodeDateTime(int year, int month, int day, int hour, int minute,
                                           int second, int millisecond) {
  const auto date = TryEncodeDate(year, month, day);
  const auto time = TryEncodeTimeEx(hour, minute, second, millisecond);
  if (!date || !time) return std::nullopt;
  return ComposeDateTime(*date, *time);
}

TDateTime EncodeDate(int year, int month, int day) {
  return OrRaise(TryEncodeDate(year, month, day), kInvalidDateEncode);
}

TDateTime EncodeTime(int hour, int minute, int second, int millisecond) {
  return OrRaise(TryEncodeTimeEx(hour, minute, second, millisecond), kInvalidTimeEncode);
}

TDateTime EncodeDateTime(int year, int month, int day, int hour, int minute, int second,
                         int millisecond) {
  return OrRaise(TryEncodeDateTime(year, month, day, hour, minute, second, millisecond),
                 kInvalidDateEncode);
}

TDateTime EncodeDateTime(const TDateTimeFields& fields) {
  const TDateTime date = EncodeDate(fields.Year, fields.Month, fields.Day);
  const double time = EncodeTime(fields.Hour, fields.Minute, fields.Second,
                                 static_cast<int>(fields.Fractions / 1000)) +
                      fields.Fractions % 1000 / (1000.0 * kMSecsPerDay);
  return WithinDay(date, time);
}

TDateTime ComposeDateTime(TDateTime date, double time) {
  const double day = std::trunc(date);
  return day >= 0 ? day + time : day - time;
}

TDateTimeFields DecodeDayNumber(int32_t day_number) {
  if (!InRange(day_number, 1, kMaxDayNumber)) return {};
  const chrono::year_month_day date{chrono::sys_days(chrono::days(day_number - kUnixDayNumber))};
  return {.Year = static_cast<uint16_t>(int{date.year()}),
          .Month = static_cast<uint16_t>(unsigned{date.month()}),
          .Day = static_cast<uint16_t>(unsigned{date.day()})};
}

TDateTimeFields DecodeDayAndTime(TTimeStamp stamp) {
  TDateTimeFields fields = DecodeDayNumber(stamp.Date);
  // Within the day, so never negative: unsigned division is the shorter.
  const auto time = static_cast<uint32_t>(stamp.Time);
  const uint32_t seconds = time / 1000;
  fields.Hour = static_cast<uint16_t>(seconds / 3600);
  fields.Minute = static_cast<uint16_t>(seconds / 60 % 60);
  fields.Second = static_cast<uint16_t>(seconds % 60);
  fields.Fractions = time % 1000 * 1000;
  return fields;
}

TDateTimeFields DecodeDateTime(TDateTime value) {
  const TDateTimeFields fields = DecodeDayAndTime(DateTimeToTimeStamp(value));
  if (fields.Year == 0) RaiseNotADateTime(value);
  return fields;
}

int DayOfWeek(TDateTime value) { return (DateTimeToTimeStamp(value).Date % 7 + 7) % 7 + 1; }

TTimeStamp DateTimeToTimeStamp(TDateTime value) {
  if (!(std::abs(value) < kMostDays)) RaiseNotADateTime(value);
  // The day fits 32 bits, so its integer is the double's whole part, without std::trunc.
  const auto day = static_cast<int32_t>(value);
  // Rounds half away from zero, as lround does, without its call: the fraction of a
  // non-negative double is exact.
  const double milliseconds = std::abs(value - day) * kMSecsPerDay;
  auto time = static_cast<int32_t>(milliseconds);
  if (milliseconds - time >= 0.5) ++time;
  return {.Time = std::min(time, kMSecsPerDay - 1), .Date = day + kDateDelta};
}

TDateTime TimeStampToDateTime(TTimeStamp stamp) {
  if (stamp.Time < 0 || stamp.Date <= 0) {
    throw EConvertError(Format(kNotATimeStamp, stamp.Date, stamp.Time));
  }
  return ComposeDateTime(stamp.Date - kDateDelta, static_cast<double>(stamp.Time) / kMSecsPerDay);
}

TTimeStamp MSecsToTimeStamp(double milliseconds) {
  if (!(std::abs(milliseconds / kMSecsPerDay) < kMostDays)) RaiseNotADateTime(milliseconds);
  return SplitMSecs(static_cast<int64_t>(milliseconds));
}

TDateTime AddDateTime(TDateTime value, double days) {
  double day = std::trunc(value) + std::trunc(days);
  double time = TimeOfDay(value) + (days - std::trunc(days));
  // A sum that misses midnight only by the error of its terms must not fall on the day before.
  const double error = (std::abs(value) + std::abs(days) + 1) * DBL_EPSILON;
  if (std::abs(time - std::round(time)) <= error) time = std::round(time);
  day += std::floor(time);
  return std::max(WithinDay(day, time - std::floor(time)), kMinDateTime);
}

int64_t DateTimeToUnix(TDateTime value) {
  const TTimeStamp stamp = DateTimeToTimeStamp(value);
  return (int64_t{stamp.Date} - kUnixDayNumber) * kSecsPerDay + stamp.Time / 1000;
}

TDateTime UnixToDateTime(int64_t seconds) {
  const auto days = chrono::floor<chrono::days>(chrono::seconds(seconds)).count();
  const int64_t time = (seconds % kSecsPerDay + kSecsPerDay) % kSecsPerDay;
  return ComposeDateTime(static_cast<double>(days + kUnixDateDelta),
                         static_cast<double>(time) / kSecsPerDay);
}

TDateTime DayOfWeekInMonth(int year, int month, int day_of_week, int week, int hour, int minute,
                           int second, int millisecond) {
  const int first = (day_of_week + 8 - DayOfWeek(EncodeDate(year, month, 1))) % 7 + 1;
  int day = first + 7 * (std::min(week, 5) - 1);
  if (day > DaysInMonth(year, month)) day -= 7;
  return EncodeDateTime(year, month, day, hour, minute, second, millisecond);
}

TDateTime Now() { return UtcToLocalTime(NowUtc()); }

TDateTime NowUtc() {
  const chrono::duration<double, chrono::days::period> days =
      chrono::system_clock::now().time_since_epoch();
  return days.count() + kUnixDateDelta;
}

int GetUtcOffsetSeconds() { return OffsetAt(time(nullptr)); }

int GetUtcOffsetSeconds(TDateTime local) {
  if (IsTimeOnly(local)) return GetUtcOffsetSeconds();
  // Near a change, a time that occurs twice or never gets the offset from before it.
  const int64_t clock = DateTimeToUnix(local);
  const int before = OffsetAt(clock - kSecsPerDay);
  const int after = OffsetAt(clock - before);
  return OffsetAt(clock - after) == after ? after : before;
}

int GetUtcOffsetMinutes() { return GetUtcOffsetSeconds() / 60; }

TDateTime UtcToLocalTime(TDateTime utc) {
  return AddSeconds(utc, IsTimeOnly(utc) ? GetUtcOffsetSeconds() : OffsetAt(DateTimeToUnix(utc)));
}

TDateTime LocalTimeToUtc(TDateTime local) { return AddSeconds(local, -GetUtcOffsetSeconds(local)); }

}  // namespace xelvantis
