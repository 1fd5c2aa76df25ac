/*
 * Checks conversions among dates, times, date-times and timestamps with or without an offset, and
 * to and from text. Dates are day numbers, times are milliseconds, and date-times are milliseconds
 * counted on the same day scale, so expected values can be worked out as day * 86400000 + time.
 * The fixture fixes the process time zone before each test, because conversions from and to
 * timestamps with an offset depend on it. Values that fail their checks are expected to become day
 * zero, 1899-12-30, or a zero time, along with an error status.
 */
#include <cstdlib>
#include <ctime>

#include "typemap/converters/dates/date_times.h"
#include "typemap/converters/slot.h"

namespace xelvantis::test {
namespace {

// Day numbers are those of Python's date.toordinal(): 738916 is 2024-01-31, 693594 is 1899-12-30.
constexpr std::string_view kZeroDay = "693594";
// This is 693594 * 86400000, the first millisecond of day zero.
constexpr std::string_view kZeroDateTime = "59926521600000";
constexpr std::string_view kZeroStamp = "1899-12-30 0:0:0.0";

// Runs in a zone one hour ahead of UTC, and two in summer.
class Dates : public testing::Test {
 protected:
  // POSIX zones count westward, hence -1 for a zone ahead of UTC. Summer time runs from the last
  // Sunday of March to the last Sunday of October. The constructor runs again for each test, so a
  // test may switch zones without upsetting the next one.
  Dates() {
    setenv("TZ", "CET-1CEST,M3.5.0,M10.5.0/3", 1);
    tzset();
  }
};

// A conversion reports truncation when it drops a part that is not zero. 63842385600000 is noon of
// day 738916, so both its date and its time lose something; 59926552200000 is 8:30 on day zero,
// and its time loses nothing. A time beyond 24 hours carries into the day: 90000500 ms is
// 1:00:00.5 on 1899-12-31. Fractions are cut to milliseconds and not rounded, or the last moment
// of 9999 would fall outside the range.
TEST_F(Dates, ConvertAmongThemselves) {
  ExpectConversions({
      {dtDate, "738916", dtDateTime, "63842342400000"},
      {dtDate, "1", dtSQLTimeStamp, "1-1-1 0:0:0.0"},
      {dtTime, "90000500", dtSQLTimeStamp, "1899-12-31 1:0:0.500000"},
      {dtDateTime, "63842385600000", dtDate, "738916", csDataTruncated},
      {dtDateTime, "63842385600000", dtTime, "43200000", csDataTruncated},
      {dtDateTime, "59926552200000", dtTime, "30600000"},
      {dtSQLTimeStamp, "2024-1-31 12:0:0.500000", dtDateTime, "63842385600500"},
      {dtSQLTimeStamp, "1899-12-29 6:0:0.0", dtDateTime, "59926456800000"},
      {dtSQLTimeStamp, "2024-1-31 0:0:0.0", dtDate, "738916"},
      {dtSQLTimeStamp, "0-0-0 0:0:0.0", dtDate, kZeroDay},
      {dtSQLTimeStamp, "1-1-1 0:0:0.0", dtDateTime, "86400000"},
      {dtSQLTimeStamp, "2024-2-29 0:0:0.0", dtDate, "738945"},
      {dtSQLTimeStamp, "2024-2-29 10:0:0.0", dtDate, "738945", csDataTruncated},
      {dtSQLTimeStamp, "2024-2-29 10:0:0.0", dtTime, "36000000", csDataTruncated},
      {dtSQLTimeStamp, "1899-12-30 10:0:0.250000", dtTime, "36000250"},
      {dtSQLTimeStampOffset, "2024-2-29 10:0:0.0 1:0", dtTime, "36000000", csDataTruncated},
      {dtSQLTimeStamp, "2024-2-29 23:59:59.999999", dtDateTime, "63844934399999"},
      {dtSQLTimeStamp, "9999-12-31 23:59:59.999999", dtDateTime, "315537983999999"},
      {dtDateTime, "315537983999999", dtSQLTimeStamp, "9999-12-31 23:59:59.999000"},
  });
}

// Valid days run from 1 to 3652059, so both neighbours, 0 and 3652060, are tried. As a date-time
// the first valid value is 86400000, which rules out 5000, and the first one too large is 3652060
// * 86400000 = 315537984000000. A timestamp of 0-0-0 stands for day zero only when its time is
// zero too.
TEST_F(Dates, ThatAreInvalidBecomeDayZero) {
  ExpectConversions({
      {dtDate, "0", dtDateTime, kZeroDateTime, csInvalidDateTimeValue},
      {dtDate, "3652060", dtSQLTimeStamp, kZeroStamp, csInvalidDateTimeValue},
      {dtDate, "3652060", dtDateTime, kZeroDateTime, csInvalidDateTimeValue},
      {dtDateTime, "315537984000000", dtDate, kZeroDay, csInvalidDateTimeValue},
      {dtDateTime, "315537984000000", dtTime, "0", csInvalidDateTimeValue},
      {dtTime, "-1", dtSQLTimeStamp, kZeroStamp, csInvalidDateTimeValue},
      {dtDateTime, "5000", dtSQLTimeStamp, kZeroStamp, csInvalidDateTimeValue},
      {dtDateTime, "315537984000000", dtSQLTimeStamp, kZeroStamp, csInvalidDateTimeValue},
      {dtDateTime, "nan", dtDate, kZeroDay, csInvalidDateTimeValue},
      {dtDateTime, "1e300", dtTime, "0", csInvalidDateTimeValue},
      {dtSQLTimeStamp, "2023-2-29 0:0:0.0", dtDate, kZeroDay, csInvalidSQLTimeStampValue},
      {dtSQLTimeStamp, "2024-2-29 24:0:0.0", dtTime, "0", csInvalidSQLTimeStampValue},
      {dtSQLTimeStamp, "0-0-0 10:0:0.0", dtTime, "0", csInvalidSQLTimeStampValue},
      {dtSQLTimeStamp, "10000-1-1 0:0:0.0", dtDateTime, kZeroDateTime, csInvalidSQLTimeStampValue},
      {dtVariant, "never", dtDate, kZeroDay, csInvalidDateTimeValue},
      {dtVariant, "never", dtDateTime, kZeroDateTime, csInvalidDateTimeValue},
  });
  // An invalid date has no day-zero text to fall back on: the string ends up empty.
  ExpectConversions({{dtDate, "0", dtString, "", csInvalidDateTimeValue}}, /*may_write=*/true);
}

// A plain timestamp is local time, and the offset comes from its own day: 1:0 in January, 2:0 in
// July. The way back goes through UTC: 20:00 at -5:30 is 1:30 UTC the next day, or 2:30 local. The
// two rows of 2024-3-31 lie one second apart around the start of summer time, so the local clock
// jumps from 1:59:59 to 3:00. A shift that leaves the years 1 to 9999 is an error, even if the
// timestamp was valid before it.
TEST_F(Dates, UseTheOffsetInForceOnTheirDay) {
  constexpr TDataType kZoned = dtSQLTimeStampOffset;
  ExpectConversions({
      {dtSQLTimeStamp, "2024-1-31 12:0:0.7", kZoned, "2024-1-31 12:0:0.7 1:0"},
      {dtSQLTimeStamp, "2024-7-31 12:0:0.7", kZoned, "2024-7-31 12:0:0.7 2:0"},
      {dtDate, "738916", kZoned, "2024-1-31 0:0:0.0 1:0"},
      {kZoned, "2024-1-31 20:0:0.123456 -5:30", dtSQLTimeStamp, "2024-2-1 2:30:0.123456"},
      {kZoned, "2024-3-31 0:59:59.0 0:0", dtSQLTimeStamp, "2024-3-31 1:59:59.0"},
      {kZoned, "2024-3-31 1:0:0.0 0:0", dtSQLTimeStamp, "2024-3-31 3:0:0.0"},
      {kZoned, "1850-1-1 12:0:0.0 4:0", dtSQLTimeStamp, "1850-1-1 9:0:0.0"},
      {kZoned, "2024-1-30 23:0:0.0 0:0", dtDate, "738916"},
      {kZoned, "2024-1-31 12:0:0.0 3:75", dtSQLTimeStamp, "2024-1-31 10:0:0.0",
       csInvalidSQLTimeStampValue},
      {kZoned, "2024-13-1 12:0:0.0 3:0", dtDate, kZeroDay, csInvalidSQLTimeStampValue},
      {kZoned, "9999-12-31 23:30:0.0 0:0", dtSQLTimeStamp, kZeroStamp, csInvalidSQLTimeStampValue},
      {kZoned, "1-1-1 0:0:0.0 14:0", dtDate, kZeroDay, csInvalidSQLTimeStampValue},
  });
}

// The offset here is minus 44 minutes, and an hour field of 0 cannot carry the minus sign. The
// moment is kept by storing it as UTC: 23:30 + 0:44 is 0:14 on the next day, with offset 0:0.
TEST_F(Dates, KeepTheirMomentLessThanAnHourWest) {
  setenv("TZ", "MMT0:44", 1);
  tzset();
  ExpectConversions(
      {{dtSQLTimeStamp, "1970-1-31 23:30:0.7", dtSQLTimeStampOffset, "1970-2-1 0:14:0.7 0:0"}});
}

// The checks repair their argument and also report the error. Bad offset minutes cost only the
// minutes: 3:75 becomes 3:0 and the timestamp stays.
TEST_F(Dates, AreCheckedInPlaceAndSplit) {
  TSQLTimeStampOffset value{{2024, 1, 31, 10}, 3, 75};
  EXPECT_EQ(TDataConverters::CheckSQLTimeStampOffset(value), csInvalidSQLTimeStampValue);
  EXPECT_EQ(value, (TSQLTimeStampOffset{{2024, 1, 31, 10}, 3, 0}));
  // The split takes the date and time as written, without moving them to the local zone: 10:00 at
  // 3:0 gives 36000000 ms, where a conversion through UTC would give 8:00.
  EXPECT_EQ(TDataConverters::SQLTimeStampToDate(value).Value, 738916);
  EXPECT_EQ(TDataConverters::SQLTimeStampToTime(value).Value, 36'000'000);

  // 2023 is not a leap year, and an impossible day costs the whole timestamp, unlike a bad offset.
  TSQLTimeStamp leap{2023, 2, 29};
  EXPECT_EQ(TDataConverters::CheckSQLTimeStamp(leap), csInvalidSQLTimeStampValue);
  EXPECT_EQ(leap, TDataConverters::kZeroSQLTimeStamp);
}

// A date-time at midnight prints as a date alone, while a timestamp keeps its zero time. The
// length given with a format shortens the format and not the printed text: "hh:nn AM/PM" cut to 5
// is "hh:nn", which prints 23:00, where cutting the output would have left 11:00. The third
// argument of Formatted sets the number of decimals, which are cut and not rounded, so 1500
// millionths print as .0015 with four and .00 with two.
TEST_F(Dates, Print) {
  ExpectConversions({
      {dtDate, "738916", dtString, "2024-01-31"},
      {dtDate, "1", dtString, "0001-01-01"},
      {dtDate, "3652059", dtString, "9999-12-31"},
      {dtTime, "86399999", dtString, "23:59:59.999", csSuccess, Formatted("hh:nn:ss.zzz")},
      {dtDate, "738916", dtWideString, "2024-", csValueOverflow, Sized(5)},
      {dtDate, "738916", dtTextBlob, "2024-", csStringTruncated, Sized(5)},
      {dtTime, "36001500", dtString, "10:00:01"},
      {dtTime, "36001500", dtString, "10:00:01", csSuccess, Formatted("hh:nn:ss.zzz", 8)},
      {dtTime, "82800000", dtString, "23:00", csSuccess, Formatted("hh:nn AM/PM", 5)},
      {dtTime, "36001500", dtTextBlob, "10:00:01.500", csSuccess, Formatted("hh:nn:ss.zzz")},
      {dtDateTime, "63842342400000", dtString, "2024-01-31"},
      {dtDateTime, "63842385600000", dtString, "2024-01-31 12:00:00"},
      {dtSQLTimeStamp, "2024-1-5 0:0:0.0", dtString, "2024-01-05 00:00:00.000", csSuccess,
       Formatted("", 0, 3)},
      {dtSQLTimeStamp, "2024-1-5 0:0:0.0", dtString, "05.01.2024 00:00", csSuccess,
       Formatted("dd.mm.yyyy hh:nn")},
      {dtSQLTimeStamp, "2024-1-5 1:2:3.1500", dtString, "2024-01-05 01:02:03.0015", csSuccess,
       Formatted("", 0, 4)},
      {dtSQLTimeStamp, "2024-1-5 1:2:3.1500", dtString, "2024-01-05 01:02:03.00", csSuccess,
       Formatted("", 0, 2)},
      {dtSQLTimeStamp, "2024-2-29 23:59:59.999999", dtString, "2024-02-29 23:59:59.999999",
       csSuccess, Formatted("", 0, 6)},
      {dtSQLTimeStampOffset, "2024-1-31 12:30:45.0 -5:30", dtString, "2024-01-31 12:30:45 -05:30"},
      {dtSQLTimeStampOffset, "2024-1-31 0:0:0.0 0:0", dtString, "2024-01-31 00:00:00 +00:00"},
  });
}

// Spaces around the text are accepted, and a time without a date falls on day zero: 08:30 gives
// 59926552200000. Decimals past the sixth are dropped, so .12345678 is read as .123456. Text
// without an offset gets 0:0 and not the local one. The leap days cover the century rule: 2000 has
// a 29 February, 1900 has none.
TEST_F(Dates, Parse) {
  // Wide strings follow this format, so they can read 31.01.2024, while the same date from a text
  // blob fails.
  const TConvertInfo day_first = Formatted("dd.mm.yyyy hh:nn:ss");
  ExpectConversions({
      {dtString, " 2024-01-31 ", dtDate, "738916"},
      {dtString, "31.01.2024", dtDate, "738916", csSuccess, Formatted("dd.mm.yyyy")},
      {dtString, "2024-02-30", dtDate, kZeroDay, csInvalidDateTimeValue},
      {dtString, "0001-01-01", dtDate, "1"},
      {dtString, "9999-12-31", dtDate, "3652059"},
      {dtString, "2024-02-29", dtDate, "738945"},
      {dtString, "2000-02-29", dtDate, "730179"},
      {dtString, "1900-02-29", dtDate, kZeroDay, csInvalidDateTimeValue},
      {dtString, "9999-12-31 23:59:59.999999", dtSQLTimeStamp, "9999-12-31 23:59:59.999999"},
      {dtString, "0001-01-01 00:00:00", dtSQLTimeStamp, "1-1-1 0:0:0.0"},
      {dtString, "2024-01-31 10:00:01", dtTime, "36001000"},
      {dtString, "10:00:01.5", dtTime, "36001500", csSuccess, Formatted("hh:nn:ss.zzz")},
      {dtString, "08:30", dtDateTime, "59926552200000"},
      {dtString, "1899-12-29 06:00", dtDateTime, "59926456800000"},
      {dtString, "", dtDateTime, kZeroDateTime, csInvalidDateTimeValue},
      {dtWideString, "2024-01-31 1:2:3.5", dtSQLTimeStamp, "2024-1-31 1:2:3.500000"},
      {dtWideString, "31.01.2024 1:2:3.12345678 ", dtSQLTimeStamp, "2024-1-31 1:2:3.123456",
       csSuccess, day_first},
      {dtWideString, " 31.01.2020", dtSQLTimeStamp, "2020-1-31 0:0:0.0", csSuccess, day_first},
      {dtString, "2024-01-31 1:2:3.-5", dtSQLTimeStamp, kZeroStamp, csInvalidDateTimeValue},
      {dtString, "2024-01-31 1:2:3.x", dtSQLTimeStamp, kZeroStamp, csInvalidDateTimeValue},
      {dtString, "2024-01-31 1:2:3.5 PM", dtSQLTimeStamp, "2024-1-31 13:2:3.500000"},
      {dtString, "2024-01-31 1:2:3", dtSQLTimeStampOffset, "2024-1-31 1:2:3.0 0:0"},
      // These three sources read by the format settings, whatever the format.
      {dtString, "2024-01-31 1:2:3", dtSQLTimeStamp, "2024-1-31 1:2:3.0", csSuccess, day_first},
      {dtWideTextBlob, "2024-01-31 1:2", dtSQLTimeStamp, "2024-1-31 1:2:0.0", csSuccess, day_first},
      {dtTextBlob, "2024-01-31 1:2", dtSQLTimeStamp, "2024-1-31 1:2:0.0", csSuccess, day_first},
      {dtTextBlob, "31.01.2024 1:2", dtSQLTimeStamp, kZeroStamp, csInvalidDateTimeValue, day_first},
  });
  // Losing a time is reported here, although reading a time out of a text with a date, as above,
  // is a plain success.
  ExpectConversions({{dtString, "2024-01-31 10:00", dtDate, "738916", csDataTruncated}},
                    /*may_write=*/true);
}

}  // namespace
}  // namespace xelvantis::test
