/*
 * Computes in binary fields, where the bits of a number are coefficients and addition is XOR.
 * Multiplication and squaring first build an unreduced product of up to twice the length, then
 * hand it to Reduce, which folds the high terms down by the exponents that the TBinaryPolynomial
 * constructor collected. Division multiplies by an inverse found with Euclid's algorithm.
 */
#include "security/core/bigint/binary_polynomial.h"

#include <utility>

#include "crypto/error.h"

namespace xelvantis {
namespace {

// Adds `terms` times x^position. The sum must fit.
void AddAt(TLimbs& polynomial, TLimb terms, size_t position) {
  const TDoubleLimb shifted = TDoubleLimb{terms} << position % kLimbBits;
  polynomial[position / kLimbBits] ^= limbs::Low(shifted);
  // Without this test, terms that end in the last limb would still touch the one past it.
  if (limbs::High(shifted) != 0) polynomial[position / kLimbBits + 1] ^= limbs::High(shifted);
}

// Supplies a zero for the missing half when GF2mMultiply pairs up an odd number of limbs.
TLimb NextLimb(TLimbView value, size_t index) {
  return index + 1 < value.size() ? value[index + 1] : 0;
}

}  // namespace

TDoubleLimb GF2MulWord(TLimb a, TLimb b) {
  constexpr unsigned kWindow = 4;
  std::array<TDoubleLimb, 1U << kWindow> multiples{};
  for (size_t i = 1; i < multiples.size(); ++i) {
    // Entry i is the carry-less product of i and a: entry 6 is entry 3 doubled, and entry 7 is
    // entry 6 plus a.
    multiples[i] = i % 2 == 0 ? multiples[i / 2] << 1 : multiples[i - 1] ^ a;
  }
  TDoubleLimb product = 0;
  for (unsigned shift = kLimbBits; shift > 0;) {
    shift -= kWindow;
    product = product << kWindow ^ multiples[(b >> shift) % multiples.size()];
  }
  return product;
}

std::array<TLimb, 4> GF2Mul2x2(TLimb a1, TLimb a0, TLimb b1, TLimb b0) {
  // Karatsuba: three products instead of four.
  const TDoubleLimb high = GF2MulWord(a1, b1);
  const TDoubleLimb low = GF2MulWord(a0, b0);
  // The product of the sums holds high, low and the cross terms. XOR with high and low leaves the
  // cross terms.
  const TDoubleLimb middle = GF2MulWord(a0 ^ a1, b0 ^ b1) ^ high ^ low;
  return {limbs::High(high), limbs::Low(high) ^ limbs::High(middle),
          limbs::High(low) ^ limbs::Low(middle), limbs::Low(low)};
}

TBinaryPolynomial::TBinaryPolynomial(TBigInteger value) : value_(std::move(value)) {
  // Walking down from the top bit puts the degree first, where Degree reads it.
  for (int bit = value_.BitCount() - 1; bit >= 0; --bit) {
    if (value_.TestBit(static_cast<size_t>(bit))) exponents_.push_back(bit);
  }
  if ((exponents_.size() != 3 && exponents_.size() != 5) || !value_.IsOdd()) {
    throw EScError(seInvalidInputArgs);
  }
}

TBigInteger TBinaryPolynomial::Reduce(TLimbs polynomial) const {
  const auto degree = static_cast<size_t>(Degree());
  for (size_t limb = polynomial.size(); limb-- > degree / kLimbBits;) {
    // Adding a multiple of this polynomial trades the limb's terms from x^degree up for lower ones.
    const size_t kept = limb == degree / kLimbBits ? degree % kLimbBits : 0;
    // For degree 163, limb 2 keeps its low 35 bits and higher limbs are emptied. The loop repeats
    // because a lower term of the polynomial can land in the same limb again.
    while (const TLimb excess = polynomial[limb] >> kept) {
      const size_t shift = limb * kLimbBits + kept - degree;
      for (const int exponent : exponents_) {
        AddAt(polynomial, excess, shift + static_cast<size_t>(exponent));
      }
    }
  }
  return TBigInteger(std::move(polynomial));
}

TBigInteger TBigInteger::GF2mMod(const TBinaryPolynomial& p) const { return p.Reduce(limbs_); }

TBigInteger TBigInteger::GF2mSquare(const TBinaryPolynomial& p) const {
  // Squaring has no cross terms here, as they cancel in pairs: 11 in binary becomes 101. Each half
  // limb therefore fills one whole limb.
  TLimbs square(2 * limbs_.size());
  for (size_t i = 0; i < limbs_.size(); ++i) {
    square[2 * i] = SpreadBits(static_cast<uint32_t>(limbs_[i]));
    square[2 * i + 1] = SpreadBits(static_cast<uint32_t>(limbs_[i] >> kLimbBits / 2));
  }
  return p.Reduce(std::move(square));
}

TBigInteger TBigInteger::GF2mMultiply(const TBigInteger& other, const TBinaryPolynomial& p) const {
  const TLimbView a = limbs_;
  const TLimbView b = other.limbs_;
  // Each step writes four limbs, so two operands of one limb already need 1 + 1 + 2.
  TLimbs product(a.size() + b.size() + 2);
  for (size_t i = 0; i < a.size(); i += 2) {
    for (size_t j = 0; j < b.size(); j += 2) {
      const auto part = GF2Mul2x2(NextLimb(a, i), a[i], NextLimb(b, j), b[j]);
      for (size_t k = 0; k < part.size(); ++k) product[i + j + k] ^= part[part.size() - 1 - k];
    }
  }
  return p.Reduce(std::move(product));
}

TBigInteger TBigInteger::GF2mInverse(const TBinaryPolynomial& p) const {
  // Extended Euclid. Modulo p, u is factor_u times this value, and v likewise.
  TBigInteger u = GF2mMod(p);
  TBigInteger v = p.Value();
  TBigInteger factor_u = 1;
  TBigInteger factor_v = 0;
  while (u.BitCount() != 1) {
    if (u.IsZero()) throw EScError(seInvalidInputArgs);
    // Keeps u the longer one, so that the shift below cannot be negative.
    if (u.BitCount() < v.BitCount()) {
      std::swap(u, v);
      std::swap(factor_u, factor_v);
    }
    const auto shift = static_cast<size_t>(u.BitCount() - v.BitCount());
    u.XorInPlace(v.ShiftLeft(shift));
    factor_u.XorInPlace(factor_v.ShiftLeft(shift));
  }
  // Example modulo x^2 + x + 1: for x, u goes 2, 7, 3, 1 and factor_u ends at 3, which is x + 1.
  return factor_u;
}

TBigInteger TBigInteger::GF2mDivide(const TBigInteger& other, const TBinaryPolynomial& p) const {
  return GF2mMultiply(other.GF2mInverse(p), p);
}

}  // namespace xelvantis
