#pragma once

#include "python/framework/api.h"
#include "python/framework/errors.h"

namespace xelvantis {

// The native side of a Python object. It lies inside that object, so it is valid for as long as
// anyone holds a reference, whatever Python code has done to it meanwhile.
class TPythonObject {
 public:
  explicit TPythonObject(PyObject* self) noexcept : self_(self) {}
  TPythonObject(const TPythonObject&) = delete;
  TPythonObject& operator=(const TPythonObject&) = delete;
  virtual ~TPythonObject() = default;

  PyObject* Self() const { return self_; }

  // In a catch block: sets the interpreter's error from the exception being handled.
  void RaisePythonError(TErrorClass error_class) noexcept;

 protected:
  // Shows a failure to whoever asked to see it first. Throws EPythonError if they raise.
  virtual void Report(const EPythonFailure& /*failure*/) {}

 private:
  PyObject* self_;
};

// An object whose failures go through its `errorhandler`, if it has one.
class TPythonInformativeObject : public TPythonObject {
 public:
  using TPythonObject::TPythonObject;

  PyRef ErrorHandler() const { return PyOrNone(handler_); }
  // Takes a callable or None.
  void SetErrorHandler(PyObject* handler);

  // For the cycle collector: a handler may well refer to its owner.
  int Traverse(visitproc visit, void* arg) const;
  void Clear() { handler_ = {}; }

 protected:
  void Report(const EPythonFailure& failure) override;

  // The handler's first two arguments.
  virtual PyRef ConnectionObject() const = 0;
  virtual PyRef CursorObject() const { return PyNone(); }

 private:
  PyRef handler_;
};

template <class Native>
struct TPythonRecord : PyObject {
  Native Object;
};

// `object` must be of the Python type of `Native`.
template <class Native>
Native& NativeOf(PyObject* object) {
  return static_cast<TPythonRecord<Native>*>(object)->Object;
}

}  // namespace xelvantis
