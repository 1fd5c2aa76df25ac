#pragma once

#include <array>
#include <optional>
#include <span>
#include <vector>

#include "python/values/from_python.h"
#include "python/values/sequence.h"

namespace xelvantis {

class TParamDescs;

// What `setinputsizes` said of one parameter.
struct TInputSize {
  // Throws for an item that is neither None, an int nor a type object, naming its position.
  static TInputSize Read(PyObject* item, size_t position);

  TValueKind Kind = vkUnknown;
  size_t Size = 0;
};

using TInputSizes = std::optional<std::vector<TInputSize>>;

// Room for a count of items fixed when it is made, held in place while they are few, as they are
// for the one row of nearly every execution.
template <class T, size_t kInPlace>
class TShortArray {
 public:
  explicit TShortArray(size_t count) {
    if (count > kInPlace) {
      spilled_.resize(count);
      items_ = spilled_;
    } else {
      items_ = std::span(in_place_).first(count);
    }
  }
  // It points into itself.
  TShortArray(const TShortArray&) = delete;
  TShortArray& operator=(const TShortArray&) = delete;

  // Keeps the first `count`.
  void Shorten(size_t count) { items_ = items_.first(count); }

  size_t size() const { return items_.size(); }
  T& operator[](size_t index) { return items_[index]; }
  const T& operator[](size_t index) const { return items_[index]; }
  auto begin() const { return items_.begin(); }
  auto end() const { return items_.end(); }

 private:
  std::array<T, kInPlace> in_place_{};
  std::vector<T> spilled_;
  std::span<T> items_;
};

// The values of one execution, matched to the input parameters of a prepared statement. It borrows
// both, and unless it fails it runs no Python code.
class TParamBinder {
 public:
  // Checks every row, so that a bad one is found before any is executed. A sequence gives one value
  // for each marker; a dict one for each name, however often that occurs.
  TParamBinder(const TParamDescs& params, const TPythonRows& rows, const TInputSizes& input_sizes);

  // Refuses a value of a kind that no parameter takes, or a text that has no UTF-8, in any row:
  // for rows that run one at a time, before the first one runs.
  void CheckValues() const;

  // Stores `count` rows from `first` on in the parameters: as arrays, if there are several. The
  // input size, or else the first value that is not None, decides a parameter's type.
  void FillParams(size_t first, size_t count, TParamWriter& writer) const;

 private:
  struct TInput {
    TParamDesc* Param = nullptr;
    TInputSize Hint = {};
  };
  struct TCell {
    PyObject* Value;
    TValueKind Kind;
  };
  // What the values of some rows make of an input.
  struct TTypeChoice {
    TDataType Type = dtUnknown;
    TInputSize Seen;         // the kind that decides, and the longest content
    size_t ContentSize = 0;  // the bytes that its text and bytes take
    bool HasAwareDateTime = false;
  };

  // These serve only some executions, so they stay off the common one's way.
  [[gnu::noinline]] void ApplyInputSizes(const std::vector<TInputSize>& sizes);
  [[gnu::noinline]] void BindRow(size_t row, std::span<PyObject*> values) const;
  void BindByName(size_t row, std::span<PyObject*> values) const;
  size_t CountNames() const;
  // Chooses the type of each input from `begin` on, one for each of `choices`, by its values in
  // `count` rows from `first` on.
  void ChooseTypes(size_t begin, size_t first, size_t count, std::span<TTypeChoice> choices) const;
  void FillPacked(size_t input, TDataType type, size_t first, size_t count, size_t content_size,
                  TParamWriter& writer) const;
  bool FillAllPacked(size_t first, size_t count, TParamWriter& writer) const;
  TCell Cell(size_t row, size_t input) const { return {Value(row, input), Kind(row, input)}; }
  // A pass that needs only the kinds leaves the rows unread: over a large batch each read of a row
  // is a miss of the cache.
  TValueKind Kind(size_t row, size_t input) const { return kinds_[row * inputs_.size() + input]; }
  PyObject* Value(size_t row, size_t input) const { return RowValues(row)[input]; }
  // The value of each input in `row`.
  std::span<PyObject* const> RowValues(size_t row) const {
    if (values_.empty()) return rows_.Items(row);
    return std::span(values_).subspan(row * inputs_.size(), inputs_.size());
  }

  const TPythonRows& rows_;
  TShortArray<TInput, 4> inputs_;
  // The value of each cell, row by row, when some row binds by name; else the rows' own items are
  // the cells, which spares a batch a pointer for each of them.
  std::vector<PyObject*> values_;
  TShortArray<TValueKind, 16> kinds_;
};

}  // namespace xelvantis
