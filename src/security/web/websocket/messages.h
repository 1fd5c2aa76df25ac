/*
 * Gathers the texts of the WebSocket client's errors as constants that each including file shares.
 * Those with a "%s" are patterns and need Format to put the name in before they are thrown; the
 * others serve as they are.
 */
#pragma once

#include <string_view>

namespace xelvantis {

inline constexpr std::string_view kRequestUriEmpty = "The RequestUri cannot be empty";
inline constexpr std::string_view kClientIsOpen =
    "The operation is not allowed when the client is open";
inline constexpr std::string_view kClientIsClosed =
    "The operation is not allowed when the client is closed";
// Concerns the options whose setters demand a closed or aborted client; the time-out and the
// fragment size may change at any time.
inline constexpr std::string_view kOptionWhileOpen =
    "Changing an option is not allowed when the client is open";
// Thrown by CheckUpgradeResponse for any status other than 101.
inline constexpr std::string_view kNotWebSocketServer =
    "WebSocket protocol is not used by the server";
// Takes the name of a header that is present but has the wrong value.
inline constexpr std::string_view kHeaderIncorrect = "\"%s\" header field is incorrect";

inline constexpr std::string_view kInvalidInputArgument = "Invalid input argument: %s";
inline constexpr std::string_view kMessageTypeChanged =
    "The MessageType argument is not equal to the previous value";
inline constexpr std::string_view kUseCloseMethod =
    "Use the Close method to send the close message";
inline constexpr std::string_view kReceiveWithOnMessage =
    "Calling the Receive method is prohibited when the OnMessage event handler is set";
inline constexpr std::string_view kNoMessageData = "There is no enough data to read";
inline constexpr std::string_view kPongTimeout = "Timeout expired, server has not responded";

inline constexpr std::string_view kFrameTypeInvalid = "Protocol error: frame type is invalid";
inline constexpr std::string_view kFrameLengthInvalid = "Protocol error: frame length is invalid";
inline constexpr std::string_view kCloseCodeInvalid = "Protocol error: close code is invalid";
// Applies only when no extension was agreed, as an extension may give these bits a meaning.
inline constexpr std::string_view kFrameReservedBits = "Protocol error: reserved bits are set";
inline constexpr std::string_view kTextNotUtf8 = "Invalid payload data: the text is not UTF-8";
// RFC 6455 has only the client mask its frames, and a client must fail the connection on a masked
// one.
inline constexpr std::string_view kFrameMasked =
    "The client detects a masked frame from the server";

}  // namespace xelvantis
