#pragma once

#include <optional>

#include "security/core/curves/weierstrass_curve.h"

// The curve P-224 of FIPS 186 on its own field code: four digits of 56 bits, reduced through
// 2^224 = 2^96 - 1 modulo the prime 2^224 - 2^96 + 1, and a table of multiples of the generator
// made once.
namespace xelvantis::p224 {

// Whether the prime, a, b and the order are those of P-224.
bool IsCurve(const TBigInteger& p, const TBigInteger& a, const TBigInteger& b,
             const TBigInteger& n);

// The affine x of scalar * G for a scalar of four limbs from 1 to n - 1, as four limbs, with no
// branch and no memory index from the scalar.
TLimbs SecretGeneratorX(TLimbView scalar);

// The normalised sum of the products on P-224, or the point at infinity. Nothing, when a scalar is
// negative, a single one is longer than four limbs or a point is not normalised inside the field,
// for the general code to handle. A single product, the kind that a private key or a nonce makes,
// takes no branch and no memory index from its scalar; a sum of two, the kind that checks a
// signature, does.
std::optional<TScECPointBI> SumOfProducts(std::initializer_list<TScECProduct> products);

}  // namespace xelvantis::p224
