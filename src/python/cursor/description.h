#pragma once

#include <optional>
#include <string>

#include "python/framework/object_type.h"

namespace xelvantis {

class TCRFieldDesc;

// One item of `cursor.description`.
struct TPythonDescription : TPythonObject {
  using TPythonObject::TPythonObject;

  std::optional<std::string> Name;
  int TypeCode = 0;
  std::optional<int> DisplaySize;
  std::optional<int> InternalSize;
  std::optional<int> Precision;
  std::optional<int> Scale;
  std::optional<bool> NullOk;
};

struct TPythonDescriptionType : TPythonObjectType {
  TPythonDescriptionType();

  PyRef Describe(const TCRFieldDesc& field);
};

}  // namespace xelvantis
