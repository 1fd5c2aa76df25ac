// TBigInteger's exponentiation, random numbers and primality tests.

#include <algorithm>
#include <array>

#include "crypto/error.h"
#include "crypto/random/system_random.h"
#include "security/core/bigint/barrett.h"
#include "security/core/bigint/big_integer.h"
#include "security/core/bigint/montgomery.h"

namespace xelvantis {
namespace {

// The primes below 2000.
constexpr auto kSmallPrimes = [] {
  // The search starts from an empty table, so 2 finds no divisor and goes in first; each later
  // number is tested against the primes found so far.
  std::array<int64_t, 303> primes{};
  auto end = primes.begin();
  for (int64_t n = 2; end != primes.end(); ++n) {
    if (std::none_of(primes.begin(), end, [n](int64_t prime) { return n % prime == 0; })) {
      *end++ = n;
    }
  }
  return primes;
}();

// A number drawn uniformly from those of at most `bits` bits.
TBigInteger DrawBits(size_t bits, IScRandom& random) {
  TSecretBytes bytes((bits + 7) / 8);
  random.Random(bytes);
  // The bytes are big-endian, so the spare bits are the top ones of the first: 12 bits take two
  // bytes and mask the first with 0x0F.
  if (bits % 8 != 0) bytes[0] &= static_cast<uint8_t>((1U << bits % 8) - 1);
  return TBigInteger::CreateFromBytes(bytes);
}

// Whether `witness` proves the odd number `candidate` composite.
bool IsWitness(const TBigInteger& witness, const TBigInteger& candidate) {
  const TBigInteger minus_one = candidate.Subtract(1);
  // The candidate must be above 1: for 1, minus_one is zero and the search for its lowest set bit
  // would not end.
  size_t twos = 0;
  while (!minus_one.TestBit(twos)) ++twos;

  TBigInteger power = witness.ModPow(minus_one.ShiftRight(twos), candidate);
  if (power == 1) return false;
  // For a prime, squaring can reach 1 only by way of minus_one. For 13, 12 is 3 * 2^2: witness 2
  // gives 2^3 = 8, then 64 mod 13 = 12, so it proves nothing.
  for (; twos > 0; --twos) {
    if (power == minus_one) return false;
    power = power.Multiply(power).Mod(candidate);
  }
  return true;
}

}  // namespace

TBigInteger TBigInteger::ModPow(const TBigInteger& exponent, const TBigInteger& modulus) const {
  if (negative_ || exponent.negative_) throw EScError(seNotPositiveExponents);
  if (modulus.IsZero()) throw EScError(seInvalidInputArgs);
  if (exponent.IsZero()) return 1;
  if (TMontgomeryModulus::Supports(modulus)) {
    return TMontgomeryModulus(modulus).ModPow(*this, exponent);
  }
  return TBarrettModulus(modulus).ModPow(*this, exponent);
}

void TBigInteger::GenRandomBits(unsigned bits, IScRandom* random) {
  Require(random != nullptr, ErrorMessage(seInternalError));
  if (bits == 0) throw EScError(seInvalidInputArgs);
  *this = DrawBits(bits, *random);
  SetBit(bits - 1);
  // With both top bits set a number is at least 3/4 of 2^bits, so the product of two such numbers
  // has the full 2 * bits bits.
  if (bits % 32 == 0) SetBit(bits - 2);
}

TBigInteger TBigInteger::GenRandomInRange(const TBigInteger& low, const TBigInteger& high,
                                          IScRandom& random) {
  if (low.negative_ || low > high) throw EScError(seInvalidInputArgs);
  const TBigInteger width = high.Subtract(low);
  while (true) {
    const TBigInteger offset = DrawBits(static_cast<size_t>(width.BitCount()), random);
    // Drawing again, rather than reducing, keeps the result uniform: a width of 10 draws from 0 to
    // 15 and refuses 11 to 15.
    if (offset <= width) return low.Add(offset);
  }
}

bool TBigInteger::IsProbablePrime(int confidence) const {
  const TBigInteger candidate = Abs();
  for (const int64_t prime : kSmallPrimes) {
    // Keeps a small prime from being refused as a multiple of itself.
    if (candidate <= prime) break;
    if (candidate.Mod(prime).IsZero()) return false;
  }
  return RabinMillerTest(confidence);
}

bool TBigInteger::RabinMillerTest(int confidence) const {
  const TBigInteger candidate = Abs();
  if (candidate <= 3) return candidate >= 2;
  if (!candidate.IsOdd()) return false;
  for (int round = 0; round < confidence; ++round) {
    // 1 and candidate - 1 are never witnesses for an odd number, so they are left out. The
    // candidate is at least 5 here, so the range is not empty.
    if (IsWitness(GenRandomInRange(2, candidate.Subtract(2), RandomSource()), candidate)) {
      return false;
    }
  }
  return true;
}

TBigInteger TBigInteger::GenPseudoPrime(unsigned bits, int confidence, IScRandom* random) {
  // The only one-bit number is 1, which is not prime, so the loop would never end.
  if (bits < 2) throw EScError(seInvalidInputArgs);
  TBigInteger candidate;
  do {
    candidate.GenRandomBits(bits, random);
    candidate.SetBit(0);
  } while (!candidate.IsProbablePrime(confidence));
  return candidate;
}

}  // namespace xelvantis
