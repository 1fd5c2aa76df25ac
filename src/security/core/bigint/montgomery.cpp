#include "security/core/bigint/montgomery.h"

#include <algorithm>
#include <array>
#include <bit>
#include <utility>

#ifdef __x86_64__
#include <immintrin.h>
#endif

#include "crypto/cpu.h"
#include "crypto/error.h"
#include "crypto/random/system_random.h"
#include "crypto/secret_marks.h"

#ifdef __clang__
// Unrolling is a hint here: some loops have no fixed count, and instrumented builds keep others.
#pragma clang diagnostic ignored "-Wpass-failed"
#endif

namespace xelvantis {
namespace {

constexpr size_t kMaxSize = 16384 / kLimbBits;
constexpr size_t kAnySize = 0;

// The sum of the limb products in one column of a long multiplication.
class TColumn {
 public:
  void AddProduct(TLimb a, TLimb b) {
    const TDoubleLimb product = TDoubleLimb{a} * b;
    Add(limbs::Low(product), limbs::High(product), 0);
  }
  void Add(const TColumn& other) { Add(other.low_, other.middle_, other.high_); }
  TLimb Low() const { return low_; }
  // Returns the column's digit and keeps its carry.
  TLimb Next() { return std::exchange(low_, std::exchange(middle_, std::exchange(high_, 0))); }

 private:
  void Add(TLimb low, TLimb middle, TLimb high) {
#ifdef __x86_64__
    // Compilers do not find this carry chain, and the inner loops take twice as long without it.
    asm("addq %3, %0\n\tadcq %4, %1\n\tadcq %5, %2"
        : "+&r"(low_), "+&r"(middle_), "+r"(high_)
        : "r"(low), "r"(middle), "re"(high)
        : "cc");
#else
    TLimb carry = 0;
    low_ = limbs::AddWithCarry(low_, low, carry);
    middle_ = limbs::AddWithCarry(middle_, middle, carry);
    high_ += high + carry;
#endif
  }

