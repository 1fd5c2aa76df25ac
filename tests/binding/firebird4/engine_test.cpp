// Time zones, DECFLOAT and INT128 on the real Firebird 4 engine, through its own client library.
// Firebird 3's header and engine have none of them: there the double of firebird4_test.cpp runs.

#if XELVANTIS_FIREBIRD_MAJOR >= 4

#include "binding/firebird4/zoned_test_base.h"
#include "runtime/time/date_time_text.h"

namespace xelvantis {
namespace {

// GoogleTest builds a new fixture for each test, so every test starts with an empty T and may
// number its rows from 1.
class Firebird4Engine : public test::TZonedTestBase {
 protected:
  void SetUp() override {
    // T has neither a key nor NOT NULL columns, so a test inserts just the columns it is about,
    // and the rest read back as null.
    ConnectInZone("Europe/Berlin", R"(
        create table T (ID integer, AT_TIME time with time zone, STAMP timestamp with time zone,
                        BIG numeric(38, 2), WHOLE int128, D16 decfloat(16), D34 decfloat(34));)");
  }

  // An unknown zone already raises here, before a statement is involved; the Mars/Olympus check
  // relies on that.
  Variant Zoned(TDataType type, std::string_view text) {
    return ZonedValue(type, text)->ToVariant();
  }

