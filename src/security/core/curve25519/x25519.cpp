#include "security/core/curve25519/curve25519.h"
#include "security/core/curve25519/field.h"

namespace xelvantis {

T32Bytes X25519(const T32Bytes& scalar, const T32Bytes& u) {
  using curve25519::kOne;
  using curve25519::TField;
  constexpr TField kA24{{121665}};

  T32Bytes clamped = scalar;
  curve25519::ClampScalar(clamped);

  // The Montgomery ladder of RFC 7748, section 5.
  const TField x1 = TField::Decode(u);
  TField x2 = kOne, z2, x3 = x1, z3 = kOne;
  TLimb swapped = 0;
  for (size_t position = 255; position-- > 0;) {
    const TLimb bit = clamped[position / 8] >> position % 8 & 1U;
    SwapIf(x2, x3, limbs::MaskOf(swapped ^ bit));
    SwapIf(z2, z3, limbs::MaskOf(swapped ^ bit));
    swapped = bit;

    const TField a = x2 + z2, b = x2 - z2;
    const TField aa = Square(a), bb = Square(b), e = aa - bb;
    const TField da = (x3 - z3) * a, cb = (x3 + z3) * b;
    x3 = Square(da + cb);
    z3 = x1 * Square(da - cb);
    x2 = aa * bb;
    z2 = e * (aa + e * kA24);
  }
  Wipe(clamped);
  // Clamping cleared the last bit, so no swap is left to undo.
  return (x2 * z2.Invert()).Encode();
}

}  // namespace xelvantis
