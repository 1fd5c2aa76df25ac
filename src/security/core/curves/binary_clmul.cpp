// The binary curves' kernels on the processor's carry-less multiplication.

#include "security/core/curves/binary_code.h"

#ifdef __x86_64__
#include <immintrin.h>

#define XELVANTIS_BINARY_TARGET gnu::target("pclmul")
#include "security/core/curves/binary_kernels.h"

namespace xelvantis::binary {
namespace {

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

}  // namespace
}  // namespace xelvantis::binary
#endif

namespace xelvantis {

std::unique_ptr<TBinaryCurveCode> MakeCarrylessBinaryCode(const TBinaryPolynomial& field,
                                                          const TBigInteger& a,
                                                          const TBigInteger& b,
                                                          const TBigInteger& order) {
#ifdef __x86_64__
  return binary::MakeCode<binary::TCarrylessWords>(field, a, b, order);
#else
  return nullptr;
#endif
}

}  // namespace xelvantis
