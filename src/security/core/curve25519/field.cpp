#include "security/core/curve25519/field.h"

namespace xelvantis::curve25519 {
namespace {

TField SquareTimes(TField x, int count) {
  for (int i = 0; i < count; ++i) x = Square(x);
  return x;
}

// x^(2^250 - 1). Each onesN is x to the power that is written as N one bits.
TField Pow250Ones(const TField& x) {
  const TField ones2 = Square(x) * x;
  const TField ones5 = Square(SquareTimes(ones2, 2) * ones2) * x;
  const TField ones10 = SquareTimes(ones5, 5) * ones5;
  const TField ones20 = SquareTimes(ones10, 10) * ones10;
  const TField ones50 = SquareTimes(SquareTimes(ones20, 20) * ones20, 10) * ones10;
  const TField ones100 = SquareTimes(ones50, 50) * ones50;
  return SquareTimes(SquareTimes(ones100, 100) * ones100, 50) * ones50;
}

}  // namespace

TField TField::Decode(const T32Bytes& bytes) {
  const auto limb = [&](size_t byte, unsigned shift) {
    return LoadLE<TLimb>(&bytes[byte]) >> shift & kMask;
  };
  return {{limb(0, 0), limb(6, 3), limb(12, 6), limb(19, 1), limb(24, 12)}};
}

T32Bytes TField::Encode() const {
  auto h = Carry(Limbs[0], Limbs[1], Limbs[2], Limbs[3], Limbs[4]).Limbs;

  // The value is now below 2p, and it is p or more exactly when adding 19 reaches 2^255.
  TLimb carry = kFold;
  for (const TLimb limb : h) carry = (limb + carry) >> kBits;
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

// p - 2 = 8 * (2^252 - 3) + 3.
TField TField::Invert() const { return SquareTimes(PowForRoot(), 3) * Square(*this) * *this; }

// (p - 5) / 8 = 2^252 - 3.
TField TField::PowForRoot() const { return SquareTimes(Pow250Ones(*this), 2) * *this; }

}  // namespace xelvantis::curve25519
