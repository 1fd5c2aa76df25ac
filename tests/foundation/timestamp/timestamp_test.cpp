/*
 * Checks SQL timestamps as plain structures, as text and as Variants. Values with an offset hold
 * local time, so moving to UTC subtracts the offset. The sign of an offset sits in its hour alone,
 * which shapes the limits, the parser and the conversion from local time. Tests that depend on
 * local time set a zone first.
 */
#include "foundation/timestamp/timestamp.h"

#include "foundation/timestamp/timestamp_text.h"
#include "foundation/timestamp/timestamp_variant.h"
#include "runtime/errors/exception.h"
#include "support/raises.h"
#include "support/time_zone.h"

namespace xelvantis {
namespace {

// The members left out are zero, so this is exactly 12:00:00.
constexpr TSQLTimeStamp kNoon{2024, 1, 31, 12};

TEST(SQLTimeStamp, ChecksPassBlankAndTimeOnlyValues) {
  // A zero date passes, alone or with a time; once part of a date is set, the whole date must be
  // real.
  EXPECT_NO_THROW(CheckSQLTimeStamp({.Fractions = 5}));
  EXPECT_NO_THROW(CheckSQLTimeStamp({.Hour = 23}));
  EXPECT_RAISES(CheckSQLTimeStamp({2024, 2, 30}), EConvertError, "is not a valid timestamp");
  EXPECT_RAISES(CheckSQLTimeStamp({2024, 2, 1, 10, 60}), EConvertError,
                "Invalid SQL date/time values");
  EXPECT_FALSE(IsValidSQLTimeStamp({2024, 1, 0}));
  EXPECT_FALSE(IsValidSQLTimeStamp({2024, 0, 1}));
}

TEST(SQLTimeStamp, OffsetsHaveLimits) {
  EXPECT_TRUE(IsValidSQLTimeStampOffset({kNoon, 14, 0}));
  EXPECT_FALSE(IsValidSQLTimeStampOffset({kNoon, -13, 0}));
  // The check accepts -14, whereas the validity test already refuses -13. Minutes carry no sign of
  // their own and stay below 60.
  EXPECT_NO_THROW(CheckSQLTimeStampOffset({kNoon, -14, 0}));
  for (const TSQLTimeStampOffset bad :
       {TSQLTimeStampOffset{kNoon, 14, 30}, {kNoon, -15, 0}, {kNoon, 1, -30}, {kNoon, 1, 60}}) {
    EXPECT_FALSE(IsValidSQLTimeStampOffset(bad));
    EXPECT_RAISES(CheckSQLTimeStampOffset(bad), EConvertError, "Invalid SQL date/time values");
  }
}

TEST(SQLTimeStamp, MovesToUtcAcrossDays) {
  // An offset of -3 and 30 means minus 3:30, so 23:00 becomes 02:30 on the next day. A time
  // without a date wraps round midnight and keeps its zero date.
  const std::pair<TSQLTimeStampOffset, TSQLTimeStamp> cases[] = {
      {{{2024, 1, 1, 0, 10, 5, 7}, 1, 0}, {2023, 12, 31, 23, 10, 5, 7}},
      {{{2024, 12, 31, 23, 0}, -3, 30}, {2025, 1, 1, 2, 30}},
      {{kNoon, 0, 30}, {2024, 1, 31, 11, 30}},
      {{{9999, 12, 31, 23}, -2, 0}, {10000, 1, 1, 1}},
      {{{.Hour = 1}, 2, 0}, {.Hour = 23}}};
  for (const auto& [local, utc] : cases) EXPECT_EQ(SQLTimeStampOffsetToUTC(local), utc);
}

TEST(SQLTimeStamp, ConvertsDateTimesWithMicroseconds) {
  // Fractions are microseconds: 250,000 equals 250 ms, and 1,000,000 would be a full second, which
  // is refused.
  const TSQLTimeStamp value{2024, 7, 1, 12, 30, 0, 250'000};
  const TDateTime moment = SQLTimeStampToDateTime(value);
  EXPECT_EQ(moment, EncodeDateTime(2024, 7, 1, 12, 30, 0, 250));
  EXPECT_EQ(DateTimeToSQLTimeStamp(moment), value);
  EXPECT_EQ(SQLTimeStampToDateTime({}), 0);
  EXPECT_THROW(SQLTimeStampToDateTime({2024, 1, 1, 0, 0, 0, 1'000'000}), EConvertError);

  // The rule counts hours west of UTC, so standard time is -3:30. July has daylight time, -2:30;
  // 150 days earlier is February, back at -3:30.
  const test::TScopedTimeZone zone("NST3:30NDT,M3.2.0,M11.1.0");
  EXPECT_EQ(DateTimeToSQLTimeStampOffset(moment), (TSQLTimeStampOffset{value, -2, 30}));
  EXPECT_EQ(DateTimeToSQLTimeStampOffset(moment - 150).TimeZoneHour, -3);
}

TEST(SQLTimeStamp, KeepsTheMomentOfAZoneJustWestOfUtc) {
  // Minus 0:25 cannot be expressed, as hour 0 has no sign. The value is given in UTC instead:
  // 12:25 with offset zero.
  const test::TScopedTimeZone zone("LMT0:25");
  EXPECT_EQ(DateTimeToSQLTimeStampOffset(SQLTimeStampToDateTime(kNoon)),
            (TSQLTimeStampOffset{{2024, 1, 31, 12, 25}}));
}

TEST(SQLTimeStampText, ScalesFractionsByPosition) {
  EXPECT_EQ(StrToSQLTimeStamp("9999-12-31 23:59:59.999999").Fractions, 999'999);
  // Digits count by their place, so .0005 is 500 microseconds. On output 45,000 is 0.045, whose
  // first two digits are "04".
  EXPECT_EQ(ParseSQLTimeStampFractions("1:02:03.0005"), 500);
  EXPECT_EQ(SQLTimeStampToStr("zz", {.Fractions = 45'000}), "04");
  EXPECT_RAISES(StrToSQLTimeStamp("2024-02-30"), EConvertError,
                "Could not parse SQL TimeStamp string");
}

TEST(SQLTimeStampText, ReadsOnlySignedOffsets) {
  // A missing offset reads as zero, and a time alone gets the date 1899-12-30, day zero of
  // TDateTime.
  const std::pair<const char*, TSQLTimeStampOffset> cases[] = {
      {"2024-01-31 12:00 +05:30", {kNoon, 5, 30}},
      {"2024-01-31 12:00:00.0  -05:30", {kNoon, -5, 30}},
      {"2024-01-31 12:00 PM +2", {kNoon, 2, 0}},
      {"2024-01-31", {{2024, 1, 31}}},
      {"1:05 PM", {{1899, 12, 30, 13, 5}}}};
  for (const auto& [text, value] : cases)
    EXPECT_EQ(TryStrToSQLTimeStampOffset(text), value) << text;
  // "-00:30" fails because its sign would be lost with hour 0.
  for (const std::string offset :
       {"-00:30", "x05:30", "+", "+05:", "+05:60", "+15:00", "+05:30x"}) {
    EXPECT_FALSE(TryStrToSQLTimeStampOffset("2024-01-31 12:00 " + offset)) << offset;
  }
}

TEST(SQLTimeStampVariant, HoldsTheValueExactly) {
  const TSQLTimeStamp value{2024, 1, 31, 12, 0, 0, 1};
  Variant source = VarSQLTimeStampCreate(value);
  const Variant copy = source;
  // Clearing the source shows that the copy does not depend on it.
  source.Clear();
  EXPECT_EQ(VarToSQLTimeStamp(copy), value);
  EXPECT_EQ(copy.AsString(), "2024-01-31 12:00:00.000001");
  EXPECT_EQ(VarCompare(copy, VarSQLTimeStampCreate(kNoon)), 1);
  EXPECT_EQ(VarCompare(copy, "2024-02-01"), -1);
  EXPECT_THROW(VarSQLTimeStampCreate({2024, 13, 1}), EConvertError);
}

TEST(SQLTimeStampVariant, ComparesOffsetsAsMoments) {
  const Variant east = VarSQLTimeStampOffsetCreate({kNoon, 2, 0});
  // 12:00 at +02:00 and 10:00 at zero offset are the same moment, yet the text keeps its own
  // offset.
  EXPECT_TRUE(east == VarSQLTimeStampOffsetCreate({{2024, 1, 31, 10}}));
  EXPECT_EQ(east.AsString(), "2024-01-31 12:00:00 +02:00");
}

TEST(SQLTimeStampVariant, ReadsTextOnlyAsAnOffsetValue) {
  EXPECT_TRUE(IsSQLTimeStampBlank(VarToSQLTimeStamp(Variant::Null())));
  EXPECT_EQ(VarToSQLTimeStamp(SQLTimeStampToDateTime(kNoon)), kNoon);
  EXPECT_EQ(VarToSQLTimeStampOffset(u"2024-01-31 12:00"), TSQLTimeStampOffset{kNoon});
  // Text is refused by kind here but accepted for offset values, where bad text fails in the
  // parser and so raises EConvertError.
  EXPECT_RAISES(VarToSQLTimeStamp("2024-01-31"), EVariantError, "Invalid variant type cast");
  EXPECT_RAISES(VarToSQLTimeStampOffset(1), EVariantError, "Invalid variant type cast");
  EXPECT_RAISES(VarToSQLTimeStampOffset("soon"), EConvertError,
                "Could not parse SQL TimeStamp Offset string");
}

}  // namespace
}  // namespace xelvantis
