#pragma once

#include <optional>

#include "security/core/bigint/big_integer.h"
#include "security/core/curve25519/field.h"

namespace xelvantis::curve25519 {

// A point of -x^2 + y^2 = 1 + d x^2 y^2 with x = X/Z, y = Y/Z and xy = T/Z. It starts as the
// neutral element.
struct TEdwardsPoint {
  // Nothing unless the bytes are the canonical form of a point. For public values only.
  static std::optional<TEdwardsPoint> Decode(const T32Bytes& bytes);
  T32Bytes Encode() const;
  TEdwardsPoint Negated() const { return {-X, Y, Z, -T}; }

  TField X;
  TField Y = kOne;
  TField Z = kOne;
  TField T;
};

// scalar * B for a secret little-endian scalar whose top bit is clear.
TEdwardsPoint MultiplyBase(const T32Bytes& scalar);

// k * P + s * B in variable time, for public values only.
TEdwardsPoint MultiplyAndAddBase(const TBigInteger& k, const TEdwardsPoint& p,
                                 const TBigInteger& s);

}  // namespace xelvantis::curve25519
