/*
 * Implements the DB-API type objects, such as STRING, as a name and a dict from type code to type
 * name. Create fills the dict, and the slots read it through Values(). As the `values` attribute
 * hands out that same dict, a change made by Python code shows in len(), indexing and `in`.
 */
#include "python/values/db_types.h"

#include "python/docs.h"
#include "python/framework/boundary.h"
#include "python/values/sequence.h"
#include "python/values/value_kind.h"
#include "runtime/format/format.h"
#include "typemap/db_type_infos.h"

namespace xelvantis {
namespace {

PyRef GetName(TPyDbTypes& types) { return PyOrNone(types.Name); }

PyRef GetValues(TPyDbTypes& types) { return types.Values(); }

PyRef Str(TPyDbTypes& types) { return PyRef::Own(PyObject_Str(types.Values().Get())); }

Py_ssize_t Length(TPyDbTypes& types) { return PyDict_Size(types.Values().Get()); }

// Gives a (code, name) pair by the dict's insertion order. Every call copies the entries first, so
// its cost grows with their number.
PyRef Item(TPyDbTypes& types, Py_ssize_t index) {
  const TPythonSequence entries(types.Values().Get());
  // The type defines no iterator, so a `for` loop asks for items 0, 1, 2 and on until IndexError;
  // another exception class would break such loops. Python adds the length to a negative index
  // first: with three entries, -1 arrives as 2.
  if (index < 0 || index >= std::ssize(entries.Items())) {
    RaisePythonClassError(PyExc_IndexError, SIndexOutOfRange);
  }
  return PyRef::Own(PyTuple_Pack(2, entries.Keys()[index].Get(), entries.Items()[index].Get()));
}

// An int is looked up among the codes, the dict's keys; a str is searched for among the names, its
// values.
int Contains(TPyDbTypes& types, PyObject* value) {
  PyObject* values = types.Values().Get();
  switch (GetValueKind(value)) {
    case vkInt: return PyCheck(PyDict_Contains(values, value));
    case vkUnicode:
      return PyCheck(PySequence_Contains(PyRef::Own(PyDict_Values(values)).Get(), value));
    default: RaisePythonErrorText(ecNotSupportedError, SIncorrectArgumentType);
  }
}

}  // namespace

// Made on first use, so an object that did not come from Create has a dict as well.
const PyRef& TPyDbTypes::Values() {
  if (!values_) values_ = PyRef::Own(PyDict_New());
  return values_;
}

TPythonDbTypesType::TPythonDbTypesType() : TPythonObjectType("xelvantis.dbtype", docs::kDbType) {
  static PyGetSetDef attributes[] = {Attribute<GetName>("name", docs::kDbTypeName),
                                     Attribute<GetValues>("values", docs::kDbTypeValues),
                                     {}};
  // Static storage starts zeroed, so the slots not set below are null, and it outlives the
  // constructor, as the type keeps a pointer to it.
  static PySequenceMethods sequence;
  sequence.sq_length = Slot<Length>;
  sequence.sq_item = Slot<Item>;
  sequence.sq_contains = Slot<Contains>;
  Holds<TPyDbTypes>();
  tp_str = Slot<Str>;
  tp_as_sequence = &sequence;
  tp_getset = attributes;
}

PyRef TPythonDbTypesType::Create(const char* name, std::initializer_list<uint16_t> codes) {
  PyRef object = NewObject();
  auto& types = NativeOf<TPyDbTypes>(object.Get());
  types.Name = PyText(name);
  for (const uint16_t code : codes) {
    const TDBTypeInfo* info = DBTypeInfos().FindTypeInfo(code);
    if (!info) throw Exception(Format(STypeInfoNotFound, code));
    // The dict takes its own references, so temporaries will do. A repeated code replaces its
    // entry.
    PyCheck(PyDict_SetItem(types.Values().Get(), PyInt(code).Get(), PyText(info->Name).Get()));
  }
  return object;
}

TPythonSpecificType::TPythonSpecificType()
    : TPythonObjectType("xelvantis.specific", docs::kSpecific) {
  // Has to be set before Ready, which makes the type inherit from its base. Without a call to
  // Holds, instance size and creation come from `type` as well.
  tp_base = &PyType_Type;
}

}  // namespace xelvantis
