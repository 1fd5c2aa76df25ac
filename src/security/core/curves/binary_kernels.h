#pragma once

// The field and group code of the binary curves, in a fixed number of limbs for each field, written
// against TWords, which gives products of polynomials of n limbs, in 2n limbs:
//
//   template <size_t n> static void Multiply(TLimb* product, const TLimb* a, const TLimb* b)
//   template <size_t n> static void Square(TLimb* square, const TLimb* a)
//
// binary_words.h has those of both paths. Neither may branch or index memory on the bits of its
// operands. A file that includes this defines XELVANTIS_BINARY_TARGET first, the attribute that
// lets the kernels use its words' instructions (empty for words that need none). The kernels are
// that file's own, so that two files may give them different targets.

#include <algorithm>
#include <array>
#include <bit>
#include <optional>
#include <utility>
#include <vector>

#include "crypto/secret_marks.h"
#include "security/core/bigint/limbs.h"
#include "security/core/curves/binary_code.h"
#include "security/core/curves/scalar_multiplication.h"

#ifndef XELVANTIS_BINARY_TARGET
#error "define XELVANTIS_BINARY_TARGET, the target of the words' instructions"
#endif

namespace xelvantis::binary {
namespace {

#define XELVANTIS_BINARY [[XELVANTIS_BINARY_TARGET]]

// The polynomials modulo x^kDegree plus x^k for each k of kLower, the last of which is 0.
template <class TWords, unsigned kDegree, unsigned... kLower>
struct TField {
  static constexpr unsigned kBits = kDegree;
  static constexpr size_t kLimbs = (kDegree + kLimbBits - 1) / kLimbBits;
  using TElement = std::array<TLimb, kLimbs>;
  using TWide = std::array<TLimb, 2 * kLimbs>;

  // A limb folded down lands wholly below it, and the bits above x^kDegree in the top limb land
  // below x^kDegree: one pass from the top reduces.
  static_assert(kDegree % kLimbBits != 0);
  static_assert(((kDegree - kLower >= kLimbBits) && ...));
  static_assert(((kLower + kLimbBits - kDegree % kLimbBits <= kDegree) && ...));

  static bool Matches(const std::vector<int>& exponents) {
    return exponents == std::vector<int>{static_cast<int>(kDegree), static_cast<int>(kLower)...};
  }

  // On a pointer: the compiler may fold this function with that of another field, whose product is
  // shorter, and must not judge the indexes by that one's bounds.
  XELVANTIS_BINARY static void AddAt(TLimb* wide, TLimb terms, size_t position) {
    const size_t limb = position / kLimbBits;
    const size_t shift = position % kLimbBits;
    wide[limb] ^= terms << shift;
    if (shift != 0) wide[limb + 1] ^= terms >> (kLimbBits - shift);
  }

  // Each limb from the top trades its terms x^(64i + j) for x^(64i + j - kDegree + k).
  XELVANTIS_BINARY static TElement Reduce(TWide& wide) {
    constexpr size_t kTop = kDegree / kLimbBits;
    constexpr unsigned kKept = kDegree % kLimbBits;
#pragma GCC unroll 20
    for (size_t i = 2 * kLimbs - 1; i > kTop; --i) {
      const TLimb terms = wide[i];
      (AddAt(wide.data(), terms, i * kLimbBits - kDegree + kLower), ...);
    }
    const TLimb terms = wide[kTop] >> kKept;
    wide[kTop] &= (TLimb{1} << kKept) - 1;
    (AddAt(wide.data(), terms, kLower), ...);
    TElement result;
    std::copy_n(wide.begin(), kLimbs, result.begin());
    return result;
  }

  XELVANTIS_BINARY static TElement Multiply(const TElement& a, const TElement& b) {
    TWide product;
    TWords::template Multiply<kLimbs>(product.data(), a.data(), b.data());
    return Reduce(product);
  }

  XELVANTIS_BINARY static TElement Square(const TElement& a) {
    TWide square;
    TWords::template Square<kLimbs>(square.data(), a.data());
    return Reduce(square);
  }

  XELVANTIS_BINARY static TElement SquareTimes(TElement a, unsigned count) {
    for (unsigned i = 0; i < count; ++i) a = Square(a);
    return a;
  }

  XELVANTIS_BINARY static TElement Plus(TElement a, const TElement& b) {
    for (size_t i = 0; i < kLimbs; ++i) a[i] ^= b[i];
    return a;
  }

