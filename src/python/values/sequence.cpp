/*
 * Copies Python containers into owned references, so that their items stay alive whatever happens
 * to the container later. TPythonSequence flattens one container into items, with keys beside them
 * for a dict. TPythonRows builds on it to hold parameter rows: One takes a single row and Read a
 * batch, and both turn containers into tuples.
 */
#include "python/values/sequence.h"

#include <span>
#include <utility>

#include "python/framework/errors.h"
#include "python/messages.h"
#include "python/values/value_kind.h"
#include "runtime/format/format.h"

namespace xelvantis {
namespace {

template <class Visitor>
void Iterate(PyObject* iterable, Visitor visit) {
  const PyRef iterator = PyRef::Own(PyObject_GetIter(iterable));
  while (PyObject* item = PyIter_Next(iterator.Get())) visit(PyRef::Own(item));
  // PyIter_Next returns null both at the end and on failure; the error indicator tells the two
  // apart.
  if (PyErr_Occurred()) throw EPythonError();
}

}  // namespace

TPythonSequence::TPythonSequence(PyObject* container) { Read(container, items_, keys_); }

void TPythonSequence::Read(PyObject* container, std::vector<PyRef>& items,
                           std::vector<PyRef>& keys) {
  switch (GetValueKind(container)) {
    case vkTuple:
    case vkList: {
      // The span points into the container's own storage. That holds because the loop just takes
      // references and runs no Python code that could resize a list.
      const std::span<PyObject*> values(PySequence_Fast_ITEMS(container),
                                        PySequence_Fast_GET_SIZE(container));
      for (PyObject* value : values) items.push_back(PyRef::Share(value));
      break;
    }
    case vkDict: {
      PyObject* key = nullptr;
      PyObject* value = nullptr;
      // PyDict_Next lends its references and needs a dict that does not change meanwhile. Key and
      // value share an index: {"a": 1, "b": 2} gives keys a, b and items 1, 2.
      for (Py_ssize_t position = 0; PyDict_Next(container, &position, &key, &value);) {
        keys.push_back(PyRef::Share(key));
        items.push_back(PyRef::Share(value));
      }
      break;
    }
    case vkArray:
    case vkIterator:
      Iterate(container, [&items](PyRef item) { items.push_back(std::move(item)); });
      break;
    // Any other value counts as a sequence of one, so 5 gives a single item.
    default: items.push_back(PyRef::Share(container));
  }
}

TPythonRows::TPythonRows(const TPythonSequence& row) {
  PyRef keys;
  PyRef items = TupleOf(row.Items(), row.Keys(), keys);
  SetFirst(std::move(items), std::move(keys));
}

TPythonRows TPythonRows::One(PyObject* container) {
  TPythonRows result;
  result.count_ = 1;
  PyRef keys;
  if (!container) {
    // No container still makes one row, an empty one, so the count is 1 and not 0.
    result.first_ = PyTupleOf({});
  } else if (const TValueKind kind = GetValueKind(container); IsLoneValue(kind)) {
    result.first_ = PyRef::Share(container);
    // A borrowed pointer, kept alive by `first_`, which here holds the value itself and not a
    // tuple around it.
    result.lone_ = container;
  } else {
    PyRef items = TupleOf(container, kind, keys);
    result.SetFirst(std::move(items), std::move(keys));
  }
  return result;
}

TPythonRows TPythonRows::Read(PyObject* rows) {
  TPythonRows result;
  const auto add = [&result](PyObject* row) {
    const TValueKind kind = GetValueKind(row);
    // Nearly every row of a batch is a tuple.
    if (kind == vkTuple) return result.rows_.push_back(PyRef::Share(row));
    PyRef keys;
    result.rows_.push_back(TupleOf(row, kind, keys));
    if (!keys) return;
    // Brings the keys level with the rows, so that both share an index. For the rows (1,) and
    // {"a": 2} the first entry is null and the second holds the keys. Rows after the last dict add
    // nothing, so `keys_` can be shorter than `rows_`.
    result.keys_.resize(result.rows_.size());
    result.keys_.back() = std::move(keys);
  };
  const TValueKind kind = GetValueKind(rows);
  // A lone value, a text among them, would be a row of its own; the caller meant something else.
  if (IsLoneValue(kind)) {
    RaisePythonClassError(PyExc_TypeError, Format(SNotSequenceOfRows, Py_TYPE(rows)->tp_name));
  }
  // An object of unknown kind may still be iterable, so it is tried. Each row is converted before
  // the next is fetched.
  if (kind == vkIterator || kind == vkUnknown) {
    Iterate(rows, [&add](const PyRef& row) { add(row.Get()); });
  } else {
    // The container's items are taken first, and so they stay alive while each is read.
    const TPythonSequence sequence(rows);
    result.rows_.reserve(sequence.Items().size());
    // For a dict of rows the values are the rows; its keys are not used.
    for (const PyRef& row : sequence.Items()) add(row.Get());
  }
  result.count_ = result.rows_.size();
  return result;
}

// vkUnknown does not count as lone, so Read can try to iterate it. One therefore passes it to
// TupleOf, which wraps it in a tuple of one.
bool TPythonRows::IsLoneValue(TValueKind kind) {
  switch (kind) {
    case vkTuple:
    case vkList:
    case vkDict:
    case vkArray:
    case vkIterator:
    case vkUnknown: return false;
    default: return true;
  }
}

PyRef TPythonRows::TupleOf(PyObject* row, TValueKind kind, PyRef& keys) {
  // A tuple cannot change, and a list is copied whole before any Python code can run.
  switch (kind) {
    case vkTuple: return PyRef::Share(row);
    case vkList: return PyRef::Own(PyList_AsTuple(row));
    case vkDict:
    case vkArray:
    case vkIterator: {
      std::vector<PyRef> items;
      std::vector<PyRef> key_items;
      TPythonSequence::Read(row, items, key_items);
      return TupleOf(std::move(items), std::move(key_items), keys);
    }
    // A lone value.
    default: return PyRef::Own(PyTuple_Pack(1, row));
  }
}

// `key_tuple` is left alone when there are no keys, so an empty dict gives an empty tuple and null
// keys, just as an empty list does.
PyRef TPythonRows::TupleOf(std::vector<PyRef> items, std::vector<PyRef> keys, PyRef& key_tuple) {
  PyRef tuple = PyTupleOf(std::move(items));
  if (!keys.empty()) key_tuple = PyTupleOf(std::move(keys));
  return tuple;
}

void TPythonRows::SetFirst(PyRef row, PyRef keys) {
  first_ = std::move(row);
  count_ = 1;
  // Expects `keys_` to be empty, so that the keys land at index 0, beside the one row.
  if (keys) keys_.push_back(std::move(keys));
}

}  // namespace xelvantis
