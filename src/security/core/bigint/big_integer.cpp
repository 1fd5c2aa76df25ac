/*
 * Builds signed arithmetic on the unsigned limb functions by working out the sign separately from
 * the magnitude. Results pass through the constructor that trims high zero limbs and clears the
 * sign of zero, so each value has a single form, which equality, IsZero and BitCount rely on.
 * Addition and subtraction meet in AddSigned, and the divisions share one check for a zero
 * divisor.
 */
#include "security/core/bigint/big_integer.h"

#include <algorithm>
#include <bit>
#include <functional>
#include <utility>

#include "crypto/error.h"

namespace xelvantis {
namespace {

limbs::TDivision DivideMagnitudes(const TBigInteger& dividend, const TBigInteger& divisor) {
  if (divisor.IsZero()) throw EScError(seInvalidInputArgs);
  return limbs::Divide(dividend.Limbs(), divisor.Limbs());
}

template <class TOperation>
TBigInteger CombineBits(TLimbView a, TLimbView b, TOperation operation) {
  // Swapping the operands is allowed only because OR, AND and XOR are commutative. The shorter one
  // is read as if padded with zero limbs.
  if (a.size() < b.size()) std::swap(a, b);
  TLimbs result(a.size());
  for (size_t i = 0; i < a.size(); ++i) result[i] = operation(a[i], i < b.size() ? b[i] : 0);
  return TBigInteger(std::move(result));
}

}  // namespace

TBigInteger::TBigInteger(int64_t value) : negative_(value < 0) {
  const auto bits = static_cast<TLimb>(value);
  // Negating in unsigned arithmetic also handles the lowest int64_t, whose magnitude of 2^63 does
  // not fit the signed type.
  if (value != 0) limbs_.push_back(negative_ ? 0 - bits : bits);
}

TBigInteger::TBigInteger(TLimbs magnitude, bool negative) : limbs_(std::move(magnitude)) {
  limbs::Trim(limbs_);
  // Must follow Trim, since IsZero only asks whether there are no limbs.
  negative_ = negative && !IsZero();
}

int TBigInteger::BitCount() const {
  if (negative_) throw EScError(seNegativeUnderflow);
  if (IsZero()) return 0;
  // Counts on a non-zero top limb: two limbs with a top limb of 1 give 128 - 63 = 65 bits.
  return static_cast<int>(limbs_.size() * kLimbBits) - std::countl_zero(limbs_.back());
}

TBigInteger TBigInteger::AddSigned(TLimbView magnitude, bool negative) const {
  if (negative == negative_) return TBigInteger(limbs::Add(limbs_, magnitude), negative);
  // With unlike signs the larger magnitude gives the sign: 5 + (-8) becomes 8 - 5 with the sign of
  // -8, so -3.
  if (std::is_lt(limbs::Compare(limbs_, magnitude))) {
    return TBigInteger(limbs::Subtract(magnitude, limbs_), negative);
  }
  return TBigInteger(limbs::Subtract(limbs_, magnitude), negative_);
}

TBigInteger TBigInteger::Add(const TBigInteger& other) const {
  return AddSigned(other.limbs_, other.negative_);
}

TBigInteger TBigInteger::Subtract(const TBigInteger& other) const {
  return AddSigned(other.limbs_, !other.negative_);
}

TBigInteger TBigInteger::Multiply(const TBigInteger& other) const {
  return TBigInteger(limbs::Multiply(limbs_, other.limbs_), negative_ != other.negative_);
}

TBigInteger TBigInteger::Divide(const TBigInteger& other) const {
  return TBigInteger(DivideMagnitudes(*this, other).Quotient, negative_ != other.negative_);
}

TBigInteger TBigInteger::Mod(const TBigInteger& other) const {
  TLimbs remainder = DivideMagnitudes(*this, other).Remainder;
  // Turns the remainder of a negative value positive: -7 mod 5 leaves 2, then 5 - 2 = 3. A
  // remainder of zero is left alone, or the result would equal the modulus.
  if (negative_ && !remainder.empty()) remainder = limbs::Subtract(other.limbs_, remainder);
  return TBigInteger(std::move(remainder));
}

TBigInteger TBigInteger::Gcd(const TBigInteger& other) const {
  TBigInteger a = Abs();
  TBigInteger b = other.Abs();
  while (!b.IsZero()) a = std::exchange(b, a.Mod(b));
  return a;
}

TBigInteger TBigInteger::ModInverse(const TBigInteger& modulus) const {
  // Extended Euclid. Modulo the modulus, a is factor_a times this value, and b likewise.
  TBigInteger a = modulus.Abs();
  TBigInteger b = Mod(modulus);
  if (*this == 1) return 1;
  TBigInteger factor_a = 0;
  TBigInteger factor_b = 1;
  while (!b.IsZero()) {
    limbs::TDivision step = DivideMagnitudes(a, b);
    const TBigInteger quotient(std::move(step.Quotient));
    a = std::exchange(b, TBigInteger(std::move(step.Remainder)));
    // Example for 3 modulo 7: factor_a goes 0, 1, -2, and the final Mod turns -2 into 5.
    factor_a = std::exchange(factor_b, factor_a.Subtract(quotient.Multiply(factor_b)));
  }
  // The test for zero matters for the modulus 1, where a is 1 from the start.
  if (a != 1 || IsZero()) throw EScError(seValueHasNoInverse);
  return factor_a.Mod(modulus);
}

TBigInteger TBigInteger::ShiftLeft(size_t bits) const {
  return TBigInteger(limbs::ShiftLeft(limbs_, bits), negative_);
}

TBigInteger TBigInteger::ShiftRight(size_t bits) const {
  return TBigInteger(limbs::ShiftRight(limbs_, bits), negative_);
}

TBigInteger TBigInteger::Or(const TBigInteger& other) const {
  return CombineBits(limbs_, other.limbs_, std::bit_or<TLimb>());
}

TBigInteger TBigInteger::And(const TBigInteger& other) const {
  return CombineBits(limbs_, other.limbs_, std::bit_and<TLimb>());
}

TBigInteger TBigInteger::Xor(const TBigInteger& other) const {
  return CombineBits(limbs_, other.limbs_, std::bit_xor<TLimb>());
}

void TBigInteger::SetBit(size_t index) {
  const size_t limb = index / kLimbBits;
  // The new limbs are zero, and the bit set next lies in the top one, so the number stays trimmed.
  if (limb >= limbs_.size()) limbs_.resize(limb + 1);
  limbs_[limb] |= TLimb{1} << index % kLimbBits;
}

bool TBigInteger::TestBit(size_t index) const {
  const size_t limb = index / kLimbBits;
  return limb < limbs_.size() && (limbs_[limb] >> index % kLimbBits & 1) != 0;
}

std::strong_ordering TBigInteger::operator<=>(const TBigInteger& other) const {
  // false orders before true, so the swapped operands make the negative number the smaller.
  if (negative_ != other.negative_) return other.negative_ <=> negative_;
  return negative_ ? limbs::Compare(other.limbs_, limbs_) : limbs::Compare(limbs_, other.limbs_);
}

}  // namespace xelvantis
