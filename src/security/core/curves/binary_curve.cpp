/*
 * Implements the group of y^2 + xy = x^3 + ax^2 + b over a binary field, with two routes to a
 * scalar product. Prepare sets up the field and, for named curves only, the fixed-size code that
 * OwnCode later picks from; it has to run before any field operation and again when the parameters
 * change. Whatever that code does not take goes to the general route on big integers, either
 * SumByWnaf through TGroup or the base class. SecretGeneratorX and SharedSecret hand on their own
 * products as limbs, without making big integers of them.
 */
#include "security/core/curves/binary_curve.h"

#include <algorithm>

#include "crypto/cpu.h"
#include "crypto/secret_marks.h"
#include "security/core/curves/binary_code.h"
#include "security/core/curves/scalar_multiplication.h"

namespace xelvantis {
namespace {

// The sum in a binary field.
TBigInteger operator^(const TBigInteger& x, const TBigInteger& y) { return x.Xor(y); }

// The curve's own operations, as scalar multiplication takes them.
struct TGroup {
  using TPoint = TScECPointBI;

  static TPoint Import(const TPoint& p) { return p; }
  static TPoint Export(const TPoint& p) { return p; }
  // AddPoints throws for a second operand that is not normalised, so addends are normalised
  // beforehand. Infinity is left alone because NormalizePoint throws for it.
  TPoint AsAddend(TPoint p) const {
    if (!p.IsInfinity()) Curve.NormalizePoint(p);
    return p;
  }
  TPoint Negate(TPoint p) const {
    Curve.NegatePoint(p);
    return p;
  }
  TPoint Double(TPoint p) const {
    Curve.DoublePoint(p, p);
    return p;
  }
  TPoint Add(TPoint p, const TPoint& q) const {
    Curve.AddPoints(p, q, p);
    return p;
  }

