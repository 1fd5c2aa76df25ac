#pragma once

// GHASH's absorption of a group of blocks by carry-less multiplication, inlined where the blocks
// are made (AES-GCM's encryption) as well as in GHASH itself. For processors with it (cfAes), and
// on 256-bit vectors of two blocks each for those with cfVectorAes.

#ifdef __x86_64__
#include <immintrin.h>

#include "crypto/cipher/aes/ghash.h"

namespace xelvantis {

// Reduces a 256-bit product, given as its low, middle and high terms of products of halves
// (Karatsuba's, with the middle one still holding the other two), to an element of the field.
[[gnu::target("pclmul,sse4.1"), gnu::always_inline]] inline __m128i GHashReduce(__m128i low,
                                                                                __m128i middle,
                                                                                __m128i high) {
  constexpr int kSwapHalves = 0x4e;
  middle ^= low ^ high;
  // Folds the lowest 64 bits of the 256-bit product into those above them, twice, by what x^128
  // wraps around to (1 + x + x^2 + x^7, bit-reversed and moved up by one).
  const __m128i fold = _mm_cvtsi64_si128(static_cast<int64_t>(uint64_t{0xe1} << 57));
  middle ^= _mm_shuffle_epi32(low, kSwapHalves) ^ _mm_clmulepi64_si128(low, fold, 0x00);
  return high ^ _mm_shuffle_epi32(middle, kSwapHalves) ^ _mm_clmulepi64_si128(middle, fold, 0x00);
}

// A block as an element of the field: its bytes in the reverse order.
[[gnu::target("sse4.1"), gnu::always_inline]] inline __m128i GHashElement(__m128i block) {
  return _mm_shuffle_epi8(block,
                          _mm_set_epi8(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15));
}

// Adds the products of `element` by the power of H at `power_index` to a group's terms.
[[gnu::target("pclmul,sse4.1"), gnu::always_inline]] inline void GHashMultiplyInto(
    const TGHashKey& key, size_t power_index, __m128i element, __m128i& low, __m128i& middle,
    __m128i& high) {
  constexpr int kSwapHalves = 0x4e;
  // The powers are aligned, which lets each load be an operand of its multiplication.
  const __m128i power = _mm_load_si128(reinterpret_cast<const __m128i*>(&key.Powers[power_index]));
  const __m128i folded_power =
      _mm_load_si128(reinterpret_cast<const __m128i*>(&key.FoldedPowers[power_index]));
  low ^= _mm_clmulepi64_si128(element, power, 0x00);
  high ^= _mm_clmulepi64_si128(element, power, 0x11);
  middle ^=
      _mm_clmulepi64_si128(element ^ _mm_shuffle_epi32(element, kSwapHalves), folded_power, 0x00);
  // Each product is added as it comes: left to itself, the compiler keeps a group's products for
  // a tree of additions at the end, and runs out of registers.
  asm("" : "+x"(low), "+x"(middle), "+x"(high));
}

// Absorbs `count` blocks, at most eight, with one reduction, as (sum + B1) * H^count + ... +
// Bcount * H. The product of two bit-reversed numbers comes out multiplied by x, which the stored
// powers cancel. Each product takes three multiplications of halves (Karatsuba): the middle term is
// that of the halves' sums less the low and high terms, which are taken off once for the group.
[[gnu::target("pclmul,sse4.1"), gnu::always_inline]] inline __m128i GHashAbsorbGroup(
    const TGHashKey& key, __m128i sum, const uint8_t* blocks, size_t count) {
  constexpr size_t kBlockSize = sizeof(TGHashBlock);
  __m128i low = _mm_setzero_si128(), middle = low, high = low;
#pragma GCC unroll 8
  for (size_t i = count; i-- > 0;) {
    __m128i element =
        GHashElement(_mm_loadu_si128(reinterpret_cast<const __m128i*>(blocks + i * kBlockSize)));
    if (i == 0) element ^= sum;
    GHashMultiplyInto(key, key.Powers.size() - count + i, element, low, middle, high);
  }
  return GHashReduce(low, middle, high);
}

[[gnu::target("avx2"), gnu::always_inline]] inline __m128i GHashJoinHalves(__m256i terms) {
  return _mm256_castsi256_si128(terms) ^ _mm256_extracti128_si256(terms, 1);
}

// The same for eight blocks in four vectors of two, in the order of the message, as they leave
// AES: one product of two blocks each by a pair of powers, which lie side by side in the key.
[[gnu::target("vpclmulqdq,avx2,pclmul,sse4.1"), gnu::always_inline]] inline __m128i
GHashAbsorbPairs(const TGHashKey& key, __m128i sum, const __m256i (&pairs)[4]) {
  static_assert(sizeof(pairs) == sizeof(key.Powers));
  constexpr int kSwapHalves = 0x4e;
  const __m256i reverse = _mm256_broadcastsi128_si256(
      _mm_set_epi8(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15));
  __m256i low = _mm256_setzero_si256(), middle = low, high = low;
#pragma GCC unroll 4
  for (size_t i = 0; i < 4; ++i) {
    __m256i pair = _mm256_shuffle_epi8(pairs[i], reverse);
    if (i == 0) pair ^= _mm256_zextsi128_si256(sum);
    const __m256i power = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(&key.Powers[2 * i]));
    const __m256i folded_power =
        _mm256_loadu_si256(reinterpret_cast<const __m256i*>(&key.FoldedPowers[2 * i]));
    low ^= _mm256_clmulepi64_epi128(pair, power, 0x00);
    high ^= _mm256_clmulepi64_epi128(pair, power, 0x11);
    middle ^= _mm256_clmulepi64_epi128(pair ^ _mm256_shuffle_epi32(pair, kSwapHalves), folded_power,
                                       0x00);
  }
  return GHashReduce(GHashJoinHalves(low), GHashJoinHalves(middle), GHashJoinHalves(high));
}

}  // namespace xelvantis
#endif