  // a^(2^kDegree - 2), which is 1 / a, and 0 for 0. With beta_k = a^(2^k - 1), beta_2k is
  // beta_k^(2^k) * beta_k and beta_(k+1) is beta_k^2 * a, along the bits of kDegree - 1.
  // The steps are fixed when compiled: a branch on a constant bit of the exponent could still sit
  // where the processor's flags come from the secret's arithmetic, which memcheck counts against
  // it.
  XELVANTIS_BINARY static TElement Invert(const TElement& a) {
    TElement beta = a;
    InvertSteps(beta, a, std::make_index_sequence<std::bit_width(kDegree - 1) - 1>());
    return Square(beta);
  }

  template <size_t... kSteps>
  XELVANTIS_BINARY static void InvertSteps(TElement& beta, const TElement& a,
                                           std::index_sequence<kSteps...> /*steps*/) {
    (InvertStep<kSteps>(beta, a), ...);
  }

  // From beta_k to beta_2k, and on to beta_(2k+1) where the exponent's next bit is set; k is the
  // exponent's bits above that one.
  template <size_t kStep>
  XELVANTIS_BINARY static void InvertStep(TElement& beta, const TElement& a) {
    constexpr unsigned kExponent = kDegree - 1;
    constexpr int kBit = std::bit_width(kExponent) - 2 - static_cast<int>(kStep);
    constexpr unsigned kDone = kExponent >> (kBit + 1);
    beta = Multiply(SquareTimes(beta, kDone), beta);
    if constexpr ((kExponent >> kBit & 1) != 0) beta = Multiply(Square(beta), a);
  }

  XELVANTIS_BINARY static TLimb MaskIfZero(const TElement& a) {
    TLimb any = 0;
    for (const TLimb limb : a) any |= limb;
    return limbs::MaskIfZero(any);
  }

  XELVANTIS_BINARY static bool IsZero(const TElement& a) {
    return std::all_of(a.begin(), a.end(), [](TLimb limb) { return limb == 0; });
  }

  // Where the mask is all ones, `chosen`, otherwise `other`.
  XELVANTIS_BINARY static TElement Select(TLimb mask, const TElement& chosen, TElement other) {
    for (size_t i = 0; i < kLimbs; ++i) other[i] ^= (chosen[i] ^ other[i]) & mask;
    return other;
  }

  XELVANTIS_BINARY static void Swap(TLimb mask, TElement& a, TElement& b) {
    for (size_t i = 0; i < kLimbs; ++i) {
      const TLimb difference = (a[i] ^ b[i]) & mask;
      a[i] ^= difference;
      b[i] ^= difference;
    }
  }

  static TElement One() {
    TElement one{};
    one[0] = 1;
    return one;
  }

  // A number of at most kLimbs limbs.
  static TElement Import(TLimbView value) {
    TElement element{};
    std::copy_n(value.begin(), std::min(value.size(), kLimbs), element.begin());
    return element;
  }
  static TElement Import(const TBigInteger& value) { return Import(value.Limbs()); }
  static TBigInteger Export(const TElement& element) {
    return TBigInteger(TLimbs(element.begin(), element.end()));
  }
};

// The curve y^2 + xy = x^3 + ax^2 + b over the field TF.
template <class TF>
class TCode final : public TBinaryCurveCode {
  using TElement = typename TF::TElement;
  static constexpr size_t kLimbs = TF::kLimbs;

 public:
  // Whether the group's order leaves room for the ladder's scalar, the order or twice it above.
  static bool Takes(const TBigInteger& order) {
    return static_cast<size_t>(order.BitCount()) + 2 <= kLimbs * kLimbBits;
  }

  TCode(const TBigInteger& a, const TBigInteger& b, const TBigInteger& order)
      : a_(TF::Import(a)),
        b_(TF::Import(b)),
        order_(TF::Import(order)),
        a_form_(a.IsZero() ? afZero
                : a == 1   ? afOne
                           : afOther),
        b_is_one_(b == 1),
        order_bits_(static_cast<size_t>(order.BitCount())) {
    root_b_ = Root(b_);
  }