  // Each column of `sql`'s first row as text, sent as text by the engine.
  std::vector<std::string> AsText(std::string_view sql) {
    const auto rows = NewRecordSet(sql);
    // This must be set before ReadRows, which opens the record set.
    rows->FieldsAsString = true;
    std::vector<std::string> texts;
    // The rows stay in a variable because a range-for over at(0) of a temporary would outlive the
    // rows it walks.
    const TQueryRows read = ReadRows(*rows);
    for (const Variant& value : read.at(0)) {
      std::string text = value.IsEmptyOrNull() ? "NULL" : value.AsString();
      // Cuts trailing blanks. For "1.5  " the last other character is at 2, so the erase starts at
      // 3; for all blanks npos + 1 wraps to 0 and the text becomes empty.
      texts.push_back(text.erase(text.find_last_not_of(' ') + 1));
    }
    return texts;
  }
};

TEST_F(Firebird4Engine, ZonesKeepTheirRegionOrOffsetAcrossADaylightSavingChange) {
  // Rows 1 and 2 lie on either side of the night when Berlin's clocks jump from 02:00 to 03:00.
  // The same literals are input and expected result, so they spell out all four decimals and the
  // zone.
  const TQueryRows rows = {
      {1, "10:00:00.0000 Europe/Berlin", "2024-03-31 01:30:00.0000 Europe/Berlin"},
      {2, "23:59:59.9999 -14:00", "2024-03-31 03:30:00.0000 Europe/Berlin"},
      {3, "00:00:00.0000 +14:00", "2024-10-27 02:30:00.0000 +05:45"},
      {4, Variant::Null(), Variant::Null()}};
  for (const auto& row : rows) {
    // Row 4's nulls keep the zoned data type but skip Zoned, as they have no text to parse.
    Execute("insert into T (ID, AT_TIME, STAMP) values (?, ?, ?)",
            {{dtInt32, row[0]},
             {dtTimeTZ, row[1].IsNull() ? row[1] : Zoned(dtTimeTZ, row[1].AsString())},
             {dtTimeStampTZ, row[2].IsNull() ? row[2] : Zoned(dtTimeStampTZ, row[2].AsString())}});
  }
  EXPECT_EQ(Query("select ID, AT_TIME, STAMP from T order by ID"), rows);

  // The engine's own offsets: an hour of wall time passes as one hour across the change.
  EXPECT_EQ(Query("select extract(timezone_hour from STAMP), extract(timezone_minute from STAMP) "
                  "from T where ID < 4 order by ID"),
            (TQueryRows{{1, 0}, {2, 0}, {5, 45}}));
  // 01:30 at +01:00 is 00:30 UTC and 03:30 at +02:00 is 01:30 UTC, hence 60; subtracting the wall
  // clocks would give 120.
  EXPECT_EQ(QueryValue("select datediff(minute from A.STAMP to B.STAMP) from T A, T B "
                       "where A.ID = 1 and B.ID = 2"),
            60);
  EXPECT_EQ(AsText("select STAMP, AT_TIME from T where ID = 3"),
            (std::vector<std::string>{"2024-10-27 02:30:00.0000 +05:45", "00:00:00.0000 +14:00"}));

  // As plain date-times they are in the process's zone, which observes the change too.
  connection_->TimeZoneObjects = false;
  // Row 4 is left out because its null stamp has no date-time to format.
  const TQueryRows local = Query("select STAMP from T where ID < 4 order by ID");
  EXPECT_EQ(DateTimeToStr(local[0][0].AsDateTime()), "2024-03-31 01:30:00");
  EXPECT_EQ(DateTimeToStr(local[1][0].AsDateTime()), "2024-03-31 03:30:00");
  // 02:30 at +05:45 is 20:45 UTC on the day before. Berlin is still at +02:00 then, which makes
  // 22:45.
  EXPECT_EQ(DateTimeToStr(local[2][0].AsDateTime()), "2024-10-26 22:45:00");
}

TEST_F(Firebird4Engine, TheEngineNamesTheZonesAndRefusesAnUnknownOne) {
  const Ref<TXVCTimeStampTZ> berlin = ZonedValue(dtTimeStampTZ, "2024-07-01 12:00 Europe/Berlin");
  EXPECT_EQ(berlin->GetTimeZoneName(), "Europe/Berlin");
  // The engine's own zone table confirms the number that the client library gave the region.
  EXPECT_EQ(QueryValue("select RDB$TIME_ZONE_ID from RDB$TIME_ZONES "
                       "where RDB$TIME_ZONE_NAME = 'Europe/Berlin'"),
            berlin->GetTimeZoneID());
  // An offset's number is its minutes shifted by 1439, so +01:00 gives 1499.
  EXPECT_EQ(ZonedValue(dtTimeTZ, "12:00 +01:00")->GetTimeZoneID(), 1439 + 60);
  EXPECT_RAISES(Zoned(dtTimeStampTZ, "2024-07-01 12:00 Mars/Olympus"), EXVCError,
                "Invalid time zone region: Mars/Olympus");
}

TEST_F(Firebird4Engine, WideNumbersKeepEveryDigitAtTheirLimits) {
  // The largest INT128, 2^127 - 1.
  const std::string most = "170141183460469231731687303715884105727";
  const TQueryRows rows = {{1, StrToBcd("999999999999999999999999999999999999.99"), StrToBcd(most),
                            StrToBcd("12345678901234567890123456789012.34")},
                           {2, StrToBcd("-999999999999999999999999999999999999.99"),
                            StrToBcd("-" + most), StrToBcd("-0.000000000000000000000000000000001")},
                           {3, Variant::Null(), Variant::Null(), Variant::Null()}};
  for (const auto& row : rows) {
    Execute("insert into T (ID, BIG, WHOLE, D34) values (?, ?, ?, ?)",
            {{dtInt32, row[0]}, {dtDecimal, row[1]}, {dtDecimal, row[2]}, {dtDecimal, row[3]}});
  }
  const TQueryRows stored = Query("select ID, BIG, WHOLE, D34 from T order by ID");
  // The loop below indexes stored by the size of rows, so a missing row has to end the test here.
  ASSERT_EQ(stored.size(), rows.size());
  for (size_t row = 0; row < rows.size(); ++row) {
    for (size_t column = 1; column < 4; ++column) {
      EXPECT_EQ(stored[row][column].IsNull(), rows[row][column].IsNull());
      if (!rows[row][column].IsNull()) {
        // Compared as text, so that a single wrong digit counts and a failure shows both numbers.
        EXPECT_EQ(BcdToStr(stored[row][column].AsBcd()), BcdToStr(rows[row][column].AsBcd()));
      }
    }
  }
  EXPECT_EQ(AsText("select WHOLE, BIG from T where ID = 2"),
            (std::vector<std::string>{"-" + most, "-999999999999999999999999999999999999.99"}));
  // The appended zero makes the number ten times the largest INT128, which must raise instead of
  // being wrapped or cut.
  EXPECT_RAISES(Execute("insert into T (WHOLE) values (?)", {{dtDecimal, StrToBcd(most + "0")}}),
                EXVCError, "out of range");
}

TEST_F(Firebird4Engine, DecimalFloatsComeWholeAsTextOrNotAtAll) {
  // The largest finite magnitudes of both types, and below them the smallest. They stand in the
  // SQL as literals, so no parameter conversion on the client touches them.
  Execute(R"(insert into T (ID, D16, D34) values
             (1, 9.999999999999999E+384, -9.999999999999999999999999999999999E+6144))");
  Execute("insert into T (ID, D16, D34) values (2, 1E-398, 1E-6176)");
  Execute(
      "insert into T (ID, D16, D34) values (3, cast('NaN' as decfloat(16)), "
      "cast('-Infinity' as decfloat(34)))");
  // The ordinary 1.5 beside the signalling NaN serves the last check of this test.
  Execute("insert into T (ID, D16, D34) values (4, cast('sNaN' as decfloat(16)), 1.5)");
  Execute("insert into T (ID) values (5)");
  const std::vector<std::vector<std::string>> texts = {
      {"9.999999999999999E+384", "-9.999999999999999999999999999999999E+6144"},
      {"1E-398", "1E-6176"},
      {"NaN", "-Infinity"},
      {"sNaN", "1.5"},
      {"NULL", "NULL"}};
  // IDs count from 1 and texts from 0, so the order of texts must follow the inserts above.
  for (size_t id = 1; id <= texts.size(); ++id) {
    EXPECT_EQ(AsText("select D16, D34 from T where ID = " + std::to_string(id)), texts[id - 1]);
  }
  // A 34-byte decimal holds neither these exponents nor NaN and the infinities: nothing is rounded.
  EXPECT_RAISES(Query("select D16 from T where ID = 1"), Exception,
                "\"9.999999999999999E+384\" is not a valid BCD value");
  EXPECT_RAISES(Query("select D34 from T where ID = 3"), Exception,
                "\"-Infinity\" is not a valid BCD value");
  // Selects D34 alone, so the sNaN in the same row is not converted. An ordinary value still
  // arrives as a decimal.
  EXPECT_EQ(BcdToStr(QueryValue("select D34 from T where ID = 4").AsBcd()), "1.5");
}

}  // namespace
}  // namespace xelvantis

#endif
