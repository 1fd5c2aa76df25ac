#include "security/core/bigint/montgomery_wide.h"

#include <algorithm>
#include <utility>

#ifdef __x86_64__
namespace xelvantis::montgomery_wide {
namespace {

// One limb of a row: low and `out` take the product of the limb of x and y, in rdx; the limb of t
// gains the low half on the carry chain and `in`, the high half of the limb before, on the
// overflow chain.
// clang-format off
#define XELVANTIS_ROW_STEP(offset, in, out) \
  "mulxq " #offset "(%[x]), %[low], %[" #out "]\n\t" \
  "adcxq " #offset "(%[t]), %[low]\n\t" \
  "adoxq %[" #in "], %[low]\n\t" \
  "movq %[low], " #offset "(%[t])\n\t"
#define XELVANTIS_ROW_STEPS_2(offset) \
  XELVANTIS_ROW_STEP(offset, carry, high) XELVANTIS_ROW_STEP(offset + 8, high, carry)
#define XELVANTIS_ROW_STEPS_4(offset) \
  XELVANTIS_ROW_STEPS_2(offset) XELVANTIS_ROW_STEPS_2(offset + 16)
// The last step of an odd count, whose high half goes where the others' end.
#define XELVANTIS_ROW_LAST(offset) \
  XELVANTIS_ROW_STEP(offset, carry, high) "movq %[high], %[carry]\n\t"
// Both chains start clear and end in the carried limb, which they cannot overflow: t + x * y +
// carry is below 2^(64 * (kCount + 1)).
#define XELVANTIS_ROW(steps) \
  asm("xorl %k[zero], %k[zero]\n\t" \
      steps \
      "adcxq %[zero], %[carry]\n\t" \
      "adoxq %[zero], %[carry]\n\t" \
      : [carry] "+&r"(carry), [low] "=&r"(low), [high] "=&r"(high), [zero] "=&r"(zero), \
        "+m"(*reinterpret_cast<TLimb(*)[kCount]>(t)) \
      : [x] "r"(x), [t] "r"(t), "d"(y), "m"(*reinterpret_cast<const TLimb(*)[kCount]>(x)) \
      : "cc")
// clang-format on

// t[0, kCount) += x[0, kCount) * y + carry; returns the limb carried out.
template <size_t kCount>
[[gnu::always_inline]] inline TLimb AddRow(TLimb* t, const TLimb* x, TLimb y, TLimb carry) {
  TLimb low, high, zero;
  if constexpr (kCount == 1) XELVANTIS_ROW(XELVANTIS_ROW_LAST(0));
  if constexpr (kCount == 2) XELVANTIS_ROW(XELVANTIS_ROW_STEPS_2(0));
  if constexpr (kCount == 3) XELVANTIS_ROW(XELVANTIS_ROW_STEPS_2(0) XELVANTIS_ROW_LAST(16));
  if constexpr (kCount == 4) XELVANTIS_ROW(XELVANTIS_ROW_STEPS_4(0));
  if constexpr (kCount == 5) XELVANTIS_ROW(XELVANTIS_ROW_STEPS_4(0) XELVANTIS_ROW_LAST(32));
  if constexpr (kCount == 6) XELVANTIS_ROW(XELVANTIS_ROW_STEPS_4(0) XELVANTIS_ROW_STEPS_2(32));
  if constexpr (kCount == 7) {
    XELVANTIS_ROW(XELVANTIS_ROW_STEPS_4(0) XELVANTIS_ROW_STEPS_2(32) XELVANTIS_ROW_LAST(48));
  }
  if constexpr (kCount == 8) XELVANTIS_ROW(XELVANTIS_ROW_STEPS_4(0) XELVANTIS_ROW_STEPS_4(32));
  return carry;
}

#undef XELVANTIS_ROW
#undef XELVANTIS_ROW_LAST
#undef XELVANTIS_ROW_STEPS_4
#undef XELVANTIS_ROW_STEPS_2
#undef XELVANTIS_ROW_STEP

constexpr size_t kChunk = 8;

// The first `count` (below kChunk) limbs of a row, in one chain of the count's own length.
template <size_t... kCounts>
[[gnu::always_inline]] inline TLimb AddShortRow(size_t count, TLimb* t, const TLimb* x, TLimb y,
                                                std::index_sequence<0, kCounts...>) {
  TLimb carry = 0;
  ((count == kCounts ? carry = AddRow<kCounts>(t, x, y, 0) : 0), ...);
  return carry;
}

// t[0, size) += x[0, size) * y; returns the limb carried out. The row is split by its length,
// which is public, never by a value.
[[gnu::always_inline]] inline TLimb AddRows(TLimb* t, const TLimb* x, TLimb y, size_t size) {
  const size_t first = size % kChunk;
  TLimb carry = AddShortRow(first, t, x, y, std::make_index_sequence<kChunk>());
#pragma GCC unroll 8
  for (size_t i = first; i < size; i += kChunk) carry = AddRow<kChunk>(t + i, x + i, y, carry);
  return carry;
}

// t[0, 2 * size) = a^2: each product of two different limbs once, then twice the sum and the
// squares of the limbs. t starts at zero.
template <size_t kSize>
[[gnu::always_inline]] inline void Square(TLimb* t, const TLimb* a, size_t size) {
#pragma GCC unroll 64
  for (size_t i = 0; i + 1 < size; ++i) {
    t[i + size] = AddRows(&t[2 * i + 1], a + i + 1, a[i], size - 1 - i);
  }
  TLimb top = 0, carry = 0;
#pragma GCC unroll 16
  for (size_t i = 0; i < size; ++i) {
    const TDoubleLimb square = TDoubleLimb{a[i]} * a[i];
    const TLimb low = t[2 * i] << 1 | top, high = t[2 * i + 1] << 1 | t[2 * i] >> (kLimbBits - 1);
    top = t[2 * i + 1] >> (kLimbBits - 1);
    t[2 * i] = limbs::AddWithCarry(low, limbs::Low(square), carry);
    t[2 * i + 1] = limbs::AddWithCarry(high, limbs::High(square), carry);
  }
}

}  // namespace

// The product in full, then a row of M at a time that clears the lowest limb left.
template <size_t kSize, bool kSquare>
[[gnu::target("bmi2,adx")]] TLimb Product(TLimb* t, const TLimb* a, const TLimb* b,
                                          const TLimb* modulus, TLimb negated_inverse,
                                          size_t size) {
  if constexpr (kSize != 0) size = kSize;
  std::fill(t, t + 2 * size, 0);
  if constexpr (kSquare) {
    Square<kSize>(t, a, size);
  } else {
    for (size_t i = 0; i < size; ++i) t[i + size] = AddRows(&t[i], a, b[i], size);
  }
  TLimb carry = 0;
  for (size_t i = 0; i < size; ++i) {
    const TLimb high = AddRows(&t[i], modulus, t[i] * negated_inverse, size);
    t[i + size] = limbs::AddWithCarry(t[i + size], high, carry);
  }
  return carry;
}

template TLimb Product<16, false>(TLimb*, const TLimb*, const TLimb*, const TLimb*, TLimb, size_t);
template TLimb Product<16, true>(TLimb*, const TLimb*, const TLimb*, const TLimb*, TLimb, size_t);
template TLimb Product<32, false>(TLimb*, const TLimb*, const TLimb*, const TLimb*, TLimb, size_t);
template TLimb Product<32, true>(TLimb*, const TLimb*, const TLimb*, const TLimb*, TLimb, size_t);
template TLimb Product<0, false>(TLimb*, const TLimb*, const TLimb*, const TLimb*, TLimb, size_t);
template TLimb Product<0, true>(TLimb*, const TLimb*, const TLimb*, const TLimb*, TLimb, size_t);

}  // namespace xelvantis::montgomery_wide
#endif
