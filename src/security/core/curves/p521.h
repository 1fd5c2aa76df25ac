#pragma once

#include <optional>

#include "security/core/curves/weierstrass_curve.h"

// The curve P-521 of FIPS 186 on its own field code: nine digits of 58 bits, the last of 57,
// reduced through 2^521 = 1 modulo the prime 2^521 - 1, and a table of multiples of the generator
// made once.
namespace xelvantis::p521 {

// Whether the prime, a, b and the order are those of P-521.
bool IsCurve(const TBigInteger& p, const TBigInteger& a, const TBigInteger& b,
             const TBigInteger& n);

// The affine x of scalar * G for a scalar of nine limbs from 1 to n - 1, as nine limbs, with no
// branch and no memory index from the scalar.
TLimbs SecretGeneratorX(TLimbView scalar);

// The normalised sum of the products on P-521, or the point at infinity. Nothing, when a scalar is
// negative or longer than 521 bits or a point is not normalised inside the field, for the general
// code to handle. A single product, the kind that a private key makes, takes no branch and no
// memory index from its scalar; a sum of two, the kind that checks a signature, does.
std::optional<TScECPointBI> SumOfProducts(std::initializer_list<TScECProduct> products);

}  // namespace xelvantis::p521
