/*
 * Holds the error texts for a malformed filter, aggregate, internal calc expression and
 * constraint, as inline constants that many sources can include.
 */
#pragma once

#include <string_view>

namespace xelvantis {

inline constexpr std::string_view kIllegalFilter = "Illegal filter expression";
inline constexpr std::string_view kIllegalAggregate = "Illegal aggregate expression";
inline constexpr std::string_view kIllegalInternalCalc = "Illegal internal calc expression";
inline constexpr std::string_view kIllegalConstraint = "Illegal constraint expression";

}  // namespace xelvantis
