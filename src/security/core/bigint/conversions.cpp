// TBigInteger to and from machine integers, bytes and text.

#include <algorithm>
#include <utility>

#include "crypto/byte_utils.h"
#include "crypto/error.h"
#include "runtime/text/text.h"
#include "security/core/bigint/big_integer.h"

namespace xelvantis {
namespace {

constexpr std::string_view kDigits = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
constexpr unsigned kWordBits = 32;

// Packs digits of type T, most significant first, into limbs.
template <class T>
TBigInteger FromBigEndian(std::span<const T> digits) {
  constexpr size_t kPerLimb = sizeof(TLimb) / sizeof(T);
  TLimbs magnitude((digits.size() + kPerLimb - 1) / kPerLimb);
  for (size_t i = 0; i < digits.size(); ++i) {
    // Index i counts from the last digit, the least significant: with 9 bytes at 8 to a limb, i =
    // 8 puts digits[0] at the bottom of limb 1.
    magnitude[i / kPerLimb] |= TLimb{digits[digits.size() - 1 - i]} << i % kPerLimb * sizeof(T) * 8;
  }
  return TBigInteger(std::move(magnitude));
}

TLimb DigitValue(char digit, int radix) {
  const size_t value = kDigits.find(UpperCase(digit));
  // The comparison respects signs, so a negative radix refuses each digit instead of turning into
  // a huge unsigned bound.
  if (value == std::string_view::npos || std::cmp_greater_equal(value, radix)) {
    throw EScError(seInvalidInputArgs);
  }
  return value;
}

}  // namespace

TBigInteger TBigInteger::CreateFromInt64Ex(int64_t value, bool is_unsigned) {
  return is_unsigned ? TBigInteger(TLimbs{static_cast<TLimb>(value)}) : TBigInteger(value);
}

TBigInteger TBigInteger::CreateFromBytes(TByteView data) { return FromBigEndian(data); }

TBigInteger TBigInteger::CreateFromBytesRange(TByteView data, size_t offset, size_t count) {
  return CreateFromBytes(RangeOf(data, offset, count));
}

// Takes the most significant word first, while GetWords returns the least significant first, so a
// round trip has to reverse the words.
TBigInteger TBigInteger::CreateFromWords(std::span<const uint32_t> words) {
  return FromBigEndian(words);
}

TBigInteger TBigInteger::CreateFromText(std::string_view text, int radix) {
  text = Trim(text);
  if (text.empty()) throw EScError(seInvalidInputArgs);
  const bool negative = text.starts_with('-');
  if (negative) text.remove_prefix(1);

  TLimbs magnitude;
  for (const char digit : text) {
    limbs::MultiplyAdd(magnitude, static_cast<TLimb>(radix), DigitValue(digit, radix));
  }
  // Leading zeros leave no limbs, as MultiplyAdd trims, so both "-0" and a lone "-" end here.
  if (negative && magnitude.empty()) throw EScError(seNegativeUnderflow);
  return TBigInteger(std::move(magnitude), negative);
}

std::string TBigInteger::ToStringRadix(int radix) const {
  if (radix < 2 || std::cmp_greater(radix, kDigits.size())) {
    throw EScError(seInvalidBigIntegerRadix);
  }
  std::string text;
  TLimbs rest = limbs_;
  // Digits come out lowest first and the sign last, and the reversal puts them in order: -255 in
  // radix 16 builds "FF-" and gives "-FF". The test stands at the end so that zero still yields
  // "0".
  do {
    text += kDigits[limbs::SingleLimbDivide(rest, static_cast<TLimb>(radix))];
  } while (!rest.empty());
  if (negative_) text += '-';
  std::reverse(text.begin(), text.end());
  return text;
}

TSecretBytes TBigInteger::GetSecretBytes(int length) const {
  if (length <= 0 && length != kShortest) throw EScError(seInvalidInputArgs);
  const int needed = ByteCount();
  if (length == kShortest) length = std::max(needed, 1);
  // A value too long for the requested length is refused here, because LimbsToBytes would silently
  // drop its high bytes.
  if (needed > length) throw EScError(seInvalidInputArgs);

  return LimbsToBytes(limbs_, static_cast<size_t>(length));
}

TSecretBytes LimbsToBytes(TLimbView number, size_t size) {
  TSecretBytes data(size);
  for (size_t i = 0; i < std::min(size, number.size() * sizeof(TLimb)); ++i) {
    data[size - 1 - i] = static_cast<uint8_t>(number[i / sizeof(TLimb)] >> i % sizeof(TLimb) * 8);
  }
  return data;
}

TBytes TBigInteger::GetBytesLE() const {
  TBytes data = GetBytes();
  std::reverse(data.begin(), data.end());
  return data;
}

size_t TBigInteger::WriteBytesLE(const TBigInteger& value, TByteSpan buffer, size_t position) {
  const TBytes data = value.GetBytesLE();
  return CopyToStart(data, WritableRangeOf(buffer, position, data.size())).size();
}

// Zero bytes at the end of the source would lead the result, so they are dropped, down to one
// byte: 05 00 00 gives 05, and 00 00 gives 00.
TBytes TBigInteger::ReverseBytes(TByteView source) {
  while (source.size() > 1 && source.back() == 0) source = source.first(source.size() - 1);
  return {source.rbegin(), source.rend()};
}

TBytes TBigInteger::ReverseBytes(TByteView source, size_t offset, size_t count) {
  return ReverseBytes(RangeOf(source, offset, count));
}

std::vector<uint32_t> TBigInteger::GetWords() const {
  if (IsZero()) return {0};
  std::vector<uint32_t> words;
  for (const TLimb limb : limbs_) {
    words.push_back(static_cast<uint32_t>(limb));
    words.push_back(static_cast<uint32_t>(limb >> kWordBits));
  }
  // The top limb is not zero, so at most its upper half is: 5 yields {5, 0}, and one removal is
  // enough.
  if (words.back() == 0) words.pop_back();
  return words;
}

int64_t TBigInteger::LongValue() const {
  const TLimb low = IsZero() ? 0 : limbs_[0];
  // Keeps the low 64 bits in two's complement and ignores higher limbs: 2^64 + 5 gives 5, and -5
  // gives -5.
  return static_cast<int64_t>(negative_ ? 0 - low : low);
}

}  // namespace xelvantis
