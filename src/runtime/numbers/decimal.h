#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "runtime/format/format_settings.h"

// Exact decimal numbers of up to 64 digits.
namespace xelvantis {

inline constexpr int kMaxBcdPrecision = 64;
inline constexpr int kMaxBcdPlaces = 63;

// A packed decimal as record buffers hold it: `Precision` digits, most significant first and two
// to a byte, of which the last Places() are the fraction. Every nibble after them is zero.
struct TDecimalRecord {
  static constexpr uint8_t kSignBit = 0x80;
  static constexpr uint8_t kPlacesMask = 0x3F;

  uint8_t Precision = 0;
  uint8_t SignAndPlaces = 0;
  std::array<uint8_t, kMaxBcdPrecision / 2> Digits = {};

  int Places() const { return SignAndPlaces & kPlacesMask; }
  bool IsNegative() const { return (SignAndPlaces & kSignBit) != 0; }

  // Positions outside the digits held read as 0.
  int Digit(int index) const {
    if (index < 0 || index >= Precision || index >= kMaxBcdPrecision) return 0;
    return Digits[index / 2] >> (index % 2 == 0 ? 4 : 0) & 0x0F;
  }
  void SetDigit(int index, int digit) {
    uint8_t& pair = Digits[index / 2];
    pair = index % 2 == 0 ? (pair & 0x0F) | digit << 4 : (pair & 0xF0) | digit;
  }
};
static_assert(sizeof(TDecimalRecord) == 34 && alignof(TDecimalRecord) == 1);

bool BcdIsZero(const TDecimalRecord& value);
// The digits from the first that is not zero to the last.
int BcdSignificantDigits(const TDecimalRecord& value);
// The fraction digits that the value needs: its places less the trailing zeros.
int BcdActualScale(const TDecimalRecord& value);
bool BcdIsInteger(const TDecimalRecord& value);

// Lays `in` out with the given precision and scale; `out` may be `in`. False when that cut off a
// digit other than zero, or when no record has that layout, in which case `out` is not written.
bool NormalizeBcd(const TDecimalRecord& in, TDecimalRecord& out, int precision, int scale);

// A sign, digits with at most one decimal separator and an exponent of at most 999, between
// optional blanks. Leading zeros are dropped, trailing ones kept while there is room. Blank text
// is zero. Nothing (EConvertError from StrToBcd) for other text or a value that does not fit.
std::optional<TDecimalRecord> TryStrToBcd(
    std::string_view text, const TFormatSettings& settings = DefaultFormatSettings());
TDecimalRecord StrToBcd(std::string_view text,
                        const TFormatSettings& settings = DefaultFormatSettings());
// With all its places: "-0.50".
std::string BcdToStr(const TDecimalRecord& value,
                     const TFormatSettings& settings = DefaultFormatSettings());

// The value `scaled` / 10^places, for 0 <= places <= 63.
TDecimalRecord Int64ToBcd(int64_t scaled, int places = 0);
TDecimalRecord UInt64ToBcd(uint64_t value);
// The value times 10^places, a half rounded away from zero; nothing outside the 64-bit range.
std::optional<int64_t> TryBcdToInt64(const TDecimalRecord& value, int places = 0);

// To 15 significant digits. Throws EConvertError for what no record can hold.
TDecimalRecord DoubleToBcd(double value);
// Correctly rounded.
double BcdToDouble(const TDecimalRecord& value);
long double BcdToExtended(const TDecimalRecord& value);

// By value, whatever the layouts: -1, 0 or 1.
int BcdCompare(const TDecimalRecord& a, const TDecimalRecord& b);

// Exact while the result has room; then its fraction is rounded, a half away from zero. They throw
// EOverflow when the whole part does not fit and EZeroDivide for a divisor of zero.
TDecimalRecord BcdAdd(const TDecimalRecord& a, const TDecimalRecord& b);
TDecimalRecord BcdSubtract(const TDecimalRecord& a, const TDecimalRecord& b);
TDecimalRecord BcdMultiply(const TDecimalRecord& a, const TDecimalRecord& b);
TDecimalRecord BcdDivide(const TDecimalRecord& a, const TDecimalRecord& b);

}  // namespace xelvantis
