/*
 * Checks calendar arithmetic, time zones and date text on values that count days from 1899-12-30,
 * with the time of day as the fraction. Before day zero the fraction still runs forward in time,
 * so -1.25 is 06:00 on 29 December, and much of the arithmetic here turns on that. Python supplies
 * the calendar to compare with, and the other tests use literals or values computed on the spot.
 */
#include "runtime/time/date_time.h"

#include <cmath>

#include "runtime/errors/exception.h"
#include "runtime/numbers/number.h"
#include "runtime/text/text.h"
#include "runtime/time/date_time_text.h"
#include "support/process.h"
#include "support/raises.h"
#include "support/time_zone.h"

namespace xelvantis {
namespace {

TEST(DateTime, NumbersDaysAsPythonDoes) {
  // Takes every 997th day of the calendar, a dense run around day zero (ordinal 693594) and the
  // last day. Python's isoweekday gives Sunday as 7, which 7 % 7 + 1 turns into 1, and Saturday
  // into 7.
  const std::string output = test::RunCommand(test::Python(R"(
from datetime import date
for n in [*range(1, 3652059, 997), *range(693590, 693660), 3652059]:
    day = date.fromordinal(n)
    print(n, day, day.isoweekday() % 7 + 1)
)"));
  const auto lines = SplitLines(output);
  // Without this, a script that printed nothing would let the loop below pass unchecked.
  ASSERT_GT(lines.size(), 3000);
  for (const std::string_view line : lines) {
    const auto words = Split(line, ' ');
    const TDateTime date = StrToInt(words[0]) - kDateDelta;
    ASSERT_EQ(DateToStr(date), words[1]);
    ASSERT_EQ(StrToDate(words[1]), date);
    ASSERT_EQ(DayOfWeek(date), StrToInt(words[2]));
  }
}

TEST(DateTime, RefusesWhatIsOutsideTheCalendar) {
  EXPECT_FALSE(TryEncodeDate(1900, 2, 29));
  EXPECT_FALSE(TryEncodeDate(0, 1, 1));
  EXPECT_FALSE(TryEncodeDate(10000, 1, 1));
  EXPECT_FALSE(TryEncodeTimeEx(24, 0, 0));
  EXPECT_RAISES(EncodeDateTime(2024, 13, 1, 0, 0, 0), EConvertError,
                "Invalid argument to date encode");
  EXPECT_RAISES(TimeStampToDateTime({-1, 693594}), EConvertError,
                "'693594.-1' is not a valid timestamp");
  // The last two lie one day outside either end: 0001-01-01 is -693593 and 9999-12-31 is 2958465.
  for (const double bad : {double{NAN}, 1e300, -693594.0, 2958466.0}) {
    EXPECT_THROW(DecodeDateTime(bad), EConvertError) << bad;
  }
}

TEST(DateTime, CountsTimeForwardOnDaysBeforeDayZero) {
  EXPECT_EQ(EncodeDateTime(1899, 12, 29, 6, 0, 0), -1.25);
  EXPECT_EQ(TimeStampToDateTime({43'200'000, 693'593}), -1.5);
  EXPECT_EQ(AddDateTime(-1.25, 0.5), -1.75);
  // 06:00 on day zero less twelve hours is 18:00 on the 29th, which is -1.75; plain addition would
  // give -0.25.
  EXPECT_EQ(AddDateTime(0.25, -0.5), -1.75);
  // A day before noon on 0001-01-01 is outside the calendar, and the result stops at the lowest
  // value.
  EXPECT_EQ(AddDateTime(-693593.5, -1), kMinDateTime);
  EXPECT_EQ(UnixToDateTime(DateTimeToUnix(-1.25)), -1.25);
}

TEST(DateTime, RoundingNeverReachesTheNextDay) {
  for (const uint16_t year : {1, 1898, 2024, 9999}) {
    const TDateTime last = EncodeDateTime({year, 12, 31, 23, 59, 59, 999'999});
    // Decoding yields whole milliseconds. Rounding 999,999 microseconds up would carry into the
    // next day, and for 9999 out of the calendar.
    EXPECT_EQ(DecodeDateTime(last), (TDateTimeFields{year, 12, 31, 23, 59, 59, 999'000}));
  }
}

TEST(DateTime, RoundsToTheNearestMillisecondHalfAwayFromZero) {
  for (const double milliseconds : {0.0, 0.4999999999999999, 0.5, 1.5, 2.5, 12'345.499999, 12'345.5,
                                    43'199'999.5, 86'399'999.4, 86'399'999.5, 86'399'999.9}) {
    for (const double day : {0.0, 45'000.0, -45'000.0}) {
      const double fraction = milliseconds / kMSecsPerDay;
      const TDateTime value = day < 0 ? day - fraction : day + fraction;
      // Near day 45,000 a double holds the fraction less exactly, so the expected value comes from
      // what was stored, not from the milliseconds put in. The cap below keeps 86,399,999.5 within
      // its day.
      const double exact = std::abs(value - std::trunc(value)) * kMSecsPerDay;
      EXPECT_EQ(DateTimeToTimeStamp(value).Time, std::min(std::lround(exact), kMSecsPerDay - 1L))
          << value;
    }
  }
}

TEST(DateTime, AddingHoursLandsExactlyOnMidnight) {
  for (int hour = 1; hour < 24; ++hour) {
    const TDateTime start = EncodeDateTime(2024, 1, 1, hour, 0, 0);
    // Fractions such as 1/24 have no exact binary form, so the sum must settle on the whole day
    // for these equalities to hold.
    EXPECT_EQ(AddDateTime(start, -hour / 24.0), EncodeDate(2024, 1, 1));
    EXPECT_EQ(AddDateTime(start, (24 - hour) / 24.0), EncodeDate(2024, 1, 2));
  }
}

TEST(DateTime, UsesTheOffsetInForceAtTheMoment) {
  const test::TScopedTimeZone zone(test::kNewYorkZone);
  // In March one second leads from 01:59:59 to 03:00:00. In November 01:30 occurs twice, and
  // converting back picks the earlier moment, 05:30 UTC.
  const std::pair<const char*, const char*> utc_and_local[] = {
      {"2024-01-15 12:00:00", "2024-01-15 07:00:00"},
      {"2024-07-15 12:00:00", "2024-07-15 08:00:00"},
      {"2024-03-10 06:59:59", "2024-03-10 01:59:59"},
      {"2024-03-10 07:00:00", "2024-03-10 03:00:00"},
      {"2024-11-03 05:30:00", "2024-11-03 01:30:00"},
      {"2024-11-03 07:00:00", "2024-11-03 02:00:00"}};
  for (const auto& [utc, local] : utc_and_local) {
    EXPECT_EQ(DateTimeToStr(UtcToLocalTime(StrToDateTime(utc))), local);
    EXPECT_EQ(DateTimeToStr(LocalTimeToUtc(StrToDateTime(local))), utc);
  }
  EXPECT_EQ(GetUtcOffsetSeconds(0.5), GetUtcOffsetSeconds());
}

TEST(DateTime, FindsAWeekdayOfAMonth) {
  EXPECT_EQ(DateTimeToStr(DayOfWeekInMonth(2024, 3, 0, 2, 2, 0, 0, 0)), "2024-03-10 02:00:00");
  EXPECT_EQ(DateToStr(DayOfWeekInMonth(2024, 3, 0, 5, 0, 0, 0, 0)), "2024-03-31");
  // October 2024 has four Sundays, so a count of 9 falls back to the last one.
  EXPECT_EQ(DateToStr(DayOfWeekInMonth(2024, 10, 0, 9, 0, 0, 0, 0)), "2024-10-27");
}

TEST(DateTimeText, WritesEveryToken) {
  const TDateTimeFields value{2024, 3, 7, 13, 5, 9, 45'000};
  // The meaning of "mm" depends on its neighbours: month in "mm/dd", minutes after "hh". The slash
  // is written as the date separator, a lone "a" stays a letter, and an unclosed quote runs to the
  // end.
  const std::pair<const char*, const char*> cases[] = {
      {"", "2024-03-07 13:05:09"},
      {"d dd ddd dddd aaa aaaa", "7 07 Thu Thursday Thu Thursday"},
      {"ddddd|dddddd|t|tt", "2024-03-07|07 March 2024|13:05|13:05:09"},
      {"mm/dd y yyy mmm", "03-07 24 2024 Mar"},
      {"hh:mm:s", "13:05:9"},
      {"h:nn AM/PM|h am/pm|h a/p|h ampm", "1:05 PM|1 pm|1 p|1 PM"},
      {"z zz zzz zzzzzz zzzzzzzz", "0 04 045 045000 0450000"},
      {"'at' hh\"T\"xx a 'open", "at 13Txx a open"}};
  for (const auto& [format, text] : cases) EXPECT_EQ(FormatDateTime(format, value), text);
  EXPECT_EQ(FormatDateTime("h:nn AM/PM", EncodeTime(0, 5, 0)), "12:05 AM");
  EXPECT_EQ(DateTimeToStr(EncodeDate(7, 1, 2)), "0007-01-02");
}

TEST(DateTimeText, SurvivesImpossibleFieldsAndEndlessFormats) {
  EXPECT_EQ(FormatDateTime("mmm|ddd|mm", TDateTimeFields{.Month = 13}), "||13");
  // Here "ddddd" stands for the short date format that contains it; the inner one writes nothing,
  // which ends the recursion after the year.
  EXPECT_EQ(FormatDateTime("c", 0.0, {.ShortDateFormat = "yyyy ddddd"}), "1899 ");
}

TEST(DateTimeText, ReadsDatesAndTimes) {
  // A time without a date falls on day zero. Digits beyond microseconds are cut, so 3.99999999
  // seconds stays below 4.
  const std::pair<const char*, TDateTimeFields> cases[] = {
      {" 2024-2-29 ", {2024, 2, 29}},
      {"2024-02-29  1:05 pm", {2024, 2, 29, 13, 5}},
      {"12:00AM", {1899, 12, 30}},
      {"0001-Jan-01 23:59:59.0005", {1, 1, 1, 23, 59, 59, 500}},
      {"1:2:3.99999999", {1899, 12, 30, 1, 2, 3, 999'999}}};
  for (const auto& [text, fields] : cases) EXPECT_EQ(TryStrToDateTimeFields(text), fields) << text;
  // Cut to sixteen bits, 65537 would pass as year 1, so the range must be checked before
  // narrowing.
  for (const char* bad :
       {"", "2024", "2023-02-29", "2024-01-01-", "2024-01-01 24:00", "10:", "1:2.5", "1:2:3.",
        "1:2:3:4", "13:00 PM", "65537-01-01", "2024-01-01T10:00"}) {
    EXPECT_FALSE(TryStrToDateTime(bad)) << bad;
  }
}

TEST(DateTimeText, ReadsInTheOrderOfTheFormatAndCompletesTheYear) {
  const TFormatSettings german{.DateSeparator = '.', .ShortDateFormat = "dd.mm.yyyy"};
  const int year = DecodeDateTime(Now()).Year;
  EXPECT_EQ(StrToDate("31.01.2024", german), EncodeDate(2024, 1, 31));
  EXPECT_EQ(StrToDate("31.01", german), EncodeDate(year, 1, 31));
  // The two years are the ends of a window of a hundred, in which each two-digit ending occurs
  // once. In 2024 it would run from 1974 to 2073.
  for (const int near : {year - 50, year + 49}) {
    EXPECT_EQ(StrToDate(Format("1.2.%.2d", near % 100), german), EncodeDate(near, 2, 1));
  }
}

}  // namespace
}  // namespace xelvantis