  const TScECCryptographyF2m& Curve;
};

// Whether the numbers are those of a named binary curve, whose order the own code may rely on.
bool IsNamedBinaryCurve(const TBigInteger& p, const TBigInteger& a, const TBigInteger& b,
                        const TBigInteger& n) {
  const auto hex = [](std::string_view text) { return TBigInteger::CreateFromText(text, 16); };
  return std::ranges::any_of(NamedCurves(), [&](const TScECParameters& curve) {
    // The class of sect163k1 stands for all binary curves. Testing it first skips the entries of
    // other classes before any of their numbers is parsed.
    return curve.CryptographyClass == NamedCurves()[sect163k1].CryptographyClass &&
           hex(curve.P) == p && hex(curve.A) == a && hex(curve.B) == b && hex(curve.N) == n;
  });
}

}  // namespace

TScECCryptographyF2m::TScECCryptographyF2m(const TScECParameters& parameters)
    : TScECCryptographyBI(parameters) {
  TScECCryptographyF2m::Prepare();
}

void TScECCryptographyF2m::Prepare() {
  if (P.IsZero()) throw EScError(seECCryptographyNotInitialized);
  field_.emplace(P);
  // Both are dropped before the early return below, so that a change to an unnamed curve cannot
  // leave the code of the former curve in use.
  carryless_code_.reset();
  portable_code_.reset();
  if (!IsNamedBinaryCurve(P, A, B, N)) return;
  // The group has h * N points for a cofactor h, and by Hasse's bound h * N is within 2^(m/2 + 1)
  // of 2^m + 1, where N is far larger.
  const TBigInteger near = TBigInteger(1).ShiftLeft(static_cast<size_t>(field_->Degree())).Add(1);
  // Rounds 2^m + 1 to the nearest multiple of N, which is h * N. With small numbers, m = 7 and N =
  // 71: 129 + 35 = 164, 164 / 71 = 2, and the order is 142.
  const TBigInteger order = near.Add(N.ShiftRight(1)).Divide(N).Multiply(N);
  carryless_code_ = MakeCarrylessBinaryCode(*field_, A, B, order);
  portable_code_ = MakePortableBinaryCode(*field_, A, B, order);
}

// Null when the curve has no code of its own, so callers must test the result. The pointer belongs
// to this object and lasts until the next Prepare.
const TBinaryCurveCode* TScECCryptographyF2m::OwnCode() const {
  return UseCpuFeature(cfAes) && carryless_code_ ? carryless_code_.get() : portable_code_.get();
}

const TBinaryPolynomial& TScECCryptographyF2m::Field() const {
  if (!field_) throw EScError(seECCryptographyNotInitialized);
  return *field_;
}

bool TScECCryptographyF2m::IsFieldElement(const TBigInteger& value) const {
  // A field of degree m has elements of at most m bits, zero included. Field() throws if Prepare
  // has not run.
  return !value.IsNegative() && value.BitCount() <= Field().Degree();
}

void TScECCryptographyF2m::NegatePoint(TScECPointBI& point) const {
  if (point.IsInfinity()) return;
  NormalizePoint(point);
  // The negative of (x, y) is (x, x + y). That holds for affine coordinates only, hence the
  // normalising first, which the caller's point keeps.
  point.Y.XorInPlace(point.X);
}

void TScECCryptographyF2m::AddPoints(const TScECPointBI& a, const TScECPointBI& b,
                                     TScECPointBI& result) const {
  // Infinity is neutral, so the other operand is returned as it is, even when b is not normalised.
  if (a.IsInfinity() || b.IsInfinity()) {
    result = a.IsInfinity() ? b : a;
    return;
  }
  if (!b.IsNormalized()) throw EScError(seInvalidInputArgs);
  // The sum is complete before it is assigned, so `result` may be the same object as `a` or `b`,
  // as TGroup has it.
  result = UsesLopezDahab() ? AddPointsLD(a, b) : AddPointsAffine(a, b);
}

void TScECCryptographyF2m::DoublePoint(const TScECPointBI& a, TScECPointBI& result) const {
  if (a.IsInfinity()) return SetInfinity(result);
  result = UsesLopezDahab() ? DoublePointLD(a) : AddPointsAffine(a, a);
}

TScECPointBI TScECCryptographyF2m::AddPointsLD(const TScECPointBI& a, const TScECPointBI& b) const {
  // Here x = X / Z and y = Y / Z^2, with b's Z taken as 1. dx and dy are the differences of the
  // coordinates scaled by Z and Z^2, which avoids a division.
  const TBigInteger zz = Square(a.Z);
  const TBigInteger dx = a.X ^ Times(a.Z, b.X);
  const TBigInteger dy = a.Y ^ Times(zz, b.Y);
  // Equal x means the same point, which needs the doubling formula, or two opposite points, whose
  // sum is infinity.
  if (dx.IsZero()) return dy.IsZero() ? DoublePointLD(b) : TScECPointBI();

  const TBigInteger c = Times(a.Z, dx);
  const TBigInteger z = Square(c);
  const TBigInteger e = Times(c, dy);
  // A nonzero A counts as 1, so the formula serves curves whose a is 0 or 1. DoublePointLD does
  // the same.
  const TBigInteger x = Square(dy) ^ Times(Square(dx), A.IsZero() ? c : c ^ zz) ^ e;
  return {x, Times(e ^ z, x ^ Times(b.X, z)) ^ Times(b.X ^ b.Y, Square(z)), z};
}

TScECPointBI TScECCryptographyF2m::DoublePointLD(const TScECPointBI& a) const {
  const TBigInteger zz = Square(a.Z);
  const TBigInteger xx = Square(a.X);
  const TBigInteger z = Times(zz, xx);
  const TBigInteger bz4 = Times(Square(zz), B);
  const TBigInteger x = Square(xx) ^ bz4;
  const TBigInteger t = Square(a.Y) ^ bz4;
  return {x, Times(bz4, z) ^ Times(x, A.IsZero() ? t : t ^ z), z};
}

TScECPointBI TScECCryptographyF2m::AddPointsAffine(const TScECPointBI& a,
                                                   const TScECPointBI& b) const {
  const TBigInteger dx = a.X ^ b.X;
  // With equal x, differing y means opposite points, and x = 0 means a point of order two, which
  // is its own negative. Both sums are infinity, and the test also keeps the division by a.X below
  // from meeting zero.
  if (dx.IsZero() && (a.Y != b.Y || a.X.IsZero())) return {};
  const TBigInteger slope =
      dx.IsZero() ? a.Y.GF2mDivide(a.X, Field()) ^ a.X : (a.Y ^ b.Y).GF2mDivide(dx, Field());
  // For a doubling dx is 0 and drops out, so one formula serves both cases.
  const TBigInteger x = Square(slope) ^ slope ^ A ^ dx;
  return {x, Times(a.X ^ x, slope) ^ x ^ a.Y};
}

void TScECCryptographyF2m::NormalizePoint(TScECPointBI& point) const {
  if (point.IsInfinity()) throw EScError(sePointInfinitive);
  if (point.IsNormalized()) return;
  const TBigInteger inverse = point.Z.GF2mInverse(Field());
  // One inversion serves both coordinates, since Y is divided by Z^2.
  point = {Times(point.X, inverse), Times(point.Y, Square(inverse))};
}

bool TScECCryptographyF2m::IsPointOnCurve(const TScECPointBI& point) const {
  // The curve equation in nested form, ((x + a) * x + y) * x + b = y^2. It reads X and Y as
  // affine, so the point must be normalised already.
  return (Times(Times(point.X ^ A, point.X) ^ point.Y, point.X) ^ B) == Square(point.Y);
}

TScECPointBI TScECCryptographyF2m::SumOfProducts(
    std::initializer_list<TScECProduct> products) const {
  const TBinaryCurveCode* code = OwnCode();
  // Only a lone product takes the ladder that hides its scalar. Any other count runs in variable
  // time, so a secret scalar must not be part of a longer sum.
  if (code != nullptr && products.size() != 1) return code->PublicSum(products);
  if (code != nullptr) {
    const TScECProduct& product = *products.begin();
    if (auto own = OwnProduct(product.Scalar, product.Point)) {
      if (own->AtInfinity) return {};
      // The product leaves as big integers, whose making follows the length of their value; the
      // shared secret of a key agreement takes another way out, in limbs.
      MarkAsPublic(own->X.data(), own->X.size() * sizeof(TLimb));
      MarkAsPublic(own->Y.data(), own->Y.size() * sizeof(TLimb));
      return {TBigInteger(std::move(own->X)), TBigInteger(std::move(own->Y))};
    }
  }
  // Reached for curves without their own code and for a product that OwnProduct declined.
  return SumByWnaf(TGroup{*this}, products);
}

std::optional<TSecretProduct> TScECCryptographyF2m::OwnProduct(const TBigInteger& scalar,
                                                               const TScECPointBI& point) const {
  const TBinaryCurveCode* code = OwnCode();
  // The ladder takes no point of order two, whose x is 0.
  if (code == nullptr || scalar.IsNegative() || point.X.IsZero()) return std::nullopt;
  return code->SecretProduct(scalar.Limbs(), point);
}

TLimbs TScECCryptographyF2m::SecretGeneratorX(TLimbView scalar) const {
  const TBinaryCurveCode* code = OwnCode();
  std::optional<TSecretProduct> product;
  if (code != nullptr && !G.X.IsZero()) product = code->SecretProduct(scalar, G);
  // Infinity is left to the base class too, along with scalars the code declines.
  if (!product || product->AtInfinity) return TScECCryptographyBI::SecretGeneratorX(scalar);
  // Gives the result as many limbs as P has, whatever length the code works in.
  product->X.resize(P.Limbs().size());
  return std::move(product->X);
}

TSecretBytes TScECCryptographyF2m::SharedSecret(const TScCustomECPoint& peer,
                                                const TScECPrivateKey& key) const {
  const auto& point = PointAs<TScECPointBI>(peer);
  std::optional<TSecretProduct> product;
  // Any fault in the point is the general path's to report.
  if (point.IsNormalized() && IsFieldElement(point.X) && IsFieldElement(point.Y) &&
      IsPointOnCurve(point)) {
    // The ladder relies on a normalised point on the curve, so the peer's point reaches it only
    // after the checks above, ranges before the equation.
    product = OwnProduct(PrivateKeyAs<TBigInteger>(key), point);
  }
  if (!product) return TScECCryptographyBI::SharedSecret(peer, key);
  // Infinity has no x to share.
  if (product->AtInfinity) throw EScError(sePointInfinitive);
  // The length is fixed by CoordinateSize and not by the value, so leading zeros of x are kept.
  return LimbsToBytes(product->X, static_cast<size_t>(CoordinateSize));
}

}  // namespace xelvantis
