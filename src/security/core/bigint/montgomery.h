#pragma once

#include "crypto/cpu.h"
#include "security/core/bigint/big_integer.h"

namespace xelvantis {

namespace montgomery {
struct TDigitPowers;
}

// Arithmetic modulo one odd number M on residues of Size() limbs in Montgomery form, where x is
// held as x * R mod M with R = 2^(64 * Size()). Immutable, so threads may share one.
//
// Add, Subtract, Multiply and Square allocate nothing and take no branch or index from their
// operands. Their result may be one of the operands.
class TMontgomeryModulus {
 public:
  // Raises seInvalidInputArgs unless Supports(modulus).
  explicit TMontgomeryModulus(TBigInteger modulus);
  // Whether the number is positive, odd and of at most 16384 bits.
  static bool Supports(const TBigInteger& modulus);

  const TBigInteger& Value() const { return modulus_; }
  size_t Size() const { return modulus_.Limbs().size(); }

  // Brings any integer into Montgomery form, and a residue back.
  void Import(TLimb* result, const TBigInteger& value) const;
  TBigInteger Export(const TLimb* residue) const;
  // Likewise for a number of any length, least significant limb first, and a residue back as
  // Size() limbs. Neither takes a branch or an index from the limbs' values.
  void ImportLimbs(TLimb* result, TLimbView value) const;
  void ExportLimbs(TLimb* plain, const TLimb* residue) const;
  // The residue of a number drawn from the system's source, uniform to within 2^-(64 * Size()).
  // A secret, which the constant-time checks mark so.
  void DrawResidue(TLimb* result) const;

  void Add(TLimb* result, const TLimb* a, const TLimb* b) const {
    Kernels().Add(*this, result, a, b);
  }
  void Subtract(TLimb* result, const TLimb* a, const TLimb* b) const {
    Kernels().Subtract(*this, result, a, b);
  }
  // a * b / R mod M. One of the two need not be below M.
  void Multiply(TLimb* result, const TLimb* a, const TLimb* b) const {
    Kernels().Multiply(*this, result, a, b);
  }
  void Square(TLimb* result, const TLimb* a) const { Kernels().Square(*this, result, a, a); }

  // The residue of 1 / value for a public number below M, in variable time. Raises
  // seValueHasNoInverse when the two share a factor.
  void PublicInverse(TLimb* result, TLimbView value) const;

  // Marks M and what is derived from it secret for the constant-time checks
  // (crypto/secret_marks.h).
  void MarkSecret() const;

  // base^exponent mod M for an exponent that is not negative, in variable time.
  TBigInteger ModPow(const TBigInteger& base, const TBigInteger& exponent) const;
  // The residue base^exponent for a public exponent that is not negative: the steps follow the
  // exponent's bits, and none takes a branch or an index from the base.
  void PublicPower(TLimb* result, const TLimb* base, const TBigInteger& exponent) const;
  // The residue base^exponent, from the low `bits` bits of the exponent (limbs beyond its end
  // count as zero). Takes no branch and no memory index from the base or from those bits: every
  // power in its table is read for each window.
  void SecretPower(TLimb* result, const TLimb* base, TLimbView exponent, size_t bits) const;

  // What SecretPower takes.
  struct TPowerTask {
    TLimb* Result;
    const TLimb* Base;
    TLimbView Exponent;
    size_t Bits;
  };
  // SecretPower modulo `first` and modulo `second`, together where that is faster.
  static void SecretPowers(const TMontgomeryModulus& first, const TPowerTask& first_task,
                           const TMontgomeryModulus& second, const TPowerTask& second_task);

 private:
  // The powers in 52-bit digits (montgomery_paths.h) start from M's constants and end with its
  // reduction.
  friend struct montgomery::TDigitPowers;

  using TKernel = void (*)(const TMontgomeryModulus&, TLimb*, const TLimb*, const TLimb*);
  struct TKernels {
    TKernel Add, Subtract, Multiply, Square;
    void (*Gather)(const TMontgomeryModulus&, TLimb*, const TLimb*, size_t, TLimb);
  };
  template <size_t kSize>
  struct TSized;

  // The portable kernels for residues of `size` limbs, or those for processors with the wide
  // multiply, if any.
  static const TKernels* KernelsFor(size_t size, bool wide);
  const TKernels& Kernels() const {
    return wide_kernels_ != nullptr && UseCpuFeature(cfWideMultiply) ? *wide_kernels_ : *kernels_;
  }

  TBigInteger modulus_;
  TLimb negated_inverse_;  // -1 / M modulo 2^64.
  TLimbs r_squared_;
  const TKernels* kernels_;
  const TKernels* wide_kernels_;  // Null where there are none.
};

}  // namespace xelvantis
