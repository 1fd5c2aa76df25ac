/*
 * Helpers for reading protocol messages tag by tag. ReadObject drives them: it walks the one
 * object of a payload, reads each name with ReadName and leaves the value to a callback, which
 * uses ReadAsInt32 or ReadAsString. These go through CheckRead and CheckType, so a text that ends
 * early or holds a wrong type gives an InvalidDataException.
 */
#include "security/web/signalr/json_utils.h"

#include "runtime/numbers/number.h"
#include "security/web/json/checks.h"
#include "security/web/signalr/messages.h"

namespace xelvantis {

TCRJSONTag TJsonUtils::CheckRead(TJSONTextReader& reader) {
  const TCRJSONTag tag = reader.ReadTag();
  if (tag == jtNone) throw InvalidDataException(json_messages::kUnexpectedEnd);
  return tag;
}

std::string_view TJsonUtils::GetTokenString(TCRJSONTag tag) {
  // The names are indexed by tag, so they must stay in the order of the enumeration. A tag added
  // after the last one also needs a new array size.
  static constexpr std::array<std::string_view, jtDecimal128 + 1> kNames = {
      "jtNone",          "jtObject", "jtObjectEnd", "jtPair",      "jtArray",    "jtArrayEnd",
      "jtString",        "jtNumber", "jtBoolean",   "jtNull",      "jtComma",    "jtColon",
      "jtObjectId",      "jtInt32",  "jtInt64",     "jtDateTime",  "jtJavaCode", "jtUndefined",
      "jtJavaScopeCode", "jtRegex",  "jtTimestamp", "jtBinary",    "jtDouble",   "jtBytes",
      "jtMinKey",        "jtMaxKey", "jtDBPointer", "jtDecimal128"};
  CheckListIndex(tag, kNames.size());
  return kNames[tag];
}

void TJsonUtils::CheckType(TCRJSONTag tag, TCRJSONTag expected, std::string_view property_name) {
  if (tag != expected) {
    throw InvalidDataException(
        Format(hub_texts::kExpectedType, property_name, GetTokenString(expected)));
  }
}

int32_t TJsonUtils::ReadAsInt32(TJSONTextReader& reader, std::string_view property_name) {
  // Only a number token passes, so a quoted "1" is refused.
  CheckType(CheckRead(reader), jtNumber, property_name);
  return StrToInt(reader.ReadNumber().Text);
}

std::string TJsonUtils::ReadAsString(TJSONTextReader& reader, std::string_view property_name) {
  CheckType(CheckRead(reader), jtString, property_name);
  return reader.ReadString();
}

// The reader must stand on the string tag of the name. The colon is consumed as well, so the next
// tag read is that of the value.
std::string TJsonUtils::ReadName(TJSONTextReader& reader) {
  std::string name = reader.ReadString();
  CheckJSON(reader.ReadColon(), hub_texts::kInvalidSeparator);
  return name;
}

// `read_member` must consume the whole value and return true, or leave the reader alone and return
// false.
void TJsonUtils::ReadObject(
    TStream& payload,
    const std::function<bool(TJSONTextReader&, const std::string& name)>& read_member,
    const std::function<std::string(std::string_view token)>& describe_unexpected) {
  TJSONTextReader reader;
  reader.SetStream(payload);
  reader.BeginRead();
  if (CheckRead(reader) != jtObject) {
    throw InvalidDataException(Format(hub_texts::kExpectedObject, GetTokenString(reader.Tag())));
  }
  for (TCRJSONTag tag = CheckRead(reader); tag != jtObjectEnd; tag = CheckRead(reader)) {
    if (tag == jtComma) continue;
    if (tag != jtString) throw InvalidDataException(describe_unexpected(GetTokenString(tag)));
    if (!read_member(reader, ReadName(reader))) {
      // SkipValue starts from the value's own tag, which has to be read first.
      CheckRead(reader);
      reader.SkipValue();
    }
  }
  // A record holds one message: what follows it would be lost.
  if (const TCRJSONTag tag = reader.ReadTag(); tag != jtNone || !reader.AtEnd()) {
    throw InvalidDataException(describe_unexpected(GetTokenString(tag)));
  }
}

}  // namespace xelvantis
