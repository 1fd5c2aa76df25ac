#pragma once

#include <array>

#include "security/core/bigint/limbs.h"

#ifdef __x86_64__
namespace xelvantis {

using T4Limbs = std::array<TLimb, 4>;
using T8Limbs = std::array<TLimb, 8>;

// The 512-bit product of two 256-bit numbers, least significant limb first, with mulx and the two
// carry chains of adcx and adox: only for processors that have them (cfWideMultiply). Inlined, the
// product stays in registers for the reduction that follows. It takes all but two of the registers,
// so it names what it reads as any memory: an unoptimised or instrumented build would want more to
// address the operands themselves.
[[gnu::always_inline]] inline T8Limbs MultiplyWide(const T4Limbs& a, const T4Limbs& b) {
  TLimb t0, t1, t2, t3, t4, t5, t6, t7, low, high, zero;
  // clang-format off
  asm("movq 0(%[a]), %%rdx\n\t"
      "mulxq 0(%[b]), %[t0], %[t1]\n\t"
      "mulxq 8(%[b]), %[low], %[t2]\n\t"
      "addq %[low], %[t1]\n\t"
      "mulxq 16(%[b]), %[low], %[t3]\n\t"
      "adcq %[low], %[t2]\n\t"
      "mulxq 24(%[b]), %[low], %[t4]\n\t"
      "adcq %[low], %[t3]\n\t"
      "adcq $0, %[t4]\n\t"
// Adds a[offset / 8] * b to the five limbs from r0 up: the low halves of the limb products on the
// carry chain, their high halves on the overflow chain.
#define XELVANTIS_WIDE_ROW(offset, r0, r1, r2, r3, r4) \
      "movq " #offset "(%[a]), %%rdx\n\t" \
      "xorl %k[zero], %k[zero]\n\t" \
      "mulxq 0(%[b]), %[low], %[high]\n\t" \
      "adcxq %[low], %[" #r0 "]\n\t" \
      "adoxq %[high], %[" #r1 "]\n\t" \
      "mulxq 8(%[b]), %[low], %[high]\n\t" \
      "adcxq %[low], %[" #r1 "]\n\t" \
      "adoxq %[high], %[" #r2 "]\n\t" \
      "mulxq 16(%[b]), %[low], %[high]\n\t" \
      "adcxq %[low], %[" #r2 "]\n\t" \
      "adoxq %[high], %[" #r3 "]\n\t" \
      "mulxq 24(%[b]), %[low], %[" #r4 "]\n\t" \
      "adcxq %[low], %[" #r3 "]\n\t" \
      "adoxq %[zero], %[" #r4 "]\n\t" \
      "adcxq %[zero], %[" #r4 "]\n\t"
      XELVANTIS_WIDE_ROW(8, t1, t2, t3, t4, t5)
      XELVANTIS_WIDE_ROW(16, t2, t3, t4, t5, t6)
      XELVANTIS_WIDE_ROW(24, t3, t4, t5, t6, t7)
#undef XELVANTIS_WIDE_ROW
      : [t0] "=&r"(t0), [t1] "=&r"(t1), [t2] "=&r"(t2), [t3] "=&r"(t3), [t4] "=&r"(t4),
        [t5] "=&r"(t5), [t6] "=&r"(t6), [t7] "=&r"(t7),
        [low] "=&r"(low), [high] "=&r"(high), [zero] "=&r"(zero)
      : [a] "r"(a.data()), [b] "r"(b.data())
      : "rdx", "cc", "memory");
  // clang-format on
  return {t0, t1, t2, t3, t4, t5, t6, t7};
}

// The square of a 256-bit number in the same way: each product of two different limbs once, then
// doubled, then the squares of the limbs.
[[gnu::always_inline]] inline T8Limbs SquareWide(const T4Limbs& a) {
  TLimb t0, t1, t2, t3, t4, t5, t6, t7, low, high, other;
  asm("movq 0(%[a]), %%rdx\n\t"
      "mulxq 8(%[a]), %[t1], %[t2]\n\t"
      "mulxq 16(%[a]), %[low], %[t3]\n\t"
      "addq %[low], %[t2]\n\t"
      "mulxq 24(%[a]), %[low], %[t4]\n\t"
      "adcq %[low], %[t3]\n\t"
      "movq 8(%[a]), %%rdx\n\t"
      "mulxq 24(%[a]), %[low], %[t5]\n\t"
      "adcq %[low], %[t4]\n\t"
      "adcq $0, %[t5]\n\t"
      "mulxq 16(%[a]), %[low], %[high]\n\t"
      "movq 16(%[a]), %%rdx\n\t"
      "mulxq 24(%[a]), %[other], %[t6]\n\t"
      "addq %[low], %[t3]\n\t"
      "adcq %[high], %[t4]\n\t"
      "adcq %[other], %[t5]\n\t"
      "adcq $0, %[t6]\n\t"
      "xorl %k[t7], %k[t7]\n\t"
      "addq %[t1], %[t1]\n\t"
      "adcq %[t2], %[t2]\n\t"
      "adcq %[t3], %[t3]\n\t"
      "adcq %[t4], %[t4]\n\t"
      "adcq %[t5], %[t5]\n\t"
      "adcq %[t6], %[t6]\n\t"
      "adcq $0, %[t7]\n\t"
      "movq 0(%[a]), %%rdx\n\t"
      "mulxq %%rdx, %[t0], %[high]\n\t"
      "addq %[high], %[t1]\n\t"
      "movq 8(%[a]), %%rdx\n\t"
      "mulxq %%rdx, %[low], %[high]\n\t"
      "adcq %[low], %[t2]\n\t"
      "adcq %[high], %[t3]\n\t"
      "movq 16(%[a]), %%rdx\n\t"
      "mulxq %%rdx, %[low], %[high]\n\t"
      "adcq %[low], %[t4]\n\t"
      "adcq %[high], %[t5]\n\t"
      "movq 24(%[a]), %%rdx\n\t"
      "mulxq %%rdx, %[low], %[high]\n\t"
      "adcq %[low], %[t6]\n\t"
      "adcq %[high], %[t7]\n\t"
      : [t0] "=&r"(t0), [t1] "=&r"(t1), [t2] "=&r"(t2), [t3] "=&r"(t3), [t4] "=&r"(t4),
        [t5] "=&r"(t5), [t6] "=&r"(t6), [t7] "=&r"(t7), [low] "=&r"(low), [high] "=&r"(high),
        [other] "=&r"(other)
      : [a] "r"(a.data()), "m"(a)
      : "rdx", "cc");
  return {t0, t1, t2, t3, t4, t5, t6, t7};
}

// Whether MontgomeryReduceWide can have its registers: an unoptimised build, or the address
// sanitizer's, keeps more for the frame of each call and leaves too few.
#if defined(__SANITIZE_ADDRESS__) || !defined(__OPTIMIZE__)
inline constexpr bool kReduceWideInRegisters = false;
#elif defined(__has_feature)
inline constexpr bool kReduceWideInRegisters = !__has_feature(address_sanitizer);
#else
inline constexpr bool kReduceWideInRegisters = true;
#endif

// t / 2^256 modulo an odd M of four limbs, for t below 2^256 * M: four rounds that each add the
// multiple of M that clears the lowest limb left, on the two carry chains. Returns the four limbs
// above and sets `top` to the limb carried out of them; the whole is below 2M.
[[gnu::always_inline]] inline T4Limbs MontgomeryReduceWide(const T8Limbs& t, const TLimb* modulus,
                                                           TLimb negated_inverse, TLimb& top) {
  auto [t0, t1, t2, t3, t4, t5, t6, t7] = t;
  TLimb low, high, zero, carry = 0;
  // clang-format off
  asm(
// Adds y * M to the limbs from r0 up, for y = r0 * -1 / M, and carries both chains to the top.
#define XELVANTIS_REDUCE_ROW(r0, r1, r2, r3, r4, carries) \
      "movq %[" #r0 "], %%rdx\n\t" \
      "imulq %[inverse], %%rdx\n\t" \
      "xorl %k[zero], %k[zero]\n\t" \
      "mulxq 0(%[m]), %[low], %[high]\n\t" \
      "adcxq %[low], %[" #r0 "]\n\t" \
      "adoxq %[high], %[" #r1 "]\n\t" \
      "mulxq 8(%[m]), %[low], %[high]\n\t" \
      "adcxq %[low], %[" #r1 "]\n\t" \
      "adoxq %[high], %[" #r2 "]\n\t" \
      "mulxq 16(%[m]), %[low], %[high]\n\t" \
      "adcxq %[low], %[" #r2 "]\n\t" \
      "adoxq %[high], %[" #r3 "]\n\t" \
      "mulxq 24(%[m]), %[low], %[high]\n\t" \
      "adcxq %[low], %[" #r3 "]\n\t" \
      "adoxq %[high], %[" #r4 "]\n\t" \
      "adcxq %[zero], %[" #r4 "]\n\t" carries
#define XELVANTIS_CARRY(r) "adoxq %[zero], %[" #r "]\n\tadcxq %[zero], %[" #r "]\n\t"
      XELVANTIS_REDUCE_ROW(t0, t1, t2, t3, t4,
                           XELVANTIS_CARRY(t5) XELVANTIS_CARRY(t6) XELVANTIS_CARRY(t7)
                           XELVANTIS_CARRY(carry))
      XELVANTIS_REDUCE_ROW(t1, t2, t3, t4, t5,
                           XELVANTIS_CARRY(t6) XELVANTIS_CARRY(t7) XELVANTIS_CARRY(carry))
      XELVANTIS_REDUCE_ROW(t2, t3, t4, t5, t6, XELVANTIS_CARRY(t7) XELVANTIS_CARRY(carry))
      XELVANTIS_REDUCE_ROW(t3, t4, t5, t6, t7, XELVANTIS_CARRY(carry))
#undef XELVANTIS_CARRY
#undef XELVANTIS_REDUCE_ROW
      : [t0] "+&r"(t0), [t1] "+&r"(t1), [t2] "+&r"(t2), [t3] "+&r"(t3), [t4] "+&r"(t4),
        [t5] "+&r"(t5), [t6] "+&r"(t6), [t7] "+&r"(t7), [carry] "+&r"(carry),
        [low] "=&r"(low), [high] "=&r"(high), [zero] "=&r"(zero)
      : [m] "r"(modulus), [inverse] "m"(negated_inverse),
        "m"(*reinterpret_cast<const T4Limbs*>(modulus))
      : "rdx", "cc");
  // clang-format on
  top = carry;
  return {t4, t5, t6, t7};
}

}  // namespace xelvantis
#endif
