/*
 * Maps BSON type bytes to JSON tags and back, and converts date values to and from BSON's
 * millisecond count. Both type lookups search one table, so a pair added there serves both
 * directions.
 */
#include "security/web/bson/format.h"

#include <cmath>
#include <utility>

#include "crypto/messages.h"
#include "runtime/numbers/number.h"
#include "security/web/json/checks.h"

namespace xelvantis {
namespace {

constexpr std::pair<TJSONBinaryType, TCRJSONTag> kValueTypes[] = {
    {btString, jtString},       {btInt32, jtInt32},
    {btDouble, jtDouble},       {btObject, jtObject},
    {btArray, jtArray},         {btBoolean, jtBoolean},
    {btNull, jtNull},           {btInt64, jtInt64},
    {btBinary, jtBinary},       {btUndefined, jtUndefined},
    {btObjectId, jtObjectId},   {btDateTime, jtDateTime},
    {btRegex, jtRegex},         {btDBPointer, jtDBPointer},
    {btJavaCode, jtJavaCode},   {btJavaScopeCode, jtJavaScopeCode},
    {btTimeStamp, jtTimestamp}, {btDecimal128, jtDecimal128},
    {btMaxKey, jtMaxKey},       {btMinKey, jtMinKey}};

}  // namespace

std::optional<TJSONBinaryType> BinaryTypeOf(TCRJSONTag tag) {
  for (const auto& [type, kind] : kValueTypes) {
    if (kind == tag) return type;
  }
  return std::nullopt;
}

// The terminator and the symbol type are not in the table, so BinaryTypeOf never returns them.
// Here they give jtObjectEnd and jtNone, which differ from the empty result for an unknown byte.
std::optional<TCRJSONTag> TagOfBinaryType(uint8_t type) {
  if (type == btDocumentEnd) return jtObjectEnd;
  if (type == btSymbol) return jtNone;
  for (const auto& [code, tag] : kValueTypes) {
    if (code == type) return tag;
  }
  return std::nullopt;
}

int64_t DateTimeToBSON(TDateTime value) {
  // The time of day counts forward from midnight even where the day is negative.
  const long double day = std::trunc(value);
  // -1.25 is day -1 plus a quarter day, so it counts as -0.75 before the shift to 1970.
  const long double days = day - kUnixDateDelta + std::abs(value - day);
  const auto milliseconds = TryRound(std::round(days * kMSecsPerDay));
  if (!milliseconds) throw JSONException(json_messages::kInvalidDateTime);
  return *milliseconds;
}

TDateTime BSONToDateTime(int64_t milliseconds) {
  int64_t day = milliseconds / kMSecsPerDay + kUnixDateDelta;
  int64_t time = milliseconds % kMSecsPerDay;
  // Division truncates toward zero, so a moment before 1970 can leave a negative remainder: -1
  // becomes the last millisecond of the preceding day.
  if (time < 0) {
    time += kMSecsPerDay;
    --day;
  }
  return ComposeDateTime(static_cast<double>(day), static_cast<double>(time) / kMSecsPerDay);
}

void RaiseUnknownTag(std::string_view operation, std::string_view name, int value) {
  throw Exception(Format(scconsts::sinternalerrorinvalidvalue, operation, name, value));
}

}  // namespace xelvantis
