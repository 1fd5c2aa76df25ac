#pragma once

#include "security/core/curves/ec_cryptography.h"
#include "security/core/curves/named_curves.h"

namespace xelvantis {

// A u-coordinate of X25519 or an encoded Ed25519 point.
class TScECPointX25519 final : public TScCustomECPoint {
 public:
  TScECPointX25519() = default;
  explicit TScECPointX25519(const T32Bytes& data) : Data(data) {}

  void Assign(const TScCustomECPoint* source) override;
  bool Equals(const TScCustomECPoint& other) const override;

  TSecret<T32Bytes> Data;  // The product of a key agreement is a point too.
};

// X25519 key agreement and Ed25519 signatures as a curve object. Sign and Verify take the message
// itself for a hash. A peer of small order gives an all-zero secret, which the caller must refuse.
class TScECCryptographyX25519 final : public TScCustomECCryptography {
 public:
  static constexpr uint8_t kModeX25519 = 0;
  static constexpr uint8_t kModeEd25519 = 1;

  TScECCryptographyX25519() { CoordinateSize = sizeof(T32Bytes); }
  // The curve is fixed, so the row has nothing to add.
  explicit TScECCryptographyX25519(const TScECParameters&) : TScECCryptographyX25519() {}

  int GetBitCount() const override { return CoordinateSize * 8; }
  void Assign(const TScCustomECCryptography* source) override;
  bool Equals(const TScCustomECCryptography& other) const override;

  std::unique_ptr<TScCustomECPoint> CreatePoint() const override;
  TScECPrivateKey CreatePrivateKey(TByteView bytes) const override;
  // Raises sePreHashTypeNotSupported for an unknown Mode.
  std::unique_ptr<TScCustomECPoint> GetPublicKey(const TScECPrivateKey& key) const override;

  std::unique_ptr<TScCustomECPoint> MultiplyPoint(const TScCustomECPoint& point,
                                                  const TScECPrivateKey& key) const override;
  std::unique_ptr<TScCustomECPoint> DecodePoint(TByteView data) const override;
  TBytes EncodePoint(const TScCustomECPoint& point) const override;
  TSecretBytes SharedSecret(const TScCustomECPoint& peer,
                            const TScECPrivateKey& key) const override;

  void GenerateKeyPair(TScECData& data, IScRandom* random) const override;
  TBytes Sign(TByteView hash, const TScECPrivateKey& private_key,
              const TScCustomECPoint& public_key) const override;
  bool Verify(TByteView hash, TByteView signature,
              const TScCustomECPoint& public_key) const override;

  uint8_t Mode = kModeX25519;  // Which public key belongs to a private one.
};

}  // namespace xelvantis
