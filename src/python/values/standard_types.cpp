#include "python/values/standard_types.h"

namespace xelvantis {

void TStandardTypes::Import() {
  PyDateTime_IMPORT;
  if (!PyDateTimeAPI) throw EPythonError();
  DateTime = PyDateTimeAPI;

  const PyRef module = PyRef::Own(PyImport_ImportModule("array"));
  PyRef array = PyRef::Own(PyObject_GetAttrString(module.Get(), "array"));
  Array = reinterpret_cast<PyTypeObject*>(array.Detach());
}

}  // namespace xelvantis
