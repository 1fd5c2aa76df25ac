/*
 * Converts timestamps to and from text, leaving the date and time to the runtime's routines and
 * adding the offset. Text with an offset is cut at its sign: ReadOffset takes the tail, the plain
 * reader takes the head, and the joined value must then pass the strict validity test.
 */
#include "foundation/timestamp/timestamp_text.h"

#include "foundation/timestamp/messages.h"
#include "runtime/numbers/number.h"
#include "runtime/numbers/parsing.h"
#include "runtime/text/text.h"
#include "runtime/time/date_time_text.h"

namespace xelvantis {
namespace {

// Two digits at most keep the number within int16_t; whether it makes sense as an offset is left
// to the final validation.
std::optional<int16_t> TakeOffsetField(std::string_view& text) {
  const std::string_view digits = TakeDigits(text);
  if (digits.empty() || digits.size() > 2) return std::nullopt;
  return static_cast<int16_t>(StrToInt(digits));
}

// Reads a sign, hours and optional minutes.
bool ReadOffset(std::string_view text, TSQLTimeStampOffset& value) {
  const bool negative = TakeSign(text);
  const auto hours = TakeOffsetField(text);
  // "+5" means five hours and no minutes, but "+5:" fails, because a colon must be followed by
  // digits.
  const auto minutes = SkipChar(text, ':') ? TakeOffsetField(text) : int16_t{0};
  if (!hours || !minutes || !text.empty()) return false;
  // The sign is kept in the hours, so "-00:30" has no form.
  if (negative && *hours == 0 && *minutes != 0) return false;
  // Stored only after all checks, so a failed read leaves `value` unchanged.
  value.TimeZoneHour = static_cast<int16_t>(negative ? -*hours : *hours);
  value.TimeZoneMinute = *minutes;
  return true;
}

}  // namespace

std::optional<TSQLTimeStamp> TryStrToSQLTimeStamp(std::string_view text) {
  return TryStrToDateTimeFields(text);
}

std::optional<TSQLTimeStamp> TryStrToSQLTimeStampFmt(std::string_view text,
                                                     const TFormatSettings& settings) {
  return TryStrToDateTimeFields(text, settings);
}

TSQLTimeStamp StrToSQLTimeStamp(std::string_view text) {
  return OrRaise(TryStrToSQLTimeStamp(text), kUnreadableSQLTimeStamp);
}

std::optional<TSQLTimeStampOffset> TryStrToSQLTimeStampOffset(std::string_view text) {
  TSQLTimeStampOffset value;
  text = Trim(text);
  // The search starts at the time separator, so the hyphens of a date like 2024-05-06 are not
  // taken for a sign. Without a separator it starts at npos and finds nothing.
  const size_t sign = text.find_first_of("+-", text.find(DefaultFormatSettings().TimeSeparator));
  if (sign != std::string_view::npos) {
    // The blank is required: "10:00 +02:00" is split here, while "10:00+02:00" is refused.
    if (text[sign - 1] != ' ' || !ReadOffset(text.substr(sign), value)) return std::nullopt;
  }
  // With no sign, npos makes this the whole text.
  const auto local = TryStrToSQLTimeStamp(text.substr(0, sign));
  if (!local) return std::nullopt;
  // Assigns the base part alone, which keeps the offset just read.
  static_cast<TSQLTimeStamp&>(value) = *local;
  // Refuses what the parts let through, such as "+14:30" (870 minutes, over 840) or a time without
  // a date, whose day is 0.
  if (!IsValidSQLTimeStampOffset(value)) return std::nullopt;
  return value;
}

TSQLTimeStampOffset StrToSQLTimeStampOffset(std::string_view text) {
  return OrRaise(TryStrToSQLTimeStampOffset(text), kUnreadableSQLTimeStampOffset);
}

uint32_t ParseSQLTimeStampFractions(std::string_view text, const TFormatSettings& settings) {
  return TryStrToSQLTimeStampFmt(text, settings).value_or(NullSQLTimeStamp).Fractions;
}

std::string SQLTimeStampToStr(std::string_view format, const TSQLTimeStamp& value,
                              const TFormatSettings& settings) {
  return FormatDateTime(format, value, settings);
}

std::string SQLTimeStampZoneToStr(const TSQLTimeStampOffset& value) {
  // The sign is written separately, so abs keeps it from appearing twice.
  return Format("%s%.2d:%.2d", value.TimeZoneHour < 0 ? '-' : '+', std::abs(value.TimeZoneHour),
                value.TimeZoneMinute);
}

}  // namespace xelvantis
