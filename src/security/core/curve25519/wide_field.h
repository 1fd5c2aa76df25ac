#pragma once

#include "security/core/bigint/wide_product.h"
#include "security/core/curve25519/field.h"

#ifdef __x86_64__
namespace xelvantis::curve25519 {

// An integer modulo 2^255 - 19 in four limbs of 64 bits, for processors with mulx, adcx and adox
// (cfWideMultiply). A value is any number below 2^256 and is reduced fully only when encoded: each
// operation folds what reaches 2^256 back in as 38, which is what 2^256 is worth. Nothing here
// takes a branch or an index from a value.
struct TWideField {
  static TWideField Decode(const T32Bytes& bytes) {
    TWideField result{std::bit_cast<T4Limbs>(bytes)};
    result.Limbs[3] &= ~(TLimb{1} << 63);
    return result;
  }
  // Through the 51-bit form once the value is below 2^255, where both agree.
  T32Bytes Encode() const {
    T4Limbs limbs = Limbs;
    for (int fold = 0; fold < 2; ++fold) {
      const TLimb top = limbs[3] >> 63;
      limbs[3] &= ~(TLimb{1} << 63);
      TLimb carry = top * TField::kFold;
      for (TLimb& limb : limbs) limb = limbs::AddWithCarry(limb, 0, carry);
    }
    return TField::Decode(std::bit_cast<T32Bytes>(limbs)).Encode();
  }
  TWideField Invert() const;

  void Select(const TWideField& other, TLimb mask) {
#pragma GCC unroll 4
    for (size_t i = 0; i < Limbs.size(); ++i) Limbs[i] ^= (Limbs[i] ^ other.Limbs[i]) & mask;
  }

