#include "runtime/numbers/decimal.h"

#include <algorithm>

#include "runtime/errors/exception.h"
#include "runtime/messages.h"
#include "runtime/numbers/number.h"
#include "runtime/numbers/parsing.h"
#include "runtime/text/text.h"

namespace xelvantis {
namespace {

constexpr int kMaxExponent = 999;

// A natural number of any size in the characters "0" to "9", with no leading zero; zero is empty.
using TDigits = std::string;

// The value Digits / 10^Places while it is being worked on.
struct TUnpacked {
  bool Negative = false;
  TDigits Digits;
  int Places = 0;

  int Length() const { return static_cast<int>(Digits.size()); }
  int PlacesWithRoom() const {
    return std::min(kMaxBcdPlaces, kMaxBcdPrecision - std::max(0, Length() - Places));
  }
};

void DropLeadingZeros(TDigits& digits) { digits.erase(0, digits.find_first_not_of('0')); }

bool IsLess(const TDigits& a, const TDigits& b) {
  return a.size() != b.size() ? a.size() < b.size() : a < b;
}

// Adds `factor` times `term`, for -1 <= factor <= 9. The result must not be negative.
void AddMultiple(TDigits& sum, const TDigits& term, int factor) {
  sum.insert(0, term.size() + 1 - std::min(sum.size(), term.size()), '0');
  int carry = 0;
  for (size_t i = 1; i <= sum.size(); ++i) {
    char& digit = sum[sum.size() - i];
    int column = digit - '0' + carry;
    if (i <= term.size()) column += factor * (term[term.size() - i] - '0');
    carry = column < 0 ? -1 : column / 10;
    digit = static_cast<char>('0' + column - 10 * carry);
  }
  DropLeadingZeros(sum);
}

// Gives `value` that many places, a half rounded away from zero.
void Rescale(TUnpacked& value, int places) {
  const int length = value.Length() + places - value.Places;
  const bool round_up = length >= 0 && length < value.Length() && value.Digits[length] >= '5';
  if (!value.Digits.empty()) value.Digits.resize(std::max(length, 0), '0');
  if (round_up) AddMultiple(value.Digits, "1", 1);
  value.Places = places;
}

void DropTrailingZeros(TUnpacked& value, int least_places) {
  while (value.Places > least_places && (value.Digits.empty() || value.Digits.back() == '0')) {
    Rescale(value, value.Places - 1);
  }
}

TUnpacked Unpack(const TDecimalRecord& record) {
  TUnpacked value{record.IsNegative(), {}, record.Places()};
  for (int i = 0; i < record.Precision; ++i)
    value.Digits += static_cast<char>('0' + record.Digit(i));
  DropLeadingZeros(value.Digits);
  return value;
}

std::optional<TDecimalRecord> TryPack(const TUnpacked& value) {
  if (value.Length() > kMaxBcdPrecision || value.Places > kMaxBcdPlaces) return std::nullopt;
  TDecimalRecord record;
  record.Precision = static_cast<uint8_t>(std::max({value.Length(), value.Places, 1}));
  record.SignAndPlaces = static_cast<uint8_t>(value.Places);
  if (value.Negative && !value.Digits.empty()) record.SignAndPlaces |= TDecimalRecord::kSignBit;
  int index = record.Precision - value.Length();
  for (const char digit : value.Digits) record.SetDigit(index++, digit - '0');
  return record;
}

TDecimalRecord PackRounded(TUnpacked value) {
  // Rounding up can add a whole digit, which leaves room for one place fewer.
  while (value.Places > std::max(0, value.PlacesWithRoom())) {
    Rescale(value, std::max(0, value.PlacesWithRoom()));
  }
  const auto record = TryPack(value);
  if (!record) throw EOverflow(kBcdOverflow);
  return *record;
}

TUnpacked Sum(TUnpacked a, TUnpacked b) {
  const int places = std::max(a.Places, b.Places);
  Rescale(a, places);
  Rescale(b, places);
  if (IsLess(a.Digits, b.Digits)) std::swap(a, b);
  AddMultiple(a.Digits, b.Digits, a.Negative == b.Negative ? 1 : -1);
  return a;
}

TUnpacked Negated(TUnpacked value) {
  value.Negative = !value.Negative;
  return value;
}

TDecimalRecord MagnitudeToBcd(bool negative, uint64_t magnitude, int places) {
  return PackRounded({negative, magnitude == 0 ? "" : std::to_string(magnitude), places});
}

std::optional<int> TakeExponent(std::string_view& text) {
  if (!SkipChar(text, 'e') && !SkipChar(text, 'E')) return 0;
  const bool negative = TakeSign(text);
  const auto exponent = TryStrToInt(TakeDigits(text));
  if (!exponent || *exponent > kMaxExponent) return std::nullopt;
  return negative ? -*exponent : *exponent;
}

// One past the last digit that is not zero.
int SignificantEnd(const TDecimalRecord& value) {
  int end = value.Precision;
  while (end > 0 && value.Digit(end - 1) == 0) --end;
  return end;
}

int WholeDigits(const TDecimalRecord& value) { return value.Precision - value.Places(); }

int Sign(const TDecimalRecord& value) {
  if (BcdIsZero(value)) return 0;
  return value.IsNegative() ? -1 : 1;
}

}  // namespace

bool BcdIsZero(const TDecimalRecord& value) { return SignificantEnd(value) == 0; }

int BcdSignificantDigits(const TDecimalRecord& value) {
  const int end = SignificantEnd(value);
  int first = 0;
  while (first < end && value.Digit(first) == 0) ++first;
  return end - first;
}

int BcdActualScale(const TDecimalRecord& value) {
  return WholeDigits(value) < 0 ? 0 : std::max(0, SignificantEnd(value) - WholeDigits(value));
}

bool BcdIsInteger(const TDecimalRecord& value) {
  return SignificantEnd(value) <= std::max(0, WholeDigits(value));
}

bool NormalizeBcd(const TDecimalRecord& in, TDecimalRecord& out, int precision, int scale) {
  if (precision < 0 || precision > kMaxBcdPrecision) return false;
  if (scale < 0 || scale > kMaxBcdPlaces) return false;

  TDecimalRecord result;
  result.Precision = static_cast<uint8_t>(precision);
  result.SignAndPlaces =
      static_cast<uint8_t>((in.SignAndPlaces & TDecimalRecord::kSignBit) | scale);
  const int shift = WholeDigits(in) - (precision - scale);
  bool exact = true;
  for (int i = 0; i < in.Precision; ++i) {
    if (i - shift >= 0 && i - shift < precision) {
      result.SetDigit(i - shift, in.Digit(i));
    } else if (in.Digit(i) != 0) {
      exact = false;
    }
  }
  out = result;
  return exact;
}

std::optional<TDecimalRecord> TryStrToBcd(std::string_view text, const TFormatSettings& settings) {
  text = Trim(text);
  if (text.empty()) return TDecimalRecord{};

  TUnpacked value;
  value.Negative = TakeSign(text);
  value.Digits = TakeDigits(text);
  const std::string_view fraction =
      SkipChar(text, settings.DecimalSeparator) ? TakeDigits(text) : "";
  value.Digits += fraction;
  const auto exponent = TakeExponent(text);
  if (value.Digits.empty() || !exponent || !text.empty()) return std::nullopt;

  DropLeadingZeros(value.Digits);
  value.Places = static_cast<int>(fraction.size()) - *exponent;
  if (value.Places < 0) Rescale(value, 0);
  DropTrailingZeros(value, std::max(0, value.PlacesWithRoom()));
  return TryPack(value);
}

TDecimalRecord StrToBcd(std::string_view text, const TFormatSettings& settings) {
  return OrRaise(TryStrToBcd(text, settings), kNotABcd, text);
}

std::string BcdToStr(const TDecimalRecord& value, const TFormatSettings& settings) {
  const size_t places = value.Places();
  std::string text = PadLeft(Unpack(value).Digits, places + 1, '0');
  if (places > 0) text.insert(text.size() - places, 1, settings.DecimalSeparator);
  return Sign(value) < 0 ? '-' + text : text;
}

TDecimalRecord Int64ToBcd(int64_t scaled, int places) {
  const auto bits = static_cast<uint64_t>(scaled);
  return MagnitudeToBcd(scaled < 0, scaled < 0 ? -bits : bits, places);
}

TDecimalRecord UInt64ToBcd(uint64_t value) { return MagnitudeToBcd(/*negative=*/false, value, 0); }

std::optional<int64_t> TryBcdToInt64(const TDecimalRecord& value, int places) {
  TUnpacked scaled = Unpack(value);
  Rescale(scaled, places);
  return TryStrToInt64((scaled.Negative ? "-0" : "0") + scaled.Digits);
}

TDecimalRecord DoubleToBcd(double value) { return StrToBcd(FloatToStr(value)); }

double BcdToDouble(const TDecimalRecord& value) { return StrToFloat(BcdToStr(value)); }

long double BcdToExtended(const TDecimalRecord& value) {
  const std::string text = BcdToStr(value);
  return OrRaise(TryStrToExtended(text), kNotABcd, text);
}

int BcdCompare(const TDecimalRecord& a, const TDecimalRecord& b) {
  const int sign = Sign(a);
  if (sign != Sign(b)) return sign < Sign(b) ? -1 : 1;
  const int end = std::max(a.Places(), b.Places());
  for (int i = -std::max(WholeDigits(a), WholeDigits(b)); i < end; ++i) {
    const int difference = a.Digit(WholeDigits(a) + i) - b.Digit(WholeDigits(b) + i);
    if (difference != 0) return difference > 0 ? sign : -sign;
  }
  return 0;
}

TDecimalRecord BcdAdd(const TDecimalRecord& a, const TDecimalRecord& b) {
  return PackRounded(Sum(Unpack(a), Unpack(b)));
}

TDecimalRecord BcdSubtract(const TDecimalRecord& a, const TDecimalRecord& b) {
  return PackRounded(Sum(Unpack(a), Negated(Unpack(b))));
}

TDecimalRecord BcdMultiply(const TDecimalRecord& a, const TDecimalRecord& b) {
  const TDigits multiplicand = Unpack(a).Digits;
  TUnpacked product{a.IsNegative() != b.IsNegative(), {}, a.Places() + b.Places()};
  for (const char digit : Unpack(b).Digits) {
    product.Digits += '0';
    AddMultiple(product.Digits, multiplicand, digit - '0');
  }
  return PackRounded(product);
}

TDecimalRecord BcdDivide(const TDecimalRecord& a, const TDecimalRecord& b) {
  const TDigits divisor = Unpack(b).Digits;
  if (divisor.empty()) throw EZeroDivide(kDivisionByZero);

  // One place more than any record holds is enough to round by.
  TUnpacked quotient{a.IsNegative() != b.IsNegative(), {}, kMaxBcdPlaces + 1};
  TUnpacked dividend = Unpack(a);
  Rescale(dividend, quotient.Places + b.Places());
  TDigits remainder;
  for (const char digit : dividend.Digits) {
    remainder += digit;
    DropLeadingZeros(remainder);
    quotient.Digits += '0';
    for (; !IsLess(remainder, divisor); ++quotient.Digits.back())
      AddMultiple(remainder, divisor, -1);
  }
  DropLeadingZeros(quotient.Digits);
  quotient = Unpack(PackRounded(quotient));
  DropTrailingZeros(quotient, 0);
  return PackRounded(quotient);
}

}  // namespace xelvantis
