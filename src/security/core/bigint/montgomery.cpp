#include "security/core/bigint/montgomery.h"

#include <algorithm>
#include <array>
#include <utility>

#include "crypto/error.h"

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

  static constexpr TKernels kKernels{Add, Subtract, Multiply<false>, Multiply<true>};
};

const TMontgomeryModulus::TKernels* TMontgomeryModulus::KernelsFor(size_t size) {
  if (size == 4) return &TSized<4>::kKernels;    // P-256 and the order of Ed25519.
  if (size == 6) return &TSized<6>::kKernels;    // P-384.
  if (size == 9) return &TSized<9>::kKernels;    // P-521.
  if (size == 16) return &TSized<16>::kKernels;  // The primes of RSA-2048.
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
  const TBigInteger reduced = value.Mod(modulus_);
  std::fill(std::copy(reduced.Limbs().begin(), reduced.Limbs().end(), result), result + Size(), 0);
  Multiply(result, result, r_squared_.data());
}

TBigInteger TMontgomeryModulus::Export(const TLimb* residue) const {
  TLimbs value{1};
  value.resize(Size());
  Multiply(value.data(), value.data(), residue);
  return TBigInteger(std::move(value));
}

TBigInteger TMontgomeryModulus::ModPow(const TBigInteger& base, const TBigInteger& exponent) const {
  const int window = WindowBits(exponent.BitCount());
  const size_t power_count = size_t{1} << window;
  TLimbs powers(power_count * Size());
  const auto power = [&](size_t index) { return &powers[index * Size()]; };
  Import(power(0), 1);
  Import(power(1), base);
  for (size_t i = 2; i < power_count; ++i) Multiply(power(i), power(i - 1), power(1));

  TLimbs result(power(0), power(1));
  size_t digit = 0;
  for (int bit = exponent.BitCount() - 1; bit >= 0; --bit) {
    Square(result.data(), result.data());
    digit = digit << 1 | exponent.TestBit(static_cast<size_t>(bit));
    if (bit % window == 0 && digit != 0) {
      Multiply(result.data(), result.data(), power(std::exchange(digit, 0)));
    }
  }
  return Export(result.data());
}

}  // namespace xelvantis
