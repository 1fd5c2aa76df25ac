#pragma once

#include "python/framework/api.h"

#include <datetime.h>

namespace xelvantis {

// What the module uses of the standard `datetime` and `array` modules. `datetime` is imported with
// the module, once Import has run; `array` when a value is first asked about it.
struct TStandardTypes {
  static void Import();
  // The type `array.array`. Few programs pass arrays, and importing the module (and the
  // collections that it brings) would add about two thirds to the time of `import xelvantis`.
  static PyTypeObject* Array();

  inline static const PyDateTime_CAPI* DateTime;
};

}  // namespace xelvantis
