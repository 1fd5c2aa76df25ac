#include "python/values/sequence.h"

#include <span>
#include <utility>

#include "python/values/value_kind.h"

namespace xelvantis {
namespace {

template <class Visitor>
void Iterate(PyObject* iterable, Visitor visit) {
  const PyRef iterator = PyRef::Own(PyObject_GetIter(iterable));
  while (PyObject* item = PyIter_Next(iterator.Get())) visit(PyRef::Own(item));
  if (PyErr_Occurred()) throw EPythonError();
}

}  // namespace

TPythonSequence::TPythonSequence(PyObject* container) { Read(container, items_, keys_); }

void TPythonSequence::Read(PyObject* container, std::vector<PyRef>& items,
                           std::vector<PyRef>& keys) {
  switch (GetValueKind(container)) {
    case vkUnknown: break;
    case vkTuple:
    case vkList: {
      const std::span<PyObject*> values(PySequence_Fast_ITEMS(container),
                                        PySequence_Fast_GET_SIZE(container));
      for (PyObject* value : values) items.push_back(PyRef::Share(value));
      break;
    }
    case vkDict: {
      PyObject* key = nullptr;
      PyObject* value = nullptr;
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
    default: items.push_back(PyRef::Share(container));
  }
}

TPythonRows::TPythonRows(const TPythonSequence& row) { Add(row.Items(), row.Keys()); }

TPythonRows TPythonRows::One(PyObject* container) {
  TPythonRows result;
  if (!container) {
    result.Add({}, {});
    return result;
  }
  switch (const TValueKind kind = GetValueKind(container)) {
    case vkTuple:
    case vkList:
    case vkDict:
    case vkArray:
    case vkIterator:
    case vkUnknown: result.AddRow(container, kind); break;
    default:
      result.first_ = PyRef::Share(container);
      result.lone_ = container;
      result.count_ = 1;
  }
  return result;
}

TPythonRows TPythonRows::Read(PyObject* rows) {
  TPythonRows result;
  if (const TValueKind kind = GetValueKind(rows); kind == vkIterator || kind == vkUnknown) {
    Iterate(rows, [&](const PyRef& row) { result.AddRow(row.Get(), GetValueKind(row.Get())); });
  } else {
    // The container's items are taken first, and so they stay alive while each is read.
    const TPythonSequence sequence(rows);
    if (sequence.Items().size() > 1) result.rows_.reserve(sequence.Items().size());
    for (const PyRef& row : sequence.Items()) result.AddRow(row.Get(), GetValueKind(row.Get()));
  }
  return result;
}

void TPythonRows::AddRow(PyObject* row, TValueKind kind) {
  // A tuple cannot change, and a list is copied whole before any Python code can run.
  switch (kind) {
    case vkTuple: return Push(PyRef::Share(row));
    case vkList: return Push(PyRef::Own(PyList_AsTuple(row)));
    case vkDict:
    case vkArray:
    case vkIterator:
    case vkUnknown: {
      std::vector<PyRef> items;
      std::vector<PyRef> keys;
      TPythonSequence::Read(row, items, keys);
      Add(std::move(items), std::move(keys));
      return;
    }
    // A lone value.
    default: Push(PyRef::Own(PyTuple_Pack(1, row)));
  }
}

void TPythonRows::Add(std::vector<PyRef> items, std::vector<PyRef> keys) {
  Push(PyTupleOf(std::move(items)));
  if (keys.empty()) return;
  keys_.resize(count_);
  keys_.back() = PyTupleOf(std::move(keys));
}

void TPythonRows::Push(PyRef row) {
  if (count_ == 0) {
    first_ = std::move(row);
  } else {
    if (count_ == 1) {
      rows_.reserve(2);  // so that neither move below is lost to a failed allocation
      rows_.push_back(std::move(first_));
    }
    rows_.push_back(std::move(row));
  }
  ++count_;
}

}  // namespace xelvantis
