#pragma once

#include <array>
#include <bit>
#include <cstdint>

#include "security/core/bigint/limbs.h"

// Fixed windows of signed digits, and the scan of a table that reads every entry, for products by a
// secret scalar that take no branch and no memory index from it.
namespace xelvantis {

// The number of signed digits of width kWidth for a scalar below 2^kBits.
template <unsigned kWidth, size_t kBits>
constexpr size_t kSignedDigitCount = kBits / kWidth + 1;

// The signed digits d of a scalar below 2^kBits in base 2^kWidth, least significant first, with
// scalar = sum of d * 2^(kWidth * i): a window of 2^(kWidth - 1) or more becomes window - 2^kWidth
// and carries one into the next. Each digit lies from -2^(kWidth - 1) to 2^(kWidth - 1); the last
// one takes the last carry, which its few bits leave room for.
template <unsigned kWidth, size_t kBits, size_t kLimbs>
std::array<int64_t, kSignedDigitCount<kWidth, kBits>> SignedDigits(
    const std::array<TLimb, kLimbs>& scalar) {
  constexpr size_t kCount = kSignedDigitCount<kWidth, kBits>;
  static_assert(kBits <= kLimbs * kLimbBits && kBits - kWidth * (kCount - 1) + 2 <= kWidth);
  std::array<TLimb, kLimbs + 1> k{};
  for (size_t i = 0; i < kLimbs; ++i) k[i] = scalar[i];
  constexpr TLimb kWindowMask = (TLimb{1} << kWidth) - 1;
  std::array<int64_t, kCount> digits{};
  TLimb carry = 0;
  for (size_t i = 0; i < digits.size(); ++i) {
    const size_t limb = kWidth * i / kLimbBits, shift = kWidth * i % kLimbBits;
    TLimb window = k[limb] >> shift;
    if (shift + kWidth > kLimbBits) window |= k[limb + 1] << (kLimbBits - shift);
    const TLimb value = (window & kWindowMask) + carry;
    carry = (value + (kWindowMask + 1) / 2) >> kWidth;
    digits[i] = static_cast<int64_t>(value) - static_cast<int64_t>(carry << kWidth);
  }
  return digits;
}

// The entry that a scan of a table takes for `size`, the digit's size, with `negative` all ones
// for a negative digit: the neutral element for 0, and the entry negated for a negative digit.
template <class TEntry>
[[gnu::always_inline]] inline TEntry FinishLookup(TEntry result, TLimb size, TLimb negative) {
  result.Select(TEntry(), limbs::MaskIfZero(size));
  TEntry negated = result;
  negated.Y = decltype(result.Y)() - result.Y;
  result.Select(negated, negative);
  return result;
}

// digit times the point whose multiples 1 to kSize `row` holds, from reading all of them, the
// entry negated for a negative digit. Digit 0 gives a point whose coordinates are as TEntry starts
// them: the neutral element of projective coordinates, and nothing that an affine point can mean.
// TEntry has a member Y and Select(other, mask), which takes `other` where `mask` is all ones.
template <class TEntry, size_t kSize>
TEntry Lookup(const std::array<TEntry, kSize>& row, int64_t digit) {
  const TLimb negative = limbs::MaskOf(static_cast<TLimb>(digit) >> 63);
  const TLimb size = (static_cast<TLimb>(digit) ^ negative) - negative;
  // The entries' limbs in a row, which the compiler keeps in registers as it reads the table.
  using TEntryLimbs = std::array<TLimb, sizeof(TEntry) / sizeof(TLimb)>;
  TEntryLimbs taken{};
  for (size_t j = 0; j < kSize; ++j) {
    const TLimb mask = limbs::MaskIfEqual(size, j + 1);
    const auto entry = std::bit_cast<TEntryLimbs>(row[j]);
#pragma GCC unroll 18
    for (size_t i = 0; i < taken.size(); ++i) taken[i] |= entry[i] & mask;
  }
  return FinishLookup(std::bit_cast<TEntry>(taken), size, negative);
}

}  // namespace xelvantis
