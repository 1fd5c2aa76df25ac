#pragma once

namespace xelvantis::mapping_messages {

inline constexpr char kCannotDeserialize[] = "Can not deserialize the %s class";
inline constexpr char kCannotSerialize[] = "Can not serialize %s.%s";
inline constexpr char kDataMismatch[] = "Data mismatch for property %s.%s";
inline constexpr char kInternalError[] = "JSON deserializer internal error";
inline constexpr char kInvalidDateTime[] = "\"%s\" is not a valid date and time";
inline constexpr char kNotAnObject[] = "JSON is not an object declaration";
inline constexpr char kNotAnObjectArray[] = "JSON is not an object array declaration";
inline constexpr char kNotInitialized[] = "Property %s.%s is not initialized";
inline constexpr char kOutOfRange[] = "%s is out of range for property %s.%s";
inline constexpr char kUnexpectedType[] = "Unexpected JSON token type '%s'. Expected a %s type";

}  // namespace xelvantis::mapping_messages
