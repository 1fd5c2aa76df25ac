#pragma once

namespace xelvantis::hub_texts {

inline constexpr char kArgumentCount[] = "Invocation provides %d argument(s) but target expects %d";
inline constexpr char kBindingFailed[] =
    "Error binding arguments. Make sure that the types of the provided values match the types of "
    "the hub method being invoked";
inline constexpr char kErrorAndResult[] =
    R"(Expected either "Error" or "Result" to be provided, but not both)";
inline constexpr char kErrorReadingJSON[] = "Error reading JSON: \r\n%s";
inline constexpr char kExpectedHandshake[] = "Expected a handshake response from the server";
inline constexpr char kExpectedHeaderType[] = "Expected header '%s' to be of type %s";
inline constexpr char kExpectedObject[] = "Unexpected JSON token type '%s'. Expected a JSON Object";
inline constexpr char kExpectedType[] = "Expected '%s' to be of type %s";
inline constexpr char kInvalidSeparator[] = "Invalid value separator";
inline constexpr char kMessageContent[] = "Message content: %s";
inline constexpr char kMissingProperty[] = "Missing required property '%s'. ";
inline constexpr char kUnexpectedEndOfHeaders[] = "Unexpected end when reading message headers";
inline constexpr char kUnexpectedInHeaders[] = "Unexpected token '%s' when reading message headers";
inline constexpr char kUnexpectedInMessage[] = "Unexpected token '%s' when reading JSON";
inline constexpr char kUnexpectedInRequest[] =
    "Unexpected token '%s' when reading handshake request JSON. Message content: %s";
inline constexpr char kUnexpectedInResponse[] =
    "Unexpected token '%s' when reading handshake response JSON";
inline constexpr char kUnsupportedMessage[] = "Unsupported message type: %s";

}  // namespace xelvantis::hub_texts
