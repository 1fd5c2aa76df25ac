#pragma once

#include <exception>
#include <string>
#include <string_view>
#include <utility>

namespace xelvantis {

// The root of every exception that the system raises. To carry one across threads with its class
// intact, use std::exception_ptr.
class Exception : public std::exception {
 public:
  explicit Exception(std::string_view message = {}) : message_(message) {}

  const std::string& Message() const { return message_; }
  void SetMessage(std::string message) { message_ = std::move(message); }
  const char* what() const noexcept override { return message_.c_str(); }

 private:
  std::string message_;
};

// Declares an exception class that adds nothing to its base but its identity.
#define XELVANTIS_EXCEPTION(Name, Base) \
  class Name : public Base {            \
   public:                              \
    using Base::Base;                   \
  }

XELVANTIS_EXCEPTION(EAbort, Exception);            // Work given up on purpose.
XELVANTIS_EXCEPTION(EAssertionFailed, Exception);  // A broken precondition; see Require.
XELVANTIS_EXCEPTION(EConvertError, Exception);     // Text or a value that has no such form.
XELVANTIS_EXCEPTION(EListError, Exception);        // A list index out of bounds.
XELVANTIS_EXCEPTION(EOverflow, Exception);         // A result too large for its type.
XELVANTIS_EXCEPTION(ERangeError, Exception);       // An argument outside its range.
XELVANTIS_EXCEPTION(EStreamError, Exception);      // A file or stream that fails or ends early.
XELVANTIS_EXCEPTION(EVariantError, Exception);     // A variant of the wrong type.
XELVANTIS_EXCEPTION(EZeroDivide, Exception);

[[noreturn]] void RaiseAssertionFailed(std::string_view message);
[[noreturn]] void RaiseListIndexError(long long index);

// An assertion that holds in every build and never aborts the host: throws EAssertionFailed.
inline void Require(bool condition, std::string_view message = "Assertion failed") {
  if (!condition) [[unlikely]] {
    RaiseAssertionFailed(message);
  }
}

// Throws EListError unless 0 <= index < count.
inline void CheckListIndex(long long index, size_t count) {
  if (static_cast<size_t>(index) >= count) [[unlikely]] {
    RaiseListIndexError(index);
  }
}

}  // namespace xelvantis