  // The ladder of López and Dahab on x and z: R1 = kP and R2 = (k + 1)P, with k the scalar plus
  // the group's order, or twice it, whichever has one bit more than the order, so that every scalar
  // takes the same steps. Then y of kP from x and y of P and x of both:
  // y1 = (x1 + x)((x1 + x)(x2 + x) + x^2 + y) / x + y.
  XELVANTIS_BINARY std::optional<TSecretProduct> SecretProduct(
      TLimbView scalar, const TScECPointBI& point) const override {
    if (scalar.size() > kLimbs) return std::nullopt;
    TElement k = TF::Import(scalar);
    TLimb in_range = BelowOrder(k);
    MarkAsPublic(&in_range, sizeof(in_range));
    if (in_range == 0) return std::nullopt;
    k = PaddedScalar(k);
    const TElement x = TF::Import(point.X);
    const TElement y = TF::Import(point.Y);
    TElement x1 = x;
    TElement z1 = TF::One();
    TElement z2 = TF::Square(x);
    TElement x2 = TF::Plus(TF::Square(z2), b_);
    TLimb swapped = 0;
    for (size_t i = order_bits_; i-- > 0;) {
      const TLimb bit = limbs::MaskOf(k[i / kLimbBits] >> (i % kLimbBits) & 1);
      TF::Swap(swapped ^ bit, x1, x2);
      TF::Swap(swapped ^ bit, z1, z2);
      swapped = bit;
      // R2 = R1 + R2, whose difference is P, and R1 = 2R1.
      const TElement t1 = TF::Multiply(x1, z2);
      const TElement t2 = TF::Multiply(x2, z1);
      z2 = TF::Square(TF::Plus(t1, t2));
      x2 = TF::Plus(TF::Multiply(x, z2), TF::Multiply(t1, t2));
      const TElement xx = TF::Square(x1);
      const TElement zz = TF::Square(z1);
      z1 = TF::Multiply(xx, zz);
      x1 = TF::Square(TF::Plus(xx, b_is_one_ ? zz : TF::Multiply(root_b_, zz)));
    }
    TF::Swap(swapped, x1, x2);
    TF::Swap(swapped, z1, z2);

    // 1 / (x z1 z2) gives both 1 / z1 and the division of y1's formula.
    const TElement z1z2 = TF::Multiply(z1, z2);
    const TElement inverse = TF::Invert(TF::Multiply(x, z1z2));
    const TElement inverse_z1 = TF::Multiply(inverse, TF::Multiply(x, z2));
    const TElement u = TF::Plus(x1, TF::Multiply(x, z1));
    const TElement v = TF::Plus(x2, TF::Multiply(x, z2));
    const TElement w = TF::Plus(TF::Multiply(u, v), TF::Multiply(TF::Plus(TF::Square(x), y), z1z2));
    TElement x_k = TF::Multiply(x1, inverse_z1);
    TElement y_k = TF::Plus(TF::Multiply(TF::Multiply(u, w), TF::Multiply(inverse, inverse_z1)), y);
    // Where (k + 1)P is at infinity, kP is -P.
    const TLimb next_at_infinity = TF::MaskIfZero(z2);
    x_k = TF::Select(next_at_infinity, x, x_k);
    y_k = TF::Select(next_at_infinity, TF::Plus(x, y), y_k);
    // Only a point of small order reaches infinity, and its product is refused.
    TLimb at_infinity = TF::MaskIfZero(z1);
    MarkAsPublic(&at_infinity, sizeof(at_infinity));
    if (at_infinity != 0) return TSecretProduct{TLimbs(kLimbs), TLimbs(kLimbs), true};
    return TSecretProduct{TLimbs(x_k.begin(), x_k.end()), TLimbs(y_k.begin(), y_k.end())};
  }

  TScECPointBI PublicSum(std::initializer_list<TScECProduct> products) const override {
    return SumByWnaf(TGroup{*this}, products);
  }

 private:
  enum TAForm { afZero, afOne, afOther };

  // Points in López-Dahab coordinates, x = X / Z and y = Y / Z^2, with Z = 0 at infinity.
  struct TLopezDahabPoint {
    TElement X{}, Y{}, Z{};
  };

  struct TGroup {
    using TPoint = TLopezDahabPoint;

