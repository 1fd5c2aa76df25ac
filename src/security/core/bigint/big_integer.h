#pragma once

#include <compare>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/text/bytes.h"
#include "security/core/bigint/limbs.h"

namespace xelvantis {

class IScRandom;
class TBinaryPolynomial;

// A signed integer of any size, held as a sign and a magnitude that is wiped on release. It is a
// plain value, so any number of threads may read one. Running time depends on the operands.
//
// Failures are EScError: seInvalidInputArgs unless another code is named.
class TBigInteger {
 public:
  TBigInteger() = default;
  TBigInteger(int64_t value);  // NOLINT(google-explicit-constructor): it is an integer.
  explicit TBigInteger(TLimbs magnitude, bool negative = false);

  static TBigInteger CreateCopy(const TBigInteger& source) { return source; }
  static TBigInteger CreateFromInt64(int64_t value) { return value; }
  static TBigInteger CreateFromInt64Ex(int64_t value, bool is_unsigned);
  // Reads an unsigned big-endian number.
  static TBigInteger CreateFromBytes(TByteView data);
  static TBigInteger CreateFromBytesRange(TByteView data, size_t offset, size_t count);
  // Reads words that come most significant first.
  static TBigInteger CreateFromWords(std::span<const uint32_t> words);
  // Reads an optional "-" and digits of either case; blanks around them are ignored. A text with
  // no digit is refused, and a negative zero raises seNegativeUnderflow.
  static TBigInteger CreateFromText(std::string_view text, int radix);

  // Upper-case digits. A radix outside 2 to 36 raises seInvalidBigIntegerRadix.
  std::string ToStringRadix(int radix) const;
  std::string ToString() const { return ToStringRadix(10); }

  // The byte forms are unsigned: like BitCount, they raise seNegativeUnderflow for a negative
  // value. The shortest form of zero is one byte.
  TBytes GetBytes() const { return GetBytesPadded(kShortest); }
  // Exactly `length` big-endian bytes; a value that needs more is refused.
  TBytes GetBytesPadded(int length) const { return ToBytes(GetSecretBytes(length)); }
  TSecretBytes GetSecretBytes(int length) const;
  TBytes GetBytesLE() const;
  // Writes GetBytesLE at `position` and returns the number of bytes.
  static size_t WriteBytesLE(const TBigInteger& value, TByteSpan buffer, size_t position);
  // Turns little-endian bytes into the shortest big-endian ones.
  static TBytes ReverseBytes(TByteView source);
  static TBytes ReverseBytes(TByteView source, size_t offset, size_t count);
  // The magnitude, least significant word first.
  std::vector<uint32_t> GetWords() const;
  TLimbView Limbs() const { return limbs_; }
  // The low bits of the value in two's complement.
  int64_t LongValue() const;
  int32_t IntValue() const { return static_cast<int32_t>(LongValue()); }
  int BitCount() const;
  int ByteCount() const { return (BitCount() + 7) / 8; }

  TBigInteger Add(const TBigInteger& other) const;
  TBigInteger Subtract(const TBigInteger& other) const;
  TBigInteger Multiply(const TBigInteger& other) const;
  // Truncates toward zero.
  TBigInteger Divide(const TBigInteger& other) const;
  // The remainder from 0 to |other| - 1, whatever the signs.
  TBigInteger Mod(const TBigInteger& other) const;
  TBigInteger AddInt(int64_t value) const { return Add(value); }
  TBigInteger SubtractInt(int64_t value) const { return Subtract(value); }
  TBigInteger MultiplyInt(int64_t value) const { return Multiply(value); }
  TBigInteger ModInt(int64_t value) const { return Mod(value); }
  TBigInteger Negate() const { return TBigInteger(limbs_, !negative_); }
  TBigInteger Abs() const { return TBigInteger(limbs_); }
  TBigInteger Gcd(const TBigInteger& other) const;
  // Raises seValueHasNoInverse when the value shares a factor with the modulus.
  TBigInteger ModInverse(const TBigInteger& modulus) const;
  // A negative base or exponent raises seNotPositiveExponents. Any base to the power 0 is 1.
  TBigInteger ModPow(const TBigInteger& exponent, const TBigInteger& modulus) const;
  static TBigInteger Max(const TBigInteger& a, const TBigInteger& b) { return a > b ? a : b; }
  static TBigInteger Min(const TBigInteger& a, const TBigInteger& b) { return a < b ? a : b; }

