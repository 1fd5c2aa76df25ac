#pragma once

#include <string_view>

namespace xelvantis {

inline constexpr std::string_view kScriptFlagMissing =
    "Invalid script response. Failed to read success flag";
inline constexpr std::string_view kScriptReportedError = "HTTP script reported error";
inline constexpr std::string_view kScriptUnknownError = "HTTP script unknown error: ";
inline constexpr std::string_view kScriptTestInvalid = "Invalid HTTP script response on connection";
inline constexpr std::string_view kTunnelNotEstablished = "Cannot establish HTTP connection";

}  // namespace xelvantis
