#pragma once

#include <compare>
#include <cstdint>
#include <span>
#include <vector>

#include "crypto/secret.h"

namespace xelvantis {

using TLimb = uint64_t;
using TDoubleLimb = unsigned __int128;
inline constexpr unsigned kLimbBits = 64;

// An unsigned number, least significant limb first. Its memory is wiped when it is released.
using TLimbs = std::vector<TLimb, TWipingAllocator<TLimb>>;
using TLimbView = std::span<const TLimb>;

// Arithmetic on magnitudes. Operands have no zero limb at the top, so zero has no limbs; results
// are in the same form.
namespace limbs {

struct TDivision {
  TLimbs Quotient;
  TLimbs Remainder;
};

constexpr TLimb Low(TDoubleLimb value) { return static_cast<TLimb>(value); }
constexpr TLimb High(TDoubleLimb value) { return static_cast<TLimb>(value >> kLimbBits); }

// a + b + carry; the carry, 0 or 1, is updated.
constexpr TLimb AddWithCarry(TLimb a, TLimb b, TLimb& carry) {
  const TDoubleLimb sum = TDoubleLimb{a} + b + carry;
  carry = High(sum);
  return Low(sum);
}

// a - b - borrow; the borrow, 0 or 1, is updated.
constexpr TLimb SubtractWithBorrow(TLimb a, TLimb b, TLimb& borrow) {
  const TDoubleLimb difference = TDoubleLimb{a} - b - borrow;
  borrow = High(difference) & 1;
  return Low(difference);
}

// All ones for 1 and zero for 0, in a way that the optimiser cannot turn into a branch.
inline TLimb MaskOf(TLimb bit) {
  TLimb mask = 0 - bit;
  asm("" : "+r"(mask));
  return mask;
}

// All ones when `value` is zero, else zero, without a branch.
inline TLimb MaskIfZero(TLimb value) {
  return MaskOf(((value | (0 - value)) >> (kLimbBits - 1)) ^ 1);
}

// All ones when a equals b, else zero, without a branch.
inline TLimb MaskIfEqual(TLimb a, TLimb b) { return MaskIfZero(a ^ b); }

void Trim(TLimbs& value);
std::strong_ordering Compare(TLimbView a, TLimbView b);
TLimbs Add(TLimbView a, TLimbView b);
// Needs a >= b.
TLimbs Subtract(TLimbView a, TLimbView b);
TLimbs Multiply(TLimbView a, TLimbView b);
// value = value * factor + addend.
void MultiplyAdd(TLimbs& value, TLimb factor, TLimb addend);
// Divides in place by a divisor other than zero and returns the remainder.
TLimb SingleLimbDivide(TLimbs& value, TLimb divisor);
// Needs a divisor other than zero.
TDivision Divide(TLimbView dividend, TLimbView divisor);
TLimbs ShiftLeft(TLimbView value, size_t bits);
TLimbs ShiftRight(TLimbView value, size_t bits);

}  // namespace limbs
}  // namespace xelvantis
