#pragma once

#include <string_view>

namespace xelvantis {

inline constexpr std::string_view kSocketError = "Socket error";
inline constexpr std::string_view kUnknownSocketError = "Unknown socket error";
inline constexpr std::string_view kSocketNotConnected = "Socket not connected";
inline constexpr std::string_view kCannotChangeHost =
    "Cannot change host for the active connection";
inline constexpr std::string_view kCannotChangePort =
    "Cannot change port for the active connection";
inline constexpr std::string_view kCannotChangeIPVersion =
    "Cannot change TCP/IP version for the active connection";
inline constexpr std::string_view kCannotResolveHost = "Cannot resolve host name \"%s\"";
inline constexpr std::string_view kInvalidPortNumber = "Invalid port number %d";

// What failed, the system's text for the error, and its code.
inline constexpr std::string_view kSocketFailure = "%s:\r\n%s.\r\nSocket Error Code: %d($%X)";
inline constexpr std::string_view kErrorOnWaiting = "Error on data waiting from the connection";
inline constexpr std::string_view kErrorOnReading = "Error on data reading from the connection";
inline constexpr std::string_view kErrorOnWriting = "Error on data writing to the connection";
inline constexpr std::string_view kErrorOnListening = "Error on listening for incoming connection";
inline constexpr std::string_view kErrorOnAccepting = "Error on accepting incoming connection";
inline constexpr std::string_view kErrorOnBinding = "Cannot bind to address \"%s\", port %d";
inline constexpr std::string_view kErrorOnConnecting = "Cannot connect to host \"%s\", port %d";
inline constexpr std::string_view kErrorOnProxy = "Error on negotiating with the proxy";

inline constexpr std::string_view kProxyClosed = "The proxy closed the connection";
inline constexpr std::string_view kProxyReplyInvalid = "The proxy sent an invalid reply";
inline constexpr std::string_view kProxyRefused = "The proxy refused the connection: %s";
inline constexpr std::string_view kProxyAuthenticationFailed = "Proxy authentication failed";
inline constexpr std::string_view kProxyFieldInvalid = "The %s cannot be sent to the proxy";

}  // namespace xelvantis
