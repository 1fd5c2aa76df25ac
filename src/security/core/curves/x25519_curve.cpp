/*
 * Puts X25519 key agreement and Ed25519 signatures behind the common curve interface, with private
 * keys and points held as 32 raw bytes. The two BytesOf helpers turn the abstract key and point
 * types into those bytes, and the arithmetic is left to X25519 and the Ed25519 functions. Mode
 * decides how GetPublicKey derives a public key, and through it what GenerateKeyPair makes.
 * Multiplying, signing and verifying do not look at Mode, so the caller must set it before making
 * keys and use each key with the matching operation.
 */
#include "security/core/curves/x25519_curve.h"

#include "crypto/random/system_random.h"

namespace xelvantis {
namespace {

// The base point u = 9 in little-endian order: the first byte is 9 and the other 31 are zero.
constexpr T32Bytes kBaseU{9};

const T32Bytes& BytesOf(const TScCustomECPoint& point) {
  return PointAs<TScECPointX25519>(point).Data;
}

const T32Bytes& BytesOf(const TScECPrivateKey& key) {
  return PrivateKeyAs<T32BytesField>(key).Data;
}

}  // namespace

void TScECPointX25519::Assign(const TScCustomECPoint* source) {
  if (source != nullptr) Data = AssignmentSource(*this, *source).Data;
}

bool TScECPointX25519::Equals(const TScCustomECPoint& other) const {
  // The types are compared first, so that BytesOf casts only a point of this class.
  return typeid(*this) == typeid(other) && ConstantTimeEquals(Data, BytesOf(other));
}

void TScECCryptographyX25519::Assign(const TScCustomECCryptography* source) {
  TScCustomECCryptography::Assign(source);
  if (source != nullptr) Mode = AssignmentSource(*this, *source).Mode;
}

bool TScECCryptographyX25519::Equals(const TScCustomECCryptography& other) const {
  return TScCustomECCryptography::Equals(other) &&
         Mode == static_cast<const TScECCryptographyX25519&>(other).Mode;
}

std::unique_ptr<TScCustomECPoint> TScECCryptographyX25519::CreatePoint() const {
  return std::make_unique<TScECPointX25519>();
}

TScECPrivateKey TScECCryptographyX25519::CreatePrivateKey(TByteView bytes) const {
  return T32BytesField::CreateFromBytes(bytes);
}

std::unique_ptr<TScCustomECPoint> TScECCryptographyX25519::GetPublicKey(
    const TScECPrivateKey& key) const {
  if (Mode == kModeX25519) return MultiplyPoint(TScECPointX25519(kBaseU), key);
  if (Mode != kModeEd25519) throw EScError(sePreHashTypeNotSupported);
  return std::make_unique<TScECPointX25519>(Ed25519PublicKey(BytesOf(key)));
}

std::unique_ptr<TScCustomECPoint> TScECCryptographyX25519::MultiplyPoint(
    const TScCustomECPoint& point, const TScECPrivateKey& key) const {
  return std::make_unique<TScECPointX25519>(X25519(BytesOf(key), BytesOf(point)));
}

std::unique_ptr<TScCustomECPoint> TScECCryptographyX25519::DecodePoint(TByteView data) const {
  // Load gets only a pointer and cannot see the length, so 31 or 33 bytes must be refused before
  // it reads.
  if (data.size() != sizeof(T32Bytes)) throw EScError(seWrongECPointFormat);
  return std::make_unique<TScECPointX25519>(Load<T32Bytes>(data.data()));
}

TBytes TScECCryptographyX25519::EncodePoint(const TScCustomECPoint& point) const {
  return ToBytes(BytesOf(point));
}

TSecretBytes TScECCryptographyX25519::SharedSecret(const TScCustomECPoint& peer,
                                                   const TScECPrivateKey& key) const {
  return ToSecret(BytesOf(*MultiplyPoint(peer, key)));
}

void TScECCryptographyX25519::GenerateKeyPair(TScECData& data, IScRandom* random) const {
  T32BytesField key;
  (random != nullptr ? *random : RandomSource()).Random(key.Data);
  // The public point is derived before data is touched, so an unknown Mode throws and leaves the
  // old pair whole.
  data.PublicPoint = GetPublicKey(key);
  data.PrivateKey = key;
}

TBytes TScECCryptographyX25519::Sign(TByteView hash, const TScECPrivateKey& private_key,
                                     const TScCustomECPoint& public_key) const {
  return Ed25519Sign(hash, BytesOf(private_key), BytesOf(public_key));
}

bool TScECCryptographyX25519::Verify(TByteView hash, TByteView signature,
                                     const TScCustomECPoint& public_key) const {
  return Ed25519Verify(hash, signature, BytesOf(public_key));
}

}  // namespace xelvantis
