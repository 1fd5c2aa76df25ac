#pragma once

// GHASH's absorption of a group of blocks by carry-less multiplication, inlined where the blocks
// are made (AES-GCM's encryption) as well as in GHASH itself. For processors with it (cfAes).

#ifdef __x86_64__
#include <immintrin.h>

#include "crypto/cipher/aes/ghash.h"

namespace xelvantis {

// Absorbs `count` blocks, at most eight, with one reduction, as (sum + B1) * H^count + ... +
// Bcount * H. The product of two bit-reversed numbers comes out multiplied by x, which the stored
// powers cancel. Each product takes three multiplications of halves (Karatsuba): the middle term is
// that of the halves' sums less the low and high terms, which are taken off once for the group.
[[gnu::target("pclmul,sse4.1"), gnu::always_inline]] inline __m128i GHashAbsorbGroup(
    const TGHashKey& key, __m128i sum, const uint8_t* blocks, size_t count) {
  constexpr size_t kBlockSize = sizeof(TGHashBlock);
  constexpr int kSwapHalves = 0x4e;
  const __m128i reverse = _mm_set_epi8(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
  __m128i low = _mm_setzero_si128(), middle = low, high = low;
#pragma GCC unroll 8
  for (size_t i = count; i-- > 0;) {
    __m128i block = _mm_shuffle_epi8(
        _mm_loadu_si128(reinterpret_cast<const __m128i*>(blocks + i * kBlockSize)), reverse);
    if (i == 0) block ^= sum;
    const size_t power_index = key.Powers.size() - count + i;
    const __m128i power =
        _mm_loadu_si128(reinterpret_cast<const __m128i*>(&key.Powers[power_index]));
    const __m128i folded_power =
        _mm_loadu_si128(reinterpret_cast<const __m128i*>(&key.FoldedPowers[power_index]));
    low ^= _mm_clmulepi64_si128(block, power, 0x00);
    high ^= _mm_clmulepi64_si128(block, power, 0x11);
    middle ^=
        _mm_clmulepi64_si128(block ^ _mm_shuffle_epi32(block, kSwapHalves), folded_power, 0x00);
  }
  middle ^= low ^ high;
  // Folds the lowest 64 bits of the 256-bit product into those above them, twice, by what x^128
  // wraps around to (1 + x + x^2 + x^7, bit-reversed and moved up by one).
  const __m128i fold = _mm_cvtsi64_si128(static_cast<int64_t>(uint64_t{0xe1} << 57));
  middle ^= _mm_shuffle_epi32(low, kSwapHalves) ^ _mm_clmulepi64_si128(low, fold, 0x00);
  return high ^ _mm_shuffle_epi32(middle, kSwapHalves) ^ _mm_clmulepi64_si128(middle, fold, 0x00);
}

}  // namespace xelvantis
#endif
