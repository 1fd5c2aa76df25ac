#pragma once

// The binary curves' own field code: elements in a fixed number of limbs for each field that a
// named curve uses, on carry-less multiplication or on a portable path. Not part of the library's
// face; TScECCryptographyF2m chooses it where it can take the curve.

#include <initializer_list>
#include <memory>
#include <optional>

#include "security/core/bigint/binary_polynomial.h"
#include "security/core/curves/weierstrass_curve.h"

namespace xelvantis {

// A product by a secret scalar, in the field's number of limbs, which follows nothing of its value.
struct TSecretProduct {
  TLimbs X, Y;  // Of the normalised point; 0 at infinity.
  bool AtInfinity = false;
};

class TBinaryCurveCode {
 public:
  virtual ~TBinaryCurveCode() = default;

  // scalar * point; none for a scalar that is not below the group's order or that has more limbs
  // than the field. The point is normalised, on the curve and its x is not 0. With no branch and no
  // memory index from the scalar: a ladder of as many steps for every scalar.
  virtual std::optional<TSecretProduct> SecretProduct(TLimbView scalar,
                                                      const TScECPointBI& point) const = 0;
  // The sum of the products of public scalars by normalised points on the curve, normalised or at
  // infinity, in variable time.
  virtual TScECPointBI PublicSum(std::initializer_list<TScECProduct> products) const = 0;
};

// The code of one path for the curve of the field's polynomial, a and b, whose group of points has
// the order given, or null where it has none for that field.
std::unique_ptr<TBinaryCurveCode> MakeCarrylessBinaryCode(const TBinaryPolynomial& field,
                                                          const TBigInteger& a,
                                                          const TBigInteger& b,
                                                          const TBigInteger& order);
std::unique_ptr<TBinaryCurveCode> MakePortableBinaryCode(const TBinaryPolynomial& field,
                                                         const TBigInteger& a, const TBigInteger& b,
                                                         const TBigInteger& order);

}  // namespace xelvantis
