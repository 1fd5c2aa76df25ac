#pragma once

#include <memory>
#include <variant>

#include "crypto/error.h"
#include "crypto/secret.h"
#include "runtime/errors/class_name.h"
#include "security/core/algorithms/algorithms.h"
#include "security/core/bigint/big_integer.h"
#include "security/core/curve25519/curve25519.h"

namespace xelvantis {

class TScCustomECCryptography;

// A point of a curve, in the form of that curve's class.
class TScCustomECPoint {
 public:
  virtual ~TScCustomECPoint() = default;

  // Null does nothing; a point of another class raises EConvertError.
  virtual void Assign(const TScCustomECPoint* source) = 0;
  virtual bool Equals(const TScCustomECPoint& other) const = 0;
};

// An X25519 private scalar or an Ed25519 seed.
struct T32BytesField {
  // Takes the first 32 bytes; fewer raise seInvalidInputArgs.
  static T32BytesField CreateFromBytes(TByteView bytes);

  void Assign(const T32BytesField& source) { Data = source.Data; }
  bool Equals(const T32BytesField& other) const { return ConstantTimeEquals(Data, other.Data); }
  TBytes GetBytes() const { return ToBytes(Data); }

  TSecret<T32Bytes> Data;
};

// Nothing for a public key, otherwise the kind of secret that the curve's class takes.
using TScECPrivateKey = std::variant<std::monostate, TBigInteger, T32BytesField>;

// A key on a curve. Copies share the curve and the point, which no longer change.
struct TScECData {
  TScECName CurveName = x25519;
  std::shared_ptr<const TScCustomECCryptography> Cryptography;
  std::shared_ptr<const TScCustomECPoint> PublicPoint;
  TScECPrivateKey PrivateKey;
};

// A curve and the operations of keys on it. Once set up it is only read, so threads may share one.
// A point or a private key of another curve class raises seInvalidInputArgs.
class TScCustomECCryptography {
 public:
  virtual ~TScCustomECCryptography() = default;

  virtual int GetBitCount() const = 0;
  // Copies all but SSHSignatureFormat. Null does nothing; another class raises EConvertError.
  virtual void Assign(const TScCustomECCryptography* source);
  virtual bool Equals(const TScCustomECCryptography& other) const;

  // An empty point of this curve's class.
  virtual std::unique_ptr<TScCustomECPoint> CreatePoint() const = 0;
  // A private key of this curve's class from its stored bytes.
  virtual TScECPrivateKey CreatePrivateKey(TByteView bytes) const = 0;
  virtual std::unique_ptr<TScCustomECPoint> GetPublicKey(const TScECPrivateKey& key) const = 0;

  virtual std::unique_ptr<TScCustomECPoint> MultiplyPoint(const TScCustomECPoint& point,
                                                          const TScECPrivateKey& key) const = 0;
  // Raises seWrongECPointFormat for bytes that are not a point of the curve.
  virtual std::unique_ptr<TScCustomECPoint> DecodePoint(TByteView data) const = 0;
  virtual TBytes EncodePoint(const TScCustomECPoint& point) const = 0;
  // The result of a key agreement: the first coordinate of MultiplyPoint, in CoordinateSize bytes.
  virtual TSecretBytes SharedSecret(const TScCustomECPoint& peer,
                                    const TScECPrivateKey& key) const = 0;

  // Sets the private key and the public point of `data`. Null stands for the shared generator.
  virtual void GenerateKeyPair(TScECData& data, IScRandom* random) const = 0;
  virtual TBytes Sign(TByteView hash, const TScECPrivateKey& private_key,
                      const TScCustomECPoint& public_key) const = 0;
  virtual bool Verify(TByteView hash, TByteView signature,
                      const TScCustomECPoint& public_key) const = 0;

  // Big-endian bytes, padded on the left to at least CoordinateSize.
  TBytes BigIntegerToBytes(const TBigInteger& value) const;

  bool IsNamedCurve = false;
  int CoordinateSize = 0;           // In bytes.
  bool SSHSignatureFormat = false;  // ECDSA signatures are two mpints instead of DER.
};

// The point or the private key as the class that a curve works with; else seInvalidInputArgs.
template <class TPoint>
const TPoint& PointAs(const TScCustomECPoint& point) {
  if (const auto* result = dynamic_cast<const TPoint*>(&point)) return *result;
  throw EScError(seInvalidInputArgs);
}
template <class TKey>
const TKey& PrivateKeyAs(const TScECPrivateKey& key) {
  if (const auto* result = std::get_if<TKey>(&key)) return *result;
  throw EScError(seInvalidInputArgs);
}

// The source of an assignment as the target's own class; else EConvertError.
template <class TTarget, class TSource>
const TTarget& AssignmentSource(const TTarget& target, const TSource& source) {
  if (typeid(source) == typeid(target)) return static_cast<const TTarget&>(source);
  throw EConvertError(
      Format(ErrorMessage(seAssignError), ClassName(typeid(source)), ClassName(typeid(target))));
}

}  // namespace xelvantis
