#pragma once

#include <array>
#include <string_view>

#include "python/framework/api.h"

namespace xelvantis {

enum TErrorClass {
  ecWarning,
  ecError,
  ecInterfaceError,
  ecDatabaseError,
  ecDataError,
  ecOperationalError,
  ecIntegrityError,
  ecInternalError,
  ecProgrammingError,
  ecNotSupportedError,
  ecXVCOperationalError,  // ours, after the ten of the DB-API
};

// The module's exception classes, which live as long as the process.
class TPythonErrorType {
 public:
  static constexpr int kErrorCount = ecXVCOperationalError + 1;

  static void Ready();

  static PyObject* GetError(int index) { return classes_[index]; }
  static const char* GetErrorName(int index);
  static const char* GetErrorDoc(int index);

 private:
  inline static std::array<PyObject*, kErrorCount> classes_;
};

// A Python exception on its way to the method boundary, where an `errorhandler` may see it.
struct EPythonFailure {
  PyObject* Class;
  PyRef Value;  // a message or an instance, as PyErr_SetObject takes it
};

[[noreturn]] void RaisePythonErrorText(TErrorClass error_class, std::string_view message);
[[noreturn]] void RaisePythonClassError(PyObject* error_class, std::string_view message);

// In a catch block: the Python form of the exception being handled. One of the engine's becomes an
// instance of `error_class`, with `error_code` if it has a code. Throws EPythonError when the
// interpreter's error is set already, or gets set here.
EPythonFailure TranslateException(TErrorClass error_class);

}  // namespace xelvantis
