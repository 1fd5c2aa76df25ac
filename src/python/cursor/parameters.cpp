#include "python/cursor/parameters.h"

#include <algorithm>
#include <utility>

#include "binding/command/xvc_param_desc.h"
#include "binding/messages.h"
#include "python/messages.h"
#include "runtime/errors/exception.h"
#include "runtime/format/format.h"
#include "runtime/text/text.h"

namespace xelvantis {
namespace {

// The two conversion failures that would otherwise say nothing of which value failed get the
// parameter's name and the value's Python type after their text.
void NameTheValue(Exception& error, const TParamDesc& param, PyObject* value) {
  if (error.Message() == SUnsupportedValueType || error.Message() == SInvalidParamValue) {
    error.SetMessage(
        Format(SParamValueDetail, error.Message(), param.GetName(), Py_TYPE(value)->tp_name));
  }
}

[[noreturn]] void RaiseParamCount(size_t expected, size_t given) {
  throw Exception(Format(SIncorrectParamCount, expected, given));
}

}  // namespace

TInputSize TInputSize::Read(PyObject* item, size_t position) {
  switch (GetValueKind(item)) {
    case vkNone: return {};
    case vkType: return {.Kind = GetTypeKind(reinterpret_cast<PyTypeObject*>(item))};
    case vkInt: return {.Kind = vkUnicode, .Size = static_cast<size_t>(std::max(PyToInt(item), 0))};
    default:
      throw Exception(
          Format(SInvalidInputSizeDetail, SInvalidInputSize, position, Py_TYPE(item)->tp_name));
  }
}

TParamBinder::TParamBinder(const TParamDescs& params, const TPythonRows& rows,
                           const TInputSizes& input_sizes)
    : rows_(rows), inputs_(params.Count()), kinds_(rows.Count() * params.Count()) {
  size_t width = 0;
  for (int index = 0; index < params.Count(); ++index) {
    auto& param = static_cast<TXVCParamDesc&>(params.GetItems(index));
    if (param.IsInput()) inputs_[width++].Param = &param;
  }
  inputs_.Shorten(width);
  kinds_.Shorten(rows.Count() * width);
  if (input_sizes) ApplyInputSizes(*input_sizes);

  if (rows.HasKeys()) values_.resize(rows.Count() * width);
  for (size_t row = 0; row < rows.Count(); ++row) {
    if (values_.empty()) {
      const size_t given = rows.Items(row).size();
      if (given != width) RaiseParamCount(width, given);
    } else {
      BindRow(row, std::span(values_).subspan(row * width, width));
    }
    const std::span<PyObject* const> values = RowValues(row);
    for (size_t input = 0; input < width; ++input) {
      kinds_[row * width + input] = GetValueKind(values[input]);
    }
  }
}

void TParamBinder::CheckValues() const {
  for (size_t row = 0; row < rows_.Count(); ++row) {
    for (size_t input = 0; input < inputs_.size(); ++input) {
      const TCell cell = Cell(row, input);
      if (cell.Kind == vkUnicode) {
        PyToString(cell.Value);
      } else if (cell.Kind != vkNone && GetDataTypeOfKind(cell.Kind) == dtUnknown) {
        Exception error(SUnsupportedValueType);
        NameTheValue(error, *inputs_[input].Param, cell.Value);
        throw error;
      }
    }
  }
}

void TParamBinder::ApplyInputSizes(const std::vector<TInputSize>& sizes) {
  if (sizes.size() != inputs_.size()) {
    throw Exception(Format(SIncorrectInputSizeCount, inputs_.size()));
  }
  for (size_t index = 0; index < sizes.size(); ++index) inputs_[index].Hint = sizes[index];
}

void TParamBinder::BindRow(size_t row, std::span<PyObject*> values) const {
  const std::span<PyObject* const> items = rows_.Items(row);
  if (!rows_.Keys(row).empty()) return BindByName(row, values);
  if (items.size() != values.size()) RaiseParamCount(values.size(), items.size());
  std::copy(items.begin(), items.end(), values.begin());
}

// A key that is no text stands for the marker at its own position.
void TParamBinder::BindByName(size_t row, std::span<PyObject*> values) const {
  const std::span<PyObject* const> keys = rows_.Keys(row);
  const std::span<PyObject* const> items = rows_.Items(row);
  const size_t count = keys.size();
  if (count > values.size() && count != CountNames()) RaiseParamCount(values.size(), count);
  for (size_t entry = 0; entry < count; ++entry) {
    const std::string_view key = PyToString(keys[entry]);
    bool found = false;
    for (size_t index = 0; index < values.size(); ++index) {
      if (key.empty() ? index != entry : !SameText(key, inputs_[index].Param->GetName())) continue;
      if (values[index]) RaiseParamCount(values.size(), count);
      values[index] = items[entry];
      found = true;
    }
    if (!found) throw Exception(Format(SPyParamNotFound, key));
  }
  // A marker without a value is named, where it has a name.
  for (size_t index = 0; index < values.size(); ++index) {
    if (values[index]) continue;
    const std::string& name = inputs_[index].Param->GetName();
    if (name.empty()) RaiseParamCount(values.size(), count);
    throw Exception(Format(SPyParamNotGiven, name));
  }
}

size_t TParamBinder::CountNames() const {
  size_t count = 0;
  for (auto input = inputs_.begin(); input != inputs_.end(); ++input) {
    count += std::none_of(inputs_.begin(), input, [&](const TInput& earlier) {
      return SameText(earlier.Param->GetName(), input->Param->GetName());
    });
  }
  return count;
}

// Row by row, so that each row is read once: over a large batch each read of a row is a miss of
// the cache. Packed rows have no room for the offset of an aware datetime, which is noted.
void TParamBinder::ChooseTypes(size_t begin, size_t first, size_t count,
                               std::span<TTypeChoice> choices) const {
  for (size_t index = 0; index < choices.size(); ++index) {
    choices[index].Seen = inputs_[begin + index].Hint;
  }
  const size_t width = inputs_.size();
  for (size_t row = first; row < first + count; ++row) {
    const TValueKind* kinds = &kinds_[row * width + begin];
    for (TTypeChoice& choice : choices) {
      const TValueKind cell_kind = *kinds++;
      if (choice.Seen.Kind == vkUnknown || choice.Seen.Kind == vkNone) choice.Seen.Kind = cell_kind;
      if (!HasContent(cell_kind) && cell_kind != vkDateTime) continue;
      const size_t input = begin + (&choice - choices.data());
      if (HasContent(cell_kind)) {
        const size_t length = ValueContent(Value(row, input), cell_kind).size();
        choice.Seen.Size = std::max(choice.Seen.Size, length);
        choice.ContentSize += length;
      } else if (cell_kind == vkDateTime && IsAwareDateTime(Value(row, input))) {
        choice.HasAwareDateTime = true;
      }
    }
  }
  for (TTypeChoice& choice : choices) {
    choice.Type = GetDataTypeOfKind(choice.Seen.Kind, choice.Seen.Size);
  }
}

void TParamBinder::FillParams(size_t first, size_t count, TParamWriter& writer) const {
  if (count > 1 && FillAllPacked(first, count, writer)) return;
  for (size_t input = 0; input < inputs_.size(); ++input) {
    TParamDesc& param = *inputs_[input].Param;
    TTypeChoice choice;
    ChooseTypes(input, first, count, std::span(&choice, 1));
    const TDataType type = choice.Type;
    param.SetDataType(type);
    param.SetSubDataType(dtUnknown);
    // The rows of a batch go packed where their type allows, which spares a variant each.
    if (count > 1 && TPackedValues::Holds(type) && !param.IsEncrypted() &&
        !(type == dtSQLTimeStamp && choice.HasAwareDateTime)) {
      FillPacked(input, type, first, count, choice.ContentSize, writer);
      continue;
    }
    param.SetArraySize(static_cast<int>(count));
    param.SetNull(true);
    for (size_t row = 0; row < count; ++row) {
      const TCell cell = Cell(first + row, input);
      if (cell.Kind == vkNone) continue;
      try {
        writer.PythonToParam(param, static_cast<int>(row), cell.Value, cell.Kind);
      } catch (Exception& error) {
        NameTheValue(error, param, cell.Value);
        throw;
      }
    }
  }
}

// Packs a batch whose every parameter goes packed as FillParams would, but a row at a time, so
// that each row is read once rather than once for each parameter: over a large batch each read of
// a row is a miss of the cache. False, with nothing changed, where a parameter cannot go packed or
// a value fails; FillParams then goes its own way, a parameter at a time, and fails as it does.
bool TParamBinder::FillAllPacked(size_t first, size_t count, TParamWriter& writer) const {
  TShortArray<TTypeChoice, 4> choices(inputs_.size());
  std::vector<TPackedValues> packed;
  packed.reserve(inputs_.size());
  try {
    ChooseTypes(0, first, count, std::span(choices.begin(), choices.end()));
    for (size_t input = 0; input < inputs_.size(); ++input) {
      const TTypeChoice& choice = choices[input];
      if (!TPackedValues::Holds(choice.Type) || inputs_[input].Param->IsEncrypted() ||
          (choice.Type == dtSQLTimeStamp && choice.HasAwareDateTime)) {
        return false;
      }
      packed.emplace_back(choice.Type, count, choice.ContentSize);
    }
    for (size_t row = first; row < first + count; ++row) {
      const std::span<PyObject* const> values = RowValues(row);
      for (size_t input = 0; input < inputs_.size(); ++input) {
        const TValueKind kind = Kind(row, input);
        if (kind == vkNone) {
          packed[input].AddNull();
        } else {
          writer.PythonToPacked(packed[input], values[input], kind);
        }
      }
    }
  } catch (...) {
    PyErr_Clear();  // The way of FillParams meets the same failure again.
    return false;
  }
  for (size_t input = 0; input < inputs_.size(); ++input) {
    TParamDesc& param = *inputs_[input].Param;
    param.SetDataType(packed[input].DataType());
    param.SetSubDataType(dtUnknown);
    param.SetPackedValues(std::move(packed[input]));
  }
  return true;
}

void TParamBinder::FillPacked(size_t input, TDataType type, size_t first, size_t count,
                              size_t content_size, TParamWriter& writer) const {
  TPackedValues rows(type, count, content_size);
  for (size_t row = 0; row < count; ++row) {
    const TCell cell = Cell(first + row, input);
    try {
      cell.Kind == vkNone ? rows.AddNull() : writer.PythonToPacked(rows, cell.Value, cell.Kind);
    } catch (Exception& error) {
      NameTheValue(error, *inputs_[input].Param, cell.Value);
      throw;
    }
  }
  inputs_[input].Param->SetPackedValues(std::move(rows));
}

}  // namespace xelvantis
