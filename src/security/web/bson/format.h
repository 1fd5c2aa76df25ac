#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "runtime/time/date_time.h"
#include "security/web/json/tag.h"

// What the BSON reader and writer share (bsonspec.org, version 1.1).
namespace xelvantis {

enum TJSONBinaryType : uint8_t {
  btDocumentEnd = 0x00,
  btDouble = 0x01,
  btString = 0x02,
  btObject = 0x03,
  btArray = 0x04,
  btBinary = 0x05,
  btUndefined = 0x06,
  btObjectId = 0x07,
  btBoolean = 0x08,
  btDateTime = 0x09,
  btNull = 0x0A,
  btRegex = 0x0B,
  btDBPointer = 0x0C,
  btJavaCode = 0x0D,
  btSymbol = 0x0E,  // neither written nor read
  btJavaScopeCode = 0x0F,
  btInt32 = 0x10,
  btTimeStamp = 0x11,
  btInt64 = 0x12,
  btDecimal128 = 0x13,
  btMaxKey = 0x7F,
  btMinKey = 0xFF,
};

enum TJSONBinarySubtype : uint8_t {
  bsGeneric = 0x00,
  bsFunction = 0x01,
  bsBinaryOld = 0x02,
  bsUUIDOld = 0x03,
  bsUUID = 0x04,
  bsMD5 = 0x05,
  bsUserDefined = 0x80,
};

// The length field and the terminator: all of an empty document, and the overhead of a string.
inline constexpr int32_t kBSONFrameSize = 5;

// Nothing for a tag that is no BSON value, and for a byte that is no type.
std::optional<TJSONBinaryType> BinaryTypeOf(TCRJSONTag tag);
std::optional<TCRJSONTag> TagOfBinaryType(uint8_t type);

// Milliseconds since 1970 on the same clock. A value that has no such count throws JSONException.
int64_t DateTimeToBSON(TDateTime value);
TDateTime BSONToDateTime(int64_t milliseconds);

// Throws Exception for a tag or type byte that `operation` does not know.
[[noreturn]] void RaiseUnknownTag(std::string_view operation, std::string_view name, int value);

}  // namespace xelvantis
