#pragma once

#include <string_view>

namespace xelvantis {

inline constexpr std::string_view kListIndexError = "List index (%d) out of bounds";
inline constexpr std::string_view kBcdOverflow = "BCD overflow";
inline constexpr std::string_view kCannotCreateFile = "Unable to create file \"%s\": %s";
inline constexpr std::string_view kCannotOpenFile = "Unable to open file \"%s\": %s";
inline constexpr std::string_view kDivisionByZero = "Division by zero";
inline constexpr std::string_view kFileFailed = "Error in file \"%s\": %s";
inline constexpr std::string_view kInvalidArrayBounds = "Invalid variant array bounds";
inline constexpr std::string_view kInvalidDateEncode = "Invalid argument to date encode";
inline constexpr std::string_view kInvalidTimeEncode = "Invalid argument to time encode";
inline constexpr std::string_view kInvalidVariantCast = "Invalid variant type cast";
inline constexpr std::string_view kInvalidVariantOperation = "Invalid variant operation";
inline constexpr std::string_view kNotABcd = "\"%s\" is not a valid BCD value";
inline constexpr std::string_view kNotABoolean = "\"%s\" is not a valid boolean";
inline constexpr std::string_view kNotADate = "\"%s\" is not a valid date";
inline constexpr std::string_view kNotADateTime = "\"%s\" is not a valid date and time";
inline constexpr std::string_view kNotAFloat = "\"%s\" is an invalid float";
inline constexpr std::string_view kNotAnInteger = "\"%s\" is an invalid integer";
inline constexpr std::string_view kNotATime = "\"%s\" is not a valid time";
inline constexpr std::string_view kNotATimeStamp = "'%d.%d' is not a valid timestamp";
inline constexpr std::string_view kStreamReadFailed = "Stream read error";
inline constexpr std::string_view kStreamSeekFailed = "Stream seek error";
inline constexpr std::string_view kStreamWriteFailed = "Stream write error";
inline constexpr std::string_view kVariantOverflow = "Variant overflow";

}  // namespace xelvantis
