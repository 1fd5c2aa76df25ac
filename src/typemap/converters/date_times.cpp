#include "typemap/converters/date_times.h"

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

constexpr TChecked<TTimeStamp> kInvalidDateTime = {kZeroTimeStamp, csInvalidDateTimeValue};
constexpr TChecked<TTimeStamp> kInvalidTimeStamp = {kZeroTimeStamp, csInvalidSQLTimeStampValue};

constexpr TTimeStamp SplitMSecs(int64_t count) {
  return {static_cast<int32_t>(count % kMSecsPerDay), static_cast<int32_t>(count / kMSecsPerDay)};
}

constexpr bool InCalendar(int64_t milliseconds) {
  return milliseconds >= TimeStampToMSecs({0, 1}) &&
         milliseconds < TimeStampToMSecs({0, kMaxDayNumber + 1});
}

TChecked<TTimeStamp> MSecsToTimeStampChecked(double milliseconds) {
  constexpr auto kLimit = static_cast<double>(TimeStampToMSecs({0, INT32_MAX}));
  if (!(milliseconds > -1 && milliseconds < kLimit)) return kInvalidDateTime;
  return {SplitMSecs(static_cast<int64_t>(milliseconds))};
}

// `value` has passed its check, which still lets through some that name no moment.
TChecked<TTimeStamp> SQLTimeStampToTimeStamp(const TSQLTimeStamp& value) {
  if (IsSQLTimeStampBlank(value)) return {kZeroTimeStamp};
  const std::optional<TDateTime> day = TryEncodeDate(value.Year, value.Month, value.Day);
  if (!day || value.Fractions >= kMicrosecondsPerSecond) return kInvalidTimeStamp;
  const int32_t time = value.Hour * kMSecsPerHour + value.Minute * kMSecsPerMinute +
                       value.Second * kMSecsPerSecond +
                       static_cast<int32_t>(value.Fractions / kMicrosecondsPerMSec);
  return {{time, static_cast<int32_t>(*day) + kDateDelta}};
}

// The local zone's offset at a moment in UTC, in whole minutes.
int64_t LocalOffsetMinutesAt(int64_t utc_milliseconds) {
  TTimeStamp probe = SplitMSecs(utc_milliseconds);
  probe.Time = std::max(probe.Time - probe.Time % kMSecsPerSecond, 0);
  probe.Date = std::clamp(probe.Date, 2, kMaxDayNumber - 1);  // its local time must exist too
  const TTimeStamp local = DateTimeToTimeStamp(UtcToLocalTime(TimeStampToDateTime(probe)));
  return (TimeStampToMSecs(local) - TimeStampToMSecs(probe)) / kMSecsPerMinute;
}

TChecked<TTimeStamp> SQLTimeStampOffsetToTimeStamp(const TSQLTimeStampOffset& value) {
  const auto [stamp, status] = SQLTimeStampToTimeStamp(value);
  if (status != csSuccess) return kInvalidTimeStamp;
  const int64_t utc =
      TimeStampToMSecs(stamp) - int64_t{SQLTimeStampOffsetMinutes(value)} * kMSecsPerMinute;
  const int64_t local = utc + LocalOffsetMinutesAt(utc) * kMSecsPerMinute;
  return InCalendar(local) ? TChecked<TTimeStamp>{SplitMSecs(local)} : kInvalidTimeStamp;
}

// A timestamp that names no moment gets today's offset.
TChecked<TSQLTimeStampOffset> SQLTimeStampToOffset(const TChecked<TSQLTimeStamp>& checked) {
  const TTimeStamp stamp = SQLTimeStampToTimeStamp(checked.Value).Value;
  const int minutes = GetUtcOffsetSeconds(TimeStampToDateTime(stamp)) / kSecondsPerMinute;
  return {{checked.Value, static_cast<int16_t>(minutes / kMinutesPerHour),
           static_cast<int16_t>(std::abs(minutes) % kMinutesPerHour)},
          checked.Status};
}

}  // namespace

TChecked<TSQLTimeStamp> CheckSQLTimeStampCopy(const TSQLTimeStamp& value) {
  const bool no_date = value.Year == 0 && value.Month == 0 && value.Day == 0;
  const bool real_date =
      value.Year != 0 && value.Day != 0 && value.Day <= DaysInMonth(value.Year, value.Month);
  if ((no_date || real_date) && TryEncodeTimeEx(value.Hour, value.Minute, value.Second)) {
    return {value};
  }
  return {kZeroSQLTimeStamp, csInvalidSQLTimeStampValue};
}

