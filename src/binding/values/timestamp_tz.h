#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "binding/client/exchange/time_zones.h"
#include "binding/data_types.h"
#include "foundation/base/shared_object.h"

namespace xelvantis {

class TGDSConnection;

// One time or timestamp with its time zone, in the client library's own form. Conversions go
// through the borrowed connection's library, or the default one without a connection, and throw
// when that library has no time zones. A conversion that fails leaves the value as it was.
class TXVCTimeStampTZ : public TSharedObject {
 public:
  // `data_type` is one of the four that IsTimeZoneType accepts.
  TXVCTimeStampTZ(TGDSConnection* connection, TDataType data_type);

  // `object` as a time-zone value; throws when it is null or something else.
  static TXVCTimeStampTZ& From(TSharedObject* object);

  TDataType DataType() const { return data_type_; }
  // Changing between a time and a timestamp makes the value null.
  void SetDataType(TDataType data_type);

  bool IsNull() const { return !value_; }
  // False changes nothing.
  void SetNull(bool value);
  // Makes the value all zeros, and not null.
  void AllocValue() { value_.emplace(); }
  // An ISC_TIME_TZ or an ISC_TIMESTAMP_TZ; empty when null.
  TByteView Value() const { return value_ ? TByteView(*value_).first(ValueSize()) : TByteView(); }
  // The same bytes, to be written in place; null when the value is.
  uint8_t* GetValueAddress() { return value_ ? value_->data() : nullptr; }
  void SetValue(const void* value);
  size_t ValueSize() const;

  // Empty text stands for null.
  std::string GetAsString() const;
  void SetAsString(std::string_view text);
  // In the process's own zone; 0 when null.
  TDateTime GetAsDateTime() const;
  void SetAsDateTime(TDateTime value);

  std::string GetTimeZoneName() const;
  uint16_t GetTimeZoneID() const;

  void Assign(const TXVCTimeStampTZ& source);

 private:
  bool IsTime() const { return IsZonedTimeOfDay(data_type_); }
  ISC_TIME_TZ AsTime() const { return Load<ISC_TIME_TZ>(value_->data()); }
  ISC_TIMESTAMP_TZ AsTimeStamp() const { return Load<ISC_TIMESTAMP_TZ>(value_->data()); }
  const TTimeZoneUtils& Utils() const;
  TZoneOffsetLookup Lookup() const;
  template <class Raw>
  void SetRaw(const Raw& value);

  TGDSConnection* connection_;
  TDataType data_type_ = dtTimeStampTZ;
  std::optional<std::array<uint8_t, sizeof(ISC_TIMESTAMP_TZ)>> value_;
};

}  // namespace xelvantis
