#pragma once

#include <optional>

#include "security/core/curves/weierstrass_curve.h"

// The curve P-256 of FIPS 186 on its own field code: four 64-bit limbs in Montgomery form, reduced
// through the prime's sparse form, and a table of multiples of the generator made once.
namespace xelvantis::p256 {

// Whether the prime, a, b and the order are those of P-256.
bool IsCurve(const TBigInteger& p, const TBigInteger& a, const TBigInteger& b,
             const TBigInteger& n);

// The inverse modulo the order of a public number from 1 to n - 1, such as a signature's s, by
// the binary extended Euclid, in variable time.
TBigInteger InvertModOrder(const TBigInteger& value);

// The inverse modulo p of a public number, reduced modulo p first, in variable time: the inverse
// that the products of public points take. 0 gives 0.
TBigInteger InvertPublicInField(const TBigInteger& value);

// The affine x of scalar * G for a scalar of four limbs from 1 to n - 1, with no branch and no
// memory index from the scalar.
TLimbs SecretGeneratorX(TLimbView scalar);

// The normalised sum of the products on P-256, or the point at infinity. Nothing, when a scalar is
// negative or longer than 256 bits or a point is not normalised inside the field, for the general
// code to handle. A single product, the kind that a private key or a nonce makes, takes no branch
// and no memory index from its scalar; a sum of two, the kind that checks a signature, does.
std::optional<TScECPointBI> SumOfProducts(std::initializer_list<TScECProduct> products);

}  // namespace xelvantis::p256
