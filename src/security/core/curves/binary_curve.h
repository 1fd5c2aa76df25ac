#pragma once

#include <memory>
#include <optional>

#include "security/core/bigint/binary_polynomial.h"
#include "security/core/curves/weierstrass_curve.h"

namespace xelvantis {

class TBinaryCurveCode;
struct TSecretProduct;

// The curve y^2 + xy = x^3 + ax^2 + b over a binary field. When a is 0 or 1 points are in
// López-Dahab coordinates, x = X / Z and y = Y / Z^2; otherwise they stay affine. A named curve's
// products run on its field's own code, in a fixed number of limbs: those by a single scalar, and
// the nonce's in signing, with no branch and no memory index from the scalar.
class TScECCryptographyF2m final : public TScECCryptographyBI {
 public:
  TScECCryptographyF2m() = default;
  explicit TScECCryptographyF2m(const TScECParameters& parameters);

  void NegatePoint(TScECPointBI& point) const override;
  // Raises seInvalidInputArgs unless `b` is normalised or one of the two is at infinity.
  void AddPoints(const TScECPointBI& a, const TScECPointBI& b, TScECPointBI& result) const override;
  void DoublePoint(const TScECPointBI& a, TScECPointBI& result) const override;
  void NormalizePoint(TScECPointBI& point) const override;
  bool NeedsNormalizedTable() const override { return true; }
  bool IsPointOnCurve(const TScECPointBI& point) const override;
  // On the own code, the secret stays in limbs from the ladder to its bytes.
  TSecretBytes SharedSecret(const TScCustomECPoint& peer,
                            const TScECPrivateKey& key) const override;
  // A P that is neither a trinomial nor a pentanomial raises seInvalidInputArgs.
  void Prepare() override;

 private:
  bool IsFieldElement(const TBigInteger& value) const override;
  TScECPointBI SumOfProducts(std::initializer_list<TScECProduct> products) const override;
  TLimbs SecretGeneratorX(TLimbView scalar) const override;
  // The field code of the processor's path, or null where the curve has none.
  const TBinaryCurveCode* OwnCode() const;
  // scalar * point on the own code, where it takes them.
  std::optional<TSecretProduct> OwnProduct(const TBigInteger& scalar,
                                           const TScECPointBI& point) const;

  bool UsesLopezDahab() const { return A.BitCount() <= 1; }
  TScECPointBI AddPointsLD(const TScECPointBI& a, const TScECPointBI& b) const;
  TScECPointBI DoublePointLD(const TScECPointBI& a) const;
  TScECPointBI AddPointsAffine(const TScECPointBI& a, const TScECPointBI& b) const;

  const TBinaryPolynomial& Field() const;
  TBigInteger Times(const TBigInteger& x, const TBigInteger& y) const {
    return x.GF2mMultiply(y, Field());
  }
  TBigInteger Square(const TBigInteger& x) const { return x.GF2mSquare(Field()); }

  std::optional<TBinaryPolynomial> field_;
  // Of a named curve, for each path.
  std::shared_ptr<const TBinaryCurveCode> carryless_code_, portable_code_;
};

}  // namespace xelvantis
