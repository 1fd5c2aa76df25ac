#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "runtime/enum_set.h"

namespace xelvantis {

// The kinds of value, and the punctuation that readers and writers also track.
enum TCRJSONTag : uint8_t {
  jtNone,
  jtObject,
  jtObjectEnd,
  jtPair,
  jtArray,
  jtArrayEnd,
  jtString,
  jtNumber,
  jtBoolean,
  jtNull,
  jtComma,
  jtColon,
  jtObjectId,
  jtInt32,
  jtInt64,
  jtDateTime,
  jtJavaCode,
  jtUndefined,
  jtJavaScopeCode,
  jtRegex,
  jtTimestamp,
  jtBinary,
  jtDouble,
  jtBytes,
  jtMinKey,
  jtMaxKey,
  jtDBPointer,
  jtDecimal128,
};

using TJSONTagSet = TEnumSet<TCRJSONTag>;
using TJSONOid = std::array<uint8_t, 12>;

// The member names of extended JSON, in which text carries the kinds that only BSON has.
namespace json_keys {

inline constexpr std::string_view kBinary = "$binary";
inline constexpr std::string_view kCode = "$code";
inline constexpr std::string_view kDate = "$date";
inline constexpr std::string_view kId = "$id";
inline constexpr std::string_view kIncrement = "i";
inline constexpr std::string_view kMaxKey = "$maxkey";
inline constexpr std::string_view kMinKey = "$minkey";
inline constexpr std::string_view kNumberDecimal = "$numberDecimal";
inline constexpr std::string_view kNumberLong = "$numberLong";
inline constexpr std::string_view kOid = "$oid";
inline constexpr std::string_view kOptions = "$options";
inline constexpr std::string_view kRef = "$ref";
inline constexpr std::string_view kRegex = "$regex";
inline constexpr std::string_view kScope = "$scope";
inline constexpr std::string_view kTime = "t";
inline constexpr std::string_view kTimestamp = "$timestamp";
inline constexpr std::string_view kType = "$type";
inline constexpr std::string_view kUndefined = "$undefined";

}  // namespace json_keys
}  // namespace xelvantis