    XELVANTIS_BINARY static TPoint Import(const TScECPointBI& p) {
      if (p.IsInfinity()) return {};
      return {TF::Import(p.X), TF::Import(p.Y), TF::One()};
    }
    XELVANTIS_BINARY static TScECPointBI Export(const TPoint& p) {
      if (TF::IsZero(p.Z)) return {};
      const TElement inverse = TF::Invert(p.Z);
      return {TF::Export(TF::Multiply(p.X, inverse)),
              TF::Export(TF::Multiply(p.Y, TF::Square(inverse)))};
    }
    XELVANTIS_BINARY TPoint AsAddend(const TPoint& p) const { return Import(Export(p)); }
    XELVANTIS_BINARY TPoint Negate(const TPoint& p) const {
      return {p.X, TF::Plus(p.Y, TF::Multiply(p.X, p.Z)), p.Z};
    }
    XELVANTIS_BINARY TPoint Double(const TPoint& p) const {
      if (TF::IsZero(p.Z)) return p;
      const TElement zz = TF::Square(p.Z);
      const TElement xx = TF::Square(p.X);
      const TElement z = TF::Multiply(zz, xx);
      const TElement zzzz = TF::Square(zz);
      const TElement bz4 = Code.b_is_one_ ? zzzz : TF::Multiply(zzzz, Code.b_);
      const TElement x = TF::Plus(TF::Square(xx), bz4);
      const TElement t = TF::Plus(TF::Plus(TF::Square(p.Y), bz4), Code.TimesA(z));
      return {x, TF::Plus(TF::Multiply(bz4, z), TF::Multiply(x, t)), z};
    }
    // The right operand is normalised.
    XELVANTIS_BINARY TPoint Add(const TPoint& p, const TPoint& q) const {
      if (TF::IsZero(q.Z)) return p;
      if (TF::IsZero(p.Z)) return q;
      const TElement zz = TF::Square(p.Z);
      const TElement dx = TF::Plus(p.X, TF::Multiply(p.Z, q.X));
      const TElement dy = TF::Plus(p.Y, TF::Multiply(zz, q.Y));
      if (TF::IsZero(dx)) return TF::IsZero(dy) ? Double(q) : TPoint{};
      const TElement c = TF::Multiply(p.Z, dx);
      const TElement z = TF::Square(c);
      const TElement e = TF::Multiply(c, dy);
      const TElement x = TF::Plus(
          TF::Plus(TF::Square(dy), TF::Multiply(TF::Square(dx), TF::Plus(c, Code.TimesA(zz)))), e);
      const TElement y = TF::Plus(TF::Multiply(TF::Plus(e, z), TF::Plus(x, TF::Multiply(q.X, z))),
                                  TF::Multiply(TF::Plus(q.X, q.Y), TF::Square(z)));
      return {x, y, z};
    }

    const TCode& Code;
  };

  XELVANTIS_BINARY TElement TimesA(const TElement& value) const {
    switch (a_form_) {
      case afZero: return {};
      case afOne: return value;
      case afOther: break;
    }
    return TF::Multiply(a_, value);
  }

  // The square root, value^(2^(kDegree - 1)).
  XELVANTIS_BINARY static TElement Root(const TElement& value) {
    return TF::SquareTimes(value, TF::kBits - 1);
  }

  // All ones where k is below the group's order.
  XELVANTIS_BINARY TLimb BelowOrder(const TElement& k) const {
    TLimb borrow = 0;
    for (size_t i = 0; i < kLimbs; ++i) limbs::SubtractWithBorrow(k[i], order_[i], borrow);
    return limbs::MaskOf(borrow);
  }

  // k plus the group's order, or plus twice it where that is below 2^order_bits_, so that bit
  // order_bits_ is the top one. Either way it fits, for k below the order, and multiplies every
  // point of the curve as k does.
  XELVANTIS_BINARY TElement PaddedScalar(const TElement& k) const {
    TElement once{}, twice{};
    TLimb carry = 0;
    for (size_t i = 0; i < kLimbs; ++i) once[i] = limbs::AddWithCarry(k[i], order_[i], carry);
    carry = 0;
    for (size_t i = 0; i < kLimbs; ++i) twice[i] = limbs::AddWithCarry(once[i], order_[i], carry);
    const TLimb long_enough =
        limbs::MaskOf(once[order_bits_ / kLimbBits] >> (order_bits_ % kLimbBits) & 1);
    return TF::Select(long_enough, once, twice);
  }

  TElement a_, b_, order_, root_b_;
  TAForm a_form_;
  bool b_is_one_;
  size_t order_bits_;
};

template <class TF>
std::unique_ptr<TBinaryCurveCode> CodeFor(const TBinaryPolynomial& field, const TBigInteger& a,
                                          const TBigInteger& b, const TBigInteger& order) {
  if (!TF::Matches(field.GetPolyExponents()) || !TCode<TF>::Takes(order)) return nullptr;
  return std::make_unique<TCode<TF>>(a, b, order);
}

// The fields of the named binary curves.
template <class TWords>
std::unique_ptr<TBinaryCurveCode> MakeCode(const TBinaryPolynomial& field, const TBigInteger& a,
                                           const TBigInteger& b, const TBigInteger& order) {
  for (auto* make : {CodeFor<TField<TWords, 163, 7, 6, 3, 0>>, CodeFor<TField<TWords, 193, 15, 0>>,
                     CodeFor<TField<TWords, 233, 74, 0>>, CodeFor<TField<TWords, 239, 158, 0>>,
                     CodeFor<TField<TWords, 283, 12, 7, 5, 0>>, CodeFor<TField<TWords, 409, 87, 0>>,
                     CodeFor<TField<TWords, 571, 10, 5, 2, 0>>}) {
    if (auto code = make(field, a, b, order)) return code;
  }
  return nullptr;
}

#undef XELVANTIS_BINARY

}  // namespace
}  // namespace xelvantis::binary
