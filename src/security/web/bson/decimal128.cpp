/*
 * Converts decimal text to the two 64-bit halves of a decimal128 and back. Reading takes the sign
 * and the special names first, then ReadFinite splits the rest into digits and a power of ten, Fit
 * moves that pair into the encodable range, and the fields are packed. Writing unpacks the same
 * fields and hands digits and exponent to FiniteText. No state is kept between calls.
 */
#include "security/web/bson/decimal128.h"

#include <algorithm>
#include <charconv>

#include "runtime/numbers/parsing.h"

namespace xelvantis {
namespace {

using TSignificand = unsigned __int128;

constexpr size_t kMaxDigits = 34;
constexpr int64_t kMinExponent = -6176;  // and the negated bias
constexpr int64_t kMaxExponent = 6111;
// In FiniteText, 0.000001 (scientific exponent -6) is still written plainly, while 1E-7 is not.
constexpr int64_t kSmallestPlainExponent = -6;

constexpr TSignificand kTenTo17 = 100'000'000'000'000'000;
constexpr TSignificand kMaxSignificand = kTenTo17 * kTenTo17 - 1;  // 34 nines

// The fields of the high half.
constexpr uint64_t kSign = 0x8000'0000'0000'0000;
constexpr uint64_t kNaN = 0x7C00'0000'0000'0000;
constexpr uint64_t kInfinity = 0x7800'0000'0000'0000;
constexpr uint64_t kLargeForm = 0x6000'0000'0000'0000;  // a significand of 2^113 or more
constexpr uint64_t kExponentMask = 0x3FFF;
constexpr int kExponentShift = 49;
constexpr int kLargeFormExponentShift = 47;

// Digits times ten to the exponent. There is no leading zero, so zero has no digits.
struct TFinite {
  std::string Digits;
  int64_t Exponent = 0;
};

std::optional<TFinite> ReadFinite(std::string_view text) {
  TFinite number{std::string(TakeDigits(text))};
  if (SkipChar(text, '.')) {
    const std::string_view fraction = TakeDigits(text);
    number.Digits += fraction;
    // "1.50" becomes digits 150 with exponent -2, so its trailing zero survives.
    number.Exponent = -std::ssize(fraction);
  }
  // Tested before the zeros are stripped: "." has no digits and is refused, while "0" passes and
  // ends up empty below.
  if (number.Digits.empty()) return std::nullopt;
  number.Digits.erase(0, number.Digits.find_first_not_of('0'));

  if (SkipChar(text, 'e') || SkipChar(text, 'E')) {
    const bool negative = TakeSign(text);
    const std::string_view digits = TakeDigits(text);
    int32_t exponent = 0;
    // Fails for an "e" with no digits after it as well as for an exponent beyond int32_t.
    if (std::from_chars(digits.begin(), digits.end(), exponent).ec != std::errc())
      return std::nullopt;
    number.Exponent += negative ? -exponent : exponent;
  }
  if (!text.empty()) return std::nullopt;
  return number;
}

// Trades trailing zeros against the exponent until both are in range; false if that cannot be.
bool Fit(TFinite& number) {
  auto& [digits, exponent] = number;
  // Zero has no digits to trade, so its exponent is clamped instead. That also keeps both loops
  // from running, and back() from being called on an empty string.
  if (digits.empty()) exponent = std::clamp(exponent, kMinExponent, kMaxExponent);
  for (; digits.size() > kMaxDigits || exponent < kMinExponent; ++exponent) {
    if (digits.back() != '0') return false;
    digits.pop_back();
  }
  // 1E6112 becomes 10E6111. The padding stops at 34 digits, so 1E6144 still fits and 1E6145 does
  // not.
  for (; exponent > kMaxExponent && digits.size() < kMaxDigits; --exponent) digits += '0';
  return exponent <= kMaxExponent;
}

// Yields "0" for zero, since FiniteText needs at least one digit.
std::string DigitsOf(TSignificand significand) {
  std::string digits;
  do {
    digits += static_cast<char>('0' + significand % 10);
    significand /= 10;
  } while (significand != 0);
  return {digits.rbegin(), digits.rend()};
}

std::string FiniteText(std::string digits, int64_t exponent) {
  // How many digits stand before the decimal point; one less is the scientific exponent. Digits 15
  // with exponent 2 give 4, hence "1.5E3"; digits 1 with exponent -3 give -2, hence "0.001".
  const int64_t point = std::ssize(digits) + exponent;
  if (exponent > 0 || point - 1 < kSmallestPlainExponent) {
    if (digits.size() > 1) digits.insert(1, 1, '.');
    return digits + 'E' + std::to_string(point - 1);
  }
  if (point <= 0) return "0." + std::string(-point, '0') + digits;
  if (exponent < 0) digits.insert(point, 1, '.');
  return digits;
}

}  // namespace

std::optional<TBinaryDecimal128> StringToDecimal128(std::string_view text) {
  const uint64_t sign = TakeSign(text) ? kSign : 0;
  if (SameText(text, "inf") || SameText(text, "infinity")) return {{.High = sign | kInfinity}};
  if (SameText(text, "nan")) return {{.High = kNaN}};

  std::optional<TFinite> number = ReadFinite(text);
  if (!number || !Fit(*number)) return std::nullopt;
  TSignificand significand = 0;
  for (const char digit : number->Digits) significand = significand * 10 + (digit - '0');
  // Not negative once Fit has succeeded. The significand, at most 34 digits, stays below 2^113, so
  // its upper part cannot reach the exponent field.
  const auto biased = static_cast<uint64_t>(number->Exponent - kMinExponent);
  return {{.Low = static_cast<uint64_t>(significand),
           .High = sign | biased << kExponentShift | static_cast<uint64_t>(significand >> 64)}};
}

std::string Decimal128ToString(TBinaryDecimal128 value) {
  const auto has = [&](uint64_t bits) { return (value.High & bits) == bits; };
  // The NaN pattern contains every bit of the infinity pattern, so it has to be tested first.
  if (has(kNaN)) return "NaN";
  const std::string sign = has(kSign) ? "-" : "";
  if (has(kInfinity)) return sign + "Infinity";

  // The large form is never canonical, and neither is a significand of more than 34 digits: both
  // count as zero (IEEE 754-2008, section 3.5.2).
  const int shift = has(kLargeForm) ? kLargeFormExponentShift : kExponentShift;
  const uint64_t top = value.High & ((uint64_t{1} << kExponentShift) - 1);
  TSignificand significand = has(kLargeForm) ? 0 : TSignificand{top} << 64 | value.Low;
  if (significand > kMaxSignificand) significand = 0;
  const auto biased = static_cast<int64_t>(value.High >> shift & kExponentMask);
  return sign + FiniteText(DigitsOf(significand), biased + kMinExponent);
}

}  // namespace xelvantis
