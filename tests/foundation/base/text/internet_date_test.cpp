/*
 * Checks reading and writing of internet dates: lenient parsing of several layouts, zone offsets
 * by number or name, and the shift between zones.
 */
#include "foundation/base/text/internet_date.h"

#include <gtest/gtest.h>

#include "runtime/time/date_time_text.h"
#include "support/time_zone.h"

namespace xelvantis {
namespace {

TEST(InternetDate, ReadsTheCommonLayouts) {
  // The zone is read over without shifting the time, as the -0500 case shows. Two-digit years turn
  // at 50: 49 is 2049 and 50 is 1950, while 100 counts from 1900 and gives 2000. AMT is not taken
  // for AM, so 12:30 stays past noon.
  const std::pair<const char*, const char*> cases[] = {
      {"Sun, 06 Nov 1994 08:49:37 GMT", "1994-11-06 08:49:37"},
      {"Sunday, 06-Nov-94 08:49:37 GMT", "1994-11-06 08:49:37"},
      {"Sun Nov  6 08:49:37 1994", "1994-11-06 08:49:37"},
      {"Sun,06 Nov 1994 08.49.37 -0500", "1994-11-06 08:49:37"},
      {"Nov 6, 1994", "1994-11-06"},
      {"1 Okt 49 12:30:00 AM", "2049-10-01 00:30:00"},
      {"1 D\311C 50 1:30PM", "1950-12-01 13:30:00"},
      {"1 Jan 100 12:30:00 AMT", "2000-01-01 12:30:00"}};
  for (const auto& [text, value] : cases)
    EXPECT_EQ(DateTimeToStr(InternetStrToDateTime(text)), value);
  for (const char* bad :
       {"", "Sun", "0", "31 Feb 2024", "1 Foo 2024", "1 Jan 2024 25:00", "1 Jan"}) {
    EXPECT_FALSE(ParseInternetDate(bad)) << bad;
  }
}

TEST(InternetDate, KnowsZonesByOffsetOrName) {
  // An offset that is out of range, too short or unknown counts as zero and raises nothing.
  const std::pair<const char*, double> hours[] = {
      {"+05:30", 5.5}, {" -0530 x", -5.5}, {"+05", 5}, {"est", -5},  {"EDT", -4}, {"CST", -6},
      {"CDT", -5},     {"NST", -3.5},      {"?", 0},   {"+2500", 0}, {"+5", 0},   {"", 0}};
  for (const auto& [zone, offset] : hours)
    EXPECT_DOUBLE_EQ(ZoneOffsetToDays(zone) * 24, offset) << zone;
}

TEST(InternetDate, MovesBetweenZonesAndWritesThem) {
  const test::TScopedTimeZone zone(test::kNewYorkZone);
  // 06:00 at +0200 is 04:00 UTC, which is midnight in New York with summer time at -0400.
  const TDateTime local = InternetStrToLocalDateTime("6 Jul 2024 06:00:00 +0200");
  EXPECT_EQ(DateTimeToInternetStrLocal(true, local), "Sat, 6 Jul 2024 00:00:00 -0400");
  // The value is labelled GMT as it stands, with no shift from local time.
  EXPECT_EQ(DateTimeToInternetStr(local), "Sat, 06 Jul 2024 00:00:00 GMT");
  EXPECT_EQ(UtcOffsetToText(0, true), "GMT");
  EXPECT_EQ(UtcOffsetToText(0, false), "+0000");
  EXPECT_EQ(UtcOffsetToText(-330, false), "-0530");
  EXPECT_EQ(ZoneNameToOffset("nzdt") + ZoneNameToOffset("XYZ"), "+1300-0000");
}

}  // namespace
}  // namespace xelvantis
