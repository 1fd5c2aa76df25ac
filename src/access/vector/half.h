#pragma once

#include <cstdint>

namespace xelvantis {

// The bits of an IEEE 754 binary16 number.
using Half = uint16_t;

// To the nearest value, a tie going away from zero. What is too large becomes infinity, what is
// far too small positive zero, and a NaN stays one.
Half SingleToHalf(float value);
float HalfToSingle(Half value);

// False when either is a NaN; zeros of both signs are equal.
inline bool HalfGreater(Half a, Half b) { return HalfToSingle(a) > HalfToSingle(b); }

}  // namespace xelvantis
