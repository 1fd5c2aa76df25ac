#include "python/values/standard_types.h"

namespace xelvantis {

void TStandardTypes::Import() {
  PyDateTime_IMPORT;
  if (!PyDateTimeAPI) throw EPythonError();
  DateTime = PyDateTimeAPI;
}

PyTypeObject* TStandardTypes::Array() {
  // Guarded by the interpreter lock alone: the import can let another thread run, and a C++ guard
  // held meanwhile would leave that thread waiting with the lock.
  static PyObject* type = nullptr;
  if (!type) {
    const PyRef module = PyRef::Own(PyImport_ImportModule("array"));
    PyRef found = PyRef::Own(PyObject_GetAttrString(module.Get(), "array"));
    if (!type) type = found.Detach();
  }
  return reinterpret_cast<PyTypeObject*>(type);
}

}  // namespace xelvantis
