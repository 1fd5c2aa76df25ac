/*
 * Holds the error texts for timestamps that are out of range or unreadable; only the first has
 * placeholders, for year, month and day.
 */
#pragma once

#include <string_view>

namespace xelvantis {

inline constexpr std::string_view kInvalidSQLDate = "'%.4d-%.2d-%.2d' is not a valid timestamp";
inline constexpr std::string_view kInvalidSQLDateTime = "Invalid SQL date/time values";
inline constexpr std::string_view kUnreadableSQLTimeStamp = "Could not parse SQL TimeStamp string";
inline constexpr std::string_view kUnreadableSQLTimeStampOffset =
    "Could not parse SQL TimeStamp Offset string";

}  // namespace xelvantis
