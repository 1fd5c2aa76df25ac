/*
 * Carries a C++ exception into the interpreter's error state, first showing it to the object's
 * `errorhandler` if it has one.
 */
#include "python/framework/object.h"

#include "python/messages.h"

namespace xelvantis {

void TPythonObject::RaisePythonError(TErrorClass error_class) noexcept {
  try {
    const EPythonFailure failure = TranslateException(error_class);
    // Must come before the error is set, as Python code should not be called with one pending. If
    // the handler raises, `EPythonError` skips the next line and the handler's error stands.
    Report(failure);
    PyErr_SetObject(failure.Class, failure.Value.Get());
  } catch (const EPythonError&) {
    // The interpreter's error is set.
  }
}

void TPythonInformativeObject::SetErrorHandler(PyObject* handler) {
  if (handler != Py_None && !PyCallable_Check(handler)) {
    RaisePythonErrorText(ecProgrammingError, SInvalidParamType);
  }
  // None is stored as null, so `Report` needs only one test.
  handler_ = PyRef::Share(handler == Py_None ? nullptr : handler);
}

int TPythonInformativeObject::Traverse(visitproc visit, void* arg) const {
  Py_VISIT(handler_.Get());
  return 0;
}

void TPythonInformativeObject::Report(const EPythonFailure& failure) {
  // A reference of our own: the handler may replace itself.
  if (const PyRef handler = handler_) {
    PyRef::Own(PyObject_CallFunctionObjArgs(handler.Get(), ConnectionObject().Get(),
                                            CursorObject().Get(), failure.Class,
                                            failure.Value.Get(), nullptr));
  }
}

}  // namespace xelvantis
