#pragma once

#include <cstdint>

#include "foundation/record/data_type.h"
#include "foundation/timestamp/timestamp.h"

namespace xelvantis {

class TConverterManager;

// A value of dtPythonTime: a time of day to the microsecond. dtPythonTimeStamp is the same time in
// a TSQLTimeStamp.
struct TPythonTime {
  TSQLTimeStamp ToTimeStamp() const { return {0, 0, 0, Hour, Minute, Second, Fractions}; }

  uint16_t Hour = 0;
  uint16_t Minute = 0;
  uint16_t Second = 0;
  uint32_t Fractions = 0;
};
static_assert(sizeof(TPythonTime) == 12);

struct TPythonConverterManager {
  // Adds the converters between those two types and text.
  static void RegisterConverters(TConverterManager& manager);
};

}  // namespace xelvantis
