/*
 * Converts field elements between 32 bytes and five limbs, and builds the zero test on the unique
 * encoding.
 */
#include "security/core/curve25519/field.h"

namespace xelvantis::curve25519 {

TField TField::Decode(const T32Bytes& bytes) {
  const auto limb = [&](size_t byte, unsigned shift) {
    return LoadLE<TLimb>(&bytes[byte]) >> shift & kMask;
  };
  // Limb i starts at bit 51 * i; limb 2, say, at 102 = 8 * 12 + 6. The last load starts at byte 24
  // to stay inside the 32 bytes.
  return {{limb(0, 0), limb(6, 3), limb(12, 6), limb(19, 1), limb(24, 12)}};
}

T32Bytes TField::Encode() const {
  auto h = Carry(Limbs[0], Limbs[1], Limbs[2], Limbs[3], Limbs[4]).Limbs;

  // The value is now below 2p, and it is p or more exactly when adding 19 reaches 2^255.
  TLimb carry = kFold;
  for (const TLimb limb : h) carry = (limb + carry) >> kBits;
  // For a value of p or more, adding 19 and dropping bit 255 subtracts p.
  carry *= kFold;
  for (TLimb& limb : h) {
    limb += carry;
    carry = limb >> kBits;
    limb &= kMask;
  }

  const std::array<TLimb, 4> words{h[0] | h[1] << 51, h[1] >> 13 | h[2] << 38,
                                   h[2] >> 26 | h[3] << 25, h[3] >> 39 | h[4] << 12};
  return std::bit_cast<T32Bytes>(words);
}

bool TField::IsZero() const { return ConstantTimeEquals(Encode(), T32Bytes{}); }

TField TField::Invert() const { return InvertByPowers(*this); }

TField TField::PowForRoot() const { return PowForRootOf(*this); }

}  // namespace xelvantis::curve25519
