/*
 * Tests conversions among integers, floats, booleans, currency, decimals and text, mostly as
 * tables of source text, expected result and expected status. ExpectConversions runs each row
 * strictly and then with errors ignored, so one row fixes both the status and the value stored.
 * The rounding tests use the two helpers at the top instead, which convert one value strictly and
 * return the number itself, because the printed text that the tables compare is too coarse to tell
 * neighbouring floats apart. Their random inputs come from generators seeded through TRandomSeed.
 */
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <vector>

#include "runtime/numbers/number.h"
#include "support/random_seed.h"
#include "typemap/converters/numbers/decimals.h"
#include "typemap/converters/numbers/number_text.h"
#include "typemap/converters/slot.h"

namespace xelvantis::test {
namespace {

// Converts strictly, so any status but csSuccess fails with the text in the message. The capacity
// of 0 has no effect, since the type alone fixes the storage size of a single.
float TextToSingle(const std::string& text) {
  TSlot dest(dtSingle, 0);
  EXPECT_EQ(Convert(TSlot(dtString, text), dest, {}), csSuccess) << text;
  return Load<float>(dest.Address());
}

// The scaled integer passes through its decimal text because a TSlot is built from text: 15000
// stands for 1.5. Parsing restores the same 64 bits, INT64_MIN included.
long double CurrencyToExtended(int64_t scaled) {
  TSlot dest(dtExtended, 0);
  EXPECT_EQ(Convert(TSlot(dtCurrency, std::to_string(scaled)), dest, {}), csSuccess) << scaled;
  return LoadExtended(dest.Address());
}

// The decimal digits of a double that lies between two singles, all of them, and zeros after
// them: glibc prints a double exactly. The text is short enough to be read.
std::string ExactText(double value) {
  // A digit, a point, 200 decimals, an exponent and the terminator stay well below 256 characters.
  char text[256];
  std::snprintf(text, sizeof text, "%.200e", value);
  // For a positive value the digit is at index 0, the point at 1 and the decimals start at 2.
  // Zeros from 190 to 200 show that the exact digits ended earlier, so nothing was cut off. A
  // minus sign would shift these positions.
  EXPECT_EQ(std::string_view(text).substr(190, 11), "00000000000") << text;
  return text;
}

// Currency is clamped in whole units when it comes from an integer: 922337203685478 times 10000
// exceeds the signed 64-bit range, so 922337203685477 times 10000 is stored and not the bound
// 9223372036854775807.
TEST(Integers, ClampToTheNearestBound) {
  // The double made from 18446744073709551615 shows as 1.84467440737096e+19 because a slot prints
  // a double with 15 significant digits. The decimal keeps all twenty.
  ExpectConversions({
      {dtInt8, "-128", dtInt64, "-128"},
      {dtInt8, "-1", dtUInt8, "0", csValueOutOfRange},
      {dtUInt8, "200", dtInt8, "127", csValueOutOfRange},
      {dtInt32, "-40000", dtInt16, "-32768", csValueOutOfRange},
      {dtInt32, "65535", dtUInt16, "65535"},
      {dtUInt32, "4294967295", dtInt32, "2147483647", csValueOutOfRange},
      {dtUInt64, "9223372036854775808", dtInt64, "9223372036854775807", csValueOutOfRange},
      {dtInt64, "-5", dtUInt64, "0", csValueOutOfRange},
      {dtInt64, "922337203685478", dtCurrency, "9223372036854770000", csValueOutOfRange},
      {dtInt32, "12", dtCurrency, "120000", csSuccess, Sized(5, 0)},
      {dtUInt64, "18446744073709551615", dtDouble, "1.84467440737096e+19"},
      {dtUInt64, "18446744073709551615", dtDecimal, "18446744073709551615"},
  });
}

// Any nonzero image counts as true, so 256, whose low byte is zero, still converts to 1. NaN is
// true and negative zero is false. A currency loses its fraction first: 5000 is 0.5, which becomes
// 0 and false with csFractionTruncated, while the text "2.5" is true without a problem.
TEST(Booleans, AreStoredAsMinusOneButConvertAsOne) {
  ExpectConversions({
      {dtUInt16, "7", dtBoolean, "-1"},
      {dtDouble, "-0.0", dtBoolean, "0"},
      {dtDouble, "nan", dtBoolean, "-1"},
      {dtCurrency, "5000", dtBoolean, "0", csFractionTruncated},
      {dtBoolean, "256", dtInt8, "1"},
      {dtBoolean, "-1", dtCurrency, "10000"},
      {dtBoolean, "-1", dtDecimal, "1", csSuccess, Sized(0, 2)},
      {dtBoolean, "-1", dtString, "Tru", csValueOverflow, Sized(3)},
      {dtBoolean, "0", dtWideTextBlob, "False"},
      {dtString, " tRuE ", dtBoolean, "-1"},
      {dtString, "2.5", dtBoolean, "-1"},
      {dtWideString, "0.0", dtBoolean, "0"},
      {dtString, "yes", dtBoolean, "0", csInvalidBooleanValue},
      {dtString, "xa", dtBoolean, "0", csInvalidBooleanValue},
  });
}

// The fraction is reported before the range: 300.5 to dtInt8 stores 127 but gives
// csFractionTruncated. A float outside a 64-bit integer gives 0, where narrower integers take
// their nearest bound. The value 0x1p63 matters because INT64_MAX has no exact double and rounds
// up to it, so a comparison with the rounded bound would let it through; -0x1p63 fits exactly.
TEST(Floats, AreCutTowardZeroAndReportTheFirstProblem) {
  ExpectConversions({
      {dtDouble, "127", dtInt8, "127"},
      {dtSingle, "-12.5", dtInt8, "-12", csFractionTruncated},
      {dtDouble, "-129", dtInt8, "-128", csValueOutOfRange},
      {dtDouble, "300.5", dtInt8, "127", csFractionTruncated},
      {dtDouble, "1e19", dtInt64, "0", csValueOutOfRange},
      {dtDouble, "1e19", dtUInt64, "10000000000000000000"},
      {dtDouble, "0x1p63", dtInt64, "0", csValueOutOfRange},
      {dtDouble, "-0x1p63", dtInt64, "-9223372036854775808"},
      {dtSingle, "0x1p64", dtUInt64, "0", csValueOutOfRange},
      {dtExtended, "9223372036854775807", dtInt64, "9223372036854775807"},
      {dtDouble, "nan", dtInt32, "0", csValueOutOfRange},
      {dtCurrency, "-15000", dtUInt64, "0", csFractionTruncated},
      {dtCurrency, "5000000000000", dtInt16, "32767", csValueOutOfRange},
  });
}

// Infinity passes between floats with success, but a finite value that is too large becomes the
// largest finite value that the routine allows. For a single that is 3.4e38, a little below the
// largest one, so 3.402e38 is refused although a single could hold it.
TEST(Floats, NeverOverflowInSilence) {
  ExpectConversions({
      {dtDouble, "3.402e38", dtSingle, "3.4e+38", csValueOutOfRange},
      {dtDouble, "inf", dtExtended, "inf"},
      {dtExtended, "-inf", dtDouble, "-inf"},
      {dtExtended, "-1e400", dtMoney, "-1.79769313486232e+308", csValueOutOfRange},
      {dtDecimal, "-1e40", dtSingle, "-3.4e+38", csValueOutOfRange},
      {dtVariant, "1e40", dtSingle, "3.4e+38", csValueOutOfRange},
      {dtString, "1e400", dtDouble, "1.79769313486232e+308", csValueOutOfRange},
      {dtString, "1e400", dtExtended, "1e+400"},
      {dtString, "-1e5000", dtExtended, "-1.18973149535723177e+4932", csValueOutOfRange},
  });
}

// Digits beyond the fourth place are cut, not rounded: 1.23456 gives 12345. A scale from 1 to 3
// cuts sooner and reports csInvalidValueScale, so 12.345 at scale 2 becomes 123400. Money forgives
// a tiny rest that a double does not: 1.234505 leaves 0.05 of the last unit and succeeds, while
// 1.23456 leaves 0.6 and is reported. Infinity takes the bound in whole units, but text reaches
// the very last unit of the range.
TEST(Currency, KeepsFourPlacesOrTheDestinationsScale) {
  ExpectConversions({
      {dtDouble, "0.3", dtCurrency, "3000"},
      {dtDouble, "1.23456", dtCurrency, "12345", csFractionTruncated},
      {dtDouble, "1.234505", dtCurrency, "12345", csFractionTruncated},
      {dtMoney, "1.234505", dtCurrency, "12345"},
      {dtMoney, "1.23456", dtCurrency, "12345", csFractionTruncated},
      {dtDouble, "-1.25", dtCurrency, "-12000", csInvalidValueScale, Sized(0, 1)},
      {dtDouble, "-inf", dtCurrency, "-9223372036854770000", csValueOutOfRange},
      {dtDouble, "nan", dtCurrency, "0", csValueOutOfRange},
      {dtCurrency, "12345", dtCurrency, "12300", csInvalidValueScale, Sized(0, 2)},
      {dtCurrency, "12345", dtCurrency, "12345"},
      {dtCurrency, "-12345", dtDouble, "-1.2345"},
      {dtCurrency, "-5", dtDecimal, "-0.0005"},
      {dtDecimal, "1.500000", dtCurrency, "15000"},
      {dtDecimal, "1.23456", dtCurrency, "12345", csFractionTruncated},
      {dtString, "-922337203685477.5808", dtCurrency, "-9223372036854775808"},
      {dtString, "922337203685477.5807", dtCurrency, "9223372036854775807"},
      {dtString, "-1.23456", dtCurrency, "-12345", csFractionTruncated},
      {dtString, "12.345", dtCurrency, "123400", csInvalidValueScale, Sized(0, 2)},
      {dtCurrency, "-9223372036854775808", dtString, "-922337203685477.5808"},
      {dtCurrency, "-123", dtString, "-0.0123"},
      {dtCurrency, "70000", dtString, "7"},
      {dtCurrency, "-9223372036854775808", dtInt64, "-922337203685477", csFractionTruncated},
      {dtCurrency, "-9223372036854775808", dtDecimal, "-922337203685477.5808"},
  });
  // Beyond either end the bound is stored whatever the options.
  ExpectConversions(
      {
          {dtDecimal, "1e15", dtCurrency, "9223372036854775807", csValueOutOfRange},
          {dtString, "922337203685477.5808", dtCurrency, "9223372036854775807", csValueOutOfRange},
          {dtString, "-922337203685477.5809", dtCurrency, "-9223372036854775808",
           csValueOutOfRange},
      },
      /*may_write=*/true);
}

// Scale 2 keeps multiples of 100 scaled units, and UINT64_MAX ends in 1615, so 15 is cut off. The
// value lies above INT64_MAX, so signed arithmetic would see -1 and give another result.
TEST(Currency, IsCutToItsScaleBeyondTheSignedRange) {
  uint64_t stored = 0;
  TConvertInfo info = Sized(0, 2);
  // The function is called directly, without a slot, so the test supplies the destination itself.
  info.Dest = &stored;
  info.IgnoreErrors = true;
  EXPECT_EQ(TDataConverters::CheckScaledUInt64Scale(UINT64_MAX, info), csInvalidValueScale);
  EXPECT_EQ(stored, UINT64_MAX - 15);
}

// Precision 4 and scale 2 leave two whole digits, so 123.456 is replaced by 99.99. Strictly that
// row stops at the lost decimals with csInvalidValueScale; with errors ignored it goes on and
// reports the range. Precision 0 sets no limit on the whole digits, and scale -1 keeps all
// decimals. A value cut down to zero loses its sign, as -0.0001 does.
TEST(Decimals, FitTheirWholeDigitsIntoPrecisionLessScale) {
  ExpectConversions({
      {dtDecimal, "-5.125", dtDecimal, "-5.125"},
      {dtDecimal, "123.456", dtDecimal, "123.45", csInvalidValueScale, Sized(5, 2)},
      {dtDecimal, "123.456", dtDecimal, "99.99", csValueOutOfRange, Sized(4, 2),
       csInvalidValueScale},
      {dtDecimal, "123.456", dtDecimal, "123.456", csSuccess, Sized(6, -1)},
      {dtDecimal, "123.4", dtDecimal, "123.4", csSuccess, Sized(0, 2)},
      {dtDecimal, "-0.0001", dtDecimal, "0.00", csInvalidValueScale, Sized(5, 2)},
      {dtDecimal, "0.25", dtDecimal, "0.25", csSuccess, Sized(2, 2)},
      {dtDecimal, "1", dtDecimal, "0.99", csValueOutOfRange, Sized(2, 2)},
      {dtInt32, "1200", dtDecimal, "99", csValueOutOfRange, Sized(2, 0)},
      {dtInt32, "-12345", dtDecimal, "-999.99", csValueOutOfRange, Sized(5, 2)},
      {dtDouble, "0.1", dtDecimal, "0.1"},
      {dtDouble, "inf", dtDecimal, "0.00", csValueOutOfRange},
      {dtDouble, "1e100", dtDecimal, "0.00", csValueOutOfRange},
  });
}

// The limits are 64 whole digits and 63 decimals. One digit more at either end makes the text
// invalid, and the result is then zero and not a clamped value.
TEST(Decimals, KeepAllSixtyFourDigits) {
  const std::string nines(64, '9');
  const std::string smallest = "0." + std::string(62, '0') + "1";
  // The rows hold views of strings built inside this call. These temporaries live until the full
  // expression ends, so the views stay valid while the cases run; a table stored beforehand would
  // be left with dangling views.
  ExpectConversions({
      {dtString, "-" + nines, dtDecimal, "-" + nines},
      {dtDecimal, nines, dtString, nines},
      {dtString, smallest, dtDecimal, smallest},
      {dtString, nines + "9", dtDecimal, "0.00", csInvalidNumericValue},
      {dtString, "0.0" + smallest.substr(2), dtDecimal, "0.00", csInvalidNumericValue},
      {dtDecimal, nines, dtInt64, "9223372036854775807", csValueOutOfRange},
      {dtDecimal, "-9223372036854775808", dtInt64, "-9223372036854775808"},
      {dtDecimal, "-9223372036854775809", dtInt64, "-9223372036854775808", csValueOutOfRange},
  });
}

// Unlike a float, a decimal beyond a 64-bit integer takes the nearest bound, so -1e60 gives
// INT64_MIN. A fraction of zeros, as in 18446744073709551615.0, is no loss. The decimal 1e60 is
// still stored as true although its range is reported.
TEST(Decimals, BecomeIntegersWithoutRaising) {
  ExpectConversions({
      {dtDecimal, "-12.5", dtInt32, "-12", csFractionTruncated},
      {dtDecimal, "300", dtInt8, "127", csValueOutOfRange},
      {dtDecimal, "-1", dtUInt64, "0", csValueOutOfRange},
      {dtDecimal, "18446744073709551615.0", dtUInt64, "18446744073709551615"},
      {dtDecimal, "-1e60", dtInt64, "-9223372036854775808", csValueOutOfRange},
      {dtDecimal, "1e60", dtBoolean, "-1", csValueOutOfRange},
  });
}

// With errors ignored, 300.5 to dtInt8 passes the lost fraction and ends with csValueOutOfRange;
// strictly it stops at csFractionTruncated. Hexadecimal digits give the bit pattern, so sixteen F
// digits read as -1, and %101 is binary 5. Decimal text beyond 64 bits yields 0, while narrower
// types take their bound.
TEST(NumberText, ReadsAsIntegersAndReportsTheLargerProblem) {
  using namespace std::string_view_literals;
  // The literal with a NUL inside needs the sv suffix, which keeps its full length; built from a
  // plain literal, the view would end at the NUL and the junk behind it would never be tested.
  ExpectConversions({
      {dtString, " 42\r\n", dtInt32, "42"},
      {dtHeapWideString, "1e3", dtInt32, "1000"},
      {dtString, "7\0junk"sv, dtInt32, "7"},
      {dtString, "$FFFFFFFFFFFFFFFF", dtInt64, "-1"},
      {dtTextBlob, " %101 ", dtUInt8, "5"},
      {dtWideTextBlob, "-12.7", dtInt16, "-12", csFractionTruncated},
      {dtString, "300.5", dtInt8, "127", csValueOutOfRange, {}, csFractionTruncated},
      {dtString, "9223372036854775808", dtInt64, "0", csValueOutOfRange},
      {dtString, "-9223372036854775808", dtInt64, "-9223372036854775808"},
      {dtString, "-9223372036854775809", dtInt64, "0", csValueOutOfRange},
      {dtString, "0x7FFFFFFFFFFFFFFF", dtInt64, "9223372036854775807"},
      {dtString, "-$1", dtInt64, "-1"},
      {dtString, "0x100", dtUInt8, "255", csValueOutOfRange},
      {dtString, "18446744073709551616", dtUInt64, "0", csValueOutOfRange},
      {dtString, "1.5e19", dtUInt64, "15000000000000000000"},
      {dtString, "-128.5", dtInt8, "-128", csFractionTruncated},
      {dtString, "18446744073709551615", dtUInt64, "18446744073709551615"},
      {dtString, "-5", dtUInt64, "0", csValueOutOfRange},
      {dtString, "Inf", dtInt32, "0", csValueOutOfRange},
      {dtString, "NaN", dtInt64, "0", csInvalidIntegerValue},
      {dtString, "1 000", dtInt32, "0", csInvalidIntegerValue},
      {dtString, "", dtInt32, "0", csInvalidIntegerValue},
  });
}

TEST(NumberText, ReadsAsFloatsAndDecimals) {
  // The junk is the 256th character. A reader that looked at the first 255 only would see a 1 with
  // trailing blanks and accept it.
  const std::string long_junk = "1" + std::string(254, ' ') + "x";
  ExpectConversions({
      {dtString, "\n1.5\t", dtDouble, "1.5"},
      {dtString, "NaN", dtDouble, "nan"},
      {dtString, "1,5", dtDouble, "0", csInvalidNumericValue},
      {dtString, "$10", dtSingle, "0", csInvalidNumericValue},
      {dtString, "1e5x", dtExtended, "0", csInvalidNumericValue},
      {dtString, "1.25e1", dtDecimal, "12.5"},
      {dtString, " ", dtDecimal, "0.00", csInvalidNumericValue},
      {dtString, long_junk, dtDecimal, "0.00", csInvalidNumericValue},
      {dtString, "abc", dtCurrency, "0", csInvalidNumericValue},
  });
}

// Text very close to a midpoint reveals double rounding: read into a double first, it can land on
// the midpoint itself, and narrowing then picks the wrong neighbour.
TEST(NumberText, ReadsAsTheNearestSingle) {
  EXPECT_EQ(TextToSingle("2.370183887589984659394355e+32"), 2.37018379e+32F);

  // Between two neighbouring singles, text at their midpoint and a hair above and below it: the
  // single that each must give follows from how the text was made.
  const TRandomSeed seed;
  std::mt19937 random(seed.Value());
  // These are the bit patterns of positive normal singles up to 2 to the power 127, so each has a
  // finite neighbour above it and a midpoint that is finite too.
  std::uniform_int_distribution<uint32_t> bits(0x00800000, 0x7F000000);
  // At 16777216 the spacing of singles becomes 2: the next is 16777218 and the midpoint is
  // 16777217.
  std::vector<float> lows = {1.0F, 3.0F, 1e-30F, 16777216.0F, 2.37018379e+32F};
  while (lows.size() < 400) lows.push_back(std::bit_cast<float>(bits(random)));
  for (const float low : lows) {
    const float high = std::nextafter(low, INFINITY);
    // The cast makes the sum a double. Two neighbouring singles need just one bit more than a
    // single has, so the midpoint is exact; added as singles it would be rounded away.
    const double middle = (static_cast<double>(low) + high) / 2;
    const std::string exact = ExactText(middle);
    // Finds the last nonzero digit before the exponent. For 1.67772170...0e+07 that is the final
    // 7.
    const size_t last = exact.find_last_not_of('0', exact.find('e') - 1);
    std::string above = exact;
    // Raises the last of the 200 decimals from 0 to 1, the smallest step up that this text can
    // show.
    above[exact.find('e') - 1] = '1';
    std::string below = exact;
    // Lowers the last nonzero digit and turns the zeros after it into nines, so 1.6777217 followed
    // by zeros becomes 1.6777216 followed by nines, just under the midpoint.
    --below[last];
    std::fill(below.begin() + static_cast<ptrdiff_t>(last) + 1,
              below.begin() + static_cast<ptrdiff_t>(exact.find('e')), '9');
    // A tie goes to the single whose lowest bit is 0. Neighbours differ by one in their bit
    // patterns, so exactly one of them is even.
    const float even = (std::bit_cast<uint32_t>(low) & 1) == 0 ? low : high;
    // Rounding to nearest is symmetric, so the negated text must give the negated single in all
    // three cases.
    for (const int sign : {1, -1}) {
      const std::string minus = sign < 0 ? "-" : "";
      EXPECT_EQ(TextToSingle(minus + above), sign * high) << above;
      EXPECT_EQ(TextToSingle(minus + exact), sign * even) << exact;
      EXPECT_EQ(TextToSingle(minus + below), sign * low) << below;
    }
  }
}

TEST(Currency, BecomesTheNearestExtended) {
  // glibc reads the exact decimal into the nearest extended.
  const auto nearest = [](int64_t scaled) {
    // Negating in unsigned arithmetic also works for INT64_MIN, whose magnitude has no signed
    // 64-bit form.
    const uint64_t magnitude = scaled < 0 ? 0 - static_cast<uint64_t>(scaled) : scaled;
    char text[32];
    // The sign is printed apart, since the whole part may be 0 and would lose it, and the fraction
    // is padded to four digits: -5 becomes "-0.0005".
    std::snprintf(text, sizeof text, "%s%llu.%04llu", scaled < 0 ? "-" : "",
                  static_cast<unsigned long long>(magnitude / 10000),
                  static_cast<unsigned long long>(magnitude % 10000));
    return std::strtold(text, nullptr);
  };
  // This literal is turned into a number by the compiler, so the check does not depend on the
  // lambda.
  EXPECT_EQ(CurrencyToExtended(INT64_MAX), 922337203685477.5807L);
  const TRandomSeed seed;
  std::mt19937_64 random(seed.Value());
  std::vector<int64_t> values = {1, -1, 5, INT64_MAX, INT64_MIN, INT64_MAX - 1, 123456789};
  while (values.size() < 2000) {
    // The arithmetic shift by 0 to 63 bits keeps the sign and spreads the values over all
    // magnitudes. Without it nearly all of them would be close to the ends of the range.
    values.push_back(static_cast<int64_t>(random()) >> (random() % 64));
  }
  for (const int64_t scaled : values)
    EXPECT_EQ(CurrencyToExtended(scaled), nearest(scaled)) << scaled;
}

// Cutting decimals is csFractionTruncated: 123.456 in five characters is 123.4. Cutting a whole
// digit or an exponent is csValueOverflow: 1.5e20 in three characters would read as 1.5. A text
// BLOB that is too short reports csStringTruncated even for an integer.
TEST(NumberText, TellsALostFractionFromALostMagnitude) {
  ExpectConversions({
      {dtInt64, "-9223372036854775808", dtString, "-9223372036854775808"},
      {dtUInt64, "18446744073709551615", dtHeapWideString, "18446744073709551615"},
      {dtInt32, "-123", dtString, "-12", csValueOverflow, Sized(3)},
      {dtInt32, "123456", dtTextBlob, "123", csStringTruncated, Sized(3)},
      {dtDouble, "123.456", dtString, "123.4", csFractionTruncated, Sized(5)},
      {dtDouble, "123456.5", dtWideString, "12345", csValueOverflow, Sized(5)},
      {dtDouble, "1.5e20", dtString, "1.5", csValueOverflow, Sized(3)},
      {dtDouble, "1.5e-6", dtTextBlob, "1.5E-6"},
      {dtSingle, "0.1", dtString, "0.1"},
      {dtCurrency, "12345", dtHeapString, "1.23", csFractionTruncated, Sized(4)},
      {dtDecimal, "-12.50", dtString, "-12.50"},
  });
}

TEST(NumberText, IsMeasuredAgainstPrecisionAndScale) {
  using namespace TDataConverters;
  EXPECT_EQ(FloatToStrStatus(-0.25, dtDouble, {2, 2}).Status, csSuccess);
  EXPECT_EQ(ScaledInt64ToStrStatus(123450, {4, 2}).Status, csFractionTruncated);
  EXPECT_EQ(DecimalTextStatus("123.4", 4, 2), csValueOverflow);
  EXPECT_EQ(DecimalTextStatus("12345", 4, 0), csValueOverflow);

  // The two calls share one string: the comma ends up as a point, and the fraction is filled with
  // zeros to three digits.
  std::string text = "12,5";
  SetDecimalSeparator(text);
  EXPECT_EQ(PadFractionDigits(text, 3, 5), csFractionTruncated);
  EXPECT_EQ(text, "12.500");
}

}  // namespace
}  // namespace xelvantis::test
