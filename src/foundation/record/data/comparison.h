#pragma once

#include "foundation/record/record_types.h"

namespace xelvantis {

// -1, 0 or 1.
template <class T>
int Order(const T& a, const T& b) {
  return static_cast<int>(b < a) - static_cast<int>(a < b);
}

// The order of two values of which at least one is null.
inline int NullOrder(bool first_is_null, bool second_is_null, TCompareOptions options) {
  const int order = Order(second_is_null, first_is_null);
  return options.Has(coInvertNullOrder) ? -order : order;
}

}  // namespace xelvantis
