/*
 * Creates the module's exception classes and turns C++ exceptions into them. `Ready` must run
 * first, since the other functions read the classes that it stores. Code that finds an error
 * throws `EPythonFailure` through one of the two raising functions; at the method boundary
 * `TranslateException` passes that on or builds a new value from an engine exception.
 */
#include "python/framework/errors.h"

#include <new>
#include <optional>
#include <string>

#include "binding/client/xvc_error.h"
#include "foundation/base/errors.h"
#include "python/docs.h"
#include "runtime/errors/exception.h"
#include "runtime/text/text.h"

namespace xelvantis {
namespace {

struct TErrorInfo {
  const char* Name;
  // Empty for a class that derives directly from Python's `Exception`.
  std::optional<TErrorClass> Base;
  const char* Doc;
};

// A row's index is its `TErrorClass`, so both orders must agree. A base must also stand before its
// heirs: `Ready` makes `DataError`, row 4, from the class already stored for `DatabaseError`, row
// 3.
constexpr TErrorInfo kErrors[TPythonErrorType::kErrorCount] = {
    {"Warning", std::nullopt, docs::kWarning},
    {"Error", std::nullopt, docs::kError},
    {"InterfaceError", ecError, docs::kInterfaceError},
    {"DatabaseError", ecError, docs::kDatabaseError},
    {"DataError", ecDatabaseError, docs::kDataError},
    {"OperationalError", ecDatabaseError, docs::kOperationalError},
    {"IntegrityError", ecDatabaseError, docs::kIntegrityError},
    {"InternalError", ecDatabaseError, docs::kInternalError},
    {"ProgrammingError", ecDatabaseError, docs::kProgrammingError},
    {"NotSupportedError", ecDatabaseError, docs::kNotSupportedError},
    {"XVCOperationalError", ecOperationalError, docs::kOperationalError},
};

// The binding joins the lines of a server's error with a carriage return alone, which a terminal
// prints each over the last: Python's text puts each on a line of its own. The message is taken
// whole, as a name that it quotes may hold a zero character.
std::string MessageOf(const std::exception& error) {
  const auto* own = dynamic_cast<const Exception*>(&error);
  std::string message = own ? own->Message() : error.what();
  if (dynamic_cast<const EXVCError*>(&error)) return ReplaceAll(message, "\r", "\n");
  return message;
}

PyRef CreateErrorValue(PyObject* error_class, const std::exception& error) {
  PyRef value = PyRef::Own(
      PyObject_CallFunctionObjArgs(error_class, PyText(MessageOf(error)).Get(), nullptr));
  if (const auto* coded = dynamic_cast<const ECRError*>(&error)) {
    const PyRef code = PyText(std::to_string(coded->ErrorCode()));
    PyCheck(PyObject_SetAttrString(value.Get(), "error_code", code.Get()));
  }
  return value;
}

}  // namespace

void TPythonErrorType::Ready() {
  for (int index = 0; index < kErrorCount; ++index) {
    const TErrorInfo& info = kErrors[index];
    // The interpreter splits the name at its last dot: "xelvantis.DataError" gives the module
    // `xelvantis` and the class `DataError`.
    const std::string name = std::string("xelvantis.") + info.Name;
    PyObject* base = info.Base ? classes_[*info.Base] : PyExc_Exception;
    // Detached and never released, so the class lives as long as the process.
    classes_[index] =
        PyRef::Own(PyErr_NewExceptionWithDoc(name.c_str(), info.Doc, base, nullptr)).Detach();
  }
}

const char* TPythonErrorType::GetErrorName(int index) { return kErrors[index].Name; }

const char* TPythonErrorType::GetErrorDoc(int index) { return kErrors[index].Doc; }

void RaisePythonErrorText(TErrorClass error_class, std::string_view message) {
  RaisePythonClassError(TPythonErrorType::GetError(error_class), message);
}

void RaisePythonClassError(PyObject* error_class, std::string_view message) {
  throw EPythonFailure{error_class, PyText(message)};
}

// Rethrows the current exception to sort it by type. `EPythonError` does not derive from
// `std::exception`, so it passes all handlers and reaches the caller unchanged.
EPythonFailure TranslateException(TErrorClass error_class) {
  try {
    throw;
  } catch (const EPythonFailure& failure) {
    return failure;
  } catch (const std::bad_alloc&) {
    // Without memory no error value can be built, so this sets Python's `MemoryError` and skips
    // the translation.
    PyErr_NoMemory();
    throw EPythonError();
  } catch (const std::exception& error) {
    PyObject* python_class = TPythonErrorType::GetError(error_class);
    return {python_class, CreateErrorValue(python_class, error)};
  }
}

}  // namespace xelvantis
