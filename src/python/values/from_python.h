#pragma once

#include <array>
#include <cstddef>

#include "python/framework/api.h"
#include "python/values/value_kind.h"
#include "runtime/text/bytes.h"

namespace xelvantis {

class TConverterManager;
class TPackedValues;
class TParamDesc;

// The bytes of a str (as UTF-8), bytes or `binary` value, borrowed from it; empty for other kinds.
TByteView ValueContent(PyObject* value, TValueKind kind);
// Whether ValueContent can give bytes for a value of `kind`.
constexpr bool HasContent(TValueKind kind) {
  return kind == vkUnicode || kind == vkBytes || kind == vkBinary;
}

// Whether a value of kind vkDateTime has a tzinfo.
bool IsAwareDateTime(PyObject* value);

// Stores Python values in parameters. Unless it fails, it runs no Python code but a tzinfo's
// utcoffset.
class TParamWriter {
 public:
  explicit TParamWriter(const TConverterManager& converters) : converters_(converters) {}

  // Stores `value`, which is not None, as row `index` of `param`, converted to the parameter's
  // data type. Throws when the converter refuses it.
  void PythonToParam(TParamDesc& param, int index, PyObject* value, TValueKind kind);
  // The same for the next row of `rows`, which takes the value in the form of its data type.
  void PythonToPacked(TPackedValues& rows, PyObject* value, TValueKind kind);

  // Room for any value of a fixed size in the form that converters take.
  using TNativeBuffer = std::array<uint8_t, 16>;

 private:
  // `value` in the form of `type`, which must not be a BLOB; it lies here or in `value`.
  TByteView ToNative(PyObject* value, TValueKind kind, TDataType type);
  TByteView Convert(TByteView source, TDataType source_type, TDataType type);
  // PythonToParam for a BLOB parameter, which few executions have.
  [[gnu::noinline]] void PythonToBlob(TParamDesc& param, int index, PyObject* value,
                                      TValueKind kind);

  const TConverterManager& converters_;
  TNativeBuffer native_{};
  TBytes scratch_;  // only grows
};

}  // namespace xelvantis
