#pragma once

#include <vector>

#include "python/framework/api.h"

namespace xelvantis {

// The items of a container as they were at one moment, each with a reference of its own, so that
// nothing that Python code does later can change or free them. Taking them may run Python code.
class TPythonSequence {
 public:
  TPythonSequence() = default;

  // Reads a tuple, list, dict, array or iterator. A lone value is a sequence of one; an object of
  // no known kind has no items.
  explicit TPythonSequence(PyObject* container);

  // Reads each item of `rows`, which may be any iterable, as it is produced.
  static std::vector<TPythonSequence> ReadRows(PyObject* rows);

  const std::vector<PyRef>& Items() const { return items_; }
  // For a dict, the key of each item; otherwise empty.
  const std::vector<PyRef>& Keys() const { return keys_; }

 private:
  std::vector<PyRef> items_;
  std::vector<PyRef> keys_;
};

}  // namespace xelvantis
