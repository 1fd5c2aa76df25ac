#pragma once

#include <string_view>

namespace xelvantis {

inline constexpr std::string_view kListIndexError = "List index out of bounds (%d)";

}  // namespace xelvantis
