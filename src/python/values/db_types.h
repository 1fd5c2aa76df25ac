#pragma once

#include <cstdint>
#include <initializer_list>

#include "python/framework/object_type.h"

namespace xelvantis {

// A DB-API type object, such as STRING: a named set of database types.
class TPyDbTypes : public TPythonObject {
 public:
  using TPythonObject::TPythonObject;

  // The dict from type code to type name. Python code can reach it and change it.
  const PyRef& Values();

  PyRef Name;

 private:
  PyRef values_;
};

struct TPythonDbTypesType : TPythonObjectType {
  TPythonDbTypesType();

  PyRef Create(const char* name, std::initializer_list<uint16_t> codes);
};

// The metatype of classes that stand for a database's own structured types. None has a data type
// here.
struct TPythonSpecificType : TPythonObjectType {
  TPythonSpecificType();
};

}  // namespace xelvantis
