#pragma once

#include <optional>
#include <string>

#include "python/framework/object_type.h"

namespace xelvantis {

class TCRFieldDesc;

// What an item of `cursor.description` tells of a column.
struct TColumnFacts {
  // Read from the field when its result opens; the item is made only when it is asked for.
  static TColumnFacts Of(const TCRFieldDesc& field);

  std::optional<std::string> Name;
  int TypeCode = 0;
  std::optional<int> DisplaySize;
  std::optional<int> InternalSize;
  std::optional<int> Precision;
  std::optional<int> Scale;
  std::optional<bool> NullOk;
};

// One item of `cursor.description`.
struct TPythonDescription : TPythonObject, TColumnFacts {
  using TPythonObject::TPythonObject;
};

struct TPythonDescriptionType : TPythonObjectType {
  TPythonDescriptionType();

  PyRef Describe(const TColumnFacts& facts);
};

}  // namespace xelvantis
