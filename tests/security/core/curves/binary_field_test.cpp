/*
 * Checks the fixed-size binary fields against TBigInteger's GF(2^m) arithmetic, which gives the
 * reference result for the portable words and, where the processor allows, for the carry-less
 * words. CompareField turns its template arguments into a reduction polynomial, collects operands
 * with the edge values first, and runs each one through products, a square and an inverse. Import
 * and Export convert between big integers and field elements around each operation.
 */
#include <gtest/gtest.h>

#include "crypto/cpu.h"
#include "crypto/vectors.h"
#include "security/core/bigint/binary_polynomial.h"
#include "security/core/curves/binary_words.h"
// Must precede the include of binary_kernels.h for that header to see it. The attribute lets a
// function use the carry-less multiply instruction whatever flags the rest is built with.
#define XELVANTIS_BINARY_TARGET gnu::target("pclmul")
#include "security/core/curves/binary_kernels.h"

namespace xelvantis {
namespace {

// The fixed-size field of both paths against the big integers' own binary polynomials: products,
// squares and inverses of the values at the field's edges (its top term, every term, single terms
// at the limbs' edges and patterns of alternate terms) with each other and with random values.
template <unsigned kDegree, unsigned... kLower>
void CompareField() {
  using TPortable = binary::TField<binary::TPortableWords, kDegree, kLower...>;
  using TCarryless = binary::TField<binary::TCarrylessWords, kDegree, kLower...>;
  SCOPED_TRACE(kDegree);
  TBigInteger value = TBigInteger(1).ShiftLeft(kDegree);
  // Adds the lower terms to x^kDegree: <193, 15, 0> gives x^193 + x^15 + 1.
  for (const unsigned term : {kLower...}) value = value.Xor(TBigInteger(1).ShiftLeft(term));
  const TBinaryPolynomial field(value);
  const TBigInteger all = TBigInteger(1).ShiftLeft(kDegree).Subtract(1);
  std::vector<TBigInteger> values = {0,
                                     1,
                                     2,
                                     all,
                                     TBigInteger(1).ShiftLeft(kDegree - 1),
                                     TBigInteger(1).ShiftLeft(63),
                                     TBigInteger(1).ShiftLeft(64),
                                     TBigInteger(1).ShiftLeft(64).Subtract(1),
                                     all.ShiftRight(1),
                                     all.Subtract(TBigInteger(1).ShiftLeft(kDegree / 2))};
  TBigInteger alternate = 0;
  for (unsigned bit = 0; bit < kDegree; bit += 2)
    alternate = alternate.Xor(TBigInteger(1).ShiftLeft(bit));
  values.push_back(alternate);
  // The degrees tested are odd, so the shift moves the top term from kDegree - 1 to kDegree, and
  // an operand that is not yet reduced gets tested too.
  values.push_back(alternate.ShiftLeft(1));
  const size_t edges = values.size();
  for (unsigned seed = 1; seed <= 12; ++seed) {
    // Cuts the bytes to kDegree bits: 163 takes 21 bytes, which are 168 bits, and shifts out 5.
    values.push_back(TBigInteger::CreateFromBytes(test::SampleBytes(kDegree / 8 + 1, seed))
                         .ShiftRight(8 - kDegree % 8));
  }
  const bool carryless = UseCpuFeature(cfAes);
  const auto check = [&](const TBigInteger& a, const TBigInteger& b) {
    const TBigInteger product = a.GF2mMultiply(b, field);
    ASSERT_EQ(TPortable::Export(TPortable::Multiply(TPortable::Import(a), TPortable::Import(b))),
              product)
        << a.ToStringRadix(16) << " * " << b.ToStringRadix(16);
    if (!carryless) return;
    ASSERT_EQ(
        TCarryless::Export(TCarryless::Multiply(TCarryless::Import(a), TCarryless::Import(b))),
        product)
        << a.ToStringRadix(16) << " * " << b.ToStringRadix(16);
  };
  for (size_t i = 0; i < values.size(); ++i) {
    // An edge value meets every value, a random one just the edges and the first random value. The
    // check after this loop adds the next value in the list, wrapping round at the end.
    for (size_t j = 0; j < (i < edges ? values.size() : edges + 1); ++j)
      check(values[i], values[j]);
    check(values[i], values[(i + 1) % values.size()]);
    const TBigInteger& a = values[i];
    const TBigInteger square = a.GF2mSquare(field);
    EXPECT_EQ(TPortable::Export(TPortable::Square(TPortable::Import(a))), square);
    // Zero has no inverse, so GF2mInverse is not called for it, and both paths must give zero.
    const TBigInteger inverse = a.IsZero() ? TBigInteger(0) : a.GF2mInverse(field);
    EXPECT_EQ(TPortable::Export(TPortable::Invert(TPortable::Import(a))), inverse);
    if (!carryless) continue;
    EXPECT_EQ(TCarryless::Export(TCarryless::Square(TCarryless::Import(a))), square);
    EXPECT_EQ(TCarryless::Export(TCarryless::Invert(TCarryless::Import(a))), inverse);
  }
}

TEST(BinaryField, GivesTheSameOnBothPathsAsBigIntegers) {
  CompareField<163, 7, 6, 3, 0>();
  CompareField<193, 15, 0>();
  CompareField<233, 74, 0>();
  CompareField<239, 158, 0>();
  CompareField<283, 12, 7, 5, 0>();
  CompareField<409, 87, 0>();
  CompareField<571, 10, 5, 2, 0>();
}

}  // namespace
}  // namespace xelvantis
