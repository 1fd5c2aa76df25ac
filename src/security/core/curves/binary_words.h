#pragma once

// The products of polynomials of n limbs, in 2n limbs, for the binary curves' kernels: by integer
// multiplication on any processor, and by carry-less multiplication on one that has it. Neither
// branches or indexes memory on the bits of its operands.

#include <algorithm>
#include <cstddef>

#include "security/core/bigint/binary_polynomial.h"

#ifdef __x86_64__
#include <immintrin.h>
#endif

namespace xelvantis::binary {
namespace {

struct TPortableWords {
  // The carry-less product of two 32-bit words, from integer products of their bits four apart: a
  // column of such a product sums at most 8 bits, whose carries stay within the 3 bits above it,
  // so the column's own bit is the parity that the carry-less product wants.
  static uint64_t MultiplyHalves(uint64_t a, uint64_t b) {
    constexpr uint64_t kBits = 0x1111111111111111;
    const uint64_t a0 = a & kBits, a1 = a & kBits << 1, a2 = a & kBits << 2, a3 = a & kBits << 3;
    const uint64_t b0 = b & kBits, b1 = b & kBits << 1, b2 = b & kBits << 2, b3 = b & kBits << 3;
    const uint64_t c0 = (a0 * b0) ^ (a1 * b3) ^ (a2 * b2) ^ (a3 * b1);
    const uint64_t c1 = (a0 * b1) ^ (a1 * b0) ^ (a2 * b3) ^ (a3 * b2);
    const uint64_t c2 = (a0 * b2) ^ (a1 * b1) ^ (a2 * b0) ^ (a3 * b3);
    const uint64_t c3 = (a0 * b3) ^ (a1 * b2) ^ (a2 * b1) ^ (a3 * b0);
    return (c0 & kBits) | (c1 & kBits << 1) | (c2 & kBits << 2) | (c3 & kBits << 3);
  }

  // Karatsuba on the halves: three products instead of four.
  static void MultiplyWords(TLimb a, TLimb b, TLimb& low, TLimb& high) {
    constexpr TLimb kHalf = 0xFFFFFFFF;
    const uint64_t lower = MultiplyHalves(a & kHalf, b & kHalf);
    const uint64_t upper = MultiplyHalves(a >> 32, b >> 32);
    const uint64_t middle =
        MultiplyHalves((a ^ a >> 32) & kHalf, (b ^ b >> 32) & kHalf) ^ lower ^ upper;
    low = lower ^ middle << 32;
    high = upper ^ middle >> 32;
  }

  template <size_t kCount>
  static void Multiply(TLimb* product, const TLimb* a, const TLimb* b) {
    std::fill_n(product, 2 * kCount, 0);
    for (size_t i = 0; i < kCount; ++i) {
      for (size_t j = 0; j < kCount; ++j) {
        TLimb low = 0, high = 0;
        MultiplyWords(a[i], b[j], low, high);
        product[i + j] ^= low;
        product[i + j + 1] ^= high;
      }
    }
  }

  template <size_t kCount>
  static void Square(TLimb* square, const TLimb* a) {
    for (size_t i = 0; i < kCount; ++i) {
      square[2 * i] = SpreadBits(static_cast<uint32_t>(a[i]));
      square[2 * i + 1] = SpreadBits(static_cast<uint32_t>(a[i] >> 32));
    }
  }
};

#ifdef __x86_64__
struct TCarrylessWords {
  // Sums the products of limbs i and j at i + j, each a pair of limbs; limb pair p of the product
  // is then sum 2p, with the high limb of sum 2p - 1 below and the low limb of sum 2p + 1 above.
  template <size_t kCount>
  [[gnu::target("pclmul")]] static void Multiply(TLimb* product, const TLimb* a, const TLimb* b) {
    __m128i x[kCount], y[kCount];
    for (size_t i = 0; i < kCount; ++i) {
      x[i] = _mm_cvtsi64_si128(static_cast<long long>(a[i]));
      y[i] = _mm_cvtsi64_si128(static_cast<long long>(b[i]));
    }
    __m128i sums[2 * kCount + 1];
    for (__m128i& sum : sums) sum = _mm_setzero_si128();
#pragma GCC unroll 10
    for (size_t i = 0; i < kCount; ++i) {
#pragma GCC unroll 10
      for (size_t j = 0; j < kCount; ++j) {
        sums[i + j + 1] = _mm_xor_si128(sums[i + j + 1], _mm_clmulepi64_si128(x[i], y[j], 0x00));
      }
    }
    for (size_t p = 0; p < kCount; ++p) {
      const __m128i pair = _mm_xor_si128(
          sums[2 * p + 1],
          _mm_xor_si128(_mm_srli_si128(sums[2 * p], 8), _mm_slli_si128(sums[2 * p + 2], 8)));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(product + 2 * p), pair);
    }
  }

  template <size_t kCount>
  [[gnu::target("pclmul")]] static void Square(TLimb* square, const TLimb* a) {
    for (size_t i = 0; i < kCount; ++i) {
      const __m128i x = _mm_cvtsi64_si128(static_cast<long long>(a[i]));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(square + 2 * i),
                       _mm_clmulepi64_si128(x, x, 0x00));
    }
  }
};

#endif

}  // namespace
}  // namespace xelvantis::binary
