#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

#include "foundation/base/errors.h"

namespace xelvantis {

// A failure that the client library or the server reports. ErrorCode is the SQL code, and the
// message has every text of the status vector, joined by carriage returns.
class EXVCError : public ECRError {
 public:
  EXVCError(int32_t sql_code, int32_t isc_error_code, std::string_view message,
            std::string sql_error_message, std::string sql_state)
      : ECRError(sql_code, message),
        sql_error_message_(std::move(sql_error_message)),
        isc_error_code_(isc_error_code),
        sql_state_(std::move(sql_state)) {}

  // The client's text for the SQL code.
  const std::string& SqlErrorMessage() const { return sql_error_message_; }
  // The first error code of the status vector.
  int32_t IscErrorCode() const { return isc_error_code_; }
  // Empty when the client library does not tell it.
  const std::string& SqlState() const { return sql_state_; }

  // Whether the error shows the session gone. With `session_held`, for a call on a session that
  // is still held open, a handle that the client library no longer knows shows it too: the library
  // has ended the session under it, as it ends every session of the process on an interrupt.
  static constexpr bool IsLostConnection(int64_t isc_error_code, bool session_held = false) {
    return IsSessionGone(isc_error_code) || (session_held && IsUnknownHandle(isc_error_code));
  }
  static constexpr bool IsUnknownHandle(int64_t isc_error_code) {
    switch (isc_error_code) {
      case 335544324:  // Invalid database handle.
      case 335544327:  // Invalid request handle.
      case 335544328:  // Invalid BLOB handle.
      case 335544332:  // Invalid transaction handle.
      case 335544485:  // Invalid statement handle.
        return true;
      default: return false;
    }
  }

 private:
  static constexpr bool IsSessionGone(int64_t isc_error_code) {
    switch (isc_error_code) {
      case 335544528:  // Database shut down.
      case 335544648:  // Connection lost to pipe server.
      case 335544721:  // Unable to complete network request to host.
      case 335544726:  // Error reading data from the connection.
      case 335544727:  // Error writing data to the connection.
      case 335544741:  // Connection lost to database.
      case 335544856:  // Connection shut down.
        return true;
      default: return false;
    }
  }

  std::string sql_error_message_;
  int32_t isc_error_code_;
  std::string sql_state_;
};

}  // namespace xelvantis
