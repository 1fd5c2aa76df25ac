#pragma once

#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "runtime/format/format_settings.h"

// Numbers to and from text. Where a Try form gives nothing, the plain form throws EConvertError.
// Text ends at its first zero character, and 256 characters or more never read.
namespace xelvantis {

// Leading blanks and tabs, a sign, a base prefix ("$", "x" or "0x", "%", "&"), then digits. Text
// with a prefix may use every bit and is taken as that bit pattern. The unsigned form refuses "-".
std::optional<int32_t> TryStrToInt(std::string_view text);
std::optional<int64_t> TryStrToInt64(std::string_view text);
std::optional<uint64_t> TryStrToUInt64(std::string_view text);
int32_t StrToInt(std::string_view text);
int64_t StrToInt64(std::string_view text);
uint64_t StrToUInt64(std::string_view text);

// A sign, then "Inf", "Nan" or digits with an optional fraction and exponent; blanks may surround
// it. A number too large for the type does not read; one too small reads as zero.
std::optional<double> TryStrToFloat(std::string_view text,
                                    const TFormatSettings& settings = DefaultFormatSettings());
std::optional<float> TryStrToSingle(std::string_view text,
                                    const TFormatSettings& settings = DefaultFormatSettings());
std::optional<long double> TryStrToExtended(
    std::string_view text, const TFormatSettings& settings = DefaultFormatSettings());
double StrToFloat(std::string_view text, const TFormatSettings& settings = DefaultFormatSettings());

// The general form at 15 significant digits: "0.5", "100000000000000", "1E20", "1.5E-6", "Nan",
// "+Inf", "-Inf". A single is given the fewest digits that read back as the same value.
std::string FloatToStr(long double value,
                       const TFormatSettings& settings = DefaultFormatSettings());
std::string SingleToStr(float value, const TFormatSettings& settings = DefaultFormatSettings());

// "True" or "False" in any case, or float text, which is true unless it is zero.
std::optional<bool> TryStrToBool(std::string_view text);
bool StrToBool(std::string_view text);
constexpr std::string_view BoolToStr(bool value) { return value ? "True" : "False"; }

// The nearest integer, a half going to the even one; nothing outside the 64-bit range or for NaN.
std::optional<int64_t> TryRound(long double value);

// 10 to the power `exponent`, which is at least 0.
double Power10(int exponent);

// The power of ten from 10^0 to 10^18 whose product with `value`, in double arithmetic, is 2^63
// exactly; none for NaN and for every other value.
std::optional<int> ScaleToInt64Limit(double value);

// An 80-bit float as it is stored: ten bytes at any alignment, without the padding of long double.
inline constexpr size_t kExtendedSize = 10;
long double LoadExtended(const void* address);
void StoreExtended(void* address, long double value);

// An amount with exactly four decimals.
struct TCurrency {
  static constexpr int64_t kScale = 10000;
  static constexpr int kPlaces = 4;

  int64_t Scaled = 0;

  auto operator<=>(const TCurrency&) const = default;
};

// Without trailing zeros: "1.2345", "-0.0005", "2.5", "-12".
std::string CurrToStr(TCurrency value, const TFormatSettings& settings = DefaultFormatSettings());

}  // namespace xelvantis
