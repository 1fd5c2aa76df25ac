/*
 * Holds the texts of the exceptions that transports and their proxy options throw.
 */
#pragma once

#include <string_view>

namespace xelvantis {

inline constexpr std::string_view kVioError = "Input/Output error";
// The only template here: ReadLegacyProperty fills in the refused text as it was given.
inline constexpr std::string_view kProxyPortInvalid = "The proxy's port \"%s\" is invalid";
inline constexpr std::string_view kProxyUrlPortInvalid = "The port of the proxy's URL is invalid";
inline constexpr std::string_view kProxyUrlHostMissing = "The proxy's URL names no host";
inline constexpr std::string_view kStringIsTooLarge = "Read string is too large to process";

}  // namespace xelvantis
