#pragma once

#include <memory>

#include "security/core/curves/weierstrass_curve.h"

namespace xelvantis {

// The curve y^2 = x^3 + ax + b over the integers modulo a prime of up to 576 bits, in Jacobian
// coordinates: x = X / Z^2 and y = Y / Z^3.
class TScECCryptographyFp final : public TScECCryptographyBI {
 public:
  TScECCryptographyFp() = default;
  explicit TScECCryptographyFp(const TScECParameters& parameters);

  void NegatePoint(TScECPointBI& point) const override;
  void AddPoints(const TScECPointBI& a, const TScECPointBI& b, TScECPointBI& result) const override;
  void DoublePoint(const TScECPointBI& a, TScECPointBI& result) const override;
  void NormalizePoint(TScECPointBI& point) const override;
  bool IsPointOnCurve(const TScECPointBI& point) const override;
  // An even or a longer P raises seWrongEllipticCurvesParameters.
  void Prepare() override;

 private:
  class TGroup;

  bool IsFieldElement(const TBigInteger& value) const override { return value >= 0 && value < P; }
  TScECPointBI SumOfProducts(std::initializer_list<TScECProduct> products) const override;
  TBigInteger InvertModOrder(const TBigInteger& value) const override;
  // With no branch and no memory index from the scalar.
  TLimbs SecretGeneratorX(TLimbView scalar) const override;
  // The normalised product on a curve with no field code of its own, with no branch and no memory
  // index from the scalar; nothing for a scalar that is negative or longer than the order, or a
  // point that is not normalised.
  std::optional<TScECPointBI> SecretProduct(const TScECProduct& product) const;
  const TGroup& Group() const;

  std::shared_ptr<const TGroup> group_;
  // The curve whose own field code serves the products, if any.
  enum TOwnCode { ocNone, ocP224, ocP256, ocP521 } own_code_ = ocNone;
  // Whether the curve's points are the multiples of G, of odd order N, where the complete formulas
  // of the secret products hold for every point on the curve.
  bool cyclic_ = false;
};

}  // namespace xelvantis
