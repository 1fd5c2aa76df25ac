#pragma once

#include <exception>
#include <string_view>

#include "crypto/error_codes.h"
#include "crypto/messages.h"
#include "runtime/errors/exception.h"
#include "runtime/format/format.h"

namespace xelvantis {

// The text of `code`, its placeholders unfilled.
const char* ErrorMessage(TScErrorCode code);

// A failure that the security library detected itself.
class EScError : public Exception {
 public:
  // With the code's own text.
  explicit EScError(TScErrorCode code) : EScError(ErrorMessage(code), code) {}

  // With the code's own text, its placeholders filled from the arguments.
  template <class Arg, class... Args>
  EScError(TScErrorCode code, const Arg& arg, const Args&... args)
      : EScError(Format(ErrorMessage(code), arg, args...), code) {}

  EScError(std::string_view message, TScErrorCode code) : Exception(message), ErrorCode(code) {}

  static EScError CreateMsg(std::string_view message) { return {message, seInternalError}; }

  // With another text than the code's own.
  template <class... Args>
  static EScError CreateFmt(TScErrorCode code, std::string_view format, const Args&... args) {
    return {Format(format, args...), code};
  }

  EScError Clone() const { return *this; }

  TScErrorCode ErrorCode;
};

// Inside a catch block: the exception being handled, with its class and all its fields, for
// std::rethrow_exception on this or another thread. Null when none is being handled.
inline std::exception_ptr CloneException() { return std::current_exception(); }

}  // namespace xelvantis
