#pragma once

#include <string_view>

namespace xelvantis {

inline constexpr std::string_view kProtectedHeader =
    "The '%s' header must be modified using the appropriate property or method";
inline constexpr std::string_view kHeaderNotFound = "\"%s\" header field is not found";
inline constexpr std::string_view kHeaderNotSendable =
    "The \"%s\" header field contains a character that cannot be sent";
inline constexpr std::string_view kUrlNotSendable =
    "The URL contains a character that cannot be sent";

inline constexpr std::string_view kRequestExecuted =
    "The operation is not allowed when the request is executed";
inline constexpr std::string_view kRequestNotExecuted =
    "The operation is not allowed when the request is not executed";
inline constexpr std::string_view kRequestCanceled = "Operation canceled";
inline constexpr std::string_view kSendingCanceled = "Data sending canceled";
inline constexpr std::string_view kReadingCanceled = "Data reading canceled";

inline constexpr std::string_view kBodyNotAllowed =
    "Cannot send a content-body with the %s verb-type";
inline constexpr std::string_view kContentLengthNeeded =
    "ContentLength must be set for POST or PUT requests";
inline constexpr std::string_view kBodyTooShort =
    "You must write ContentLength bytes to the request buffer before calling GetResponse";
inline constexpr std::string_view kBodyNotRepeatable = "The request body cannot be sent again";
inline constexpr std::string_view kCannotBufferWhenChunked =
    "You can not write buffered data when SendChunked is set";
inline constexpr std::string_view kBufferedWhenChunked =
    "Buffered data should not be wrote when SendChunked is set";
inline constexpr std::string_view kBinaryWhenChunked =
    "TransferEncoding can not be 'binary' when SendChunked is set";
inline constexpr std::string_view kRequestStreamNeeded =
    "RequestStream must be assigned when SendChunked is set";
inline constexpr std::string_view kRequestStreamUnused =
    "RequestStream should not be assigned when SendChunked is set";
inline constexpr std::string_view kSendChunkedNeeded =
    "SendChunked must be set when TransferEncoding is set";

inline constexpr std::string_view kStatusWithoutReason = "HTTP status %d";
inline constexpr std::string_view kUnknownHttpProtocol = "Unknown protocol";
inline constexpr std::string_view kHttpMessageInvalid = "Protocol error: message is invalid";
inline constexpr std::string_view kTransferCodingUnsupported =
    "Transfer coding is not supported: %s";
inline constexpr std::string_view kUnaskedSwitch =
    "Protocol error: the server switched protocols unasked";
inline constexpr std::string_view kHttpLengthInvalid = "Protocol error: message length is invalid";

}  // namespace xelvantis
