/*
 * Converts dates, times and timestamps into one another by way of a day number and milliseconds.
 * LoadTimeStamp reads a source into that form with a status, and StoreTimeStamp writes it out in
 * the destination's type. The status travels beside the value throughout, and an invalid value is
 * replaced by 1899-12-30 so that later steps can still compute with it. Values with an offset pass
 * through UTC and the local zone's offset on their way.
 */
#include "typemap/converters/dates/date_times.h"

#include <algorithm>
#include <cstdlib>
#include <optional>

namespace xelvantis::TDataConverters {
namespace {

constexpr int32_t kMinutesPerHour = 60;
constexpr int32_t kSecondsPerMinute = 60;
constexpr int32_t kMSecsPerSecond = 1000;
constexpr int32_t kMSecsPerMinute = kSecondsPerMinute * kMSecsPerSecond;
constexpr int32_t kMSecsPerHour = kMinutesPerHour * kMSecsPerMinute;
constexpr uint32_t kMicrosecondsPerMSec = 1000;

// The two differ only in status: this one is for plain dates and times, the next for SQL
// timestamps.
constexpr TChecked<TTimeStamp> kInvalidDateTime = {kZeroTimeStamp, csInvalidDateTimeValue};
constexpr TChecked<TTimeStamp> kInvalidTimeStamp = {kZeroTimeStamp, csInvalidSQLTimeStampValue};

constexpr bool InCalendar(int64_t milliseconds) {
  // The range is half open, from the first millisecond of day 1 up to, but without, the day after
  // kMaxDayNumber, so 23:59:59.999 on the last day is inside.
  return milliseconds >= TimeStampToMSecs({0, 1}) &&
         milliseconds < TimeStampToMSecs({0, kMaxDayNumber + 1});
}

// The local zone's offset at a moment in UTC, in whole minutes.
int64_t LocalOffsetMinutesAt(int64_t utc_milliseconds) {
  TTimeStamp probe = SplitMSecs(utc_milliseconds);
  probe.Time = std::max(probe.Time - probe.Time % kMSecsPerSecond, 0);
  // Keeping a day's distance from both ends lets the zone shift go either way. The clamp affects
  // only which offset is looked up, not the caller's moment.
  probe.Date = std::clamp(probe.Date, 2, kMaxDayNumber - 1);  // its local time must exist too
  const TTimeStamp local = DateTimeToTimeStamp(UtcToLocalTime(TimeStampToDateTime(probe)));
  // A zone 5 hours 30 minutes ahead differs by 19,800,000 ms, which gives 330; zones behind UTC
  // give negative minutes.
  return (TimeStampToMSecs(local) - TimeStampToMSecs(probe)) / kMSecsPerMinute;
}

TChecked<int32_t> DateOf(const TChecked<TTimeStamp>& stamp) {
  const auto [time, day] = stamp.Value;
  return {day, FirstProblem(stamp.Status, time != 0 ? csDataTruncated : csSuccess)};
}

TChecked<int32_t> TimeOf(const TChecked<TTimeStamp>& stamp) {
  const auto [time, day] = stamp.Value;
  // Day 0 and kDateDelta both mean that there is no date: LoadTimeStamp gives a bare time the day
  // kDateDelta, and a millisecond count below one day has day 0.
  return {time,
          FirstProblem(stamp.Status, day != 0 && day != kDateDelta ? csDataTruncated : csSuccess)};
}

template <class T>
TConvertStatus Replace(T& value, const TChecked<T>& checked) {
  // The value is overwritten even when the status is a failure, so the substitute takes the place
  // of the bad value.
  value = checked.Value;
  return checked.Status;
}

}  // namespace

TChecked<TSQLTimeStamp> CheckSQLTimeStampCopy(const TSQLTimeStamp& value) {
  if (IsPossibleSQLTimeStamp(value)) return {value};
  return {kZeroSQLTimeStamp, csInvalidSQLTimeStampValue};
}

TChecked<TSQLTimeStampOffset> CheckSQLTimeStampOffsetCopy(TSQLTimeStampOffset value) {
  auto [local, status] = CheckSQLTimeStampCopy(value);
  if (status == csSuccess &&
      (value.TimeZoneMinute < 0 || value.TimeZoneMinute >= kMinutesPerHour)) {
    // Only the minutes are reset; the clock fields and the offset hour stay. 10:00 +02:75 becomes
    // 10:00 +02:00 with an invalid status.
    value.TimeZoneMinute = 0;
    status = csInvalidSQLTimeStampValue;
  }
  return {{local, value.TimeZoneHour, value.TimeZoneMinute}, status};
}

TConvertStatus CheckSQLTimeStamp(TSQLTimeStamp& value) {
  return Replace(value, CheckSQLTimeStampCopy(value));
}

TConvertStatus CheckSQLTimeStampOffset(TSQLTimeStampOffset& value) {
  return Replace(value, CheckSQLTimeStampOffsetCopy(value));
}

bool IsDateTimeImage(double milliseconds) {
  constexpr auto kEnd = static_cast<double>(TimeStampToMSecs({0, kMaxDayNumber + 1}));
  // The lower bound is -1 because the later cast cuts toward zero, which turns -0.5 into 0. NaN
  // fails both comparisons.
  return milliseconds > -1 && milliseconds < kEnd;
}

TChecked<TTimeStamp> MSecsToTimeStampChecked(double milliseconds) {
  // This has to precede the cast, since converting a double that int64_t cannot hold is undefined.
  if (!IsDateTimeImage(milliseconds)) return kInvalidDateTime;
  return {SplitMSecs(static_cast<int64_t>(milliseconds))};
}

TChecked<TTimeStamp> SQLTimeStampToTimeStamp(const TSQLTimeStamp& value) {
  if (IsSQLTimeStampBlank(value)) return {kZeroTimeStamp};
  const std::optional<TDateTime> day = TryEncodeDate(value.Year, value.Month, value.Day);
  // A time without a date fails here for want of a day to encode, although CheckSQLTimeStampCopy
  // accepts it.
  if (!day || !IsPossibleSQLTimeStamp(value) || value.Fractions >= kMicrosecondsPerSecond) {
    return kInvalidTimeStamp;
  }
  // 10:20:30.125999 becomes 36,000,000 + 1,200,000 + 30,000 + 125 = 37,230,125; the last 999
  // microseconds are dropped.
  const int32_t time = value.Hour * kMSecsPerHour + value.Minute * kMSecsPerMinute +
                       value.Second * kMSecsPerSecond +
                       static_cast<int32_t>(value.Fractions / kMicrosecondsPerMSec);
  return {{time, static_cast<int32_t>(*day) + kDateDelta}};
}

TChecked<TTimeStamp> SQLTimeStampOffsetToTimeStamp(const TSQLTimeStampOffset& value) {
  const auto [stamp, status] = SQLTimeStampToTimeStamp(value);
  // The first conversion looks only at the clock fields, so the offset needs this check of its
  // own.
  if (status != csSuccess || CheckSQLTimeStampOffsetCopy(value).Status != csSuccess) {
    return kInvalidTimeStamp;
  }
  // Subtracting the offset gives UTC, and adding the local one gives local time: 12:00 +02:00 is
  // 10:00 UTC, or 05:00 in a zone five hours behind.
  const int64_t utc =
      TimeStampToMSecs(stamp) - int64_t{SQLTimeStampOffsetMinutes(value)} * kMSecsPerMinute;
  const int64_t local = utc + LocalOffsetMinutesAt(utc) * kMSecsPerMinute;
  return InCalendar(local) ? TChecked<TTimeStamp>{SplitMSecs(local)} : kInvalidTimeStamp;
}

TChecked<TTimeStamp> LoadTimeStamp(TDataType source, const void* address) {
  switch (source) {
    case dtDate: {
      const auto day = Load<int32_t>(address);
      return day > 0 && day <= kMaxDayNumber ? TChecked<TTimeStamp>{{0, day}} : kInvalidDateTime;
    }
    case dtTime: {
      const auto time = Load<int32_t>(address);
      // There is no upper limit; 24 hours or more stay in the time until TimeStampToSQLTimeStamp
      // carries them into the day.
      return time >= 0 ? TChecked<TTimeStamp>{{time, kDateDelta}} : kInvalidDateTime;
    }
    case dtDateTime: return MSecsToTimeStampChecked(Load<double>(address));
    case dtSQLTimeStamp: return SQLTimeStampToTimeStamp(Load<TSQLTimeStamp>(address));
    default: return SQLTimeStampOffsetToTimeStamp(Load<TSQLTimeStampOffset>(address));
  }
}

TChecked<int32_t> SQLTimeStampToDate(const TSQLTimeStamp& value) {
  return DateOf(SQLTimeStampToTimeStamp(value));
}

TChecked<int32_t> SQLTimeStampToTime(const TSQLTimeStamp& value) {
  return TimeOf(SQLTimeStampToTimeStamp(value));
}

TChecked<TSQLTimeStamp> TimeStampToSQLTimeStamp(const TChecked<TTimeStamp>& stamp) {
  // Joining and splitting again normalizes the time: 90,000,000 ms on 1899-12-30 becomes 01:00 on
  // 1899-12-31.
  const int64_t milliseconds = TimeStampToMSecs(stamp.Value);
  if (!InCalendar(milliseconds)) return {kZeroSQLTimeStamp, csInvalidDateTimeValue};
  return {DecodeDayAndTime(SplitMSecs(milliseconds)), stamp.Status};
}

TChecked<TSQLTimeStampOffset> TimeStampToSQLTimeStampOffset(const TChecked<TTimeStamp>& stamp) {
  return SQLTimeStampToOffset(TimeStampToSQLTimeStamp(stamp));
}

TChecked<TSQLTimeStampOffset> SQLTimeStampToOffset(const TChecked<TSQLTimeStamp>& local) {
  // The status is left out on purpose of the lookup: a value that names no moment still gets an
  // offset, the one found for kZeroTimeStamp.
  const TTimeStamp stamp = SQLTimeStampToTimeStamp(local.Value).Value;
  const int minutes = GetUtcOffsetSeconds(TimeStampToDateTime(stamp)) / kSecondsPerMinute;
  return {SQLTimeStampAtOffset(local.Value, minutes), local.Status};
}

TChecked<TSQLTimeStamp> SQLTimeStampOffsetToLocal(const TSQLTimeStampOffset& value) {
  const auto [checked, status] = CheckSQLTimeStampOffsetCopy(value);
  // Converting the checked copy means that bad offset minutes, now 0, still give a local time,
  // while the first status reports them.
  TChecked<TSQLTimeStamp> local = TimeStampToSQLTimeStamp(SQLTimeStampOffsetToTimeStamp(checked));
  // The way through milliseconds cuts .123456 to .123. The shift is in whole minutes, so the
  // original fraction can be put back; after a failure the substitute stays without one.
  if (local.Status == csSuccess) local.Value.Fractions = checked.Fractions;
  return {local.Value, FirstProblem(status, local.Status)};
}

TConvertStatus StoreTimeStamp(const TChecked<TTimeStamp>& stamp, TDataType dest,
                              const TConvertInfo& info) {
  switch (dest) {
    case dtDate: return Deliver(DateOf(stamp), info);
    case dtTime: return Deliver(TimeOf(stamp), info);
    case dtDateTime:
      return Deliver<double>({static_cast<double>(TimeStampToMSecs(stamp.Value)), stamp.Status},
                             info);
    case dtSQLTimeStamp: return Deliver(TimeStampToSQLTimeStamp(stamp), info);
    default: return Deliver(TimeStampToSQLTimeStampOffset(stamp), info);
  }
}

}  // namespace xelvantis::TDataConverters
