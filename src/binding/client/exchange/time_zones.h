#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "binding/client/client_types.h"
#include "runtime/threads/per_process.h"
#include "runtime/time/date_time.h"

namespace xelvantis {

class TOOApi;

// A time as the clocks of a zone show it.
struct TZonedDateTime {
  TDateTime Value = 0;
  std::string Zone;
};

// A time of day; `Fractions` are ten-thousandths of a second.
struct TTimeValue {
  unsigned Hours = 0;
  unsigned Minutes = 0;
  unsigned Seconds = 0;
  unsigned Fractions = 0;
};

// The offset from UTC, in minutes, that a region has at a moment, as a server knows it. Empty when
// there is no open connection to ask.
using TZoneOffsetLookup = std::function<int(std::string_view zone, TDateTime moment)>;

// Converts the client library's zoned values. It uses the client's own zone functions when that can
// name zones, and otherwise fixed offsets, the server's list of names and the server's offsets. One
// object serves every connection of a library, on any thread, so callers bring their own lookup.
class TTimeZoneUtils {
 public:
  explicit TTimeZoneUtils(const TOOApi& api);

  bool UseClientTimeZones() const { return use_client_time_zones_; }
  bool TimeZoneNamesLoaded() const;
  void SetTimeZoneNames(std::map<uint16_t, std::string> names);

  // Empty for a region that the server's list lacks.
  std::string TimeZoneIdToName(uint16_t id) const;
  uint16_t TimeZoneNameToId(std::string_view name) const;
  std::string GetTimeTZZoneName(const ISC_TIME_TZ& value) const;
  std::string GetTimeStampTZZoneName(const ISC_TIMESTAMP_TZ& value) const;
  static uint16_t GetTimeTZZoneId(const ISC_TIME_TZ& value) { return value.time_zone; }
  static uint16_t GetTimeStampTZZoneId(const ISC_TIMESTAMP_TZ& value) { return value.time_zone; }

  // "+05:30", "-00:30", and for no offset "00:00".
  static std::string FormatOffset(int minutes);
  // The offset of the process's own zone at the local time `value`.
  static std::string GetLocalOffsetText(TDateTime value);
  static bool IsOffsetText(std::string_view text);
  // Signed minutes. Throws unless `text` is "[+|-]hours:minutes" within 14 hours of UTC.
  static int DecodeOffset(std::string_view text);
  // Nothing for text that is not meant as an offset.
  static std::optional<int> TryParseOffset(std::string_view text);

  // `fractions` are ten-thousandths of a second. Throws for a time that no day has.
  static TDateTime EncodeTimeValue(unsigned hours, unsigned minutes, unsigned seconds,
                                   unsigned fractions);
  static TTimeValue DecodeTimeValue(TDateTime value);
  // These keep ten-thousandths of a second. The date and the time are rounded as one.
  static ISC_TIMESTAMP EncodeClientTimeStamp(TDateTime value);
  static TDateTime DecodeClientTimeStamp(ISC_TIMESTAMP value);
  static ISC_DATE EncodeClientDate(TDateTime value);
  static TDateTime DecodeClientDate(ISC_DATE value);
  static ISC_TIME EncodeClientTime(TDateTime value);
  static TDateTime DecodeClientTime(ISC_TIME value);

  static TDateTime TimeTZToUtc(const ISC_TIME_TZ& value);
  static TDateTime TimeStampTZToUtc(const ISC_TIMESTAMP_TZ& value);
  static TDateTime TimeTZToLocalTime(const ISC_TIME_TZ& value);
  static TDateTime TimeStampTZToLocalTime(const ISC_TIMESTAMP_TZ& value);

  // In the value's own zone.
  TZonedDateTime DecodeTimeTZ(const ISC_TIME_TZ& value) const;
  TZonedDateTime DecodeTimeStampTZ(const ISC_TIMESTAMP_TZ& value) const;
  // "13:45:07.0123 Europe/Berlin"; a timestamp has its short date in front.
  std::string TimeTZToString(const ISC_TIME_TZ& value) const;
  std::string TimeStampTZToString(const ISC_TIMESTAMP_TZ& value) const;

  // An empty zone is the process's own offset.
  ISC_TIME_TZ EncodeTimeTZ(TZonedDateTime time, const TZoneOffsetLookup& lookup) const;
  ISC_TIMESTAMP_TZ EncodeTimeStampTZ(TZonedDateTime time, const TZoneOffsetLookup& lookup) const;
  // Text that ParseDateTimeTZ refuses throws "Invalid data conversion".
  ISC_TIME_TZ StrToTimeTZ(std::string_view text, const TZoneOffsetLookup& lookup) const;
  ISC_TIMESTAMP_TZ StrToTimeStampTZ(std::string_view text, const TZoneOffsetLookup& lookup) const;

  // Reads "[date] time[.fraction] [zone]". The time may be left out after a date; with
  // `time_only` there may be no date.
  static std::optional<TZonedDateTime> ParseDateTimeTZ(std::string_view text,
                                                       bool time_only = false);

 private:
  TZonedDateTime ClientDecode(const ISC_TIME_TZ& value) const;
  TZonedDateTime ClientDecode(const ISC_TIMESTAMP_TZ& value) const;
  ISC_TIME_TZ ClientEncodeTime(const TZonedDateTime& time) const;
  ISC_TIMESTAMP_TZ ClientEncodeTimeStamp(const TZonedDateTime& time) const;
  ISC_TIMESTAMP_TZ EncodeByOffset(ISC_TIMESTAMP local, std::string_view zone,
                                  const TZoneOffsetLookup& lookup) const;

  const TOOApi& api_;
  bool use_client_time_zones_ = false;
  // Each process has its own: a child forked while another thread held it could never take it.
  mutable TPerProcess<std::mutex> names_lock_;
  std::optional<std::map<uint16_t, std::string>> names_;
};

}  // namespace xelvantis
