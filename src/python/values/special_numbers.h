#pragma once

#include "python/framework/object_type.h"

namespace xelvantis {

// The type of a marker object, which is no number to Python and no parameter value either.
class TPythonSpecialNumberType : public TPythonObjectType {
 public:
  // The one object of this type that the module hands out.
  PyRef Instance();

 protected:
  TPythonSpecialNumberType(const char* name, const char* doc);

 private:
  PyObject* instance_ = nullptr;  // never released
};

struct TPythonNaNType : TPythonSpecialNumberType {
  TPythonNaNType();
};

struct TPythonInfinityType : TPythonSpecialNumberType {
  TPythonInfinityType();
};

struct TPythonNegInfinityType : TPythonSpecialNumberType {
  TPythonNegInfinityType();
};

}  // namespace xelvantis
