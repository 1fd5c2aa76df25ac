#pragma once

#include <cstddef>
#include <span>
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

  const std::vector<PyRef>& Items() const { return items_; }
  // For a dict, the key of each item; otherwise empty.
  const std::vector<PyRef>& Keys() const { return keys_; }

 private:
  friend class TPythonRows;

  // Appends what the constructor takes of `container` to `items` and `keys`.
  static void Read(PyObject* container, std::vector<PyRef>& items, std::vector<PyRef>& keys);

  std::vector<PyRef> items_;
  std::vector<PyRef> keys_;
};

// Rows of values, each taken as TPythonSequence takes one, kept one after another.
class TPythonRows {
 public:
  // The one row `row`.
  explicit TPythonRows(TPythonSequence row);
  // Reads each item of `rows`, which may be any iterable, as it is produced.
  static TPythonRows Read(PyObject* rows);

  size_t Count() const { return ends_.size(); }
  std::span<const PyRef> Items(size_t row) const { return Part(items_, &TEnd::Items, row); }
  // For a dict, the key of each item; otherwise empty.
  std::span<const PyRef> Keys(size_t row) const { return Part(keys_, &TEnd::Keys, row); }

 private:
  // Where the items and the keys of a row end.
  struct TEnd {
    size_t Items;
    size_t Keys;
  };

  TPythonRows() = default;
  void Add(PyObject* row);
  void EndRow();
  std::span<const PyRef> Part(const std::vector<PyRef>& all, size_t TEnd::*end, size_t row) const {
    const size_t begin = row == 0 ? 0 : ends_[row - 1].*end;
    return std::span(all).subspan(begin, ends_[row].*end - begin);
  }

  std::vector<PyRef> items_;
  std::vector<PyRef> keys_;
  std::vector<TEnd> ends_;
};

}  // namespace xelvantis
