#pragma once

#include <cstdint>

#include "binding/client/client_types.h"
#include "runtime/numbers/decimal.h"
#include "runtime/time/date_time.h"

// Between the client library's dates, times and scaled integers and the engine's values.
namespace xelvantis {

// The ISC_DATE of the engine's day 0.
inline constexpr int32_t kClientDateDelta = 15'018;
// A tick is the unit of ISC_TIME.
inline constexpr uint32_t kMicrosecondsPerTick = 100;
inline constexpr uint32_t kTicksPerMillisecond = 10;
inline constexpr uint32_t kTicksPerSecond = 10'000;
inline constexpr uint32_t kTicksPerDay = 864'000'000;

constexpr TDateTime DecodeDate(ISC_DATE date) {
  return static_cast<double>(date) - kClientDateDelta;
}
constexpr TDateTime DecodeTime(ISC_TIME time) { return static_cast<double>(time) / kTicksPerDay; }
constexpr TDateTime DecodeTimeStamp(ISC_TIMESTAMP value) {
  const TDateTime day = DecodeDate(value.timestamp_date);
  const TDateTime time = DecodeTime(value.timestamp_time);
  return day >= 0 ? day + time : day - time;
}

// To the nearest millisecond.
ISC_TIMESTAMP EncodeTimeStamp(TDateTime value);
inline ISC_DATE EncodeDate(TDateTime value) { return EncodeTimeStamp(value).timestamp_date; }
inline ISC_TIME EncodeTime(TDateTime value) { return EncodeTimeStamp(value).timestamp_time; }

// Exact to the tick. A time without a date falls on the engine's day 0; an impossible date throws.
ISC_TIMESTAMP EncodeTimeStamp(const TDateTimeFields& fields);
TDateTimeFields DecodeTimeStampFields(ISC_TIMESTAMP value);

// The value at `data` of a date, time or timestamp type. One with a zone gives the local time.
TDateTime LoadClientDateTime(const void* data, int sql_type);
// The value at `data` of one of the three integer types.
int64_t LoadClientInteger(const void* data, int sql_type);

// The value / 10^scale.
inline TDecimalRecord IntToBcd(int64_t value, int scale) { return Int64ToBcd(value, scale); }

}  // namespace xelvantis
