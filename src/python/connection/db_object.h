#pragma once

#include <memory>

#include "python/framework/object.h"

namespace xelvantis {

class TCRMapRules;

// A connection or a cursor: an object with type casts, which are mapping rules of the engine.
class TPythonDbObject : public TPythonInformativeObject {
 public:
  using TPythonInformativeObject::TPythonInformativeObject;

  // `args` are those of addtypecast. When one of its items is refused, no rule is added.
  void AddTypeCast(PyObject* args);
  void ClearTypeCast();

 protected:
  // Raises InterfaceError once the object is closed.
  virtual TCRMapRules& MapRules() = 0;

  // Leaks an engine object that a fork has copied: freeing it would reach the parent's session.
  template <class T>
  static void Abandon(std::unique_ptr<T> inherited) {
    [[maybe_unused]] const T* leaked = inherited.release();
  }
};

// The methods and the attribute that both Python types have.
template <class Native>
struct TDbObjectFace {
  static PyRef AddTypeCast(Native& object, PyObject* args) {
    object.AddTypeCast(args);
    return PyNone();
  }
  static PyRef ClearTypeCast(Native& object) {
    object.ClearTypeCast();
    return PyNone();
  }
  static PyRef GetErrorHandler(Native& object) { return object.ErrorHandler(); }
  static void SetErrorHandler(Native& object, PyObject* value) { object.SetErrorHandler(value); }
};

}  // namespace xelvantis
