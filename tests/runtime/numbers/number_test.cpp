/*
 * Checks how integers, floats, currency and booleans are read and written, then rounding, powers
 * of ten and the stored extended form. The Try functions return optionals, so comparing with 0 or
 * false also proves that a value was read, while EXPECT_FALSE proves that none was. The search for
 * a scale is compared with a plain trial of every power.
 */
#include "runtime/numbers/number.h"

#include <cmath>
#include <optional>
#include <vector>

#include "runtime/errors/exception.h"
#include "support/raises.h"

namespace xelvantis {
namespace {

TEST(Number, ReadsIntegersInEveryBaseUpToTheirLimits) {
  // Hex digits fill all 64 bits, so sixteen F's are -1, while a decimal above INT64_MAX is
  // refused. Blanks are skipped in front but not behind, and a zero byte ends the number even
  // inside the given length.
  const std::pair<std::string_view, int64_t> cases[] = {{" \t+007", 7},
                                                        {"-9223372036854775808", INT64_MIN},
                                                        {"$FFFFFFFFFFFFFFFF", -1},
                                                        {"-0x1f", -31},
                                                        {"%101", 5},
                                                        {"&17", 15},
                                                        {{"12\0x", 4}, 12}};
  for (const auto& [text, value] : cases) EXPECT_EQ(TryStrToInt64(text), value) << text;
  for (const char* bad : {"", "-", "0x", "1 ", "1.0", "+-1", "9223372036854775808", "%2"}) {
    EXPECT_FALSE(TryStrToInt64(bad)) << bad;
  }
  // Too long to be read, although its value is 0.
  EXPECT_FALSE(TryStrToInt64(std::string(256, '0')));
  EXPECT_FALSE(TryStrToInt("2147483648"));
  EXPECT_EQ(StrToUInt64("18446744073709551615"), UINT64_MAX);
  EXPECT_RAISES(StrToUInt64("-1"), EConvertError, "\"-1\" is an invalid integer");
}

TEST(Number, ReadsFloatsByTheSettings) {
  EXPECT_EQ(TryStrToFloat(" -1.5e+2 "), -150);
  EXPECT_EQ(TryStrToFloat(".5"), 0.5);
  // A value too small for a double becomes 0, but one too large is refused. TryStrToExtended has
  // the range to read 1e999.
  EXPECT_EQ(TryStrToFloat("1e-999"), 0);
  EXPECT_EQ(TryStrToFloat("-INF"), -INFINITY);
  EXPECT_TRUE(std::isnan(StrToFloat("nan")));
  EXPECT_EQ(TryStrToExtended("1e999"), 1e999L);
  for (const char* bad : {"", ".", "1,5", "1 000", "1e", "0x10", "infinity", "1e999"}) {
    EXPECT_FALSE(TryStrToFloat(bad)) << bad;
  }
  // The separator replaces the point, so "1.5" is no longer a number.
  const TFormatSettings comma{.DecimalSeparator = ','};
  EXPECT_EQ(TryStrToFloat("1,5", comma), 1.5);
  EXPECT_FALSE(TryStrToFloat("1.5", comma));
}

TEST(Number, WritesFloatsInTheGeneralForm) {
  // Fifteen significant digits are written, which turns 0.1 + 0.2 into 0.3 and rounds
  // 999999999999999.9 up to 1E15. Plain notation ends below 1e15 and still covers 0.00001.
  const std::pair<double, std::string_view> cases[] = {
      {-0.0, "0"},        {0.1 + 0.2, "0.3"}, {-123.456, "-123.456"}, {1e14, "100000000000000"},
      {1e15, "1E15"},     {1e-5, "0.00001"},  {1.5e-6, "1.5E-6"},     {999999999999999.9, "1E15"},
      {-INFINITY, "-Inf"}};
  for (const auto& [value, text] : cases) EXPECT_EQ(FloatToStr(value), text);
  // Widened to a double, 0.1F would show digits beyond a float's precision.
  EXPECT_EQ(SingleToStr(0.1F), "0.1");
}

TEST(Number, WritesCurrencyWithoutTrailingZeros) {
  // The stored integer counts ten-thousandths. INT64_MIN is the edge case, as its negation does
  // not fit in 64 bits.
  EXPECT_EQ(CurrToStr({-5}), "-0.0005");
  EXPECT_EQ(CurrToStr({25000}), "2.5");
  EXPECT_EQ(CurrToStr({1000000}), "100");
  EXPECT_EQ(CurrToStr({INT64_MIN}), "-922337203685477.5808");
}

TEST(Number, ReadsBooleansAsWordsOrNumbers) {
  EXPECT_EQ(TryStrToBool("tRUE"), true);
  EXPECT_EQ(TryStrToBool("0.0"), false);
  EXPECT_EQ(TryStrToBool("-1"), true);
  EXPECT_FALSE(TryStrToBool("yes"));
}

TEST(Number, RoundsHalvesToEvenWithinRange) {
  EXPECT_EQ(TryRound(2.5), 2);
  // The range is lopsided: -2^63 fits, but 2^63 is one more than INT64_MAX.
  EXPECT_EQ(TryRound(-0x1p63), INT64_MIN);
  EXPECT_FALSE(TryRound(0x1p63));
  EXPECT_FALSE(TryRound(NAN));
  EXPECT_EQ(Power10(0), 1);
  EXPECT_EQ(Power10(20), 1e20);
}

// Every power of ten in turn, the way to tell which one takes a value to 2^63 that needs no
// insight.
std::optional<int> ScaleToInt64LimitByTrial(double value) {
  // The product is compared after rounding to a double, so neighbouring values can share a scale.
  for (int scale = 0; scale <= 18; ++scale) {
    if (value * Power10(scale) == 0x1p63) return scale;
  }
  return std::nullopt;
}

TEST(Number, FindsThePowerOfTenThatTakesAValueTo2To63) {
  std::vector<double> values = {0, -1, 1, 9, 10, 1e19, -0x1p63, NAN, INFINITY, -INFINITY};
  // The quotients and the values around them, where a search by exponent could go wrong.
  for (int scale = 0; scale <= 18; ++scale) {
    double below = 0x1p63 / Power10(scale);
    double above = below;
    // The first step adds the quotient itself, and each later one moves a single representable
    // double further out on both sides.
    for (int step = 0; step < 64; ++step) {
      values.insert(values.end(), {below, above});
      below = std::nextafter(below, 0.0);
      above = std::nextafter(above, INFINITY);
    }
  }
  for (const double power : {0x1p3, 0x1p4, 0x1p30, 0x1p62, 0x1p63}) {
    // A double's exponent changes at a power of two, so the value just below has a smaller one.
    values.insert(values.end(), {std::nextafter(power, 0.0), power, std::nextafter(power, 1e300)});
  }
  size_t found = 0;
  for (const double value : values) {
    const std::optional<int> scale = ScaleToInt64Limit(value);
    EXPECT_EQ(scale, ScaleToInt64LimitByTrial(value)) << std::hexfloat << value;
    found += scale.has_value();
  }
  // Without this, two searches that found nothing would agree and pass. Each of the 19 scales
  // should be found at least once.
  EXPECT_GE(found, 19U);
  EXPECT_EQ(ScaleToInt64Limit(0x1p63 / 1e18), 18);
}

TEST(Number, StoresAnExtendedInTenBytes) {
  // The extra byte shifts the value, so storing and loading cannot count on an aligned address.
  uint8_t slot[1 + kExtendedSize];
  StoreExtended(slot + 1, 0.1L);
  EXPECT_EQ(LoadExtended(slot + 1), 0.1L);
}

}  // namespace
}  // namespace xelvantis