  TLimb low_ = 0;
  TLimb middle_ = 0;
  TLimb high_ = 0;
};

TLimb NegatedInverse(TLimb odd) {
  // An odd number is its own inverse modulo 8, and each Newton step doubles the correct bits.
  TLimb inverse = odd;
  for (unsigned bits = 3; bits < kLimbBits; bits *= 2) inverse *= 2 - odd * inverse;
  return 0 - inverse;
}

int WindowBits(int exponent_bits) {
  if (exponent_bits <= 32) return 1;
  return exponent_bits <= 256 ? 4 : 5;
}

// All ones for the entry that is `index`, else zero, without a branch.
TLimb EntryMask(TLimb entry, TLimb index) { return limbs::MaskIfEqual(entry, index); }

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

// base^exponent for a public exponent, for residues of `size` words, given the residue of 1 and a
// product multiply(result, a, b): the steps follow the exponent's bits.
template <class TMultiply>
void PowerByPublicBits(size_t size, const TLimb* one, const TLimb* base,
                       const TBigInteger& exponent, TLimb* result, const TMultiply& multiply) {
  const int window = WindowBits(exponent.BitCount());
  const TLimbs powers = PowerTable(size, one, base, size_t{1} << window, multiply);
  const auto power = [&](size_t index) { return &powers[index * size]; };

  TLimbs accumulator(power(0), power(1));
  size_t digit = 0;
  for (int bit = exponent.BitCount() - 1; bit >= 0; --bit) {
    multiply(accumulator.data(), accumulator.data(), accumulator.data());
    digit = digit << 1 | exponent.TestBit(static_cast<size_t>(bit));
    if (bit % window == 0 && digit != 0) {
      multiply(accumulator.data(), accumulator.data(), power(std::exchange(digit, 0)));
    }
  }
  std::copy(accumulator.begin(), accumulator.end(), result);
}

// A product by the modulus's kernels, which square faster than they multiply.
auto ProductOf(const TMontgomeryModulus& modulus) {
  return [&modulus](TLimb* product, const TLimb* a, const TLimb* b) {
    if (a == b) return modulus.Square(product, a);
    modulus.Multiply(product, a, b);
  };
}

#ifdef __x86_64__
constexpr size_t kSecretDigitLimbs = 16;  // The primes of RSA-2048.
constexpr size_t kPublicDigitLimbs = 32;  // Its modulus.

// Residues modulo M of L limbs held in 5L / 4 digits of 52 bits, for the processor's 52-bit
// multiply-add, with R = 2^(65L). A product is only brought below 2M: for inputs below 2M it is
// below (4M^2 + R * M) / R < 2M, as 4M < R, so no step needs a conditional subtraction, and the
// one reduction below M comes at the end.
constexpr unsigned kDigitBits = 52;
constexpr TLimb kDigitMask = (TLimb{1} << kDigitBits) - 1;
constexpr size_t kLanes = 4;

constexpr size_t DigitsFor(size_t limbs) { return limbs * 5 / 4; }

template <size_t kCount>
struct TDigitModulus {
  std::array<TLimb, kCount> Digits;
  std::array<TLimb, kCount> Next;  // Digits moved down by one: digit i is that of M at i + 1.
  TLimb NegatedInverse;            // -1 / M modulo 2^52.
};

// The `digit_count` digits of a number of `count` limbs.
void LimbsToDigits(TLimb* digits, size_t digit_count, const TLimb* limbs, size_t count) {
  for (size_t i = 0; i < digit_count; ++i) {
    const size_t limb = i * kDigitBits / kLimbBits, shift = i * kDigitBits % kLimbBits;
    TLimb value = limb < count ? limbs[limb] >> shift : 0;
    if (shift > kLimbBits - kDigitBits && limb + 1 < count) {
      value |= limbs[limb + 1] << (kLimbBits - shift);
    }
    digits[i] = value & kDigitMask;
  }
}

// The `count` limbs of a number in digits of 52 bits, of which the limbs hold every bit.
void DigitsToLimbs(TLimb* limbs, size_t count, const TLimb* digits, size_t digit_count) {
  std::fill(limbs, limbs + count, 0);
  for (size_t i = 0; i < digit_count; ++i) {
    const size_t limb = i * kDigitBits / kLimbBits, shift = i * kDigitBits % kLimbBits;
    limbs[limb] |= digits[i] << shift;
    if (shift > kLimbBits - kDigitBits) limbs[limb + 1] |= digits[i] >> (kLimbBits - shift);
  }
}

[[gnu::target("avx512ifma,avx512vl"), gnu::always_inline]] inline __m256i LoadDigits(
    const TLimb* digits) {
  return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(digits));
}

[[gnu::target("avx512ifma,avx512vl"), gnu::always_inline]] inline void StoreDigits(TLimb* digits,
                                                                                   __m256i vector) {
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(digits), vector);
}

