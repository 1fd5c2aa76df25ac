#pragma once

#include <optional>
#include <span>
#include <vector>

#include "python/values/from_python.h"
#include "python/values/sequence.h"

namespace xelvantis {

class TParamDescs;

// What `setinputsizes` said of one parameter.
struct TInputSize {
  // A refused item is reported by the next execution.
  static TInputSize Read(PyObject* item);

  bool IsValid = true;
  TValueKind Kind = vkUnknown;
  size_t Size = 0;
};

using TInputSizes = std::optional<std::vector<TInputSize>>;

// The values of one execution, matched to the input parameters of a prepared statement. It borrows
// both, and unless it fails it runs no Python code.
class TParamBinder {
 public:
  // Checks every row, so that a bad one is found before any is executed. A sequence gives one value
  // for each marker; a dict one for each name, however often that occurs.
  TParamBinder(const TParamDescs& params, const TPythonRows& rows, const TInputSizes& input_sizes);

  // Stores `count` rows from `first` on in the parameters: as arrays, if there are several. The
  // input size, or else the first value that is not None, decides a parameter's type.
  void FillParams(size_t first, size_t count, TParamWriter& writer) const;

 private:
  struct TInput {
    TParamDesc* Param;
    TInputSize Hint = {};
  };
  struct TCell {
    PyObject* Value;
    TValueKind Kind;
  };

  void ApplyInputSizes(const std::vector<TInputSize>& sizes);
  void BindRow(size_t row, std::span<PyObject*> values) const;
  void BindByName(size_t row, std::span<PyObject*> values) const;
  size_t CountNames() const;
  // Also gives the bytes that the text and bytes among the values take.
  TDataType ChooseType(size_t input, size_t first, size_t count, size_t& content_size) const;
  TCell Cell(size_t row, size_t input) const {
    const size_t index = row * inputs_.size() + input;
    return {values_.empty() ? rows_.Items(row)[input] : values_[index], kinds_[index]};
  }

  const TPythonRows& rows_;
  std::vector<TInput> inputs_;
  // The value of each cell, row by row, when some row binds by name; else the rows' own items are
  // the cells, which spares a batch a pointer for each of them.
  std::vector<PyObject*> values_;
  std::vector<TValueKind> kinds_;
};

}  // namespace xelvantis
