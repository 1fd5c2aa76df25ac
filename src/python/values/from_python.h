#pragma once

#include <cstddef>

#include "python/framework/api.h"
#include "python/values/value_kind.h"
#include "runtime/text/bytes.h"

namespace xelvantis {

class TConverterManager;
class TParamDesc;

// The bytes of a str (as UTF-8), bytes or `binary` value, borrowed from it; empty for other kinds.
TByteView ValueContent(PyObject* value, TValueKind kind);

// Stores Python values in parameters. Unless it fails, it runs no Python code.
class TParamWriter {
 public:
  explicit TParamWriter(const TConverterManager& converters) : converters_(converters) {}

  // Stores `value`, which is not None, as row `index` of `param`, converted to the parameter's
  // data type. Throws when the converter refuses it.
  void PythonToParam(TParamDesc& param, int index, PyObject* value, TValueKind kind);

 private:
  TByteView Convert(TByteView source, TDataType source_type, TDataType type);

  const TConverterManager& converters_;
  TBytes scratch_;  // only grows
};

}  // namespace xelvantis
