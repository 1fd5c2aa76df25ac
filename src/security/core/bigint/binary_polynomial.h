#pragma once

#include <array>
#include <vector>

#include "security/core/bigint/big_integer.h"

namespace xelvantis {

// The reduction polynomial of a binary field, for the GF2m operations of TBigInteger. Immutable, so
// threads may share one.
class TBinaryPolynomial {
 public:
  // Raises seInvalidInputArgs unless the value has three or five terms, one of them the constant.
  explicit TBinaryPolynomial(TBigInteger value);

  const TBigInteger& Value() const { return value_; }
  int Degree() const { return exponents_.front(); }
  // The exponents of the terms, highest first.
  const std::vector<int>& GetPolyExponents() const { return exponents_; }

  TBigInteger Reduce(TLimbs polynomial) const;

 private:
  TBigInteger value_;
  std::vector<int> exponents_;
};

// Moves bit i to bit 2i, which squares a polynomial, with no branch and no memory index.
constexpr TLimb SpreadBits(uint32_t half) {
  TLimb bits = half;
  bits = (bits | bits << 16) & 0x0000FFFF0000FFFF;
  bits = (bits | bits << 8) & 0x00FF00FF00FF00FF;
  bits = (bits | bits << 4) & 0x0F0F0F0F0F0F0F0F;
  bits = (bits | bits << 2) & 0x3333333333333333;
  return (bits | bits << 1) & 0x5555555555555555;
}

// The carry-less product of two limbs.
TDoubleLimb GF2MulWord(TLimb a, TLimb b);

// The carry-less product of two polynomials of two limbs, most significant limb first.
std::array<TLimb, 4> GF2Mul2x2(TLimb a1, TLimb a0, TLimb b1, TLimb b0);

}  // namespace xelvantis