  T4Limbs Limbs{};
};

// Adds 38 for a carry, or takes it off for a borrow, twice: the second can only follow a first
// that left the value within 38 of 2^256.
// clang-format off
#define XELVANTIS_WIDE_FOLD(op, opc) \
  "sbbq %[fold], %[fold]\n\t" \
  "andq $38, %[fold]\n\t" \
  op " %[fold], %[r0]\n\t" \
  opc " $0, %[r1]\n\t" \
  opc " $0, %[r2]\n\t" \
  opc " $0, %[r3]\n\t" \
  "sbbq %[fold], %[fold]\n\t" \
  "andq $38, %[fold]\n\t" \
  op " %[fold], %[r0]\n\t"
// clang-format on

// y added to x, or taken from it: `op` on the lowest limb, `opc` with the carry on the others, then
// the fold of what carries out.
// clang-format off
#define XELVANTIS_WIDE_ADD_OR_SUBTRACT(op, opc) \
  T4Limbs r = x.Limbs; \
  TLimb fold; \
  asm(op " 0(%[b]), %[r0]\n\t" \
      opc " 8(%[b]), %[r1]\n\t" \
      opc " 16(%[b]), %[r2]\n\t" \
      opc " 24(%[b]), %[r3]\n\t" XELVANTIS_WIDE_FOLD(op, opc) \
      : [r0] "+&r"(r[0]), [r1] "+&r"(r[1]), [r2] "+&r"(r[2]), [r3] "+&r"(r[3]), [fold] "=&r"(fold) \
      : [b] "r"(y.Limbs.data()), "m"(y.Limbs) \
      : "cc"); \
  return {r}
// clang-format on

[[gnu::always_inline]] inline TWideField operator+(const TWideField& x, const TWideField& y) {
  XELVANTIS_WIDE_ADD_OR_SUBTRACT("addq", "adcq");
}

[[gnu::always_inline]] inline TWideField operator-(const TWideField& x, const TWideField& y) {
  XELVANTIS_WIDE_ADD_OR_SUBTRACT("subq", "sbbq");
}
#undef XELVANTIS_WIDE_ADD_OR_SUBTRACT

// Folds the high four limbs in as 38 times their value, then the limb that this carries out.
[[gnu::always_inline]] inline TWideField Fold(const T8Limbs& t) {
  auto [r0, r1, r2, r3, t4, t5, t6, t7] = t;
  TLimb low, high, fold;
  // clang-format off
  asm("movl $38, %%edx\n\t"
      "xorl %k[fold], %k[fold]\n\t"
      "mulxq %[t4], %[low], %[high]\n\t"
      "adcxq %[low], %[r0]\n\t"
      "adoxq %[high], %[r1]\n\t"
      "mulxq %[t5], %[low], %[high]\n\t"
      "adcxq %[low], %[r1]\n\t"
      "adoxq %[high], %[r2]\n\t"
      "mulxq %[t6], %[low], %[high]\n\t"
      "adcxq %[low], %[r2]\n\t"
      "adoxq %[high], %[r3]\n\t"
      "mulxq %[t7], %[low], %[t4]\n\t"
      "adcxq %[low], %[r3]\n\t"
      "adoxq %[fold], %[t4]\n\t"
      "adcxq %[fold], %[t4]\n\t"
      "imulq $38, %[t4], %[t4]\n\t"
      "addq %[t4], %[r0]\n\t"
      "adcq $0, %[r1]\n\t"
      "adcq $0, %[r2]\n\t"
      "adcq $0, %[r3]\n\t"
      "sbbq %[fold], %[fold]\n\t"
      "andq $38, %[fold]\n\t"
      "addq %[fold], %[r0]\n\t"
      : [r0] "+&r"(r0), [r1] "+&r"(r1), [r2] "+&r"(r2), [r3] "+&r"(r3), [t4] "+&r"(t4),
        [low] "=&r"(low), [high] "=&r"(high), [fold] "=&r"(fold)
      : [t5] "r"(t5), [t6] "r"(t6), [t7] "r"(t7)
      : "rdx", "cc");
  // clang-format on
  return {{r0, r1, r2, r3}};
}

[[gnu::always_inline]] inline TWideField operator*(const TWideField& x, const TWideField& y) {
  return Fold(MultiplyWide(x.Limbs, y.Limbs));
}

[[gnu::always_inline]] inline TWideField Square(const TWideField& x) {
  return Fold(SquareWide(x.Limbs));
}

// x times a factor below 2^32.
[[gnu::always_inline]] inline TWideField MultiplySmall(const TWideField& x, uint32_t factor) {
  T4Limbs r;
  TLimb h0, h1, h2, h3, fold;
  // clang-format off
  asm("movl %k[factor], %%edx\n\t"
      "mulxq 0(%[a]), %[r0], %[h0]\n\t"
      "mulxq 8(%[a]), %[r1], %[h1]\n\t"
      "mulxq 16(%[a]), %[r2], %[h2]\n\t"
      "mulxq 24(%[a]), %[r3], %[h3]\n\t"
      "addq %[h0], %[r1]\n\t"
      "adcq %[h1], %[r2]\n\t"
      "adcq %[h2], %[r3]\n\t"
      "adcq $0, %[h3]\n\t"
      "imulq $38, %[h3], %[h3]\n\t"
      "addq %[h3], %[r0]\n\t"
      "adcq $0, %[r1]\n\t"
      "adcq $0, %[r2]\n\t"
      "adcq $0, %[r3]\n\t"
      "sbbq %[fold], %[fold]\n\t"
      "andq $38, %[fold]\n\t"
      "addq %[fold], %[r0]\n\t"
      : [r0] "=&r"(r[0]), [r1] "=&r"(r[1]), [r2] "=&r"(r[2]), [r3] "=&r"(r[3]), [h0] "=&r"(h0),
        [h1] "=&r"(h1), [h2] "=&r"(h2), [h3] "=&r"(h3), [fold] "=&r"(fold)
      : [a] "r"(x.Limbs.data()), "m"(x.Limbs), [factor] "r"(factor)
      : "rdx", "cc");
  // clang-format on
  return {r};
}

#undef XELVANTIS_WIDE_FOLD

inline TWideField TWideField::Invert() const { return InvertByPowers(*this); }

}  // namespace xelvantis::curve25519
#endif
