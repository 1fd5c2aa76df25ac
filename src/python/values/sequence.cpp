#include "python/values/sequence.h"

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

TPythonSequence::TPythonSequence(PyObject* container) {
  switch (GetValueKind(container)) {
    case vkUnknown: break;
    case vkTuple:
    case vkList:
      items_.resize(PySequence_Fast_GET_SIZE(container));
      for (size_t index = 0; index < items_.size(); ++index) {
        items_[index] = PyRef::Share(PySequence_Fast_ITEMS(container)[index]);
      }
      break;
    case vkDict: {
      PyObject* key = nullptr;
      PyObject* value = nullptr;
      for (Py_ssize_t position = 0; PyDict_Next(container, &position, &key, &value);) {
        keys_.push_back(PyRef::Share(key));
        items_.push_back(PyRef::Share(value));
      }
      break;
    }
    case vkArray:
    case vkIterator:
      Iterate(container, [this](PyRef item) { items_.push_back(std::move(item)); });
      break;
    default: items_.push_back(PyRef::Share(container));
  }
}

std::vector<TPythonSequence> TPythonSequence::ReadRows(PyObject* rows) {
  std::vector<TPythonSequence> result;
  const auto add = [&](const PyRef& row) { result.emplace_back(row.Get()); };
  if (const TValueKind kind = GetValueKind(rows); kind == vkIterator || kind == vkUnknown) {
    Iterate(rows, add);
  } else {
    const TPythonSequence sequence(rows);
    result.reserve(sequence.items_.size());
    for (const PyRef& row : sequence.items_) add(row);
  }
  return result;
}

}  // namespace xelvantis
