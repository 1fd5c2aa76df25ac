// The binary curves' kernels on products of words by integer multiplication, for any processor.

#define XELVANTIS_BINARY_TARGET
#include "security/core/curves/binary_kernels.h"

namespace xelvantis {
namespace binary {
namespace {

// The carry-less product of two 32-bit words, from integer products of their bits four apart: a
// column of such a product sums at most 8 bits, whose carries stay within the 3 bits above it, so
// the column's own bit is the parity that the carry-less product wants.
uint64_t MultiplyHalves(uint64_t a, uint64_t b) {
  constexpr uint64_t kBits = 0x1111111111111111;
  const uint64_t a0 = a & kBits, a1 = a & kBits << 1, a2 = a & kBits << 2, a3 = a & kBits << 3;
  const uint64_t b0 = b & kBits, b1 = b & kBits << 1, b2 = b & kBits << 2, b3 = b & kBits << 3;
  const uint64_t c0 = (a0 * b0) ^ (a1 * b3) ^ (a2 * b2) ^ (a3 * b1);
  const uint64_t c1 = (a0 * b1) ^ (a1 * b0) ^ (a2 * b3) ^ (a3 * b2);
  const uint64_t c2 = (a0 * b2) ^ (a1 * b1) ^ (a2 * b0) ^ (a3 * b3);
  const uint64_t c3 = (a0 * b3) ^ (a1 * b2) ^ (a2 * b1) ^ (a3 * b0);
  return (c0 & kBits) | (c1 & kBits << 1) | (c2 & kBits << 2) | (c3 & kBits << 3);
}

// Moves bit i of the 32 to bit 2i, which squares them.
TLimb Spread(TLimb half) {
  half = (half | half << 16) & 0x0000FFFF0000FFFF;
  half = (half | half << 8) & 0x00FF00FF00FF00FF;
  half = (half | half << 4) & 0x0F0F0F0F0F0F0F0F;
  half = (half | half << 2) & 0x3333333333333333;
  return (half | half << 1) & 0x5555555555555555;
}

struct TPortableWords {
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
      square[2 * i] = Spread(a[i] & 0xFFFFFFFF);
      square[2 * i + 1] = Spread(a[i] >> 32);
    }
  }
};

}  // namespace
}  // namespace binary

std::unique_ptr<TBinaryCurveCode> MakePortableBinaryCode(const TBinaryPolynomial& field,
                                                         const TBigInteger& a, const TBigInteger& b,
                                                         const TBigInteger& order) {
  return binary::MakeCode<binary::TPortableWords>(field, a, b, order);
}

}  // namespace xelvantis
