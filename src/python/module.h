#pragma once

#include "python/connection/connection_pool.h"
#include "python/framework/object.h"

namespace xelvantis {

// The module's native side. The types, the exception classes and the pool settings exist once in
// the process, however many module objects the interpreter asks for.
class TPythonModule : public TPythonObject {
 public:
  // A new module object, or null with ImportError set.
  static PyObject* InitModule() noexcept;

  static TPythonModule& Instance();
  static TPythonConnectionPooling& Pooling();

 private:
  TPythonModule();

  PyRef CreateModule() const;

  PyRef pooling_;
};

template <>
inline TPythonModule& NativeOf<TPythonModule>(PyObject*) {
  return TPythonModule::Instance();
}

// The table of the module's functions.
PyMethodDef* ModuleFunctions();

}  // namespace xelvantis
