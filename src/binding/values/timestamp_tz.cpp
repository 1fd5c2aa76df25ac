/*
 * Keeps a zoned time or timestamp as raw client-library bytes in one buffer sized for the larger
 * of the two structures, with data_type_ alone saying which one they form. Text and date-times are
 * converted through Utils() before anything is stored, and the getters test for null before they
 * load the bytes.
 */
#include "binding/values/timestamp_tz.h"

#include "binding/connection/gds_connection.h"
#include "binding/messages.h"

namespace xelvantis {

TXVCTimeStampTZ::TXVCTimeStampTZ(TGDSConnection* connection, TDataType data_type)
    : connection_(connection) {
  SetDataType(data_type);
}

TXVCTimeStampTZ& TXVCTimeStampTZ::From(TSharedObject* object) {
  auto* value = dynamic_cast<TXVCTimeStampTZ*>(object);
  if (!value) throw Exception(SBadTimeStampTZObject);
  return *value;
}

void TXVCTimeStampTZ::SetDataType(TDataType data_type) {
  if (!IsTimeZoneType(data_type)) {
    throw Exception(std::string("TXVCTimeStampTZ object. ") + SUnknownDataType);
  }
  // IsTime() still answers for the old type here, so this must come before the assignment. Going
  // from one timestamp type to another compares false with false and keeps the bytes; a time type
  // would misread them, so they are dropped.
  SetNull(IsZonedTimeOfDay(data_type) != IsTime());
  data_type_ = data_type;
}

void TXVCTimeStampTZ::SetNull(bool value) {
  if (value) value_.reset();
}

size_t TXVCTimeStampTZ::ValueSize() const {
  return IsTime() ? sizeof(ISC_TIME_TZ) : sizeof(ISC_TIMESTAMP_TZ);
}

void TXVCTimeStampTZ::SetValue(const void* value) {
  if (!value_) AllocValue();
  // Takes ValueSize() bytes, so `value` must point to a whole structure of the current type.
  std::memmove(GetValueAddress(), value, ValueSize());
}

template <class Raw>
void TXVCTimeStampTZ::SetRaw(const Raw& value) {
  Store(value_.emplace().data(), value);
}

const TTimeZoneUtils& TXVCTimeStampTZ::Utils() const {
  const TGDS& gds = connection_ ? connection_->GDS() : GDSList().GetGDS({});
  if (!gds.TimeZoneUtils()) throw Exception(STimeZonesNotSupported);
  return *gds.TimeZoneUtils();
}

TZoneOffsetLookup TXVCTimeStampTZ::Lookup() const {
  return connection_ ? connection_->ZoneOffsetLookup() : TZoneOffsetLookup();
}

std::string TXVCTimeStampTZ::GetAsString() const {
  if (IsNull()) return {};
  return IsTime() ? Utils().TimeTZToString(AsTime()) : Utils().TimeStampTZToString(AsTimeStamp());
}

void TXVCTimeStampTZ::SetAsString(std::string_view text) {
  if (text.empty()) return SetNull(true);
  if (IsTime()) return SetRaw(Utils().StrToTimeTZ(text, Lookup()));
  SetRaw(Utils().StrToTimeStampTZ(text, Lookup()));
}

// The conversions to local time are static and never call Utils(), so this works even where the
// library has no time zones.
TDateTime TXVCTimeStampTZ::GetAsDateTime() const {
  if (IsNull()) return 0;
  return IsTime() ? TTimeZoneUtils::TimeTZToLocalTime(AsTime())
                  : TTimeZoneUtils::TimeStampTZToLocalTime(AsTimeStamp());
}

void TXVCTimeStampTZ::SetAsDateTime(TDateTime value) {
  if (IsTime()) return SetRaw(Utils().EncodeTimeTZ({value, {}}, Lookup()));
  SetRaw(Utils().EncodeTimeStampTZ({value, {}}, Lookup()));
}

std::string TXVCTimeStampTZ::GetTimeZoneName() const {
  if (IsNull()) return {};
  return IsTime() ? Utils().GetTimeTZZoneName(AsTime())
                  : Utils().GetTimeStampTZZoneName(AsTimeStamp());
}

uint16_t TXVCTimeStampTZ::GetTimeZoneID() const {
  if (IsNull()) return 0;
  return IsTime() ? TTimeZoneUtils::GetTimeTZZoneId(AsTime())
                  : TTimeZoneUtils::GetTimeStampTZZoneId(AsTimeStamp());
}

void TXVCTimeStampTZ::Assign(const TXVCTimeStampTZ& source) {
  // The borrowed connection comes along, so it must outlive later conversions here too.
  connection_ = source.connection_;
  data_type_ = source.data_type_;
  value_ = source.value_;
}

}  // namespace xelvantis
