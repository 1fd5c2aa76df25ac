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
TValueKind GetValueKind(PyObject* object);

// For a setter: raises ProgrammingError unless `value` is of that kind.
void RequireKind(PyObject* value, TValueKind kind);

// The data type in which a value of that kind and of `size` bytes travels; dtUnknown if none.
TDataType GetDataTypeOfKind(TValueKind kind, size_t size = 0);

}  // namespace xelvantis
