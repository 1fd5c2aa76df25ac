#pragma once

#include <cstddef>
#include <cstdint>

#include "foundation/record/data_type.h"
#include "python/framework/api.h"

namespace xelvantis {

// What sort of Python object a value is. A subclass has the kind of its base.
enum TValueKind : uint8_t {
  vkUnknown,
  vkNone,
  vkType,
  vkInt,
  vkFloat,
  vkUnicode,
  vkBytes,
  vkBinary,
  vkDate,
  vkTime,
  vkDateTime,
  vkBool,
  vkTuple,
  vkList,
  vkDict,
  vkArray,
  vkDbType,
  vkDescription,
  vkCallable,
  vkIterator,
  vkSpecific,
  vkNaN,
  vkInfinity,
  vkNegInfinity,
};

TValueKind GetTypeKind(PyTypeObject* type);
// GetValueKind for what is not None, an int, a str or a float of those very types.
TValueKind GetOtherValueKind(PyObject* object);

// Nearly every value of a batch is of one of the types tested here, each a cell of its own.
inline TValueKind GetValueKind(PyObject* object) {
  if (object == Py_None) return vkNone;
  const PyTypeObject* type = Py_TYPE(object);
  if (type == &PyLong_Type) return vkInt;
  if (type == &PyUnicode_Type) return vkUnicode;
  if (type == &PyFloat_Type) return vkFloat;
  return GetOtherValueKind(object);
}

// For a setter: raises ProgrammingError unless `value` is of that kind.
void RequireKind(PyObject* value, TValueKind kind);

// The data type in which a value of that kind and of `size` bytes travels; dtUnknown if none.
TDataType GetDataTypeOfKind(TValueKind kind, size_t size = 0);

}  // namespace xelvantis
