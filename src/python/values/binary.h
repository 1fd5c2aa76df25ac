#pragma once

#include <string_view>

#include "python/framework/object_type.h"

namespace xelvantis {

// A binary value: what `Binary` makes and what a BLOB comes back as.
struct TPythonBinary : TPythonObject {
  using TPythonObject::TPythonObject;

  std::string_view Data() const { return Value ? PyToString(Value.Get()) : std::string_view(); }

  PyRef Value;  // a plain bytes object; null until __init__ has run
};

struct TPythonBinaryType : TPythonObjectType {
  TPythonBinaryType();

  PyRef FromBytes(PyRef bytes);
};

}  // namespace xelvantis
