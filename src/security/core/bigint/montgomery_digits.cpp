// The powers in 52-bit digits, by whichever kernels they are given.

#include "security/core/bigint/montgomery_paths.h"

namespace xelvantis::montgomery {
namespace {

// The `digit_count` digits of a number of `count` limbs.
void LimbsToDigits(TLimb* digits, size_t digit_count, const TLimb* limbs, size_t count) {
  // Digit i starts at bit 52 * i. Digit 1 starts at bit 52 of limb 0, so it joins that limb's top
  // 12 bits with the low 40 of limb 1.
  for (size_t i = 0; i < digit_count; ++i) {
    const size_t limb = i * kDigitBits / kLimbBits, shift = i * kDigitBits % kLimbBits;
    TLimb value = limb < count ? limbs[limb] >> shift : 0;
    // A shift above 12 leaves fewer than 52 bits in this limb, and being above zero it keeps the
    // left shift below 64. The last digit of 16 limbs starts at bit 28 of limb 15, where the check
    // on count stops a read of limb 16.
    if (shift > kLimbBits - kDigitBits && limb + 1 < count) {
      value |= limbs[limb + 1] << (kLimbBits - shift);
    }
    digits[i] = value & kDigitMask;
  }
}

// The `count` limbs of a number in digits of 52 bits, of which the limbs hold every bit.
void DigitsToLimbs(TLimb* limbs, size_t count, const TLimb* digits, size_t digit_count) {
  // The digits are joined by OR, so the limbs must start at zero and each digit must be below
  // 2^52, as the kernels' last carry pass leaves them.
  std::fill(limbs, limbs + count, 0);
  for (size_t i = 0; i < digit_count; ++i) {
    const size_t limb = i * kDigitBits / kLimbBits, shift = i * kDigitBits % kLimbBits;
    limbs[limb] |= digits[i] << shift;
    // With 20 digits the last one starts at bit 988 and spills into limb 16, so the caller must
    // pass one limb more than the modulus has.
    if (shift > kLimbBits - kDigitBits) limbs[limb + 1] |= digits[i] >> (kLimbBits - shift);
  }
}

}  // namespace

// The residue x * 2^(64L) becomes x * 2^(65L) by a product with 2^(66L) mod M, and comes back by
// one with 2^(64L) mod M, the residue of 1.
template <size_t kLimbCount, size_t kParts, class TPower>
void TDigitPowers::InDigits(TDigitMultiply<DigitsFor(kLimbCount)> kernel,
                            const std::array<const TMontgomeryModulus*, kParts>& moduli,
                            const std::array<const TLimb*, kParts>& bases,
                            const std::array<TLimb*, kParts>& results, const TPower& power) {
  constexpr size_t kCount = DigitsFor(kLimbCount);
  std::array<TDigitModulus<kCount>, kParts> digit_moduli;
  // Each holds the parts side by side.
  std::array<TLimb, kParts * kCount> into, out_of, one, value;
  TLimbs limbs(kLimbCount);
  for (size_t part = 0; part < kParts; ++part) {
    const TMontgomeryModulus& modulus = *moduli[part];
    TDigitModulus<kCount>& m = digit_moduli[part];
    LimbsToDigits(m.Digits.data(), kCount, modulus.modulus_.Limbs().data(), kLimbCount);
    // The kernel adds the low halves for digit i + 1 and the high halves for digit i to the same
    // lane. The copy lines them up, with zero above the top digit.
    std::copy(m.Digits.begin() + 1, m.Digits.end(), m.Next.begin());
    m.Next.back() = 0;
    // As 2^52 divides 2^64, the low 52 bits of the inverse modulo 2^64 are the inverse modulo
    // 2^52.
    m.NegatedInverse = modulus.negated_inverse_ & kDigitMask;

    const size_t offset = part * kCount;
    // Cleared for each part, since the buffer still holds the residue of 1 from the part before.
    // The bit set next is 2^(2L): bit 32 of limb 0 for 16 limbs, bit 0 of limb 1 for 32.
    std::fill(limbs.begin(), limbs.end(), 0);
    limbs[2 * kLimbCount / kLimbBits] = TLimb{1} << (2 * kLimbCount % kLimbBits);
    modulus.Multiply(limbs.data(), modulus.r_squared_.data(), limbs.data());  // R^2 2^(2L) / R.
    LimbsToDigits(&into[offset], kCount, limbs.data(), kLimbCount);
    modulus.Import(limbs.data(), 1);
    LimbsToDigits(&out_of[offset], kCount, limbs.data(), kLimbCount);
    LimbsToDigits(&value[offset], kCount, bases[part], kLimbCount);
  }
  const auto multiply = [&digit_moduli, kernel](TLimb* product, const TLimb* a, const TLimb* b) {
    kernel(digit_moduli.data(), product, a, b);
  };
  // 2^(64L) * 2^(66L) / 2^(65L) is 2^(65L), which stands for 1 in digits.
  multiply(one.data(), out_of.data(), into.data());
  // The kernel stores its result after its last read of a and b, so the product may overwrite an
  // operand. The powers likewise copy the base into their table before they write the result.
  multiply(value.data(), value.data(), into.data());
  power(value.size(), one.data(), value.data(), value.data(), multiply);
  multiply(value.data(), value.data(), out_of.data());

  for (size_t part = 0; part < kParts; ++part) {
    std::array<TLimb, kLimbCount + 1> wide;
    DigitsToLimbs(wide.data(), wide.size(), &value[part * kCount], kCount);
    // A value below 2M can need one bit more than the modulus's limbs hold. That bit arrives in
    // the extra limb and goes in as the carry.
    ReduceOnce(*moduli[part], results[part], wide.data(), wide[kLimbCount]);
  }
}

template <size_t kParts>
void TDigitPowers::SecretPowers(const TDigitKernels& kernels,
                                const std::array<const TMontgomeryModulus*, kParts>& moduli,
                                const std::array<TPowerTask, kParts>& tasks) {
  static_assert(kParts == 1 || kParts == 2);
  std::array<TLimbView, kParts> exponents;
  std::array<const TLimb*, kParts> bases;
  std::array<TLimb*, kParts> results;
  for (size_t part = 0; part < kParts; ++part) {
    exponents[part] = tasks[part].Exponent;
    bases[part] = tasks[part].Base;
    results[part] = tasks[part].Result;
  }
  // The parts go through their windows in step, so one bit count serves them all. For 1024 bits
  // that is 205 windows of 5 bits and a table of 32 entries.
  const size_t bits = tasks[0].Bits;
  const TDigitGather gather = kernels.SecretGather[kParts - 1];
  InDigits<kSecretDigitLimbs, kParts>(
      kernels.SecretMultiply[kParts - 1], moduli, bases, results,
      [&](size_t size, const TLimb* one, const TLimb* base, TLimb* result, const auto& multiply) {
        PowerInWindows<kParts>(size, one, base, result, multiply, gather, exponents, bits);
      });
}

// The template's body is in this file alone, so callers that include the header link to these two
// instantiations.
template void TDigitPowers::SecretPowers<1>(const TDigitKernels&,
                                            const std::array<const TMontgomeryModulus*, 1>&,
                                            const std::array<TPowerTask, 1>&);
template void TDigitPowers::SecretPowers<2>(const TDigitKernels&,
                                            const std::array<const TMontgomeryModulus*, 2>&,
                                            const std::array<TPowerTask, 2>&);

void TDigitPowers::PublicPower(const TDigitKernels& kernels, const TMontgomeryModulus& modulus,
                               TLimb* result, const TLimb* base, const TBigInteger& exponent) {
  InDigits<kPublicDigitLimbs, 1>(
      kernels.PublicMultiply, {&modulus}, {base}, {result},
      [&](size_t size, const TLimb* one, const TLimb* from, TLimb* to, const auto& multiply) {
        // PowerByPublicBits starts from the exponent's highest set bit and so needs one. A zero
        // exponent gives the residue of 1, still in digits, which InDigits then converts like any
        // other result.
        if (exponent.IsZero()) {
          std::copy(one, one + size, to);
        } else {
          PowerByPublicBits(size, from, exponent, to, multiply);
        }
      });
}

}  // namespace xelvantis::montgomery
