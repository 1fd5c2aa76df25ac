#pragma once

#include <array>

#include "security/core/bigint/limbs.h"
#include "security/core/curve25519/curve25519.h"

namespace xelvantis::curve25519 {

// An integer modulo 2^255 - 19 in five limbs of 51 bits. Nothing here takes a branch or an index
// from a value.
//
// Sums are not carried, so their limbs are wider. Every operation accepts limbs of up to 54 bits,
// which is a sum of four results of the other operations.
struct TField {
  static constexpr unsigned kBits = 51;
  static constexpr TLimb kMask = (TLimb{1} << kBits) - 1;
  static constexpr TLimb kFold = 19;  // What 2^255 is worth.

  // Reads 255 little-endian bits, ignoring the top bit of the last byte.
  static TField Decode(const T32Bytes& bytes);
  // The fully reduced value.
  T32Bytes Encode() const;
  bool IsZero() const;
  TLimb LowBit() const { return Encode()[0] & 1U; }

  // The inverse; zero for zero.
  TField Invert() const;
  // The value to the power (p - 5) / 8, from which square roots are made.
  TField PowForRoot() const;

  // Takes the value of `other` when `mask` is all ones, and stays when it is zero.
  void Select(const TField& other, TLimb mask) {
#pragma GCC unroll 5
    for (size_t i = 0; i < Limbs.size(); ++i) Limbs[i] ^= (Limbs[i] ^ other.Limbs[i]) & mask;
  }

  std::array<TLimb, 5> Limbs{};
};

inline constexpr TField kZero{};
inline constexpr TField kOne{{1}};

// Carries five column sums once around.
template <class T>
[[gnu::always_inline]] inline TField Carry(T c0, T c1, T c2, T c3, T c4) {
  const auto low = [](T column) { return static_cast<TLimb>(column) & TField::kMask; };
  const auto high = [](T column) { return static_cast<TLimb>(column >> TField::kBits); };
  c1 += high(c0);
  c2 += high(c1);
  c3 += high(c2);
  c4 += high(c3);
  const TLimb first = low(c0) + high(c4) * TField::kFold;
  return {{first & TField::kMask, low(c1) + (first >> TField::kBits), low(c2), low(c3), low(c4)}};
}

inline TField operator+(const TField& x, const TField& y) {
  const auto& a = x.Limbs;
  const auto& b = y.Limbs;
  return {{a[0] + b[0], a[1] + b[1], a[2] + b[2], a[3] + b[3], a[4] + b[4]}};
}

inline TField operator-(const TField& x, const TField& y) {
  // Adding 16p first keeps every limb from going below zero.
  constexpr TLimb kFirst = 16 * (TField::kMask + 1 - TField::kFold);
  constexpr TLimb kOther = 16 * TField::kMask;
  const auto& a = x.Limbs;
  const auto& b = y.Limbs;
  return Carry(a[0] + kFirst - b[0], a[1] + kOther - b[1], a[2] + kOther - b[2],
               a[3] + kOther - b[3], a[4] + kOther - b[4]);
}

inline TField operator-(const TField& x) { return kZero - x; }

inline TField operator*(const TField& x, const TField& y) {
  const auto& b = y.Limbs;
  const TDoubleLimb a0 = x.Limbs[0], a1 = x.Limbs[1], a2 = x.Limbs[2], a3 = x.Limbs[3],
                    a4 = x.Limbs[4];
  const TLimb f1 = b[1] * TField::kFold, f2 = b[2] * TField::kFold, f3 = b[3] * TField::kFold,
              f4 = b[4] * TField::kFold;
  return Carry(a0 * b[0] + a1 * f4 + a2 * f3 + a3 * f2 + a4 * f1,
               a0 * b[1] + a1 * b[0] + a2 * f4 + a3 * f3 + a4 * f2,
               a0 * b[2] + a1 * b[1] + a2 * b[0] + a3 * f4 + a4 * f3,
               a0 * b[3] + a1 * b[2] + a2 * b[1] + a3 * b[0] + a4 * f4,
               a0 * b[4] + a1 * b[3] + a2 * b[2] + a3 * b[1] + a4 * b[0]);
}

inline TField Square(const TField& x) {
  const auto& a = x.Limbs;
  const auto wide = [](TLimb limb) { return TDoubleLimb{limb}; };
  const TLimb f3 = a[3] * TField::kFold, f4 = a[4] * TField::kFold;
  return Carry(wide(a[0]) * a[0] + wide(2 * a[1]) * f4 + wide(2 * a[2]) * f3,
               wide(2 * a[0]) * a[1] + wide(2 * a[2]) * f4 + wide(a[3]) * f3,
               wide(2 * a[0]) * a[2] + wide(a[1]) * a[1] + wide(2 * a[3]) * f4,
               wide(2 * a[0]) * a[3] + wide(2 * a[1]) * a[2] + wide(a[4]) * f4,
               wide(2 * a[0]) * a[4] + wide(2 * a[1]) * a[3] + wide(a[2]) * a[2]);
}

// Swaps the two when `mask` is all ones, and leaves them when it is zero.
template <class TAnyField>
[[gnu::always_inline]] inline void SwapIf(TAnyField& a, TAnyField& b, TLimb mask) {
  const TAnyField old_a = a;
  a.Select(b, mask);
  b.Select(old_a, mask);
}

// x times a factor below 2^32.
inline TField MultiplySmall(const TField& x, uint32_t factor) {
  const auto& a = x.Limbs;
  const auto times = [&](size_t i) { return TDoubleLimb{a[i]} * factor; };
  return Carry(times(0), times(1), times(2), times(3), times(4));
}

// The powers that inversion and square roots are made of, on either form of the field.
template <class TAnyField>
TAnyField SquareTimes(TAnyField x, int count) {
  for (int i = 0; i < count; ++i) x = Square(x);
  return x;
}

// x^(2^250 - 1). Each onesN is x to the power that is written as N one bits.
template <class TAnyField>
TAnyField Pow250Ones(const TAnyField& x) {
  const TAnyField ones2 = Square(x) * x;
  const TAnyField ones5 = Square(SquareTimes(ones2, 2) * ones2) * x;
  const TAnyField ones10 = SquareTimes(ones5, 5) * ones5;
  const TAnyField ones20 = SquareTimes(ones10, 10) * ones10;
  const TAnyField ones50 = SquareTimes(SquareTimes(ones20, 20) * ones20, 10) * ones10;
  const TAnyField ones100 = SquareTimes(ones50, 50) * ones50;
  return SquareTimes(SquareTimes(ones100, 100) * ones100, 50) * ones50;
}

// x^((p - 5) / 8), where (p - 5) / 8 = 2^252 - 3.
template <class TAnyField>
TAnyField PowForRootOf(const TAnyField& x) {
  return SquareTimes(Pow250Ones(x), 2) * x;
}

// x^(p - 2), where p - 2 = 8 * (2^252 - 3) + 3: the inverse, and zero for zero.
template <class TAnyField>
TAnyField InvertByPowers(const TAnyField& x) {
  return SquareTimes(PowForRootOf(x), 3) * Square(x) * x;
}

// Makes 32 secret bytes a scalar: a multiple of the cofactor 8, with bit 254 as its top bit.
inline void ClampScalar(T32Bytes& scalar) {
  scalar.front() &= 0xF8;
  scalar.back() = (scalar.back() & 0x7F) | 0x40;
}

}  // namespace xelvantis::curve25519
