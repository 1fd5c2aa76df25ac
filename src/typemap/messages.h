#pragma once

#include <string_view>

namespace xelvantis {

inline constexpr std::string_view kDBTypeNotDefined = "Database type is not defined";
inline constexpr std::string_view kUnsupportedDBType = "Unsupported database type: %s";
inline constexpr std::string_view kInvalidDBLength =
    "Length can't be specified for the \"%s\" database type";
inline constexpr std::string_view kInvalidDBScale =
    "Scale can't be specified for the \"%s\" database type";
inline constexpr std::string_view kCapacityOutOfBounds = "List capacity out of bounds";
inline constexpr std::string_view kDuplicateConverter = "List does not allow duplicates";
inline constexpr std::string_view kFieldConversionFailed = "Field: %s\r\n%s";
inline constexpr std::string_view kSlotHoldsNoObject =
    "The slot of a BLOB or variant value holds no object";
inline constexpr std::string_view kWrongBlobKind =
    "The BLOB holds text of the other character width";
inline constexpr std::string_view kNegativeOffset = "The offset of a conversion is negative";
inline constexpr std::string_view kNoStringHeap = "A value in the string heap needs a string heap";

}  // namespace xelvantis
