#pragma once

#include <cstdint>
#include <exception>
#include <string_view>
#include <vector>

#include "runtime/errors/exception.h"

namespace xelvantis {

// An error with a numeric code, which the Python layer publishes as `error_code`.
class ECRError : public Exception {
 public:
  ECRError(int32_t error_code, std::string_view message)
      : Exception(message), error_code_(error_code) {}

  int32_t ErrorCode() const { return error_code_; }

 private:
  int32_t error_code_;
};

XELVANTIS_EXCEPTION(ArgumentException, Exception);
XELVANTIS_EXCEPTION(InvalidDataException, Exception);
XELVANTIS_EXCEPTION(InvalidOperationException, Exception);
XELVANTIS_EXCEPTION(JSONException, Exception);
XELVANTIS_EXCEPTION(NotSupportedException, Exception);
XELVANTIS_EXCEPTION(OperationCanceledException, Exception);
XELVANTIS_EXCEPTION(EArgumentException, Exception);
XELVANTIS_EXCEPTION(EArgumentOutOfRangeException, EArgumentException);

// Several failures as one. Its message has a line for each of theirs.
class AggregateException : public Exception {
 public:
  explicit AggregateException(std::vector<std::exception_ptr> inner_exceptions);

  const std::vector<std::exception_ptr>& InnerExceptions() const { return inner_exceptions_; }

 private:
  std::vector<std::exception_ptr> inner_exceptions_;
};

// The message of a captured exception; empty for null or one that is no std::exception.
std::string ExceptionMessage(const std::exception_ptr& error);

// A new exception with the message of `error`; null for null. It keeps the class only if that is
// ArgumentException, InvalidDataException, InvalidOperationException, JSONException or
// OperationCanceledException, and is a plain Exception otherwise.
std::exception_ptr CloneBasicException(const std::exception_ptr& error);

// A failed operation on a variant array. Without a message it gets one that shows the code.
class ESafeArrayError : public Exception {
 public:
  explicit ESafeArrayError(int32_t error_code, std::string_view message = {});

  int32_t ErrorCode() const { return error_code_; }

 private:
  int32_t error_code_;
};

XELVANTIS_EXCEPTION(ESafeArrayBoundsError, ESafeArrayError);
XELVANTIS_EXCEPTION(ESafeArrayCreateError, ESafeArrayError);
XELVANTIS_EXCEPTION(ESafeArrayLockedError, ESafeArrayError);

[[noreturn]] void RaiseSafeArrayError(int32_t code);
// Returns `code` unless it is negative, which throws.
int32_t CheckSafeArrayResult(int32_t code);

}  // namespace xelvantis
