#pragma once

#include <functional>

#include "security/web/json/text_reader.h"

namespace xelvantis {

// The steps of reading a handshake or hub message. A token that is missing or of the wrong kind
// throws InvalidDataException.
struct TJsonUtils {
  static TCRJSONTag CheckRead(TJSONTextReader& reader);
  // The enumerator's name, such as "jtString".
  static std::string_view GetTokenString(TCRJSONTag tag);

  // Throws unless `tag`, which began the value of the property, is the expected one.
  static void CheckType(TCRJSONTag tag, TCRJSONTag expected, std::string_view property_name);
  static int32_t ReadAsInt32(TJSONTextReader& reader, std::string_view property_name);
  static std::string ReadAsString(TJSONTextReader& reader, std::string_view property_name);

  // A member's name and its colon, without which it throws JSONException.
  static std::string ReadName(TJSONTextReader& reader);

  // Reads the object that is the whole of `payload`: anything but blanks after it throws.
  // `read_member` reads the value of a name that it knows; when it answers false the value is
  // skipped. `describe_unexpected` gives the message for a token, by name, that is no member.
  static void ReadObject(
      TStream& payload,
      const std::function<bool(TJSONTextReader&, const std::string& name)>& read_member,
      const std::function<std::string(std::string_view token)>& describe_unexpected);
};

}  // namespace xelvantis
