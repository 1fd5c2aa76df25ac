/*
 * Checks the decimal record of up to 64 digits: its layout, its text form, its limits and its
 * arithmetic. Chosen cases fix the layout and the edges, and the last test compares calculations
 * with Python's decimal module. That test reads operands and expected results with StrToBcd, so it
 * relies on the reading cases before it.
 */
#include "runtime/numbers/decimal.h"

#include "runtime/errors/exception.h"
#include "runtime/text/text.h"
#include "support/process.h"
#include "support/raises.h"

namespace xelvantis {
namespace {

TEST(Decimal, PacksDigitsMostSignificantFirst) {
  // Leading zeros are dropped, leaving the five digits 12340, two to a byte. 0x82 is the sign bit
  // 0x80 plus 2 places. The final zero counts towards the precision, but not towards the
  // significant digits or the actual scale.
  const TDecimalRecord value = StrToBcd("-00123.40");
  EXPECT_EQ(value.Precision, 5);
  EXPECT_EQ(value.SignAndPlaces, 0x82);
  EXPECT_EQ(ToHex(TByteView(value.Digits).first(4)), "12340000");
  EXPECT_EQ(BcdSignificantDigits(value), 4);
  EXPECT_EQ(BcdActualScale(value), 1);
  EXPECT_FALSE(BcdIsInteger(value));
  EXPECT_TRUE(BcdIsInteger(StrToBcd("120.00")));
}

TEST(Decimal, ReadsWhatARecordCanHoldAndNothingElse) {
  const std::string nines(64, '9');
  // Zeros written after the point are kept, as in "1.50". The 64 nines fit only because the zeros
  // behind them can go.
  const std::pair<std::string, std::string> cases[] = {
      {" +1.50 ", "1.50"}, {"-.05", "-0.05"}, {"-0", "0"},    {"12e2", "1200"},
      {"12E-3", "0.012"},  {"", "0"},         {"0e999", "0"}, {nines + ".000", nines}};
  for (const auto& [text, written] : cases) EXPECT_EQ(BcdToStr(StrToBcd(text)), written);
  // "1e64" would need 65 digits and "1e-64" 64 places. "0e1000" is refused although its value is
  // zero.
  for (const char* bad : {"-", ".", "1.2.3", "1e", "1-", "1e64", "1e-64", "0e1000", "Nan"}) {
    EXPECT_FALSE(TryStrToBcd(bad)) << bad;
  }
}

TEST(Decimal, NormalizingReportsLostDigits) {
  const struct {
    const char* Text;
    int Precision, Scale;
    const char* Result;
    bool Exact;
  } cases[] = {{"12.345", 4, 2, "12.34", false}, {"-12.340", 4, 2, "-12.34", true},
               {"123.4", 6, 1, "123.4", true},   {"123.4", 3, 1, "23.4", false},
               {"0.5", 64, 3, "0.500", true},    {"7", 65, 0, "7", false}};
  for (const auto& c : cases) {
    TDecimalRecord value = StrToBcd(c.Text);
    // Source and destination are the same record, so normalizing has to work in place. The result
    // is true when only zeros were lost: 123.4 at precision 3 and scale 1 loses its leading 1 and
    // gives false. A precision of 65 also gives false, though the 7 survives.
    EXPECT_EQ(NormalizeBcd(value, value, c.Precision, c.Scale), c.Exact) << c.Text;
    EXPECT_EQ(BcdToStr(value), c.Result);
  }
}

TEST(Decimal, ConvertsToAndFromBinaryNumbers) {
  EXPECT_EQ(BcdToStr(Int64ToBcd(INT64_MIN, 4)), "-922337203685477.5808");
  EXPECT_EQ(TryBcdToInt64(StrToBcd("-922337203685477.5808"), 4), INT64_MIN);
  // Halves round away from zero, so -0.5 gives -1.
  EXPECT_EQ(TryBcdToInt64(StrToBcd("-0.5")), -1);
  EXPECT_EQ(TryBcdToInt64(StrToBcd("0.05")), 0);
  EXPECT_FALSE(TryBcdToInt64(UInt64ToBcd(UINT64_MAX)));
  EXPECT_EQ(BcdToStr(DoubleToBcd(1.5e-6)), "0.0000015");
  EXPECT_EQ(BcdToDouble(StrToBcd("0.1")), 0.1);
}

TEST(Decimal, RefusesOverflowAndDivisionByZero) {
  const TDecimalRecord largest = StrToBcd(std::string(64, '9'));
  // The sum has no digit left for the half, and rounding it up would need a 65th digit.
  EXPECT_THROW(BcdAdd(largest, StrToBcd("0.5")), EOverflow);
  EXPECT_THROW(BcdDivide(largest, StrToBcd("0.00")), EZeroDivide);
}

// Each line: two operands, their order, then their sum, difference, product and quotient.
constexpr char kDecimalOracle[] = R"(
import random
from decimal import *
getcontext().prec = 300
random.seed(1)
def operand():
    digits = ''.join(random.choices(random.choice(['0123456789', '09']), k=random.randint(0, 29)))
    return Decimal(random.choice('+-') + digits + '9').scaleb(-random.randint(0, 33))
def fit(x):
    places = min(63, 64 - max(0, x.adjusted() + 1))
    return x.quantize(Decimal(1).scaleb(-places), ROUND_HALF_UP).normalize()
for _ in range(2000):
    a, b = operand(), operand()
    print(a, b, a.compare(b), *map(fit, (a + b, a - b, a * b, a / b)))
)";

// The script's seed is fixed, so a failing line can be repeated. Its operands end in a 9 and are
// never zero, which keeps the division defined, and they are small enough for every result to fit.
TEST(Decimal, CalculatesAsPythonDoes) {
  const std::string output = test::RunCommand(test::Python(kDecimalOracle));
  const auto lines = SplitLines(output);
  ASSERT_EQ(lines.size(), 2000);
  for (const std::string_view line : lines) {
    const auto words = Split(line, ' ');
    const TDecimalRecord a = StrToBcd(words[0]);
    const TDecimalRecord b = StrToBcd(words[1]);
    ASSERT_EQ(std::to_string(BcdCompare(a, b)), words[2]) << line;
    // Columns 0 to 2 hold the operands and their order. The functions below must stay in the order
    // in which the script prints their results.
    size_t column = 3;
    for (const auto calculate : {BcdAdd, BcdSubtract, BcdMultiply, BcdDivide}) {
      const TDecimalRecord result = calculate(a, b);
      // Compares values, not text, because Python strips trailing zeros and may print an exponent.
      ASSERT_EQ(BcdCompare(result, StrToBcd(words[column++])), 0)
          << line << " got " << BcdToStr(result);
    }
  }
}

}  // namespace
}  // namespace xelvantis
