/*
 * Converts between the client library's zoned values, held as UTC with a zone id, and local times
 * paired with a zone name or offset text. The constructor probes whether the client can name
 * zones, and the answer picks how zones are decoded and encoded: by the client's own calls, or by
 * tick arithmetic with the offsets in the ids, the list of names and the caller's lookup. Text is
 * split into date, time and zone and then goes through the same encoders as other values. The list
 * may arrive later and is guarded by a lock; the probe's answer is written in the constructor
 * alone and read without one.
 */
#include "binding/client/exchange/time_zones.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "binding/client/exchange/conversions.h"
#include "binding/client/library/oo_api.h"
#include "binding/messages.h"
#include "runtime/errors/exception.h"
#include "runtime/numbers/number.h"
#include "runtime/text/text.h"
#include "runtime/time/date_time_text.h"

namespace xelvantis {
namespace {

// The id of a fixed offset is kUtcZoneId plus its minutes; regions start at kFirstRegionId.
constexpr int kUtcZoneId = 1439;
// Ids 0 to 2878 thus stand for offsets of -1439 to +1439 minutes.
constexpr int kFirstRegionId = 2879;
// In minutes, 840. DecodeOffset holds text to this, though the ids have room for more.
constexpr int kMaxOffset = 14 * 60;

// A client that cannot name zones gives every region the same name.
constexpr uint16_t kProbeZoneId = 65534;
constexpr std::string_view kUnnamedZone = "GMT*";

// The server reckons the offset of a time without a date on 2020-01-01.
constexpr ISC_DATE kTimeZoneBaseDate = 58'849;
// 9999-12-31, in the same day count as the date above.
constexpr ISC_DATE kLastClientDate = 2'973'483;
constexpr int64_t kTicksPerMinute = 60 * kTicksPerSecond;

using TZoneBuffer = std::array<char, 128>;

// Division truncates toward zero, so a negative remainder takes one more day off to keep the time
// within 0 and a day. Midnight less one minute is -600,000 ticks: the quotient is 0, days becomes
// -1 and the time 863,400,000, which is 23:59 of the day before.
ISC_TIMESTAMP AddTicks(ISC_TIMESTAMP value, int64_t ticks) {
  const int64_t time = value.timestamp_time + ticks;
  const int64_t days = time / kTicksPerDay - (time % kTicksPerDay < 0 ? 1 : 0);
  return {static_cast<ISC_DATE>(value.timestamp_date + days),
          static_cast<ISC_TIME>(time - days * kTicksPerDay)};
}

// Only a region needs the offset that travels with the value: in the plain forms that is padding.
template <class Zoned>
int64_t OffsetTicks(const Zoned& value) {
  // Id 1769 gives 330 minutes, which is +05:30.
  const int minutes =
      value.time_zone < kFirstRegionId ? value.time_zone - kUtcZoneId : value.ext_offset;
  return minutes * kTicksPerMinute;
}

// The day that AddTicks carries is dropped, so the time wraps at midnight: 23:00 moved by two
// hours is 01:00.
TDateTime TimeOfDay(ISC_TIME time, int64_t ticks) {
  return DecodeTime(AddTicks({0, time}, ticks).timestamp_time);
}

// Goes through the client's form so that rounding to a tick is done before the value is split, and
// carries into the minute, hour or date where it must.
TDateTimeFields ToFields(TDateTime value) {
  return DecodeTimeStampFields(TTimeZoneUtils::EncodeClientTimeStamp(value));
}

std::string ToText(std::string_view format, const TZonedDateTime& time) {
  return FormatDateTime(format, ToFields(time.Value)) + ' ' + time.Zone;
}

// The client takes an offset only with a sign, which FormatOffset does not give to zero.
std::string ClientZoneName(const std::string& zone) {
  const std::optional<int> offset = TTimeZoneUtils::TryParseOffset(zone);
  if (!offset) return zone;
  return *offset == 0 ? "+00:00" : TTimeZoneUtils::FormatOffset(*offset);
}

TZonedDateTime Parsed(std::optional<TZonedDateTime> time) {
  if (!time) throw Exception(SInvalidClientDataConversion);
  return *std::move(time);
}

// The digits and separators at the start of `text`.
std::string_view LeadingNumbers(std::string_view text, char separator) {
  // The answer is a view of the front of `text`, so its size is what a caller then takes off.
  const auto* end =
      std::find_if(text.begin(), text.end(), [&](char c) { return !IsDigit(c) && c != separator; });
  return {text.begin(), end};
}

// Takes ".digits" off `text` and answers it in days; digits beyond a tick are dropped.
double TakeFraction(std::string_view& text) {
  if (!text.starts_with('.')) return 0;
  text.remove_prefix(1);
  ISC_TIME ticks = 0;
  // ".0123" adds 0, 100, 20 and 3, which makes 123 ticks. From the fifth digit on `unit` is 0, so
  // further digits add nothing but are still taken off and do not end up in the zone.
  for (ISC_TIME unit = kTicksPerSecond / 10; !text.empty() && IsDigit(text[0]); unit /= 10) {
    ticks += (text[0] - '0') * unit;
    text.remove_prefix(1);
  }
  return DecodeTime(ticks);
}

// Takes a date off `text`, if it begins with one.
std::optional<TDateTime> TakeDate(std::string_view& text) {
  const char separator = DefaultFormatSettings().DateSeparator;
  text = TrimLeft(text);
  const std::string_view date_text = LeadingNumbers(text, separator);
  // With '-' as the date separator, "13:45" yields just "13" here, which is left in place to be
  // read as a time.
  if (date_text.find(separator) == std::string_view::npos) return std::nullopt;
  const std::optional<TDateTime> date = TryStrToDate(date_text);
  // Text that looks like a date but is none stays whole, and the caller goes on without a date.
  if (date) text.remove_prefix(date_text.size());
  return date;
}

// Only with a date may the time be left out.
std::optional<TZonedDateTime> ParseTimeAndZone(std::string_view text,
                                               std::optional<TDateTime> date) {
  text = TrimLeft(text);
  const std::string_view time_text = LeadingNumbers(text, DefaultFormatSettings().TimeSeparator);
  TDateTime value = date.value_or(0);
  if (!date || !time_text.empty()) {
    const std::optional<TDateTime> time = TryStrToTime(time_text);
    if (!time) return std::nullopt;
    text.remove_prefix(time_text.size());
    // The time must be off `text` by now, for TakeFraction looks for its point at the very front.
    // The fraction joins the time before the date does, because on days below zero the time of day
    // is not simply added to the day number.
    value = ComposeDateTime(value, *time + TakeFraction(text));
  }
  text = TrimLeft(text);
  // The zone ends at the first space, and what follows is ignored. With nothing left the zone is
  // empty, which the encoders replace by the process's own offset.
  return TZonedDateTime{value, std::string(text.substr(0, text.find(' ')))};
}

}  // namespace

TTimeZoneUtils::TTimeZoneUtils(const TOOApi& api) : api_(api) {
  try {
    // The flag is still false and the list unset, so TimeZoneIdToName falls through to the client
    // for this region id. A call that throws counts like the shared name: the client is not used
    // for zones.
    use_client_time_zones_ = TimeZoneIdToName(kProbeZoneId) != kUnnamedZone;
  } catch (const Exception&) {
    use_client_time_zones_ = false;
  }
}

bool TTimeZoneUtils::TimeZoneNamesLoaded() const {
  const std::lock_guard lock(names_lock_.Get());
  return names_.has_value();
}

void TTimeZoneUtils::SetTimeZoneNames(std::map<uint16_t, std::string> names) {
  const std::lock_guard lock(names_lock_.Get());
  // Replaces the list as a whole. Unless the client names zones itself, regions are answered from
  // here on by this list and no longer by the client.
  names_ = std::move(names);
}

std::string TTimeZoneUtils::TimeZoneIdToName(uint16_t id) const {
  if (!use_client_time_zones_) {
    // Fixed offsets need neither the list nor the client: 1439 gives "00:00" and 1409 gives
    // "-00:30".
    if (id < kFirstRegionId) return FormatOffset(id - kUtcZoneId);
    const std::lock_guard lock(names_lock_.Get());
    // The name is copied while the lock is held, as another thread may replace the list right
    // after.
    if (names_) return names_->contains(id) ? names_->at(id) : std::string();
  }
  try {
    // Reached when the client names zones or no list is loaded yet. The time is a placeholder,
    // since the zone alone is used. The lock above has ended with its block and is not held during
    // the call.
    return ClientDecode(ISC_TIME_TZ{0, id, 0}).Zone;
  } catch (const Exception&) {
    throw Exception(Format(SInvalidTimeZoneID, id));
  }
}

uint16_t TTimeZoneUtils::TimeZoneNameToId(std::string_view name) const {
  // Has the client encode midnight in that zone and keeps the id from the result.
  if (use_client_time_zones_) return ClientEncodeTime({0, std::string(name)}).time_zone;
  // Text made of offset characters that is no valid offset, such as "+15:00", throws here and is
  // not looked up as a name.
  if (const std::optional<int> offset = TryParseOffset(name)) {
    return static_cast<uint16_t>(kUtcZoneId + *offset);
  }
  const std::lock_guard lock(names_lock_.Get());
  if (names_) {
    // The map is keyed by id, so a name takes a walk through it. The match is exact, case
    // included.
    for (const auto& [id, known] : *names_) {
      if (known == name) return id;
    }
  }
  throw Exception(Format(SInvalidTimeZoneName, name));
}

std::string TTimeZoneUtils::GetTimeTZZoneName(const ISC_TIME_TZ& value) const {
  return DecodeTimeTZ(value).Zone;
}

// Decodes the whole value to get the name, so a timestamp that cannot be decoded throws here too.
std::string TTimeZoneUtils::GetTimeStampTZZoneName(const ISC_TIMESTAMP_TZ& value) const {
  return DecodeTimeStampTZ(value).Zone;
}

std::string TTimeZoneUtils::FormatOffset(int minutes) {
  // The sign is written apart from the hours, which are 0 for an offset such as -30 and could not
  // carry it.
  const char* sign = minutes > 0 ? "+" : minutes < 0 ? "-" : "";
  return Format("%s%.2d:%.2d", sign, std::abs(minutes) / 60, std::abs(minutes) % 60);
}

std::string TTimeZoneUtils::GetLocalOffsetText(TDateTime value) {
  return FormatOffset(GetUtcOffsetSeconds(value) / 60);
}

bool TTimeZoneUtils::IsOffsetText(std::string_view text) {
  // Looks at the characters alone. Empty text passes as well, and DecodeOffset then throws for it.
  return Trim(text).find_first_not_of("+-0123456789:") == std::string_view::npos;
}

int TTimeZoneUtils::DecodeOffset(std::string_view text) {
  text = Trim(text);
  const bool negative = text.starts_with('-');
  if (negative || text.starts_with('+')) text.remove_prefix(1);
  const std::vector<std::string_view> parts = Split(text, ':');
  const auto number = [&](size_t i) {
    // The first character must be a digit, so a second sign, as in "+-5:30", is refused.
    const bool plain = i < parts.size() && !parts[i].empty() && IsDigit(parts[i][0]);
    return plain ? TryStrToInt(parts[i]) : std::nullopt;
  };
  const std::optional<int> hours = number(0);
  const std::optional<int> minutes = number(1);
  // "14:00" is 840 minutes and passes, "14:01" does not. The sum is made in 64 bits because the
  // hours are still unbounded here.
  if (parts.size() != 2 || !hours || !minutes || *minutes > 59 ||
      int64_t{*hours} * 60 + *minutes > kMaxOffset) {
    throw Exception(Format(SInvalidTimeZoneOffset, negative ? "-" : "+", hours.value_or(0),
                           minutes.value_or(0)));
  }
  // The sign covers the minutes too: "-05:30" is -330.
  return (negative ? -1 : 1) * (*hours * 60 + *minutes);
}

std::optional<int> TTimeZoneUtils::TryParseOffset(std::string_view text) {
  if (!IsOffsetText(text)) return std::nullopt;
  return DecodeOffset(text);
}

TDateTime TTimeZoneUtils::EncodeTimeValue(unsigned hours, unsigned minutes, unsigned seconds,
                                          unsigned fractions) {
  // The arguments are unsigned, so upper bounds are enough. The largest time that passes is
  // 863,999,999 ticks, one short of a day.
  if (hours >= 24 || minutes >= 60 || seconds >= 60 || fractions >= kTicksPerSecond) {
    throw Exception(Format(SInvalidTimeSpecification, hours, minutes, seconds, fractions));
  }
  return DecodeTime(((hours * 60 + minutes) * 60 + seconds) * kTicksPerSecond + fractions);
}

TTimeValue TTimeZoneUtils::DecodeTimeValue(TDateTime value) {
  // The date part of `value` is dropped. Day zero stands in, as the fields are read from a full
  // timestamp.
  const TDateTimeFields at = DecodeTimeStampFields({kClientDateDelta, EncodeClientTime(value)});
  return {at.Hour, at.Minute, at.Second, at.Fractions / kMicrosecondsPerTick};
}

ISC_TIMESTAMP TTimeZoneUtils::EncodeClientTimeStamp(TDateTime value) {
  // Written as a negation so that NaN, for which the comparison is false, throws as well.
  if (!(std::abs(value) <= kMaxDayNumber)) throw Exception(SInvalidClientDataConversion);
  const double day = std::trunc(value);
  // The fraction counts forward from midnight even on negative days: -1.25 is 06:00 on day -1. One
  // that rounds up to a full day, as in 1.9999999999, becomes midnight of day 2 through AddTicks.
  return AddTicks({static_cast<ISC_DATE>(day) + kClientDateDelta, 0},
                  std::llround(std::abs(value - day) * kTicksPerDay));
}

TDateTime TTimeZoneUtils::DecodeClientTimeStamp(ISC_TIMESTAMP value) {
  // Also catches a timestamp that a zone's offset has moved out of the calendar in
  // DecodeTimeStampTZ.
  if (DecodeTimeStampFields(value).Year == 0 || value.timestamp_time >= kTicksPerDay) {
    throw Exception(SInvalidClientDataConversion);
  }
  return DecodeTimeStamp(value);
}

ISC_DATE TTimeZoneUtils::EncodeClientDate(TDateTime value) {
  return EncodeClientTimeStamp(value).timestamp_date;
}

TDateTime TTimeZoneUtils::DecodeClientDate(ISC_DATE value) {
  return DecodeClientTimeStamp({value, 0});
}

ISC_TIME TTimeZoneUtils::EncodeClientTime(TDateTime value) {
  // A time that rounds up to midnight is 0 here, and EncodeClientDate of the same value gives the
  // next day, so the two still fit together.
  return EncodeClientTimeStamp(value).timestamp_time;
}

TDateTime TTimeZoneUtils::DecodeClientTime(ISC_TIME value) {
  return DecodeClientTimeStamp({kClientDateDelta, value});
}

TDateTime TTimeZoneUtils::TimeTZToUtc(const ISC_TIME_TZ& value) {
  return DecodeClientTime(value.utc_time);
}

TDateTime TTimeZoneUtils::TimeStampTZToUtc(const ISC_TIMESTAMP_TZ& value) {
  ISC_TIMESTAMP utc = value.utc_timestamp;
  if (utc.timestamp_date == kLastClientDate) {
    // Rounding to milliseconds must not carry the end of the calendar into the year 10000.
    utc.timestamp_time = std::min(utc.timestamp_time, kTicksPerDay - kTicksPerMillisecond);
  }
  return DecodeClientTimeStamp(utc);
}

TDateTime TTimeZoneUtils::TimeTZToLocalTime(const ISC_TIME_TZ& value) {
  // A time without a date has no moment to ask about, so the offset is taken without one, unlike
  // for a timestamp.
  return TimeOfDay(value.utc_time, int64_t{GetUtcOffsetSeconds()} * kTicksPerSecond);
}

TDateTime TTimeZoneUtils::TimeStampTZToLocalTime(const ISC_TIMESTAMP_TZ& value) {
  return UtcToLocalTime(TimeStampTZToUtc(value));
}

TZonedDateTime TTimeZoneUtils::DecodeTimeTZ(const ISC_TIME_TZ& value) const {
  if (use_client_time_zones_) return ClientDecode(value);
  return {TimeOfDay(value.utc_time, OffsetTicks(value)), TimeZoneIdToName(value.time_zone)};
}

TZonedDateTime TTimeZoneUtils::DecodeTimeStampTZ(const ISC_TIMESTAMP_TZ& value) const {
  if (use_client_time_zones_) return ClientDecode(value);
  // The shift may change the date: 23:00 UTC at +02:00 is 01:00 of the next day. The sum is
  // checked after the shift, not before.
  return {DecodeClientTimeStamp(AddTicks(value.utc_timestamp, OffsetTicks(value))),
          TimeZoneIdToName(value.time_zone)};
}

std::string TTimeZoneUtils::TimeTZToString(const ISC_TIME_TZ& value) const {
  return ToText("hh:nn:ss'.'zzzz", DecodeTimeTZ(value));
}

std::string TTimeZoneUtils::TimeStampTZToString(const ISC_TIMESTAMP_TZ& value) const {
  return ToText("ddddd hh:nn:ss'.'zzzz", DecodeTimeStampTZ(value));
}

ISC_TIME_TZ TTimeZoneUtils::EncodeTimeTZ(TZonedDateTime time,
                                         const TZoneOffsetLookup& lookup) const {
  const ISC_TIME local = EncodeClientTime(time.Value);
  if (time.Zone.empty()) time.Zone = GetLocalOffsetText(DecodeTime(local));
  if (use_client_time_zones_) return ClientEncodeTime(time);
  // The base date gives a region's lookup a moment to answer for. It is dropped from the result,
  // so 01:00 at +02:00 is stored as 23:00.
  const ISC_TIMESTAMP_TZ value = EncodeByOffset({kTimeZoneBaseDate, local}, time.Zone, lookup);
  return {value.utc_timestamp.timestamp_time, value.time_zone, value.ext_offset};
}

ISC_TIMESTAMP_TZ TTimeZoneUtils::EncodeTimeStampTZ(TZonedDateTime time,
                                                   const TZoneOffsetLookup& lookup) const {
  // Must come before the paths part, since both read the zone as an offset first and an empty one
  // would throw.
  if (time.Zone.empty()) time.Zone = GetLocalOffsetText(time.Value);
  if (use_client_time_zones_) return ClientEncodeTimeStamp(time);
  return EncodeByOffset(EncodeClientTimeStamp(time.Value), time.Zone, lookup);
}

ISC_TIME_TZ TTimeZoneUtils::StrToTimeTZ(std::string_view text,
                                        const TZoneOffsetLookup& lookup) const {
  TakeDate(text);  // Allowed, but of no account.
  return EncodeTimeTZ(Parsed(ParseDateTimeTZ(text, /*time_only=*/true)), lookup);
}

ISC_TIMESTAMP_TZ TTimeZoneUtils::StrToTimeStampTZ(std::string_view text,
                                                  const TZoneOffsetLookup& lookup) const {
  return EncodeTimeStampTZ(Parsed(ParseDateTimeTZ(text)), lookup);
}

std::optional<TZonedDateTime> TTimeZoneUtils::ParseDateTimeTZ(std::string_view text,
                                                              bool time_only) {
  const std::optional<TDateTime> date = time_only ? std::nullopt : TakeDate(text);
  return ParseTimeAndZone(text, date);
}

TZonedDateTime TTimeZoneUtils::ClientDecode(const ISC_TIME_TZ& value) const {
  IUtil& util = api_.GetUtil(TUtilMethods::kTimeZoneVersion);
  const TOOStatus status = api_.GetStatus();
  unsigned hours = 0, minutes = 0, seconds = 0, fractions = 0;
  TZoneBuffer zone{};
  // The client is told one byte less than the buffer has. As the buffer starts out zeroed, the
  // name ends in a zero even when it fills the space.
  util.Call().decodeTimeTz(&util, status.Get(), &value, &hours, &minutes, &seconds, &fractions,
                           zone.size() - 1, zone.data());
  // Failure is reported through the status, so the outputs are used after this check.
  status.Check();
  return {EncodeTimeValue(hours, minutes, seconds, fractions), zone.data()};
}

TZonedDateTime TTimeZoneUtils::ClientDecode(const ISC_TIMESTAMP_TZ& value) const {
  IUtil& util = api_.GetUtil(TUtilMethods::kTimeZoneVersion);
  const TOOStatus status = api_.GetStatus();
  unsigned year = 0, month = 0, day = 0, hours = 0, minutes = 0, seconds = 0, fractions = 0;
  TZoneBuffer zone{};
  util.Call().decodeTimeStampTz(&util, status.Get(), &value, &year, &month, &day, &hours, &minutes,
                                &seconds, &fractions, zone.size() - 1, zone.data());
  status.Check();
  const std::optional<TDateTime> date =
      TryEncodeDate(static_cast<int>(year), static_cast<int>(month), static_cast<int>(day));
  if (!date) throw Exception(SInvalidClientDataConversion);
  return {ComposeDateTime(*date, EncodeTimeValue(hours, minutes, seconds, fractions)), zone.data()};
}

ISC_TIME_TZ TTimeZoneUtils::ClientEncodeTime(const TZonedDateTime& time) const {
  IUtil& util = api_.GetUtil(TUtilMethods::kTimeZoneVersion);
  const TOOStatus status = api_.GetStatus();
  const TTimeValue at = DecodeTimeValue(time.Value);
  ISC_TIME_TZ value{};
  // The temporary zone text lives until the call returns, which is as long as its pointer is
  // needed here.
  util.Call().encodeTimeTz(&util, status.Get(), &value, at.Hours, at.Minutes, at.Seconds,
                           at.Fractions, ClientZoneName(time.Zone).c_str());
  status.Check();
  return value;
}

ISC_TIMESTAMP_TZ TTimeZoneUtils::ClientEncodeTimeStamp(const TZonedDateTime& time) const {
  IUtil& util = api_.GetUtil(TUtilMethods::kTimeZoneVersion);
  const TOOStatus status = api_.GetStatus();
  // The value is rounded to a tick as a whole, so the fields passed on agree even when rounding
  // moves the date.
  const TDateTimeFields at = ToFields(time.Value);
  ISC_TIMESTAMP_TZ value{};
  util.Call().encodeTimeStampTz(&util, status.Get(), &value, at.Year, at.Month, at.Day, at.Hour,
                                at.Minute, at.Second, at.Fractions / kMicrosecondsPerTick,
                                ClientZoneName(time.Zone).c_str());
  status.Check();
  return value;
}

ISC_TIMESTAMP_TZ TTimeZoneUtils::EncodeByOffset(ISC_TIMESTAMP local, std::string_view zone,
                                                const TZoneOffsetLookup& lookup) const {
  const uint16_t id = TimeZoneNameToId(zone);
  const bool is_region = id >= kFirstRegionId;
  // Calling an empty std::function would throw its own error, so this names the zone instead.
  // Fixed offsets pass without a lookup and need no connection.
  if (is_region && !lookup) throw Exception(Format(STimeZoneNeedsConnection, zone));
  const int offset = is_region ? lookup(zone, DecodeTimeStamp(local)) : id - kUtcZoneId;
  // UTC is local time less the offset: 13:45 at "+05:30" has id 1769 and offset 330 and becomes
  // 08:15. The offset is stored too, because OffsetTicks reads it back for a region.
  return {AddTicks(local, -offset * kTicksPerMinute), id, static_cast<int16_t>(offset)};
}

}  // namespace xelvantis
