#include "binding/client/exchange/conversions.h"

#include "binding/client/client_codes.h"
#include "binding/client/exchange/time_zones.h"
#include "runtime/text/bytes.h"

namespace xelvantis {
namespace {

constexpr int32_t kDayNumberOfClientEpoch = kDateDelta - kClientDateDelta;

}  // namespace

ISC_TIMESTAMP EncodeTimeStamp(TDateTime value) {
  const TTimeStamp stamp = DateTimeToTimeStamp(value);
  return {static_cast<ISC_DATE>(int64_t{stamp.Date} - kDayNumberOfClientEpoch),
          stamp.Time * kTicksPerMillisecond};
}

ISC_TIMESTAMP EncodeTimeStamp(const TDateTimeFields& fields) {
  const bool has_date = fields.Year != 0 || fields.Month != 0 || fields.Day != 0;
  const TDateTime day = has_date ? EncodeDate(fields.Year, fields.Month, fields.Day) : 0;
  const uint32_t seconds = (fields.Hour * 60U + fields.Minute) * 60U + fields.Second;
  return {static_cast<ISC_DATE>(day) + kClientDateDelta,
          seconds * kTicksPerSecond + fields.Fractions / kMicrosecondsPerTick};
}

TDateTimeFields DecodeTimeStampFields(ISC_TIMESTAMP value) {
  TDateTimeFields fields = DecodeDayNumber(
      static_cast<int32_t>(int64_t{value.timestamp_date} + kDayNumberOfClientEpoch));
  const uint32_t seconds = value.timestamp_time / kTicksPerSecond;
  fields.Hour = static_cast<uint16_t>(seconds / 3600);
  fields.Minute = static_cast<uint16_t>(seconds / 60 % 60);
  fields.Second = static_cast<uint16_t>(seconds % 60);
  fields.Fractions = value.timestamp_time % kTicksPerSecond * kMicrosecondsPerTick;
  return fields;
}

TDateTime LoadClientDateTime(const void* data, int sql_type) {
  if (sql_type == kSqlTimeStamp) return DecodeTimeStamp(Load<ISC_TIMESTAMP>(data));
  if (sql_type == kSqlDate) return DecodeDate(Load<ISC_DATE>(data));
  if (sql_type == kSqlTime) return DecodeTime(Load<ISC_TIME>(data));
  return IsTimeTZSqlType(sql_type)
             ? TTimeZoneUtils::TimeTZToLocalTime(Load<ISC_TIME_TZ>(data))
             : TTimeZoneUtils::TimeStampTZToLocalTime(Load<ISC_TIMESTAMP_TZ>(data));
}

int64_t LoadClientInteger(const void* data, int sql_type) {
  if (sql_type == kSqlShort) return Load<int16_t>(data);
  return sql_type == kSqlLong ? Load<int32_t>(data) : Load<int64_t>(data);
}

}  // namespace xelvantis
