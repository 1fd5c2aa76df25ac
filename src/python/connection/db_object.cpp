/*
 * Turns the arguments of addtypecast into mapping rules. ParseTypeCasts yields a list of casts,
 * each made in two steps: CastTo settles the target type, then ForColumns settles which columns it
 * applies to. AddTypeCast touches the rules only after the whole list is ready.
 */
#include "python/connection/db_object.h"

#include <string>
#include <vector>

#include "python/cursor/description.h"
#include "python/messages.h"
#include "python/values/db_types.h"
#include "python/values/sequence.h"
#include "python/values/value_kind.h"
#include "typemap/db_type_infos.h"
#include "typemap/map_rules.h"

namespace xelvantis {
namespace {

// ForColumns sets either FieldName or DbType, never both; the other keeps its default.
struct TTypeCast {
  TDataType FieldType = dtUnknown;
  int32_t Length = kAnySize;
  std::string FieldName = {};
  uint16_t DbType = 0;
};

// A cast to `pytype` that picks no column yet.
TTypeCast CastTo(PyObject* pytype) {
  TTypeCast cast;
  if (const TValueKind kind = GetValueKind(pytype); kind == vkInt) {
    // An integer in place of a type asks for a string of that length: 20 gives dtString with
    // Length 20. A Python type leaves Length at kAnySize.
    cast = {dtString, PyToInt(pytype)};
  } else if (kind == vkType) {
    cast.FieldType = GetDataTypeOfKind(GetTypeKind(reinterpret_cast<PyTypeObject*>(pytype)));
  }
  if (cast.FieldType == dtUnknown) RaisePythonErrorText(ecProgrammingError, SInvalidPythonType);
  return cast;
}

uint16_t KnownDbType(long code) {
  // The range is checked before the code is narrowed to 16 bits, where 65537 would turn into 1.
  if (code < 0 || code > UINT16_MAX || !DBTypeInfos().FindTypeInfo(code)) {
    RaisePythonErrorText(ecProgrammingError, SInvalidDatabaseType);
  }
  return code;
}

// `cast` for the columns that a type code, a name or a description picks.
TTypeCast ForColumns(TTypeCast cast, PyObject* columns) {
  int overflow = 0;
  switch (GetValueKind(columns)) {
    // On overflow the call returns -1 and sets no Python error, so KnownDbType refuses the number
    // as negative and the flag need not be read.
    case vkInt: cast.DbType = KnownDbType(PyLong_AsLongAndOverflow(columns, &overflow)); break;
    case vkUnicode: cast.FieldName = PyToString(columns); break;
    case vkDescription:
      cast.DbType = KnownDbType(NativeOf<TPythonDescription>(columns).TypeCode);
      break;
    default: RaisePythonErrorText(ecProgrammingError, SIncorrectArgumentType);
  }
  return cast;
}

std::vector<TTypeCast> ParseTypeCasts(PyObject* dbtypes, PyObject* pytype) {
  std::vector<TTypeCast> casts;
  const TValueKind kind = GetValueKind(dbtypes);
  // In a dict each value is the target for its own key, as in {"id": int, "name": 20}, and
  // `pytype` is not looked at.
  if (kind == vkDict) {
    const TPythonSequence entries(dbtypes);
    for (size_t index = 0; index < entries.Keys().size(); ++index) {
      const TTypeCast cast = CastTo(entries.Items()[index].Get());
      casts.push_back(ForColumns(cast, entries.Keys()[index].Get()));
    }
    return casts;
  }

  const TTypeCast cast = CastTo(pytype);
  // A single column is handled as a list of one. For a tuple, a list or a DB type object, every
  // item gets its own copy of the same cast.
  std::vector<PyRef> items = {PyRef::Share(dbtypes)};
  if (kind == vkTuple || kind == vkList) {
    items = TPythonSequence(dbtypes).Items();
  } else if (kind == vkDbType) {
    items = TPythonSequence(NativeOf<TPyDbTypes>(dbtypes).Values().Get()).Keys();
  }
  for (const PyRef& item : items) casts.push_back(ForColumns(cast, item.Get()));
  return casts;
}

}  // namespace

void TPythonDbObject::AddTypeCast(PyObject* args) {
  const Py_ssize_t count = PyTuple_GET_SIZE(args);
  if (count < 1 || count > 2) RaisePythonErrorText(ecProgrammingError, SIncorrectArgumentCount);
  // Parsing comes before MapRules, so on a closed object a bad argument is reported ahead of the
  // closed state.
  const std::vector<TTypeCast> casts =
      ParseTypeCasts(PyTuple_GET_ITEM(args, 0), count == 2 ? PyTuple_GET_ITEM(args, 1) : Py_None);
  TCRMapRules& rules = MapRules();
  for (const TTypeCast& cast : casts) {
    rules.AddRule(cast.FieldName, cast.DbType, kAnySize, kAnySize, kAnySize, kAnySize,
                  cast.FieldType, cast.Length, kAnySize, /*ignore_errors=*/true);
  }
}

void TPythonDbObject::ClearTypeCast() { MapRules().Clear(); }

}  // namespace xelvantis
