#pragma once

// What the processor paths of TMontgomeryModulus share: the powers by windows, which each path
// runs with its own product, and the form of residues in 52-bit digits with the powers in it,
// which run with the kernels of a processor path (montgomery_ifma.cpp) or with any other set of
// them. Not part of the library's face.

#include <algorithm>
#include <array>
#include <utility>

#include "security/core/bigint/montgomery.h"

namespace xelvantis::montgomery {

inline int WindowBits(int exponent_bits) {
  if (exponent_bits <= 32) return 1;
  return exponent_bits <= 256 ? 4 : 5;
}

// The powers 0 to count - 1 of base, each of `size` words, by multiply(result, a, b).
template <class TMultiply>
TLimbs PowerTable(size_t size, const TLimb* one, const TLimb* base, size_t count,
                  const TMultiply& multiply) {
  TLimbs powers(count * size);
  const auto power = [&](size_t index) { return &powers[index * size]; };
  std::copy(one, one + size, power(0));
  std::copy(base, base + size, power(1));
  for (size_t i = 2; i < count; ++i) multiply(power(i), power(i - 1), power(1));
  return powers;
}

// base^exponent from the low `bits` bits of the exponent, for kParts residues side by side, of
// `size` words in all, each with its own exponent. Given the residue of 1, a product
// multiply(result, a, b) and gather(result, table, count, indices), which copies part p of entry
// indices[p] of the `count` in the table and reads them all.
template <size_t kParts, class TMultiply, class TGather>
void PowerInWindows(size_t size, const TLimb* one, const TLimb* base, TLimb* result,
                    const TMultiply& multiply, const TGather& gather,
                    const std::array<TLimbView, kParts>& exponents, size_t bits) {
  const auto window = static_cast<size_t>(WindowBits(static_cast<int>(bits)));
  const size_t power_count = size_t{1} << window;
  const TLimbs powers = PowerTable(size, one, base, power_count, multiply);
  const auto power = [&](size_t index) { return &powers[index * size]; };

  const auto bit = [&](TLimbView exponent, size_t index) -> TLimb {
    const size_t limb = index / kLimbBits;
    return index < bits && limb < exponent.size() ? exponent[limb] >> (index % kLimbBits) & 1 : 0;
  };
  TLimbs accumulator(power(0), power(1));
  TLimbs entry(size);
  for (size_t start = (bits + window - 1) / window * window; start > 0;) {
    start -= window;
    std::array<TLimb, kParts> digits{};
    for (size_t i = window; i-- > 0;) {
      multiply(accumulator.data(), accumulator.data(), accumulator.data());
      for (size_t part = 0; part < kParts; ++part) {
        digits[part] = digits[part] << 1 | bit(exponents[part], start + i);
      }
    }
    gather(entry.data(), powers.data(), power_count, digits.data());
    multiply(accumulator.data(), accumulator.data(), entry.data());
  }
  std::copy(accumulator.begin(), accumulator.end(), result);
}

// base^exponent for a public exponent above zero, for residues of `size` words, given a product
// multiply(result, a, b): the steps follow the exponent's bits. The top window, whose highest bit
// is set, starts the accumulator, so no product is spent on the residue of 1.
template <class TMultiply>
void PowerByPublicBits(size_t size, const TLimb* base, const TBigInteger& exponent, TLimb* result,
                       const TMultiply& multiply) {
  const int bits = exponent.BitCount();
  const int window = WindowBits(bits);
  // Power 0 is never read: a window of zeros multiplies by nothing.
  const TLimbs powers = PowerTable(size, base, base, size_t{1} << window, multiply);
  const auto power = [&](size_t index) { return &powers[index * size]; };
  const auto bit_at = [&](int bit) { return size_t{exponent.TestBit(static_cast<size_t>(bit))}; };

  int bit = (bits - 1) / window * window;  // The lowest bit of the top window.
  size_t digit = 0;
  for (int i = bits - 1; i >= bit; --i) digit = digit << 1 | bit_at(i);
  TLimbs accumulator(power(digit), power(digit) + size);
  digit = 0;
  while (bit-- > 0) {
    multiply(accumulator.data(), accumulator.data(), accumulator.data());
    digit = digit << 1 | bit_at(bit);
    if (bit % window == 0 && digit != 0) {
      multiply(accumulator.data(), accumulator.data(), power(std::exchange(digit, 0)));
    }
  }
  std::copy(accumulator.begin(), accumulator.end(), result);
}

// Residues modulo M of L limbs held in 5L / 4 digits of 52 bits, for a 52-bit multiply-add on
// vectors of four lanes, with R = 2^(65L). A product is only brought below 2M: for inputs below 2M
// it is below (4M^2 + R * M) / R < 2M, as 4M < R, so no step needs a conditional subtraction, and
// the one reduction below M comes at the end.
constexpr unsigned kDigitBits = 52;
constexpr TLimb kDigitMask = (TLimb{1} << kDigitBits) - 1;
constexpr size_t kLanes = 4;

constexpr size_t DigitsFor(size_t limbs) { return limbs * 5 / 4; }

constexpr size_t kSecretDigitLimbs = 16;  // The primes of RSA-2048.
constexpr size_t kPublicDigitLimbs = 32;  // Its modulus.
constexpr size_t kSecretDigits = DigitsFor(kSecretDigitLimbs);
constexpr size_t kPublicDigits = DigitsFor(kPublicDigitLimbs);

template <size_t kCount>
struct TDigitModulus {
  std::array<TLimb, kCount> Digits;
  std::array<TLimb, kCount> Next;  // Digits moved down by one: digit i is that of M at i + 1.
  TLimb NegatedInverse;            // -1 / M modulo 2^52.
};

// multiply(moduli, result, a, b): a * b / R, below 2M for a and b below 2M, for parts side by
// side, each modulo its own modulus.
template <size_t kCount>
using TDigitMultiply = void (*)(const TDigitModulus<kCount>* moduli, TLimb* result, const TLimb* a,
                                const TLimb* b);
// gather(result, table, count, indices): copies part p of entry indices[p] of the `count` in the
// table into `result`, reading every entry.
using TDigitGather = void (*)(TLimb* result, const TLimb* table, size_t count,
                              const TLimb* indices);

// The kernels of one way to compute in digits. Element p - 1 of each array serves p parts.
struct TDigitKernels {
  std::array<TDigitMultiply<kSecretDigits>, 2> SecretMultiply;
  std::array<TDigitGather, 2> SecretGather;
  TDigitMultiply<kPublicDigits> PublicMultiply;
};

#ifdef __x86_64__
// The processor's 52-bit multiply-add (AVX-512 IFMA and VL), for where UseCpuFeature says so.
extern const TDigitKernels kIfmaDigitKernels;
#endif

// The powers of TMontgomeryModulus, in digits by the given kernels. Each gives what the member of
// that name gives.
struct TDigitPowers {
  using TPowerTask = TMontgomeryModulus::TPowerTask;

