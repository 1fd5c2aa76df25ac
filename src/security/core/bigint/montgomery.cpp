#include "security/core/bigint/montgomery.h"

#include <algorithm>
#include <array>
#include <bit>
#include <utility>

#include "crypto/cpu.h"
#include "crypto/error.h"
#include "crypto/random/system_random.h"
#include "crypto/secret_marks.h"
#include "security/core/bigint/montgomery_paths.h"
#include "security/core/bigint/montgomery_wide.h"
#include "security/core/bigint/wide_product.h"

#ifdef __clang__
// Unrolling is a hint here: some loops have no fixed count, and instrumented builds keep others.
#pragma clang diagnostic ignored "-Wpass-failed"
#endif

namespace xelvantis {

using montgomery::TDigitPowers;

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

// A product by the modulus's kernels, which square faster than they multiply.
auto ProductOf(const TMontgomeryModulus& modulus) {
  return [&modulus](TLimb* product, const TLimb* a, const TLimb* b) {
    if (a == b) return modulus.Square(product, a);
    modulus.Multiply(product, a, b);
  };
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

  // Copies residue `index` of the `count` in `table` into `result`, reading every one of them. The
  // residue gathers apart from `result`, which the compiler must otherwise take for part of the
  // table, writing it back after each entry.
  static void Gather(const TMontgomeryModulus& m, TLimb* result, const TLimb* table, size_t count,
                     TLimb index) {
    const size_t size = SizeOf(m);
    TScratch gathered;
#pragma GCC unroll 16
    for (size_t i = 0; i < size; ++i) gathered[i] = 0;
    for (size_t entry = 0; entry < count; ++entry, table += size) {
      const TLimb take = limbs::MaskIfEqual(entry, index);
#pragma GCC unroll 16
      for (size_t i = 0; i < size; ++i) gathered[i] |= table[i] & take;
    }
    std::copy(gathered.begin(), gathered.begin() + static_cast<ptrdiff_t>(size), result);
  }

  static constexpr TKernels kKernels{Add, Subtract, Multiply<false>, Multiply<true>, Gather};

#ifdef __x86_64__
  // The same product by the processor's wide multiply (montgomery_wide.h).
  template <bool kSquare>
  static void WideMultiply(const TMontgomeryModulus& m, TLimb* result, const TLimb* a,
                           const TLimb* b) {
    if constexpr (kSize == 4 && kReduceWideInRegisters) {
      // The product and its reduction in registers (wide_product.h), from the operands in place:
      // a copy would load as wide words what was just stored as limbs, which stalls.
      const auto& x = *reinterpret_cast<const T4Limbs*>(a);
      const T8Limbs product =
          kSquare ? SquareWide(x) : MultiplyWide(x, *reinterpret_cast<const T4Limbs*>(b));
      TLimb carry;
      const T4Limbs reduced =
          MontgomeryReduceWide(product, m.modulus_.Limbs().data(), m.negated_inverse_, carry);
      return ReduceOnce(m, result, reduced, carry);
    }
    const size_t size = SizeOf(m);
    std::array<TLimb, 2 * std::tuple_size_v<TScratch>> work;
    // Four limbs have no kernel of their own size, but the reduction in registers above.
    constexpr size_t kKernelSize = kSize == 4 ? 0 : kSize;
    const TLimb carry = montgomery_wide::Product<kKernelSize, kSquare>(
        work.data(), a, b, m.modulus_.Limbs().data(), m.negated_inverse_, size);
    TScratch value;
    std::copy(work.data() + size, work.data() + 2 * size, value.begin());
    ReduceOnce(m, result, value, carry);
  }

  static constexpr TKernels kWideKernels{Add, Subtract, WideMultiply<false>, WideMultiply<true>,
                                         Gather};
#endif
};

// The fields of P-384 and P-521 keep the portable kernels: their own arithmetic does the bulk of
// their work, and so do those of three limbs, the curves of 160 to 192 bits, whose products are
// too short for the wide multiply to gain. Four limbs take the wide multiply: the orders of P-256,
// modulo which each signature is inverted, and of Ed25519.
const TMontgomeryModulus::TKernels* TMontgomeryModulus::KernelsFor(size_t size, bool wide) {
  if (size == 3) return wide ? nullptr : &TSized<3>::kKernels;  // secp160r1 to P-192.
  if (size == 6) return wide ? nullptr : &TSized<6>::kKernels;  // P-384.
  if (size == 9) return wide ? nullptr : &TSized<9>::kKernels;  // P-521.
#ifdef __x86_64__
  if (wide) {
    if (size == 4) return &TSized<4>::kWideKernels;
    if (size == 16) return &TSized<16>::kWideKernels;
    if (size == 24) return &TSized<24>::kWideKernels;
    if (size == 32) return &TSized<32>::kWideKernels;
    // The moduli of RSA-3072 and RSA-4096, which each verification and encryption works modulo.
    if (size == 48) return &TSized<48>::kWideKernels;
    if (size == 64) return &TSized<64>::kWideKernels;
    return &TSized<kAnySize>::kWideKernels;
  }
#else
  if (wide) return nullptr;
#endif
  if (size == 4) return &TSized<4>::kKernels;
  // The primes of RSA-2048, -3072 and -4096, and the moduli of RSA-2048 and of ffdhe2048.
  if (size == 16) return &TSized<16>::kKernels;
  if (size == 24) return &TSized<24>::kKernels;
  if (size == 32) return &TSized<32>::kKernels;
  return &TSized<kAnySize>::kKernels;
}

void TDigitPowers::ReduceOnce(const TMontgomeryModulus& modulus, TLimb* result, const TLimb* value,
                              TLimb carry) {
  using TSized = TMontgomeryModulus::TSized<kAnySize>;
  TSized::TScratch low;
  std::copy(value, value + modulus.Size(), low.begin());
  TSized::ReduceOnce(modulus, result, low, carry);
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
  kernels_ = KernelsFor(Size(), /*wide=*/false);
  wide_kernels_ = KernelsFor(Size(), /*wide=*/true);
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
  if (Size() == montgomery::kSecretDigitLimbs && UseCpuFeature(cfMultiplyAdd52)) {
    return TDigitPowers::SecretPowers<1>(montgomery::kIfmaDigitKernels, {this},
                                         {TPowerTask{result, base, exponent, bits}});
  }
#endif
  TLimbs one(Size());
  Import(one.data(), 1);
  montgomery::PowerInWindows<1>(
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
  if (first.Size() == montgomery::kSecretDigitLimbs &&
      second.Size() == montgomery::kSecretDigitLimbs && first_task.Bits == second_task.Bits &&
      UseCpuFeature(cfMultiplyAdd52)) {
    return TDigitPowers::SecretPowers<2>(montgomery::kIfmaDigitKernels, {&first, &second},
                                         {first_task, second_task});
  }
#endif
  first.SecretPower(first_task.Result, first_task.Base, first_task.Exponent, first_task.Bits);
  second.SecretPower(second_task.Result, second_task.Base, second_task.Exponent, second_task.Bits);
}

// The power of one less in Montgomery form, x * R, times the base in plain limbs, b, is the power
// in plain limbs, x * R * b / R: the last product takes it out of the form as it goes.
TBigInteger TMontgomeryModulus::ModPow(const TBigInteger& base, const TBigInteger& exponent) const {
  const size_t size = Size();
  TLimbs residue(size), plain(size);
  if (exponent.IsZero()) {
    Import(residue.data(), 1);
    return Export(residue.data());
  }
  Import(residue.data(), base);
  // One factor of the product need not be below M, only below R.
  if (!base.IsNegative() && base.Limbs().size() <= size) {
    std::copy(base.Limbs().begin(), base.Limbs().end(), plain.begin());
  } else {
    ExportLimbs(plain.data(), residue.data());
  }
  PublicPower(residue.data(), residue.data(), exponent.Subtract(1));
  Multiply(plain.data(), residue.data(), plain.data());
  return TBigInteger(std::move(plain));
}

void TMontgomeryModulus::PublicPower(TLimb* result, const TLimb* base,
                                     const TBigInteger& exponent) const {
#ifdef __x86_64__
  if (Size() == montgomery::kPublicDigitLimbs && UseCpuFeature(cfMultiplyAdd52)) {
    return TDigitPowers::PublicPower(montgomery::kIfmaDigitKernels, *this, result, base, exponent);
  }
#endif
  if (exponent.IsZero()) return Import(result, 1);
  montgomery::PowerByPublicBits(Size(), base, exponent, result, ProductOf(*this));
}

}  // namespace xelvantis
