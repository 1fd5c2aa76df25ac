// The binary curves' kernels on products of words by integer multiplication, for any processor.

#include "security/core/curves/binary_words.h"
#define XELVANTIS_BINARY_TARGET
#include "security/core/curves/binary_kernels.h"

namespace xelvantis {

std::unique_ptr<TBinaryCurveCode> MakePortableBinaryCode(const TBinaryPolynomial& field,
                                                         const TBigInteger& a, const TBigInteger& b,
                                                         const TBigInteger& order) {
  return binary::MakeCode<binary::TPortableWords>(field, a, b, order);
}

}  // namespace xelvantis
