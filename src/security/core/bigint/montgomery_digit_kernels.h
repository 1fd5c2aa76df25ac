#pragma once

// The kernels in 52-bit digits, written against the operations of TLanes on vectors of four
// 64-bit lanes, one a processor instruction:
//
//   TVector                                    the vector
//   Zero(), Broadcast(x)                       all lanes 0, all lanes x
//   Load(digits), Store(digits, v)             four digits from memory and back
//   MoveDown(high, low)                        lanes 1 to 3 of low, then lane 0 of high
//   MultiplyAddLow(sum, a, b)                  each lane of sum plus the low 52 bits of the
//   MultiplyAddHigh(sum, a, b)                   product of a's and b's low 52 bits, or its high 52
//   SecondLane(v)                              lane 1
//   Or(a, b), And(a, b)                        bitwise
//
// A file that includes this defines XELVANTIS_DIGIT_TARGET first, the attribute that lets the
// kernels use its lanes' instructions (empty for lanes that need none). The kernels are that
// file's own, so that two files may give them different targets.

#include "security/core/bigint/montgomery_paths.h"

#ifndef XELVANTIS_DIGIT_TARGET
#error "define XELVANTIS_DIGIT_TARGET, the target of the lanes' instructions"
#endif

namespace xelvantis::montgomery {
namespace {

// a * b / R, below 2M for a and b below 2M, in kCount digits, for kParts products side by side,
// each with its own modulus: the parts are independent chains, which the processor overlaps. A
// digit of b at a time, the sum gains a * b_i and the multiple y of M that clears its low digit,
// and moves down a digit. The low digit of the sum is kept in a general register, where y is found
// without waiting on the vectors; lane 0 of the vectors is never read.
template <class TLanes, size_t kCount, size_t kParts>
[[XELVANTIS_DIGIT_TARGET]] void MultiplyDigits(const TDigitModulus<kCount>* moduli, TLimb* result,
                                               const TLimb* a, const TLimb* b) {
  using TVector = typename TLanes::TVector;
  constexpr size_t kDigitCount = kCount;
  constexpr size_t kVectors = kCount / kLanes;
  const TVector zero = TLanes::Zero();
  TVector a_low[kParts][kVectors], a_next[kParts][kVectors], sum[kParts][kVectors];
  TLimb sum_low[kParts];
#pragma GCC unroll 2
  for (size_t part = 0; part < kParts; ++part) {
    const TLimb* factor = a + part * kDigitCount;
#pragma GCC unroll 8
    for (size_t k = 0; k < kVectors; ++k) {
      a_low[part][k] = TLanes::Load(factor + k * kLanes);
      sum[part][k] = zero;
    }
#pragma GCC unroll 8
    for (size_t k = 0; k < kVectors; ++k) {
      a_next[part][k] =
          TLanes::MoveDown(k + 1 < kVectors ? a_low[part][k + 1] : zero, a_low[part][k]);
    }
    sum_low[part] = 0;
  }
  const auto low = [](TDoubleLimb product) { return static_cast<TLimb>(product) & kDigitMask; };
  const auto high = [](TDoubleLimb product) { return static_cast<TLimb>(product >> kDigitBits); };
  for (size_t i = 0; i < kDigitCount; ++i) {
#pragma GCC unroll 2
    for (size_t part = 0; part < kParts; ++part) {
      const TDigitModulus<kCount>& m = moduli[part];
      const TLimb* factor = a + part * kDigitCount;
      const TLimb digit = b[part * kDigitCount + i];
      const TDoubleLimb a0b = TDoubleLimb{factor[0]} * digit;
      const TDoubleLimb a1b = TDoubleLimb{factor[1]} * digit;
      const TLimb low_digit = sum_low[part] + low(a0b);
      // What the next low digit takes from the sum and from a, before y is known.
      const TLimb next_low = TLanes::SecondLane(sum[part][0]) + low(a1b) + high(a0b);
      const TLimb y = low_digit * m.NegatedInverse & kDigitMask;
      const TDoubleLimb m0y = TDoubleLimb{m.Digits[0]} * y, m1y = TDoubleLimb{m.Digits[1]} * y;
      const TLimb carry = (low_digit + low(m0y)) >> kDigitBits;
      sum_low[part] = next_low + (low(m1y) + high(m0y) + carry);
      const TVector bi = TLanes::Broadcast(digit);
      const TVector yi = TLanes::Broadcast(y);
#pragma GCC unroll 8
      for (size_t k = 0; k < kVectors; ++k) {
        const TVector moved =
            TLanes::MoveDown(k + 1 < kVectors ? sum[part][k + 1] : zero, sum[part][k]);
        const TVector with_a = TLanes::MultiplyAddHigh(
            TLanes::MultiplyAddLow(moved, a_next[part][k], bi), a_low[part][k], bi);
        sum[part][k] = TLanes::MultiplyAddHigh(
            TLanes::MultiplyAddLow(with_a, TLanes::Load(&m.Next[k * kLanes]), yi),
            TLanes::Load(&m.Digits[k * kLanes]), yi);
      }
    }
  }
#pragma GCC unroll 2
  for (size_t part = 0; part < kParts; ++part) {
    std::array<TLimb, kCount> digits;
#pragma GCC unroll 8
    for (size_t k = 0; k < kVectors; ++k) TLanes::Store(&digits[k * kLanes], sum[part][k]);
    digits[0] = sum_low[part];
    TLimb carry = 0;
    for (size_t i = 0; i < kDigitCount; ++i) {
      const TLimb digit = digits[i] + carry;
      result[part * kDigitCount + i] = digit & kDigitMask;
      carry = digit >> kDigitBits;
    }
  }
}

// Copies part p of entry indices[p] of the `count` in `table` into `result`, reading every entry.
template <class TLanes, size_t kCount, size_t kParts>
[[XELVANTIS_DIGIT_TARGET]] void GatherDigits(TLimb* result, const TLimb* table, size_t count,
                                             const TLimb* indices) {
  using TVector = typename TLanes::TVector;
  constexpr size_t kDigitCount = kCount;
  constexpr size_t kVectors = kCount / kLanes;
  constexpr size_t kEntryVectors = kParts * kVectors;
  TVector gathered[kEntryVectors];
  for (TVector& vector : gathered) vector = TLanes::Zero();
  for (size_t entry = 0; entry < count; ++entry, table += kParts * kDigitCount) {
#pragma GCC unroll 2
    for (size_t part = 0; part < kParts; ++part) {
      const TVector take = TLanes::Broadcast(limbs::MaskIfEqual(entry, indices[part]));
#pragma GCC unroll 8
      for (size_t k = part * kVectors; k < (part + 1) * kVectors; ++k) {
        gathered[k] = TLanes::Or(gathered[k], TLanes::And(TLanes::Load(table + k * kLanes), take));
      }
    }
  }
  for (size_t k = 0; k < kEntryVectors; ++k) TLanes::Store(result + k * kLanes, gathered[k]);
}

// The kernels of every width and count of parts that TDigitPowers takes, on TLanes.
template <class TLanes>
constexpr TDigitKernels kDigitKernelsOf{
    .SecretMultiply = {MultiplyDigits<TLanes, kSecretDigits, 1>,
                       MultiplyDigits<TLanes, kSecretDigits, 2>},
    .SecretGather = {GatherDigits<TLanes, kSecretDigits, 1>,
                     GatherDigits<TLanes, kSecretDigits, 2>},
    .PublicMultiply = MultiplyDigits<TLanes, kPublicDigits, 1>,
};

}  // namespace
}  // namespace xelvantis::montgomery