// a * b / R, below 2M for a and b below 2M, in kCount digits, for kParts products side by side,
// each with its own modulus: the parts are independent chains, which the processor overlaps. A
// digit of b at a time, the sum gains a * b_i and the multiple y of M that clears its low digit,
// and moves down a digit. The low digit of the sum is kept in a general register, where y is found
// without waiting on the vectors; lane 0 of the vectors is never read.
template <size_t kCount, size_t kParts>
[[gnu::target("avx512ifma,avx512vl")]] void MultiplyDigits(const TDigitModulus<kCount>* moduli,
                                                           TLimb* result, const TLimb* a,
                                                           const TLimb* b) {
  constexpr size_t kDigitCount = kCount;
  constexpr size_t kVectors = kCount / kLanes;
  const __m256i zero = _mm256_setzero_si256();
  __m256i a_low[kParts][kVectors], a_next[kParts][kVectors], sum[kParts][kVectors];
  TLimb sum_low[kParts];
#pragma GCC unroll 2
  for (size_t part = 0; part < kParts; ++part) {
    const TLimb* factor = a + part * kDigitCount;
#pragma GCC unroll 8
    for (size_t k = 0; k < kVectors; ++k) {
      a_low[part][k] = LoadDigits(factor + k * kLanes);
      sum[part][k] = zero;
    }
#pragma GCC unroll 8
    for (size_t k = 0; k < kVectors; ++k) {
      a_next[part][k] =
          _mm256_alignr_epi64(k + 1 < kVectors ? a_low[part][k + 1] : zero, a_low[part][k], 1);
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
      const TLimb next_low =
          static_cast<TLimb>(_mm256_extract_epi64(sum[part][0], 1)) + low(a1b) + high(a0b);
      const TLimb y = low_digit * m.NegatedInverse & kDigitMask;
      const TDoubleLimb m0y = TDoubleLimb{m.Digits[0]} * y, m1y = TDoubleLimb{m.Digits[1]} * y;
      const TLimb carry = (low_digit + low(m0y)) >> kDigitBits;
      sum_low[part] = next_low + (low(m1y) + high(m0y) + carry);
      const __m256i bi = _mm256_set1_epi64x(static_cast<long long>(digit));
      const __m256i yi = _mm256_set1_epi64x(static_cast<long long>(y));
#pragma GCC unroll 8
      for (size_t k = 0; k < kVectors; ++k) {
        const __m256i moved =
            _mm256_alignr_epi64(k + 1 < kVectors ? sum[part][k + 1] : zero, sum[part][k], 1);
        const __m256i with_a = _mm256_madd52hi_epu64(
            _mm256_madd52lo_epu64(moved, a_next[part][k], bi), a_low[part][k], bi);
        sum[part][k] = _mm256_madd52hi_epu64(
            _mm256_madd52lo_epu64(with_a, LoadDigits(&m.Next[k * kLanes]), yi),
            LoadDigits(&m.Digits[k * kLanes]), yi);
      }
    }
  }
#pragma GCC unroll 2
  for (size_t part = 0; part < kParts; ++part) {
    std::array<TLimb, kCount> digits;
#pragma GCC unroll 8
    for (size_t k = 0; k < kVectors; ++k) StoreDigits(&digits[k * kLanes], sum[part][k]);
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
template <size_t kCount, size_t kParts>
[[gnu::target("avx512ifma,avx512vl")]] void GatherDigits(TLimb* result, const TLimb* table,
                                                         size_t count, const TLimb* indices) {
  constexpr size_t kDigitCount = kCount;
  constexpr size_t kVectors = kCount / kLanes;
  constexpr size_t kEntryVectors = kParts * kVectors;
  __m256i gathered[kEntryVectors];
  for (__m256i& vector : gathered) vector = _mm256_setzero_si256();
  for (size_t entry = 0; entry < count; ++entry, table += kParts * kDigitCount) {
#pragma GCC unroll 2
    for (size_t part = 0; part < kParts; ++part) {
      const __m256i take =
          _mm256_set1_epi64x(static_cast<long long>(EntryMask(entry, indices[part])));
#pragma GCC unroll 8
      for (size_t k = part * kVectors; k < (part + 1) * kVectors; ++k) {
        gathered[k] =
            _mm256_or_si256(gathered[k], _mm256_and_si256(LoadDigits(table + k * kLanes), take));
      }
    }
  }
  for (size_t k = 0; k < kEntryVectors; ++k) StoreDigits(result + k * kLanes, gathered[k]);
}
#endif

}  // namespace

// The operations for a modulus of kSize limbs, known to the compiler so that it unrolls the loops.
template <size_t kSize>
struct TMontgomeryModulus::TSized {
  using TScratch = std::array<TLimb, kSize == kAnySize ? kMaxSize : kSize>;

  static size_t SizeOf(const TMontgomeryModulus& m) { return kSize == kAnySize ? m.Size() : kSize; }

  // Reduces a value below 2M, given as its limbs and the carry out of them.
  static void ReduceOnce(const TMontgomeryModulus& m, TLimb* result, const TScratch& value,
                         TLimb carry) {
    const TLimb* modulus = m.modulus_.Limbs().data();
    const size_t size = SizeOf(m);
    TLimb borrow = 0;
#pragma GCC unroll 16
    for (size_t i = 0; i < size; ++i) {
      result[i] = limbs::SubtractWithBorrow(value[i], modulus[i], borrow);
    }
    const TLimb keep = limbs::MaskOf(borrow & ~carry);
#pragma GCC unroll 16
    for (size_t i = 0; i < size; ++i) result[i] ^= (result[i] ^ value[i]) & keep;
  }

  static void Add(const TMontgomeryModulus& m, TLimb* result, const TLimb* a, const TLimb* b) {
    const size_t size = SizeOf(m);
    TScratch sum;
    TLimb carry = 0;
#pragma GCC unroll 16
    for (size_t i = 0; i < size; ++i) sum[i] = limbs::AddWithCarry(a[i], b[i], carry);
    ReduceOnce(m, result, sum, carry);
  }

  static void Subtract(const TMontgomeryModulus& m, TLimb* result, const TLimb* a, const TLimb* b) {
    const TLimb* modulus = m.modulus_.Limbs().data();
    const size_t size = SizeOf(m);
    TLimb borrow = 0;
#pragma GCC unroll 16
    for (size_t i = 0; i < size; ++i) {
      result[i] = limbs::SubtractWithBorrow(a[i], b[i], borrow);
    }
    const TLimb wrapped = limbs::MaskOf(borrow);
    TLimb carry = 0;
#pragma GCC unroll 16
    for (size_t i = 0; i < size; ++i) {
      result[i] = limbs::AddWithCarry(result[i], modulus[i] & wrapped, carry);
    }
  }

  // Adds a[i] * b[index - i] for i from `first` up to but not including `end`.
  [[gnu::always_inline]] static void AddProducts(TColumn& column, const TLimb* a, const TLimb* b,
                                                 size_t index, size_t first, size_t end) {
    if constexpr (kSize == kAnySize) {
      for (size_t i = first; i < end; ++i) column.AddProduct(a[i], b[index - i]);
    } else {
#pragma GCC unroll 16
      for (size_t i = first; i < end; ++i) column.AddProduct(a[i], b[index - i]);
    }
  }

  // Multiplies and reduces together, a column at a time. Each low column gains the multiple of M
  // that clears its digit; the high columns are the result.
  template <bool kSquare>
  static void Multiply(const TMontgomeryModulus& m, TLimb* result, const TLimb* a, const TLimb* b) {
    const TLimb* modulus = m.modulus_.Limbs().data();
    const size_t size = SizeOf(m);
    TScratch digits;  // First the factors of M; then, as each has had its last use, the result.
    TColumn column;
#pragma GCC unroll 32
    for (size_t index = 0; index < 2 * size; ++index) {
      const size_t first = index < size ? 0 : index - size + 1;
      TColumn products;
      if constexpr (kSquare) {
        AddProducts(products, a, a, index, first, (index + 1) / 2);
        products.Add(products);
        if (index % 2 == 0) products.AddProduct(a[index / 2], a[index / 2]);
      } else {
        AddProducts(products, a, b, index, first, std::min(index + 1, size));
      }
      column.Add(products);
      AddProducts(column, digits.data(), modulus, index, first, std::min(index, size));
      if (index < size) {
        digits[index] = column.Low() * m.negated_inverse_;
        column.AddProduct(digits[index], modulus[0]);
        column.Next();
      } else {
        digits[index - size] = column.Next();
      }
    }
    ReduceOnce(m, result, digits, column.Low());
  }

  // Copies residue `index` of the `count` in `table` into `result`, reading every one of them.
  static void Gather(const TMontgomeryModulus& m, TLimb* result, const TLimb* table, size_t count,
                     TLimb index) {
    const size_t size = SizeOf(m);
#pragma GCC unroll 16
    for (size_t i = 0; i < size; ++i) result[i] = 0;
    for (size_t entry = 0; entry < count; ++entry, table += size) {
      const TLimb take = EntryMask(entry, index);
#pragma GCC unroll 16
      for (size_t i = 0; i < size; ++i) result[i] |= table[i] & take;
    }
  }

  static constexpr TKernels kKernels{Add, Subtract, Multiply<false>, Multiply<true>, Gather};
};

const TMontgomeryModulus::TKernels* TMontgomeryModulus::KernelsFor(size_t size) {
  if (size == 4) return &TSized<4>::kKernels;    // P-256 and the order of Ed25519.
  if (size == 6) return &TSized<6>::kKernels;    // P-384.
  if (size == 9) return &TSized<9>::kKernels;    // P-521.
  if (size == 16) return &TSized<16>::kKernels;  // The primes of RSA-2048.
  if (size == 32) return &TSized<32>::kKernels;  // Its modulus.
  return &TSized<kAnySize>::kKernels;
}

bool TMontgomeryModulus::Supports(const TBigInteger& modulus) {
  return modulus.IsOdd() && !modulus.IsNegative() && modulus.Limbs().size() <= kMaxSize;
}

TMontgomeryModulus::TMontgomeryModulus(TBigInteger modulus) : modulus_(std::move(modulus)) {
  if (!Supports(modulus_)) throw EScError(seInvalidInputArgs);
  negated_inverse_ = NegatedInverse(modulus_.Limbs()[0]);
  r_squared_ =
      limbs::Divide(TBigInteger(1).ShiftLeft(2 * Size() * kLimbBits).Limbs(), modulus_.Limbs())
          .Remainder;
  r_squared_.resize(Size());
  kernels_ = KernelsFor(Size());
}

void TMontgomeryModulus::Import(TLimb* result, const TBigInteger& value) const {
  if (!value.IsNegative()) return ImportLimbs(result, value.Limbs());
  const TBigInteger reduced = value.Mod(modulus_);
  std::fill(std::copy(reduced.Limbs().begin(), reduced.Limbs().end(), result), result + Size(), 0);
  Multiply(result, result, r_squared_.data());
}

// By Horner's rule over chunks of Size() limbs c, from the top: the residue of v becomes that of
// v * R + c. A chunk is below R, which Multiply allows, and c * R^2 / R is c's residue.
void TMontgomeryModulus::ImportLimbs(TLimb* result, TLimbView value) const {
  const size_t size = Size();
  TLimbs chunk(size);
  std::fill(result, result + size, 0);
  for (size_t end = value.size(); end > 0;) {
    const size_t begin = (end - 1) / size * size;  // Chunks begin at multiples of Size().
    std::fill(std::copy(value.begin() + static_cast<ptrdiff_t>(begin),
                        value.begin() + static_cast<ptrdiff_t>(end), chunk.begin()),
              chunk.end(), 0);
    Multiply(chunk.data(), chunk.data(), r_squared_.data());
    if (end != value.size()) Multiply(result, result, r_squared_.data());
    Add(result, result, chunk.data());
    end = begin;
  }
}

void TMontgomeryModulus::ExportLimbs(TLimb* plain, const TLimb* residue) const {
  TLimbs one{1};
  one.resize(Size());
  Multiply(plain, one.data(), residue);
}

// Twice the width of M in random bits, reduced modulo M.
void TMontgomeryModulus::DrawResidue(TLimb* result) const {
  TLimbs drawn(2 * Size());
  const TByteSpan bytes(reinterpret_cast<uint8_t*>(drawn.data()), drawn.size() * sizeof(TLimb));
  RandomSource().Random(bytes);
  MarkAsSecret(bytes.data(), bytes.size());
  ImportLimbs(result, drawn);
}

// The binary extended Euclid on numbers of Size() limbs: u = x * value and v = y * value modulo M
// hold throughout, while u and v lose their factors of two and the smaller is taken from the
// larger, until one of them is 1.
void TMontgomeryModulus::PublicInverse(TLimb* result, TLimbView value) const {
  const size_t size = Size();
  const TLimb* modulus = modulus_.Limbs().data();
  if (value.size() > size) throw EScError(seInvalidInputArgs);
  TLimbs u(size), v(modulus, modulus + size), x(size), y(size);
  std::copy(value.begin(), value.end(), u.begin());
  x[0] = 1;
  const auto is_one = [&](const TLimbs& n) {
    return n[0] == 1 && std::all_of(n.begin() + 1, n.end(), [](TLimb limb) { return limb == 0; });
  };
  // Takes the factors of two out of n, up to 63 at a time, and divides f by as many modulo M: it
  // adds the multiple of M that clears that many low bits of f, then shifts both.
  const auto halve = [&](TLimbs& n, TLimbs& factor) {
    while ((n[0] & 1) == 0) {
      const auto bits = static_cast<unsigned>(n[0] == 0 ? kLimbBits - 1 : std::countr_zero(n[0]));
      const TLimb low_bits = (TLimb{1} << bits) - 1;
      const TLimb multiple = factor[0] * negated_inverse_ & low_bits;
      TLimb carry = 0;
      for (size_t i = 0; i < size; ++i) {
        const TDoubleLimb sum = TDoubleLimb{multiple} * modulus[i] + factor[i] + carry;
        factor[i] = limbs::Low(sum);
        carry = limbs::High(sum);
      }
      for (size_t i = 0; i < size; ++i) {
        const TLimb next_n = i + 1 < size ? n[i + 1] : 0;
        const TLimb next_factor = i + 1 < size ? factor[i + 1] : carry;
        n[i] = n[i] >> bits | next_n << (kLimbBits - bits);
        factor[i] = factor[i] >> bits | next_factor << (kLimbBits - bits);
      }
    }
  };
  // n -= m, and f -= g modulo M.
  const auto reduce = [&](TLimbs& n, const TLimbs& m, TLimbs& factor, const TLimbs& other) {
    Subtract(factor.data(), factor.data(), other.data());
    TLimb borrow = 0;
    for (size_t i = 0; i < size; ++i) n[i] = limbs::SubtractWithBorrow(n[i], m[i], borrow);
  };
  while (!is_one(u) && !is_one(v)) {
    if (std::all_of(u.begin(), u.end(), [](TLimb limb) { return limb == 0; })) {
      throw EScError(seValueHasNoInverse);
    }
    halve(u, x);
    halve(v, y);
    if (std::is_gteq(limbs::Compare(u, v))) {
      reduce(u, v, x, y);
    } else {
      reduce(v, u, y, x);
    }
  }
  ImportLimbs(result, is_one(u) ? x : y);
}

void TMontgomeryModulus::MarkSecret() const {
  MarkAsSecret(modulus_.Limbs().data(), modulus_.Limbs().size_bytes());
  MarkAsSecret(&negated_inverse_, sizeof(negated_inverse_));
  MarkAsSecret(r_squared_.data(), r_squared_.size() * sizeof(TLimb));
}

TBigInteger TMontgomeryModulus::Export(const TLimb* residue) const {
  TLimbs value(Size());
  ExportLimbs(value.data(), residue);
  return TBigInteger(std::move(value));
}

void TMontgomeryModulus::SecretPower(TLimb* result, const TLimb* base, TLimbView exponent,
                                     size_t bits) const {
#ifdef __x86_64__
  if (Size() == kSecretDigitLimbs && UseCpuFeature(cfMultiplyAdd52)) {
    return SecretPowersInDigits<1>({this}, {TPowerTask{result, base, exponent, bits}});
  }
#endif
  TLimbs one(Size());
  Import(one.data(), 1);
  PowerInWindows<1>(
      Size(), one.data(), base, result, ProductOf(*this),
      [this](TLimb* entry, const TLimb* table, size_t count, const TLimb* indices) {
        kernels_->Gather(*this, entry, table, count, indices[0]);
      },
      {exponent}, bits);
}

void TMontgomeryModulus::SecretPowers(const TMontgomeryModulus& first, const TPowerTask& first_task,
                                      const TMontgomeryModulus& second,
                                      const TPowerTask& second_task) {
#ifdef __x86_64__
  if (first.Size() == kSecretDigitLimbs && second.Size() == kSecretDigitLimbs &&
      first_task.Bits == second_task.Bits && UseCpuFeature(cfMultiplyAdd52)) {
    return SecretPowersInDigits<2>({&first, &second}, {first_task, second_task});
  }
#endif
  first.SecretPower(first_task.Result, first_task.Base, first_task.Exponent, first_task.Bits);
  second.SecretPower(second_task.Result, second_task.Base, second_task.Exponent, second_task.Bits);
}

#ifdef __x86_64__
template <size_t kParts>
void TMontgomeryModulus::SecretPowersInDigits(
    const std::array<const TMontgomeryModulus*, kParts>& moduli,
    const std::array<TPowerTask, kParts>& tasks) {
  std::array<TLimbView, kParts> exponents;
  std::array<const TLimb*, kParts> bases;
  std::array<TLimb*, kParts> results;
  for (size_t part = 0; part < kParts; ++part) {
    exponents[part] = tasks[part].Exponent;
    bases[part] = tasks[part].Base;
    results[part] = tasks[part].Result;
  }
  const size_t bits = tasks[0].Bits;
  InDigits<kSecretDigitLimbs, kParts>(moduli, bases, results, [&](auto&&... arguments) {
    PowerInWindows<kParts>(arguments..., exponents, bits);
  });
}

// The residue x * 2^(64L) becomes x * 2^(65L) by a product with 2^(66L) mod M, and comes back by
// one with 2^(64L) mod M, the residue of 1.
template <size_t kLimbCount, size_t kParts, class TPower>
void TMontgomeryModulus::InDigits(const std::array<const TMontgomeryModulus*, kParts>& moduli,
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
    std::copy(m.Digits.begin() + 1, m.Digits.end(), m.Next.begin());
    m.Next.back() = 0;
    m.NegatedInverse = modulus.negated_inverse_ & kDigitMask;

    const size_t offset = part * kCount;
    std::fill(limbs.begin(), limbs.end(), 0);
    limbs[2 * kLimbCount / kLimbBits] = TLimb{1} << (2 * kLimbCount % kLimbBits);
    modulus.Multiply(limbs.data(), modulus.r_squared_.data(), limbs.data());  // R^2 2^(2L) / R.
    LimbsToDigits(&into[offset], kCount, limbs.data(), kLimbCount);
    modulus.Import(limbs.data(), 1);
    LimbsToDigits(&out_of[offset], kCount, limbs.data(), kLimbCount);
    LimbsToDigits(&value[offset], kCount, bases[part], kLimbCount);
  }
  const auto multiply = [&digit_moduli](TLimb* product, const TLimb* a, const TLimb* b) {
    MultiplyDigits<kCount, kParts>(digit_moduli.data(), product, a, b);
  };
  multiply(one.data(), out_of.data(), into.data());
  multiply(value.data(), value.data(), into.data());
  power(value.size(), one.data(), value.data(), value.data(), multiply,
        GatherDigits<kCount, kParts>);
  multiply(value.data(), value.data(), out_of.data());

  for (size_t part = 0; part < kParts; ++part) {
    std::array<TLimb, kLimbCount + 1> wide;
    DigitsToLimbs(wide.data(), wide.size(), &value[part * kCount], kCount);
    typename TSized<kLimbCount>::TScratch low;
    std::copy(wide.begin(), wide.begin() + kLimbCount, low.begin());
    TSized<kLimbCount>::ReduceOnce(*moduli[part], results[part], low, wide[kLimbCount]);
  }
}
#endif

TBigInteger TMontgomeryModulus::ModPow(const TBigInteger& base, const TBigInteger& exponent) const {
  TLimbs residue(Size());
  Import(residue.data(), base);
  PublicPower(residue.data(), residue.data(), exponent);
  return Export(residue.data());
}

void TMontgomeryModulus::PublicPower(TLimb* result, const TLimb* base,
                                     const TBigInteger& exponent) const {
#ifdef __x86_64__
  if (Size() == kPublicDigitLimbs && UseCpuFeature(cfMultiplyAdd52)) {
    return InDigits<kPublicDigitLimbs, 1>(
        {this}, {base}, {result},
        [&](size_t size, const TLimb* one, const TLimb* from, TLimb* to, const auto& multiply,
            const auto&) { PowerByPublicBits(size, one, from, exponent, to, multiply); });
  }
#endif
  TLimbs one(Size());
  Import(one.data(), 1);
  PowerByPublicBits(Size(), one.data(), base, exponent, result, ProductOf(*this));
}

}  // namespace xelvantis
