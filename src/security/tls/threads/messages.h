/*
 * Holds fixed message texts; report.cpp fills the %s of kUnhandledException with the exception's
 * message.
 */
#pragma once

#include <string_view>

namespace xelvantis {

inline constexpr std::string_view kEventProcessorNotStarted =
    "Async event processor must be started";
inline constexpr std::string_view kUnhandledException = "xelvantis: unhandled exception: %s\n";

}  // namespace xelvantis
