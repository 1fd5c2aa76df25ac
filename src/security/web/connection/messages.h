#pragma once

#include <string_view>

namespace xelvantis {

inline constexpr std::string_view kInvalidVersionFormat = "Invalid version format";
inline constexpr std::string_view kConnectionAlreadyCreated =
    "Secure connection is already created";
inline constexpr std::string_view kConnectionNotCreated = "Secure connection is not created";
inline constexpr std::string_view kConnectionForciblyClosed =
    "Error on data reading from the connection: \r\nAn existing connection was forcibly closed";
inline constexpr std::string_view kWebPoolExhausted = "Maximum connections reached in pool";

}  // namespace xelvantis
