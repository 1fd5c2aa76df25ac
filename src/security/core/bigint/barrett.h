#pragma once

#include "security/core/bigint/big_integer.h"

namespace xelvantis {

// A modulus of any parity prepared for reduction without division. Immutable, so threads may share
// one.
class TBarrettModulus {
 public:
  // Ignores the sign. Zero raises seInvalidInputArgs.
  explicit TBarrettModulus(const TBigInteger& modulus);

  // x mod M for any x; quick for those from 0 to about M squared.
  TBigInteger BarrettMod(const TBigInteger& x) const;
  TBigInteger ModMul(const TBigInteger& a, const TBigInteger& b) const {
    return BarrettMod(a.Multiply(b));
  }
  // base^exponent mod M for an exponent that is not negative.
  TBigInteger ModPow(const TBigInteger& base, const TBigInteger& exponent) const;

 private:
  TBigInteger modulus_;
  TBigInteger mu_;  // 2^(128 * limbs of M) / M.
};

}  // namespace xelvantis
