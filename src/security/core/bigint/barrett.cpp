/*
 * Reduces numbers by a fixed modulus with multiplications and shifts: the constructor spends one
 * division on the scaled reciprocal mu_, BarrettMod estimates quotients from it, and ModPow
 * squares and multiplies on top.
 */
#include "security/core/bigint/barrett.h"

namespace xelvantis {

TBarrettModulus::TBarrettModulus(const TBigInteger& modulus)
    : modulus_(modulus.Abs()),
      mu_(TBigInteger(1).ShiftLeft(2 * modulus.Limbs().size() * kLimbBits).Divide(modulus_)) {}

TBigInteger TBarrettModulus::BarrettMod(const TBigInteger& x) const {
  const size_t size = modulus_.Limbs().size();
  if (x.IsNegative() || x.Limbs().size() > 2 * size) return x.Mod(modulus_);

  // The estimate falls short of the quotient by two at most.
  const TBigInteger estimate =
      x.ShiftRight((size - 1) * kLimbBits).Multiply(mu_).ShiftRight((size + 1) * kLimbBits);
  TBigInteger rest = x.Subtract(estimate.Multiply(modulus_));
  while (rest >= modulus_) rest = rest.Subtract(modulus_);
  return rest;
}

TBigInteger TBarrettModulus::ModPow(const TBigInteger& base, const TBigInteger& exponent) const {
  const TBigInteger reduced = BarrettMod(base);
  // Reducing 1 matters for the modulus 1, where the result has to be 0 even if the exponent is 0
  // and the loop never runs.
  TBigInteger result = BarrettMod(1);
  for (auto bit = static_cast<size_t>(exponent.BitCount()); bit-- > 0;) {
    result = ModMul(result, result);
    if (exponent.TestBit(bit)) result = ModMul(result, reduced);
  }
  return result;
}

}  // namespace xelvantis
