#include "security/core/bigint/montgomery_wide.h"

#include <utility>

#ifdef __x86_64__
#include <immintrin.h>
#endif

#ifdef __clang__
// Unrolling is a hint here: the rows of a square have no fixed count, which Clang may not unroll.
#pragma clang diagnostic ignored "-Wpass-failed"
#endif

#ifdef __x86_64__
namespace xelvantis::montgomery_wide {
namespace {

// One limb of a row: low and `out` take the product of the limb of x and y, in rdx; low gains, by
// add(offset), the limb of t on the carry chain (or nothing, where the row sets t), and `in`, the
// high half of the limb before, on the overflow chain; and becomes the limb of t.
// clang-format off
#define XELVANTIS_ROW_STEP(add, offset, in, out) \
  "mulxq " #offset "(%[x]), %[low], %[" #out "]\n\t" \
  add(offset) \
  "adoxq %[" #in "], %[low]\n\t" \
  "movq %[low], " #offset "(%[t])\n\t"
#define XELVANTIS_ROW_ADD(offset) "adcxq " #offset "(%[t]), %[low]\n\t"
#define XELVANTIS_ROW_SET(offset)
#define XELVANTIS_ROW_STEPS_2(add, offset) \
  XELVANTIS_ROW_STEP(add, offset, carry, high) XELVANTIS_ROW_STEP(add, offset + 8, high, carry)
#define XELVANTIS_ROW_STEPS_4(add, offset) \
  XELVANTIS_ROW_STEPS_2(add, offset) XELVANTIS_ROW_STEPS_2(add, offset + 16)
// The first two steps, which keep the second limb in a register as well.
#define XELVANTIS_ROW_FIRST_2(add) XELVANTIS_ROW_STEPS_2(add, 0) "movq %[low], %[second]\n\t"
// The last step of an odd count, whose high half goes where the others' end.
#define XELVANTIS_ROW_LAST(add, offset) \
  XELVANTIS_ROW_STEP(add, offset, carry, high) "movq %[high], %[carry]\n\t"
// Both chains start clear and end in the carried limb, which they cannot overflow: t + x * y +
// carry is below 2^(64 * (kCount + 1)).
#define XELVANTIS_ROW(steps) \
  asm("xorl %k[zero], %k[zero]\n\t" \
      steps \
      "adcxq %[zero], %[carry]\n\t" \
      "adoxq %[zero], %[carry]\n\t" \
      : [carry] "+&r"(carry), [low] "=&r"(low), [high] "=&r"(high), [zero] "=&r"(zero), \
        [second] "=&r"(second), "+m"(*reinterpret_cast<TLimb(*)[kCount]>(t)) \
      : [x] "r"(x), [t] "r"(t), "d"(y), "m"(*reinterpret_cast<const TLimb(*)[kCount]>(x)) \
      : "cc")
#define XELVANTIS_ROWS(add) \
  if constexpr (kCount == 1) XELVANTIS_ROW(XELVANTIS_ROW_LAST(add, 0)); \
  if constexpr (kCount == 2) XELVANTIS_ROW(XELVANTIS_ROW_FIRST_2(add)); \
  if constexpr (kCount == 3) XELVANTIS_ROW(XELVANTIS_ROW_FIRST_2(add) XELVANTIS_ROW_LAST(add, 16)); \
  if constexpr (kCount == 4) { \
    XELVANTIS_ROW(XELVANTIS_ROW_FIRST_2(add) XELVANTIS_ROW_STEPS_2(add, 16)); \
  } \
  if constexpr (kCount == 5) { \
    XELVANTIS_ROW(XELVANTIS_ROW_FIRST_2(add) XELVANTIS_ROW_STEPS_2(add, 16) \
                  XELVANTIS_ROW_LAST(add, 32)); \
  } \
  if constexpr (kCount == 6) { \
    XELVANTIS_ROW(XELVANTIS_ROW_FIRST_2(add) XELVANTIS_ROW_STEPS_4(add, 16)); \
  } \
  if constexpr (kCount == 7) { \
    XELVANTIS_ROW(XELVANTIS_ROW_FIRST_2(add) XELVANTIS_ROW_STEPS_4(add, 16) \
                  XELVANTIS_ROW_LAST(add, 48)); \
  } \
  if constexpr (kCount == 8) { \
    XELVANTIS_ROW(XELVANTIS_ROW_FIRST_2(add) XELVANTIS_ROW_STEPS_4(add, 16) \
                  XELVANTIS_ROW_STEPS_2(add, 48)); \
  }
// clang-format on

// t[0, kCount) += x[0, kCount) * y + carry, or with kSet t[0, kCount) = x[0, kCount) * y + carry;
// returns the limb carried out, and where kCount is at least 2 gives t[1] as it ends in `second`,
// without a trip through memory.
template <size_t kCount, bool kSet>
[[gnu::always_inline]] inline TLimb AddRow(TLimb* t, const TLimb* x, TLimb y, TLimb carry,
                                           TLimb& second) {
  TLimb low, high, zero;
  if constexpr (kSet) {
    XELVANTIS_ROWS(XELVANTIS_ROW_SET)
  } else {
    XELVANTIS_ROWS(XELVANTIS_ROW_ADD)
  }
  return carry;
}

#undef XELVANTIS_ROWS
#undef XELVANTIS_ROW
#undef XELVANTIS_ROW_LAST
#undef XELVANTIS_ROW_FIRST_2
#undef XELVANTIS_ROW_STEPS_4
#undef XELVANTIS_ROW_STEPS_2
#undef XELVANTIS_ROW_SET
#undef XELVANTIS_ROW_ADD
#undef XELVANTIS_ROW_STEP

constexpr size_t kChunk = 8;

// The last `count` (below kChunk) limbs of a row, in one chain of the count's own length.
template <bool kSet, size_t... kCounts>
[[gnu::always_inline]] inline TLimb AddShortRow(size_t count, TLimb* t, const TLimb* x, TLimb y,
                                                TLimb carry, TLimb& second,
                                                std::index_sequence<0, kCounts...>) {
  ((count == kCounts ? carry = AddRow<kCounts, kSet>(t, x, y, carry, second) : 0), ...);
  return carry;
}

// t[0, size) += x[0, size) * y, or with kSet t[0, size) = x[0, size) * y; returns the limb carried
// out, and for a size of at least 2 gives t[1] as it ends in `second`. The row is split by its
// length, which is public, never by a value.
template <bool kSet = false>
[[gnu::always_inline]] inline TLimb AddRows(TLimb* t, const TLimb* x, TLimb y, size_t size,
                                            TLimb& second) {
  const size_t whole = size - size % kChunk;
  TLimb carry = 0, unused;
#pragma GCC unroll 8
  for (size_t i = 0; i < whole; i += kChunk) {
    carry = AddRow<kChunk, kSet>(t + i, x + i, y, carry, i == 0 ? second : unused);
  }
  return AddShortRow<kSet>(size - whole, t + whole, x + whole, y, carry,
                           whole == 0 ? second : unused, std::make_index_sequence<kChunk>());
}

template <bool kSet = false>
[[gnu::always_inline]] inline TLimb AddRows(TLimb* t, const TLimb* x, TLimb y, size_t size) {
  TLimb unused;
  return AddRows<kSet>(t, x, y, size, unused);
}

// t[0, 2 * size) = a^2: each product of two different limbs once, then twice the sum and the
// squares of the limbs. The first row sets what each of the others adds to.
template <size_t kSize>
[[gnu::always_inline]] inline void Square(TLimb* t, const TLimb* a, size_t size) {
  t[0] = t[2 * size - 1] = 0;
  if (size > 1) t[size] = AddRows<true>(&t[1], a + 1, a[0], size - 1);
#pragma GCC unroll 64
  for (size_t i = 1; i + 1 < size; ++i) {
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
  if constexpr (kSquare) {
    Square<kSize>(t, a, size);
  } else {
    t[size] = AddRows<true>(t, a, b[0], size);
    for (size_t i = 1; i < size; ++i) t[i + size] = AddRows(&t[i], a, b[i], size);
  }
  // Each row's multiple of M comes from the limb that the row before left lowest, which the row
  // gives in a register: the rows wait on each other, and memory would make them wait longer.
  // The carry between rows stays in the flag: a sum of two limbs widened to 128 bits went
  // through the stack on the path from each row to the next.
  unsigned char carry = 0;
  TLimb lowest = t[0];
  for (size_t i = 0; i < size; ++i) {
    TLimb next = t[i + 1];
    const TLimb high = AddRows(&t[i], modulus, lowest * negated_inverse, size, next);
    unsigned long long sum;
    carry = _addcarry_u64(carry, t[i + size], high, &sum);
    t[i + size] = sum;
    lowest = size == 1 ? t[i + 1] : next;
  }
  return carry;
}

template TLimb Product<16, false>(TLimb*, const TLimb*, const TLimb*, const TLimb*, TLimb, size_t);
template TLimb Product<16, true>(TLimb*, const TLimb*, const TLimb*, const TLimb*, TLimb, size_t);
template TLimb Product<24, false>(TLimb*, const TLimb*, const TLimb*, const TLimb*, TLimb, size_t);
template TLimb Product<24, true>(TLimb*, const TLimb*, const TLimb*, const TLimb*, TLimb, size_t);
template TLimb Product<32, false>(TLimb*, const TLimb*, const TLimb*, const TLimb*, TLimb, size_t);
template TLimb Product<32, true>(TLimb*, const TLimb*, const TLimb*, const TLimb*, TLimb, size_t);
template TLimb Product<48, false>(TLimb*, const TLimb*, const TLimb*, const TLimb*, TLimb, size_t);
template TLimb Product<48, true>(TLimb*, const TLimb*, const TLimb*, const TLimb*, TLimb, size_t);
template TLimb Product<64, false>(TLimb*, const TLimb*, const TLimb*, const TLimb*, TLimb, size_t);
template TLimb Product<64, true>(TLimb*, const TLimb*, const TLimb*, const TLimb*, TLimb, size_t);
template TLimb Product<0, false>(TLimb*, const TLimb*, const TLimb*, const TLimb*, TLimb, size_t);
template TLimb Product<0, true>(TLimb*, const TLimb*, const TLimb*, const TLimb*, TLimb, size_t);

}  // namespace xelvantis::montgomery_wide
#endif
