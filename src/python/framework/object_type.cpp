/*
 * Fills in the static part of a Python type object and registers it with the interpreter.
 */
#include "python/framework/object_type.h"

#include "python/messages.h"
#include "runtime/errors/exception.h"
#include "runtime/format/format.h"

namespace xelvantis {

TPythonObjectType::TPythonObjectType(const char* name, const char* doc) : PyTypeObject() {
  // `PyVarObject_HEAD_INIT` expands to a braced initializer, which works only in a declaration, so
  // a local takes it and the header is copied.
  const struct { PyVarObject Header; } initial = {PyVarObject_HEAD_INIT(nullptr, 0)};
  ob_base = initial.Header;
  tp_name = name;
  tp_doc = doc;
  tp_flags = Py_TPFLAGS_DEFAULT | Py_TPFLAGS_BASETYPE;
}

void TPythonObjectType::Ready(const char* label) {
  if (PyType_Ready(this) < 0) throw Exception(Format(STypeInitFailed, label));
}

}  // namespace xelvantis