  // SecretPower for each of kParts (1 or 2) moduli of kSecretDigitLimbs limbs, side by side; all
  // tasks have the same Bits.
  template <size_t kParts>
  static void SecretPowers(const TDigitKernels& kernels,
                           const std::array<const TMontgomeryModulus*, kParts>& moduli,
                           const std::array<TPowerTask, kParts>& tasks);
  // PublicPower modulo a modulus of kPublicDigitLimbs limbs.
  static void PublicPower(const TDigitKernels& kernels, const TMontgomeryModulus& modulus,
                          TLimb* result, const TLimb* base, const TBigInteger& exponent);

 private:
  // Brings the bases, residues modulo moduli of kLimbCount limbs, into digits, runs
  // power(size, one, base, result, multiply) on them side by side with the kernel as the product,
  // and brings the results back.
  template <size_t kLimbCount, size_t kParts, class TPower>
  static void InDigits(TDigitMultiply<DigitsFor(kLimbCount)> kernel,
                       const std::array<const TMontgomeryModulus*, kParts>& moduli,
                       const std::array<const TLimb*, kParts>& bases,
                       const std::array<TLimb*, kParts>& results, const TPower& power);
  // Reduces a value below 2M, of Size() limbs and the carry out of them, below M.
  static void ReduceOnce(const TMontgomeryModulus& modulus, TLimb* result, const TLimb* value,
                         TLimb carry);
};

}  // namespace xelvantis::montgomery
