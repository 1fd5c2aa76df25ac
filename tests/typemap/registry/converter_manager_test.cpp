/*
 * Exercises the two converter tables on their own, then the TConverterManager that answers lookups
 * by type, and last the texts of EDataMappingError. Each test builds its own tables or manager.
 * The manager tests add or copy converters first and query them afterwards, to see which of
 * several candidates a lookup gives.
 */
#include "typemap/converter_manager.h"

#include <gtest/gtest.h>

#include "foundation/record/data_type.h"
#include "support/raises.h"
#include "typemap/errors.h"

namespace xelvantis {
namespace {

constexpr uint16_t kNumeric = 408;
// Has to be a type without converters of its own, so that whatever is found under it came from the
// copy.
constexpr TDataType kNewType = 200;

TEST(ConverterDictionary, StaysAtMostHalfFullAndKeepsWhatItHolds) {
  TOnDemandConverterDictionary table;
  EXPECT_EQ(table.GetConverter(0, 0), nullptr);
  for (uint16_t type = 0; type < 300; ++type) {
    table.Add({type, type});
    EXPECT_LE(table.Count(), table.Capacity() / 2);
  }
  for (uint16_t type = 0; type < 300; ++type) {
    EXPECT_EQ(table.GetConverter(type, type)->DestType, type);
    // If the table holds type + 1 at all, it is paired with itself, so a lookup must compare both
    // halves of the key.
    EXPECT_EQ(table.GetConverter(type, type + 1), nullptr);
  }
  EXPECT_RAISES(table.SetCapacity(299), EDataTypeMappingError, "List capacity out of bounds");
  table.Clear();
  EXPECT_EQ(table.GetConverter(1, 1), nullptr);
}

TEST(ConverterDictionary, RoundsItsCapacityUp) {
  // The slots are powers of two that the count fills to at most three quarters: 3 fits in 4 and 6
  // in 8, while 4 and 7 need the next size.
  const std::pair<int, int> cases[] = {{0, 0}, {3, 4}, {4, 8}, {6, 8}, {7, 16}, {256, 512}};
  for (const auto& [count, slots] : cases) {
    EXPECT_EQ(TFetchConverterDictionary(count).Capacity(), slots);
  }
  EXPECT_THROW(TFetchConverterDictionary(-1), EDataTypeMappingError);
}

TEST(ConverterManager, PrefersTheFetchConverterAddedFirstEvenAfterGrowing) {
  TConverterManager manager;
  // Takes lengths from 19 up and scales up to 4; the open converter after it catches the rest,
  // such as 18,4 or 19,5.
  manager.AddFetchConverter(kNumeric, 19, kAnySize, kAnySize, 4, dtInt64, dtDecimal);
  manager.AddFetchConverter(kNumeric, kAnySize, kAnySize, kAnySize, kAnySize, dtInt64);
  // Makes the table grow. The types 0 to 299 leave out kNumeric (408), so its two converters stay
  // the only ones for it.
  for (uint16_t other = 0; other < 300; ++other) manager.AddFetchConverter(other, dtInt64);

  const auto fetch_type = [&](int length, int scale) {
    return manager.GetFetchConverter(kNumeric, length, scale, dtInt64)->FetchType;
  };
  EXPECT_EQ(fetch_type(19, 4), dtDecimal);
  EXPECT_EQ(fetch_type(kAnySize, kAnySize), dtDecimal);
  EXPECT_EQ(fetch_type(18, 4), dtInt64);
  EXPECT_EQ(fetch_type(19, 5), dtInt64);
  EXPECT_EQ(manager.GetFetchConverter(kNumeric, 18, 0, dtInt32), nullptr);
  // Has the type, open bounds and target of the second converter; a different fetch type does not
  // make it a different entry.
  EXPECT_RAISES(manager.AddFetchConverter(kNumeric, dtInt64, dtDouble), EDataTypeMappingError,
                "List does not allow duplicates");
}

TEST(ConverterManager, CopiesATypesConvertersButNeverReplacesOne) {
  TConverterManager manager;
  manager.CopyTypeConverters(dtString, kNewType);
  const auto routine = [&](TDataType source, TDataType dest) {
    const TOnDemandConverter* pair = manager.GetOnDemandConverter(source, dest);
    return pair ? pair->GetDataConverter : nullptr;
  };
  EXPECT_EQ(routine(kNewType, dtInt32), routine(dtString, dtInt32));
  EXPECT_EQ(routine(dtInt32, kNewType), routine(dtInt32, dtString));
  EXPECT_EQ(routine(kNewType, dtString), routine(dtString, dtString));
  EXPECT_EQ(routine(dtString, kNewType), nullptr);

  EXPECT_THROW(manager.CopyTypeConverters(dtDate, dtDate), EDataTypeMappingError);
  EXPECT_THROW(manager.AddOnDemandConverter(dtString, dtInt32, nullptr, nullptr),
               EDataTypeMappingError);
  // The equalities above would also hold between two missing pairs; this shows that the routine
  // exists and outlived the refused replacement.
  EXPECT_NE(routine(dtString, dtInt32), nullptr);
}

TEST(DataMappingError, NamesTheFieldAndTheValue) {
  // The percent signs show that field and value are inserted as they are, not read as format
  // directives.
  EXPECT_EQ(EDataMappingError("A%s", csValueOutOfRange, "100%d").Message(),
            "Field: A%s\r\nValue is out of range: 100%d");
}

TEST(DataMappingError, GivesEachStatusItsOwnMessage) {
  const struct {
    TConvertStatus Status;
    std::string_view Message;
  } cases[] = {
      {csBinaryTruncated, "Binary value is too long: v"},
      {csStringTruncated, "String value is too long: v"},
      {csDataTruncated, "Date or time value was truncated: v"},
      {csFractionTruncated, "Fractional part was truncated: v"},
      {csInvalidBinaryValue, "Invalid binary value: v"},
      {csInvalidBlobValue, "Invalid blob value: v"},
      {csInvalidDataMapping, "Value can't be converted: v"},
      {csInvalidValueScale, "v has invalid scale"},
      {csValueOverflow, "Value is too long: v"},
      {csValueOutOfRange, "Value is out of range: v"},
      {csInvalidBooleanValue, "v is an invalid boolean value"},
      {csInvalidGUIDValue, "v is an invalid GUID value"},
      {csInvalidIntervalValue, "v is an invalid Interval value"},
      {csInvalidDateTimeValue, "v is an invalid date or time value"},
      {csInvalidSQLTimeStampValue, "v is an invalid SQLTimeStamp value"},
      {csInvalidIntegerValue, "v is an invalid integer value"},
      {csInvalidNumericValue, "v is an invalid numeric value"},
  };
  // One more for csSuccess, whose text is empty: 17 rows against 18 messages, so a new message
  // without a row fails to compile.
  static_assert(std::size(cases) + 1 == ConvertStatusMessages.size());
  EXPECT_STREQ(ConvertStatusMessages[csSuccess], "");
  for (const auto& c : cases) {
    EXPECT_EQ(EDataMappingError("F", c.Status, "v").Message(),
              "Field: F\r\n" + std::string(c.Message));
  }
}

}  // namespace
}  // namespace xelvantis
