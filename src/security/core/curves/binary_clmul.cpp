// The binary curves' kernels on the processor's carry-less multiplication.

#include "security/core/curves/binary_code.h"

#ifdef __x86_64__
#include "security/core/curves/binary_words.h"
// Names the attribute that lets single functions use pclmul; it has to be defined ahead of the
// kernels' include below.
#define XELVANTIS_BINARY_TARGET gnu::target("pclmul")
#include "security/core/curves/binary_kernels.h"
#endif

namespace xelvantis {

std::unique_ptr<TBinaryCurveCode> MakeCarrylessBinaryCode(const TBinaryPolynomial& field,
                                                          const TBigInteger& a,
                                                          const TBigInteger& b,
                                                          const TBigInteger& order) {
#ifdef __x86_64__
  // The processor is not asked here; OwnCode decides at run time whether this code is used.
  return binary::MakeCode<binary::TCarrylessWords>(field, a, b, order);
#else
  // Null makes OwnCode fall back to the portable code.
  return nullptr;
#endif
}

}  // namespace xelvantis