TChecked<TSQLTimeStampOffset> CheckSQLTimeStampOffsetCopy(TSQLTimeStampOffset value) {
  auto [local, status] = CheckSQLTimeStampCopy(value);
  if (status == csSuccess &&
      (value.TimeZoneMinute < 0 || value.TimeZoneMinute >= kMinutesPerHour)) {
    value.TimeZoneMinute = 0;
    status = csInvalidSQLTimeStampValue;
  }
  return {{local, value.TimeZoneHour, value.TimeZoneMinute}, status};
}

TChecked<TTimeStamp> LoadTimeStamp(TDataType source, const void* address) {
  switch (source) {
    case dtDate: {
      const auto day = Load<int32_t>(address);
      return day > 0 ? TChecked<TTimeStamp>{{0, day}} : kInvalidDateTime;
    }
    case dtTime: {
      const auto time = Load<int32_t>(address);
      return time >= 0 ? TChecked<TTimeStamp>{{time, kDateDelta}} : kInvalidDateTime;
    }
    case dtDateTime: return MSecsToTimeStampChecked(Load<double>(address));
    case dtSQLTimeStamp: {
      const auto [value, status] = CheckSQLTimeStampCopy(Load<TSQLTimeStamp>(address));
      return status == csSuccess ? SQLTimeStampToTimeStamp(value) : kInvalidTimeStamp;
    }
    default: {
      const auto [value, status] = CheckSQLTimeStampOffsetCopy(Load<TSQLTimeStampOffset>(address));
      return status == csSuccess ? SQLTimeStampOffsetToTimeStamp(value) : kInvalidTimeStamp;
    }
  }
}

TChecked<TSQLTimeStamp> TimeStampToSQLTimeStamp(const TChecked<TTimeStamp>& stamp) {
  const int64_t milliseconds = TimeStampToMSecs(stamp.Value);
  if (!InCalendar(milliseconds)) return {kZeroSQLTimeStamp, csInvalidDateTimeValue};
  const auto [time, day] = SplitMSecs(milliseconds);
  TSQLTimeStamp value = DecodeDayNumber(day);
  value.Hour = static_cast<uint16_t>(time / kMSecsPerHour);
  value.Minute = static_cast<uint16_t>(time % kMSecsPerHour / kMSecsPerMinute);
  value.Second = static_cast<uint16_t>(time % kMSecsPerMinute / kMSecsPerSecond);
  value.Fractions = static_cast<uint32_t>(time % kMSecsPerSecond) * kMicrosecondsPerMSec;
  return {value, stamp.Status};
}

TConvertStatus StoreTimeStamp(const TChecked<TTimeStamp>& stamp, TDataType dest,
                              const TConvertInfo& info) {
  const auto [time, day] = stamp.Value;
  const auto dropping = [&](bool dropped) {
    return FirstProblem(stamp.Status, dropped ? csDataTruncated : csSuccess);
  };
  switch (dest) {
    case dtDate: return Deliver<int32_t>({day, dropping(time != 0)}, info);
    case dtTime: return Deliver<int32_t>({time, dropping(day != 0 && day != kDateDelta)}, info);
    case dtDateTime:
      return Deliver<double>({static_cast<double>(TimeStampToMSecs(stamp.Value)), stamp.Status},
                             info);
    case dtSQLTimeStamp: return Deliver(TimeStampToSQLTimeStamp(stamp), info);
    default: return Deliver(SQLTimeStampToOffset(TimeStampToSQLTimeStamp(stamp)), info);
  }
}

TConvertStatus PlainTimeStampToOffset(const TConvertInfo& info) {
  return Deliver(SQLTimeStampToOffset(CheckSQLTimeStampCopy(Load<TSQLTimeStamp>(info.Source))),
                 info);
}

TConvertStatus OffsetTimeStampToPlain(const TConvertInfo& info) {
  const auto [value, status] = CheckSQLTimeStampOffsetCopy(Load<TSQLTimeStampOffset>(info.Source));
  TChecked<TSQLTimeStamp> local = TimeStampToSQLTimeStamp(SQLTimeStampOffsetToTimeStamp(value));
  if (local.Status == csSuccess) local.Value.Fractions = value.Fractions;
  local.Status = FirstProblem(status, local.Status);
  return Deliver(local, info);
}

}  // namespace xelvantis::TDataConverters
