/*
 * Clamps the scalar, runs one ladder template on whichever field form the processor supports, and
 * wipes the clamped copy before returning.
 */
#include "crypto/cpu.h"
#include "security/core/curve25519/curve25519.h"
#include "security/core/curve25519/field.h"
#include "security/core/curve25519/wide_field.h"

namespace xelvantis {
namespace {

// The Montgomery ladder of RFC 7748, section 5, on either form of the field.
template <class TAnyField>
T32Bytes Ladder(const T32Bytes& clamped, const T32Bytes& u) {
  using curve25519::Square;
  // This is (486662 - 2) / 4, from the curve's coefficient.
  constexpr uint32_t kA24 = 121665;
  const TAnyField x1 = TAnyField::Decode(u);
  TAnyField x2 = TAnyField::Decode({1}), z2, x3 = x1, z3 = x2;
  TLimb swapped = 0;
  // The ladder starts at bit 254, which clamping sets, and takes 255 steps for every scalar.
  for (size_t position = 255; position-- > 0;) {
    const TLimb bit = clamped[position / 8] >> position % 8 & 1U;
    // Swaps are put off: the pairs change places only where this bit differs from the one before,
    // which merges undoing the last swap with making the next.
    SwapIf(x2, x3, limbs::MaskOf(swapped ^ bit));
    SwapIf(z2, z3, limbs::MaskOf(swapped ^ bit));
    swapped = bit;

    const TAnyField a = x2 + z2, b = x2 - z2;
    const TAnyField aa = Square(a), bb = Square(b), e = aa - bb;
    const TAnyField da = (x3 - z3) * a, cb = (x3 + z3) * b;
    x3 = Square(da + cb);
    z3 = x1 * Square(da - cb);
    x2 = aa * bb;
    z2 = e * (aa + MultiplySmall(e, kA24));
  }
  // Clamping cleared the last bit, so no swap is left to undo.
  return (x2 * z2.Invert()).Encode();
}

}  // namespace

// Where the ladder ends with z2 = 0, the result is 32 zero bytes, because zero inverts to zero.
T32Bytes X25519(const T32Bytes& scalar, const T32Bytes& u) {
  T32Bytes clamped = scalar;
  curve25519::ClampScalar(clamped);
#ifdef __x86_64__
  const T32Bytes result = UseCpuFeature(cfWideMultiply) ? Ladder<curve25519::TWideField>(clamped, u)
                                                        : Ladder<curve25519::TField>(clamped, u);
#else
  const T32Bytes result = Ladder<curve25519::TField>(clamped, u);
#endif
  Wipe(clamped);
  return result;
}

}  // namespace xelvantis
