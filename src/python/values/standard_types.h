#pragma once

#include "python/framework/api.h"

#include <datetime.h>

namespace xelvantis {

// What the module uses of the standard `datetime` and `array` modules, once Import has run.
struct TStandardTypes {
  static void Import();

  inline static const PyDateTime_CAPI* DateTime;
  inline static PyTypeObject* Array;
};

}  // namespace xelvantis
