/*
 * Checks conversions between text and the Python time types. The fixture registers the converters
 * in its own manager, and each test sets lengths, scale and error handling in info_ before calling
 * Convert. Those settings last from call to call within a test, but each test gets a new fixture.
 */
#include "python/values/time_converters.h"

#include <gtest/gtest.h>

#include "runtime/text/text.h"
#include "typemap/converter_manager.h"

namespace xelvantis {
namespace {

class TimeConverters : public ::testing::Test {
 protected:
  TimeConverters() { TPythonConverterManager::RegisterConverters(manager_); }

  TConvertStatus Convert(TDataType from, const void* source, TDataType to, void* dest) {
    info_.Source = source;
    info_.Dest = dest;
    return manager_.GetOnDemandConverter(from, to)->GetDataConverter(info_);
  }

  TConverterManager manager_;
  TConvertInfo info_;
};

TEST_F(TimeConverters, ReadATimeWithOrWithoutADate) {
  // Blanks around the time are skipped and a date before it is dropped. The fraction counts
  // microseconds, so .25 becomes 250000.
  for (const std::string_view text : {" 12:34:56.25 ", "2020-01-02 12:34:56.25"}) {
    TPythonTime time;
    info_.SourceLen = std::ssize(text);
    EXPECT_EQ(Convert(dtString, text.data(), dtPythonTime, &time), csSuccess);
    EXPECT_EQ(time.ToTimeStamp(), (TSQLTimeStamp{0, 0, 0, 12, 34, 56, 250000}));
  }

  // The year is a marker: it shows that a failed conversion leaves the destination alone.
  TSQLTimeStamp stamp{.Year = 1};
  info_.SourceLen = 4;
  EXPECT_EQ(Convert(dtString, "noon", dtPythonTimeStamp, &stamp), csInvalidDateTimeValue);
  EXPECT_EQ(stamp.Year, 1);
  // Now the failure is still reported, but the destination gets the zero date. SourceLen stays 4
  // because it counts characters, not bytes.
  info_.IgnoreErrors = true;
  EXPECT_EQ(Convert(dtWideString, u"noon", dtPythonTimeStamp, &stamp), csInvalidDateTimeValue);
  EXPECT_EQ(stamp, (TSQLTimeStamp{1899, 12, 30}));
}

TEST_F(TimeConverters, WriteTheTimeOfDay) {
  struct TCase {
    TPythonTime Time;
    int Scale, Room;
    TConvertStatus Status;
    const char* Text;
  };
  // A scale of 0 drops the fraction. A room of 7 is one short of "01:02:03", and the text then
  // stays empty instead of being cut.
  for (const TCase& row : {TCase{{1, 2, 3, 450000}, 3, 20, csSuccess, "01:02:03.450"},
                           TCase{{1, 2, 3, 450000}, 0, 20, csSuccess, "01:02:03"},
                           TCase{{1, 2, 3, 0}, 0, 7, csValueOverflow, ""},
                           TCase{{25, 0, 0, 0}, 0, 20, csInvalidDateTimeValue, ""}}) {
    char text[21] = {};
    info_.SourceScale = row.Scale;
    info_.DestLen = row.Room;
    EXPECT_EQ(Convert(dtPythonTime, &row.Time, dtString, text), row.Status);
    EXPECT_STREQ(text, row.Text);
  }

  const TSQLTimeStamp midnight{2020, 1, 2};
  char16_t wide[21] = {};
  // The scale is still 0 from the last row, so no fraction is written.
  info_.DestLen = 20;
  EXPECT_EQ(Convert(dtPythonTimeStamp, &midnight, dtWideString, wide), csSuccess);
  EXPECT_EQ(ToUtf8(wide), "00:00:00");
}

}  // namespace
}  // namespace xelvantis
