#include "runtime/numbers/number.h"

#include <locale.h>
#include <stdlib.h>

#include <array>
#include <bit>
#include <charconv>
#include <cmath>
#include <limits>

#include "runtime/errors/exception.h"
#include "runtime/messages.h"
#include "runtime/numbers/parsing.h"
#include "runtime/text/text.h"
#include "runtime/threads/first_use.h"

namespace xelvantis {
namespace {

constexpr size_t kLongestNumber = 255;
constexpr int kGeneralDigits = 15;

std::string_view UpToZero(std::string_view text) { return text.substr(0, text.find('\0')); }

struct TIntegerText {
  bool Negative;
  bool IsBitPattern;
  uint64_t Magnitude;
};

int TakeBase(std::string_view& text) {
  if (StartsText(text, "0x")) text.remove_prefix(1);
  if (SkipChar(text, '$') || SkipChar(text, 'x') || SkipChar(text, 'X')) return 16;
  if (SkipChar(text, '%')) return 2;
  return SkipChar(text, '&') ? 8 : 10;
}

template <class T>
std::optional<T> ReadWhole(std::string_view text, auto... options) {
  T value{};
  const char* end = text.data() + text.size();
  const auto result = std::from_chars(text.data(), end, value, options...);
  if (result.ec != std::errc{} || result.ptr != end) return std::nullopt;
  return value;
}

std::optional<TIntegerText> ReadInteger(std::string_view text) {
  if (text.size() > kLongestNumber) return std::nullopt;
  text = UpToZero(text);
  while (SkipChar(text, ' ') || SkipChar(text, '\t')) {
  }
  const bool negative = TakeSign(text);
  const int base = TakeBase(text);
  const auto magnitude = ReadWhole<uint64_t>(text, base);
  if (!magnitude) return std::nullopt;
  return TIntegerText{negative, base != 10, *magnitude};
}

template <std::signed_integral T>
std::optional<T> ReadSigned(std::string_view text) {
  const auto number = ReadInteger(text);
  if (!number) return std::nullopt;
  const uint64_t limit = number->IsBitPattern
                             ? std::numeric_limits<std::make_unsigned_t<T>>::max()
                             : uint64_t{std::numeric_limits<T>::max()} + number->Negative;
  if (number->Magnitude > limit) return std::nullopt;
  return static_cast<T>(number->Negative ? -number->Magnitude : number->Magnitude);
}

bool IsUnsignedFloatText(std::string_view text, char decimal_separator) {
  size_t digits = TakeDigits(text).size();
  if (SkipChar(text, decimal_separator)) digits += TakeDigits(text).size();
  if (SkipChar(text, 'e') || SkipChar(text, 'E')) {
    TakeSign(text);
    if (TakeDigits(text).empty()) return false;
  }
  return digits > 0 && text.empty();
}

template <class T>
std::optional<T> ReadFloat(std::string_view text, const TFormatSettings& settings,
                           T (*convert)(const char*, char**, locale_t)) {
  static constinit TFirstUse<locale_t> c_locale(
      [] { return newlocale(LC_NUMERIC_MASK, "C", nullptr); });

  text = Trim(UpToZero(text));
  if (text.size() > kLongestNumber) return std::nullopt;
  const T sign = TakeSign(text) ? -1 : 1;
  if (SameText(text, "Inf")) return sign * std::numeric_limits<T>::infinity();
  if (SameText(text, "Nan")) return std::numeric_limits<T>::quiet_NaN();
  if (!IsUnsignedFloatText(text, settings.DecimalSeparator)) return std::nullopt;

  char plain[kLongestNumber + 1];
  char* end = plain;
  for (const char c : text) *end++ = c == settings.DecimalSeparator ? '.' : c;
  *end = '\0';
  const T value = convert(plain, nullptr, c_locale.Get());
  if (std::isinf(value)) return std::nullopt;
  return sign * value;
}

// A float or a double, each read with one rounding.
template <class T>
std::optional<T> ReadBinaryFloat(std::string_view text, const TFormatSettings& settings,
                                 T (*convert)(const char*, char**, locale_t)) {
  // Plain text, which is nearly all of it, takes the much faster reader.
  if (settings.DecimalSeparator == '.' && text.size() <= kLongestNumber) {
    const auto value = ReadWhole<T>(text);
    if (value && std::isfinite(*value)) return value;
  }
  return ReadFloat(text, settings, convert);
}

// Lays out the digits d.ddd x 10^exponent, which end in no zero.
std::string GeneralForm(std::string digits, int exponent, char decimal_separator) {
  constexpr int kLeastFixedExponent = -5;
  const bool fixed = exponent >= kLeastFixedExponent && exponent < kGeneralDigits;
  size_t whole_digits = 1;
  if (fixed && exponent < 0) digits.insert(0, -exponent, '0');
  if (fixed && exponent > 0) whole_digits += exponent;
  if (digits.size() > whole_digits) {
    digits.insert(whole_digits, 1, decimal_separator);
  } else {
    digits.resize(whole_digits, '0');
  }
  return fixed ? digits : digits + 'E' + std::to_string(exponent);
}

template <class T>
std::string GeneralText(T value, const TFormatSettings& settings, auto... precision) {
  if (std::isnan(value)) return "Nan";
  if (std::isinf(value)) return value > 0 ? "+Inf" : "-Inf";
  if (value == 0) return "0";

  char buffer[32];
  const char* end = std::to_chars(buffer, std::end(buffer), std::abs(value),
                                  std::chars_format::scientific, precision...)
                        .ptr;
  const std::string_view text(buffer, end);
  const size_t exponent_at = text.find('e');
  std::string digits = ReplaceAll(text.substr(0, exponent_at), ".", "");
  digits.erase(digits.find_last_not_of('0') + 1);
  const int exponent = StrToInt(text.substr(exponent_at + 1));
  return (value < 0 ? "-" : "") + GeneralForm(digits, exponent, settings.DecimalSeparator);
}

}  // namespace

std::optional<int32_t> TryStrToInt(std::string_view text) { return ReadSigned<int32_t>(text); }
std::optional<int64_t> TryStrToInt64(std::string_view text) { return ReadSigned<int64_t>(text); }

std::optional<uint64_t> TryStrToUInt64(std::string_view text) {
  const auto number = ReadInteger(text);
  if (!number || number->Negative) return std::nullopt;
  return number->Magnitude;
}

int32_t StrToInt(std::string_view text) { return OrRaise(TryStrToInt(text), kNotAnInteger, text); }

int64_t StrToInt64(std::string_view text) {
  return OrRaise(TryStrToInt64(text), kNotAnInteger, text);
}

uint64_t StrToUInt64(std::string_view text) {
  return OrRaise(TryStrToUInt64(text), kNotAnInteger, text);
}

std::optional<double> TryStrToFloat(std::string_view text, const TFormatSettings& settings) {
  return ReadBinaryFloat(text, settings, strtod_l);
}

std::optional<float> TryStrToSingle(std::string_view text, const TFormatSettings& settings) {
  return ReadBinaryFloat(text, settings, strtof_l);
}

std::optional<long double> TryStrToExtended(std::string_view text,
                                            const TFormatSettings& settings) {
  return ReadFloat(text, settings, strtold_l);
}

double StrToFloat(std::string_view text, const TFormatSettings& settings) {
  return OrRaise(TryStrToFloat(text, settings), kNotAFloat, text);
}

std::string FloatToStr(long double value, const TFormatSettings& settings) {
  return GeneralText(value, settings, kGeneralDigits - 1);
}

std::string SingleToStr(float value, const TFormatSettings& settings) {
  return GeneralText(value, settings);
}

std::optional<bool> TryStrToBool(std::string_view text) {
  text = Trim(text);
  if (SameText(text, BoolToStr(/*value=*/true))) return true;
  if (SameText(text, BoolToStr(/*value=*/false))) return false;
  if (const auto number = TryStrToExtended(text)) return static_cast<double>(*number) != 0;
  return std::nullopt;
}

bool StrToBool(std::string_view text) { return OrRaise(TryStrToBool(text), kNotABoolean, text); }

std::optional<int64_t> TryRound(long double value) {
  const long double rounded = std::nearbyint(value);
  if (rounded >= -0x1p63L && rounded < 0x1p63L) return static_cast<int64_t>(rounded);
  return std::nullopt;
}

std::optional<int> ScaleToInt64Limit(double value) {
  constexpr double kLimit = 0x1p63;
  constexpr int kScales = 19;
  constexpr int kMantissaBits = 52;
  constexpr int kExponentBias = 1023;
  static constexpr auto kPowers = [] {
    std::array<double, kScales> powers{1};
    for (size_t i = 1; i < powers.size(); ++i) powers[i] = powers[i - 1] * 10;
    return powers;
  }();
  constexpr auto exponent_of = [](double number) {
    return static_cast<int>(std::bit_cast<uint64_t>(number) >> kMantissaBits) - kExponentBias;
  };
  // 2^63 over each power lies well inside a binary order of magnitude of its own, and a value that
  // the power brings to 2^63 lies within an ulp of that quotient: its exponent names the one power
  // worth trying.
  static constexpr uint8_t kNone = UINT8_MAX;
  static constexpr auto kScaleOfExponent = [exponent_of] {
    std::array<uint8_t, exponent_of(kLimit) + 1> scales{};
    scales.fill(kNone);
    for (int scale = 0; scale < kScales; ++scale) {
      scales[exponent_of(kLimit / kPowers[scale])] = static_cast<uint8_t>(scale);
    }
    return scales;
  }();
  if (!(value <= kLimit && value >= kLimit / kPowers.back())) return std::nullopt;
  const uint8_t scale = kScaleOfExponent[exponent_of(value)];
  if (scale == kNone || value * kPowers[scale] != kLimit) return std::nullopt;
  return scale;
}

double Power10(int exponent) {
  constexpr int kStep = 18;
  double result = 1;
  for (; exponent > kStep; exponent -= kStep) result *= 1e18;
  int64_t rest = 1;
  for (; exponent > 0; --exponent) rest *= 10;
  return result * static_cast<double>(rest);
}

static_assert(std::numeric_limits<long double>::digits == 64, "long double is the 80-bit float");

long double LoadExtended(const void* address) {
  long double value = 0;
  std::memcpy(&value, address, kExtendedSize);
  return value;
}

void StoreExtended(void* address, long double value) {
  std::memcpy(address, &value, kExtendedSize);
}

std::string CurrToStr(TCurrency value, const TFormatSettings& settings) {
  const int64_t whole = std::abs(value.Scaled / TCurrency::kScale);
  const int64_t fraction = std::abs(value.Scaled % TCurrency::kScale);
  std::string text = (value.Scaled < 0 ? "-" : "") + std::to_string(whole);
  if (fraction == 0) return text;
  text += settings.DecimalSeparator + PadLeft(std::to_string(fraction), TCurrency::kPlaces, '0');
  return text.erase(text.find_last_not_of('0') + 1);
}

}  // namespace xelvantis
