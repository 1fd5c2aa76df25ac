#pragma once

#include <algorithm>
#include <array>
#include <vector>

#include "security/core/bigint/wnaf.h"
#include "security/core/curves/weierstrass_curve.h"

namespace xelvantis {

// The sum of the products by their non-adjacent forms, which share one run of doublings.
//
// `group` supplies a TPoint that starts at infinity, Import and Export to and from TScECPointBI,
// Add, Double and Negate, and AsAddend, which gives a point the form that Add needs on its right.
template <class TGroup>
TScECPointBI SumByWnaf(const TGroup& group, std::initializer_list<TScECProduct> products) {
  using TPoint = typename TGroup::TPoint;
  struct TTerm {
    TWnafDigits Digits;
    std::array<TPoint, kWnafTableSize> OddMultiples;
  };

  std::vector<TTerm> terms;
  size_t length = 0;
  for (const TScECProduct& product : products) {
    TTerm& term = terms.emplace_back();
    term.Digits = ComputeWNAF(product.Scalar);
    length = std::max(length, term.Digits.size());
    term.OddMultiples[0] = group.Import(product.Point);
    const TPoint twice = group.Double(term.OddMultiples[0]);
    for (size_t i = 1; i < kWnafTableSize; ++i) {
      term.OddMultiples[i] = group.AsAddend(group.Add(twice, term.OddMultiples[i - 1]));
    }
  }

  TPoint sum;
  for (size_t i = length; i-- > 0;) {
    sum = group.Double(sum);
    for (const TTerm& term : terms) {
      if (i >= term.Digits.size() || term.Digits[i] == 0) continue;
      const TPoint& multiple = term.OddMultiples[WnafTableIndex(term.Digits[i])];
      sum = group.Add(sum, term.Digits[i] > 0 ? multiple : group.Negate(multiple));
    }
  }
  return group.Export(sum);
}

}  // namespace xelvantis
