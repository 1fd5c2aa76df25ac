#pragma once

#include <cstddef>
#include <span>
#include <vector>

#include "python/framework/api.h"
#include "python/values/value_kind.h"

namespace xelvantis {

// The items of a container as they were at one moment, each with a reference of its own, so that
// nothing that Python code does later can change or free them. Taking them may run Python code.
class TPythonSequence {
 public:
  TPythonSequence() = default;

  // Reads a tuple, list, dict, array or iterator. Any other object, one of no known kind too, is a
  // sequence of one, so that a value that cannot be sent is refused rather than left out.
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

// Rows of values, each taken as TPythonSequence takes one and kept as a tuple: a row that is a
// tuple already is kept itself, so that a batch of tuples costs a reference a row, and the lone
// value that One takes is kept as it is.
class TPythonRows {
 public:
  // The one row `row`.
  explicit TPythonRows(const TPythonSequence& row);
  // The one row of the parameters `container`, taken as TPythonSequence takes it; none are no
  // values.
  static TPythonRows One(PyObject* container);
  // Reads each item of `rows`, which may be any iterable, as it is produced. A lone value given
  // as the rows, such as a number, None, a str or bytes, raises TypeError.
  static TPythonRows Read(PyObject* rows);

  size_t Count() const { return count_; }
  std::span<PyObject* const> Items(size_t row) const {
    if (!first_) [[likely]] {
      return ItemsOf(rows_[row]);
    }
    return lone_ ? std::span<PyObject* const>(&lone_, 1) : ItemsOf(first_);
  }
  // For a dict, the key of each item; otherwise empty.
  std::span<PyObject* const> Keys(size_t row) const {
    return row < keys_.size() && keys_[row] ? ItemsOf(keys_[row]) : std::span<PyObject* const>();
  }
  // Whether any row has keys.
  bool HasKeys() const { return !keys_.empty(); }

 private:
  TPythonRows() = default;
  // The row that `row` stands for, as a tuple, and the tuple of its keys, null when it has none.
  static bool IsLoneValue(TValueKind kind);
  static PyRef TupleOf(PyObject* row, TValueKind kind, PyRef& keys);
  static PyRef TupleOf(std::vector<PyRef> items, std::vector<PyRef> keys, PyRef& key_tuple);
  void SetFirst(PyRef row, PyRef keys);
  static std::span<PyObject* const> ItemsOf(const PyRef& tuple) {
    return {&PyTuple_GET_ITEM(tuple.Get(), 0), static_cast<size_t>(PyTuple_GET_SIZE(tuple.Get()))};
  }

  // The row of One and of a TPythonSequence is kept apart, which spares it an allocation; Read
  // puts every row in `rows_`.
  PyRef first_;
  std::vector<PyRef> rows_;
  size_t count_ = 0;
  // The value of a row of one lone value, as a select by key has, which `first_` holds itself
  // rather than in a tuple; otherwise null.
  PyObject* lone_ = nullptr;
  // The keys of each row up to the last dict, as a tuple, or none.
  std::vector<PyRef> keys_;
};

}  // namespace xelvantis