  // Shifts and bit operations act on the magnitude. Only the shifts keep the sign.
  TBigInteger ShiftLeft(size_t bits) const;
  TBigInteger ShiftRight(size_t bits) const;
  TBigInteger Or(const TBigInteger& other) const;
  TBigInteger And(const TBigInteger& other) const;
  TBigInteger Xor(const TBigInteger& other) const;
  void XorInPlace(const TBigInteger& other) { *this = Xor(other); }
  void ShiftRightOne() { *this = ShiftRight(1); }
  void SetBit(size_t index);
  bool TestBit(size_t index) const;
  void SetZero() { *this = {}; }
  void Assign(const TBigInteger& source) { *this = source; }

  bool IsZero() const { return limbs_.empty(); }
  bool IsOdd() const { return TestBit(0); }
  bool IsNegative() const { return negative_; }
  bool IsZeroOrNegative() const { return negative_ || IsZero(); }

  bool operator==(const TBigInteger& other) const = default;
  std::strong_ordering operator<=>(const TBigInteger& other) const;
  bool Equal(const TBigInteger& other) const { return *this == other; }
  bool NotEqual(const TBigInteger& other) const { return *this != other; }
  bool Greater(const TBigInteger& other) const { return *this > other; }
  bool Less(const TBigInteger& other) const { return *this < other; }
  bool GreaterOrEqual(const TBigInteger& other) const { return *this >= other; }
  bool LessOrEqual(const TBigInteger& other) const { return *this <= other; }

  // Becomes a random number of exactly `bits` bits. When that is a multiple of 32 the second
  // highest bit is set too, so that a product of two has its full length. Not uniform: secrets and
  // nonces come from GenRandomInRange.
  void GenRandomBits(unsigned bits, IScRandom* random);
  // A number drawn uniformly from `low` to `high`, both included and neither negative.
  static TBigInteger GenRandomInRange(const TBigInteger& low, const TBigInteger& high,
                                      IScRandom& random);
  // Trial division, then RabinMillerTest. Both ignore the sign.
  bool IsProbablePrime(int confidence) const;
  // A composite passes with a probability below 4 to the power -confidence.
  bool RabinMillerTest(int confidence) const;
  static TBigInteger GenPseudoPrime(unsigned bits, int confidence, IScRandom* random);

  // Arithmetic modulo `p` on polynomials over GF(2), bit i being the coefficient of x^i.
  TBigInteger GF2mMod(const TBinaryPolynomial& p) const;
  TBigInteger GF2mSquare(const TBinaryPolynomial& p) const;
  TBigInteger GF2mMultiply(const TBigInteger& other, const TBinaryPolynomial& p) const;
  TBigInteger GF2mInverse(const TBinaryPolynomial& p) const;
  TBigInteger GF2mDivide(const TBigInteger& other, const TBinaryPolynomial& p) const;

  // The length that asks GetBytesPadded for no padding.
  static constexpr int kShortest = -1;

 private:
  TBigInteger AddSigned(TLimbView magnitude, bool negative) const;

  TLimbs limbs_;
  bool negative_ = false;  // Never set for zero.
};

// The low `size` bytes of the number, big-endian, whatever its value: no branch and no index
// comes from the limbs, and a zero limb at the top is allowed.
TSecretBytes LimbsToBytes(TLimbView number, size_t size);

}  // namespace xelvantis
