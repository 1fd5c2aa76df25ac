#pragma once

#include <span>
#include <utility>

#include "security/core/bigint/wnaf.h"
#include "security/core/curves/ec_cryptography.h"
#include "security/core/curves/named_curves.h"

namespace xelvantis {

class TMontgomeryModulus;

// A point in the projective coordinates of its curve's class. Z = 0 is the point at infinity, and
// with Z = 1 the point is normalised: X and Y are its affine coordinates.
class TScECPointBI final : public TScCustomECPoint {
 public:
  TScECPointBI() = default;
  TScECPointBI(TBigInteger x, TBigInteger y, TBigInteger z = 1)
      : X(std::move(x)), Y(std::move(y)), Z(std::move(z)) {}

  void Assign(const TScCustomECPoint* source) override;
  // Compares the coordinates as they are stored.
  bool Equals(const TScCustomECPoint& other) const override;

  bool IsInfinity() const { return Z.IsZero(); }
  bool IsNormalized() const { return Z == 1; }

  TBigInteger X, Y, Z;
};

// A scalar and the normalised point that it multiplies.
struct TScECProduct {
  const TBigInteger& Scalar;
  const TScECPointBI& Point;
};

// The two numbers of an ECDSA signature.
struct TScECSignature {
  TBigInteger R, S;
};

// Key agreement, the point codec of SEC 1 and ECDSA on a Weierstrass curve, whatever its field.
// Running time depends on the scalars, private ones included, except for the products by a single
// scalar on P-224 and P-256 and for signing: its arithmetic modulo N takes no branch and no memory
// index from the nonce or the key, nor does the product by the nonce on a curve over a prime field.
//
// For a curve that has no name, set CoordinateSize, P, A, B and N, call Prepare, then set G.
class TScECCryptographyBI : public TScCustomECCryptography {
 public:
  int GetBitCount() const override { return P.BitCount(); }
  void Assign(const TScCustomECCryptography* source) override;
  bool Equals(const TScCustomECCryptography& other) const override;

  std::unique_ptr<TScCustomECPoint> CreatePoint() const override;
  // Raises seInvalidInputArgs unless the big-endian number is from 1 to N - 1.
  TScECPrivateKey CreatePrivateKey(TByteView bytes) const override;
  std::unique_ptr<TScCustomECPoint> GetPublicKey(const TScECPrivateKey& key) const override;

  // The normalised product. The point must be normalised and on the curve (seInvalidInputArgs), and
  // the product must not be the point at infinity (sePointInfinitive).
  std::unique_ptr<TScCustomECPoint> MultiplyPoint(const TScCustomECPoint& point,
                                                  const TScECPrivateKey& key) const override;
  // Uncompressed points only; the single byte 00 is the point at infinity.
  std::unique_ptr<TScCustomECPoint> DecodePoint(TByteView data) const override;
  TBytes EncodePoint(const TScCustomECPoint& point) const override;
  TSecretBytes SharedSecret(const TScCustomECPoint& peer,
                            const TScECPrivateKey& key) const override;

  void GenerateKeyPair(TScECData& data, IScRandom* random) const override;
  TBytes Sign(TByteView hash, const TScECPrivateKey& private_key,
              const TScCustomECPoint& public_key) const override;
  // A signature that is not DER raises seWrongDataFormat; every other bad one gives false.
  bool Verify(TByteView hash, TByteView signature,
              const TScCustomECPoint& public_key) const override;

  // Drawn uniformly from 1 to N - 1. Null stands for the shared generator.
  TBigInteger GeneratePrivateKey(IScRandom* random) const;
  static void SetInfinity(TScECPointBI& point) { point = {}; }
  static void CopyPoint(const TScECPointBI& source, TScECPointBI& dest) { dest = source; }

  // The group law. A result may be one of the operands.
  virtual void NegatePoint(TScECPointBI& point) const = 0;
  virtual void AddPoints(const TScECPointBI& a, const TScECPointBI& b,
                         TScECPointBI& result) const = 0;
  virtual void DoublePoint(const TScECPointBI& a, TScECPointBI& result) const = 0;
  // Raises sePointInfinitive for the point at infinity.
  virtual void NormalizePoint(TScECPointBI& point) const = 0;
  // Whether AddPoints needs its second operand normalised.
  virtual bool NeedsNormalizedTable() const { return false; }
  // Whether X and Y satisfy the curve's equation. Z is not looked at.
  virtual bool IsPointOnCurve(const TScECPointBI& point) const = 0;
  // Derives the field's data from P, A and B. Without P, and from any operation that comes before
  // this one, seECCryptographyNotInitialized is raised.
  virtual void Prepare() = 0;

  TBigInteger P;  // The prime, or the reduction polynomial of a binary field.
  TBigInteger A;
  TBigInteger B;
  TBigInteger N;  // The order of G.
  TScECPointBI G;
  TBytes Seed;       // Only of a curve that has no name.
  int Cofactor = 0;  // Likewise.

 protected:
  TScECCryptographyBI() = default;
  explicit TScECCryptographyBI(const TScECParameters& parameters);

  virtual bool IsFieldElement(const TBigInteger& value) const = 0;
  // The sum of the products, not normalised.
  virtual TScECPointBI SumOfProducts(std::initializer_list<TScECProduct> products) const = 0;
  // The affine x of scalar * G, in P's number of limbs, for a scalar from 1 to N - 1 in N's. This
  // one works on big integers, in variable time.
  virtual TLimbs SecretGeneratorX(TLimbView scalar) const;
  // The inverse modulo N of a number from 1 to N - 1.
  virtual TBigInteger InvertModOrder(const TBigInteger& value) const { return value.ModInverse(N); }

 private:
  bool IsValidPublicPoint(const TScECPointBI& point) const;
  bool IsValidScalar(const TBigInteger& value) const { return value >= 1 && value < N; }
  TScECPointBI Multiply(const TBigInteger& scalar, const TScECPointBI& point) const;
  TBigInteger HashToInteger(TByteView hash) const;
  // The signature of the hash's number `message` with the nonce k, a number from 1 to N - 1 in
  // order.Size() limbs; `key` and `message` are residues modulo N. R or S may be 0, for which the
  // caller draws another nonce.
  TScECSignature SignWithNonce(const TMontgomeryModulus& order, const TLimb* key,
                               const TLimb* message, TLimbView nonce) const;
};

}  // namespace xelvantis
