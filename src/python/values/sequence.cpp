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

TPythonRows::TPythonRows(TPythonSequence row)
    : items_(std::move(row.items_)), keys_(std::move(row.keys_)) {
  EndRow();
}

TPythonRows TPythonRows::Read(PyObject* rows) {
  TPythonRows result;
  if (const TValueKind kind = GetValueKind(rows); kind == vkIterator || kind == vkUnknown) {
    Iterate(rows, [&](const PyRef& row) { result.Add(row.Get()); });
  } else {
    // The container's items are taken first, and so they stay alive while each is read.
    const TPythonSequence sequence(rows);
    const size_t count = sequence.Items().size();
    result.ends_.reserve(count);
    for (const PyRef& row : sequence.Items()) {
      result.Add(row.Get());
      // Rows tend to be alike, so the first tells how much room all of them need.
      if (result.Count() == 1) {
        result.items_.reserve(result.items_.size() * count);
        result.keys_.reserve(result.keys_.size() * count);
      }
    }
  }
  return result;
}

void TPythonRows::Add(PyObject* row) {
  TPythonSequence::Read(row, items_, keys_);
  EndRow();
}

void TPythonRows::EndRow() { ends_.push_back({items_.size(), keys_.size()}); }

}  // namespace xelvantis
