#include "python/values/value_kind.h"

#include <utility>

#include "python/cursor/description.h"
#include "python/messages.h"
#include "python/values/binary.h"
#include "python/values/db_types.h"
#include "python/values/special_numbers.h"
#include "python/values/standard_types.h"

namespace xelvantis {
namespace {

// The longest value that a descriptor area takes in place. A longer one goes as a BLOB.
constexpr size_t kMaxInlineSize = 32765;

}  // namespace

TValueKind GetTypeKind(PyTypeObject* type) {
  // Nearly every value is of one of these very types, which spares even the table below.
  if (type == &PyLong_Type) return vkInt;
  if (type == &PyUnicode_Type) return vkUnicode;
  if (type == &PyFloat_Type) return vkFloat;
  if (type == TStandardTypes::DateTime->DateTimeType) return vkDateTime;
  // And nearly every row of parameters is a tuple or a list.
  if (type == &PyTuple_Type) return vkTuple;
  if (type == &PyList_Type) return vkList;

  // A subtype stands before its base: bool before int, datetime before date.
  static const std::pair<PyTypeObject*, TValueKind> kinds[] = {
      {&PyBool_Type, vkBool},
      {&PyLong_Type, vkInt},
      {&PyUnicode_Type, vkUnicode},
      {&PyFloat_Type, vkFloat},
      {&PyTuple_Type, vkTuple},
      {&PyList_Type, vkList},
      {&PyDict_Type, vkDict},
      {&PyBytes_Type, vkBytes},
      {TStandardTypes::DateTime->DateTimeType, vkDateTime},
      {TStandardTypes::DateTime->DateType, vkDate},
      {TStandardTypes::DateTime->TimeType, vkTime},
      {&TypeOf<TPythonBinaryType>(), vkBinary},
      {&PyType_Type, vkType},
      {&TypeOf<TPythonDbTypesType>(), vkDbType},
      {&TypeOf<TPythonDescriptionType>(), vkDescription},
      {&TypeOf<TPythonNaNType>(), vkNaN},
      {&TypeOf<TPythonInfinityType>(), vkInfinity},
      {&TypeOf<TPythonNegInfinityType>(), vkNegInfinity},
  };
  // Most other values are of one of these very types, which saves the walks over base classes.
  for (const auto& [base, kind] : kinds) {
    if (type == base) return kind;
  }
  for (const auto& [base, kind] : kinds) {
    if (PyType_IsSubtype(type, base)) return kind;
  }
  // No type of the list derives from `array.array`, nor it from one of them.
  if (PyType_IsSubtype(type, TStandardTypes::Array())) return vkArray;
  if (TypeOf<TPythonSpecificType>().IsTypeOf(PyType(*type).Get())) return vkSpecific;
  return vkUnknown;
}

TValueKind GetOtherValueKind(PyObject* object) {
  if (const TValueKind kind = GetTypeKind(Py_TYPE(object)); kind != vkUnknown) return kind;
  if (PyIter_Check(object)) return vkIterator;
  return PyCallable_Check(object) ? vkCallable : vkUnknown;
}

void RequireKind(PyObject* value, TValueKind kind) {
  if (GetValueKind(value) != kind) RaisePythonErrorText(ecProgrammingError, SInvalidParamType);
}

TDataType GetDataTypeOfKind(TValueKind kind, size_t size) {
  switch (kind) {
    case vkInt: return dtInt64;
    case vkFloat: return dtDouble;
    case vkUnicode: return size <= kMaxInlineSize ? dtString : dtTextBlob;
    case vkBytes:
    case vkBinary: return size <= kMaxInlineSize ? dtBytes : dtBlob;
    case vkDate: return dtDate;
    case vkTime: return dtTime;
    case vkDateTime: return dtSQLTimeStamp;
    case vkBool: return dtBoolean;
    default: return dtUnknown;
  }
}

}  // namespace xelvantis
