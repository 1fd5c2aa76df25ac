// Time zones, DECFLOAT and INT128, against a double; engine_test.cpp has the real Firebird 4.

#include "binding/firebird4/firebird4_double.h"
#include "binding/firebird4/zoned_test_base.h"
#include "binding/services/gds_loader.h"
#include "runtime/time/date_time_text.h"

namespace xelvantis {
namespace {

// The parameter tells whether the client can name zones; without that the server is asked.
class Firebird4 : public test::TZonedTestBase, public testing::WithParamInterface<bool> {
 protected:
  void SetUp() override {
    // The zone uses the POSIX form, where the sign is reversed: "<+02>-2" is named +02 and lies
    // two hours ahead of UTC. The domains come first because the table uses them.
    ConnectInZone("<+02>-2", std::string(test::kFirebird4Domains) + R"(
        create table T (ID integer, AT_TIME TIME_TZ, STAMP TIMESTAMP_TZ,
                        BIG NUMERIC_38_2, D16 DECFLOAT_16, D34 DECFLOAT_34);)",
                  test::AddFirebird4Double(GetParam()));
  }

  // One row at a time: a block would declare the types that only Firebird 4 knows.
  void LoadRows(std::initializer_list<const char*> columns, const TQueryRows& rows) {
    TGDSLoader loader;
    loader.SetConnection(connection_.get());
    loader.SetTransaction(&Transaction());
    loader.TableName = "T";
    for (const char* column : columns) loader.AddColumn(column);
    loader.PrepareBatch(1);
    for (int row = 0; row < std::ssize(rows); ++row) {
      // Columns count from 0 but rows from 1.
      for (int i = 0; i < std::ssize(columns); ++i) loader.PutColumnData(i, row + 1, rows[row][i]);
    }
    loader.LoadPendingRows();
  }
};
// Each TEST_P runs twice, and the suffix tells which kind of client a failure belongs to.
INSTANTIATE_TEST_SUITE_P(, Firebird4, testing::Bool(), [](const auto& info) {
  return info.param ? "ClientZones" : "ServerZones";
});

TEST_P(Firebird4, ZonedValuesKeepTheirZoneAndTheirMoment) {
  EXPECT_EQ(connection_->GDS().TimeZoneUtils()->UseClientTimeZones(), GetParam());
  // The times cross midnight on the way to UTC: 00:10 in the region is 23:10, 23:59:59.9999 at
  // -00:30 is 00:29:59.9999, and the stamp of 1880 moves to 29 February. An offset below one hour
  // and one with 45 minutes check the sign and the minutes.
  const TQueryRows rows = {
      {1, "00:10:00.0001 Africa/Lagos", "2024-01-01 00:30:00.1234 Africa/Lagos"},
      {2, "23:59:59.9999 -00:30", "1880-02-28 23:59:59.9999 -14:00"},
      {3, Variant::Null(), "9999-12-30 23:59:59.9999 +05:45"}};
  LoadRows({"ID", "AT_TIME", "STAMP"}, rows);
  EXPECT_EQ(Query("select ID, AT_TIME, STAMP from T order by ID"), rows);

  // Without the objects the values come as plain dates in the process's zone: 00:10 at +01:00 is
  // 23:10 UTC and so 01:10 at +02:00.
  connection_->TimeZoneObjects = false;
  const std::vector<Variant> local = Query("select AT_TIME, STAMP from T where ID = 1").at(0);
  EXPECT_EQ(TimeToStr(local[0].AsDateTime()), "01:10:00");
  EXPECT_EQ(DateTimeToStr(local[1].AsDateTime()), "2024-01-01 01:30:00");

  // A plain date is in the process's zone.
  LoadRows({"ID", "STAMP"}, {{4, Variant::FromDateTime(StrToDateTime("2024-06-01 12:00"))}});
  // Switched back before the query, since a plain date would not show the zone.
  connection_->TimeZoneObjects = true;
  EXPECT_EQ(QueryValue("select STAMP from T where ID = 4"), "2024-06-01 12:00:00.0000 +02:00");
}

TEST_P(Firebird4, ZonedValuesSortByMomentAndComeBackFromStatements) {
  LoadRows({"ID", "STAMP"}, {{1, "2024-01-01 12:00 -05:00"}, {2, "2024-01-01 13:00 +05:00"}});
  const auto rows = NewRecordSet("select ID, STAMP from T");
  rows->Open();
  rows->SetIndexFieldNames("STAMP");
  rows->SetToBegin();
  // 13:00 +05:00 is 08:00 UTC and 12:00 -05:00 is 17:00 UTC, so row 2 sorts first although its
  // clock shows the later time.
  EXPECT_EQ(ReadRows(*rows).at(0).at(0), 2);

  // A key is made a value of the column first; the same moment in another zone is another value.
  rows->SetToBegin();
  rows->GetNextRecord(nullptr);
  // The key only points at the data, so the buffers have to outlive the call; for wide text the
  // length counts UTF-16 units, not bytes.
  const auto compare = [&](TDataType type, const void* data, size_t length = 0) {
    const TValueRef key{data, static_cast<uint16_t>(length), type};
    return rows->CompareFieldValue(key, rows->Field(1), rows->CurrentRecord(), {}, true);
  };
  const std::string same = "2024-01-01 13:00 +05:00";
  // 12:00 +04:00 and 10:00 in the process's zone are both 08:00 UTC, the moment of the row, yet
  // neither compares equal to it.
  const std::u16string moved = u"2024-01-01 12:00 +04:00";
  const TDateTime local = StrToDateTime("2024-01-01 10:00");
  EXPECT_EQ(compare(dtString, same.data(), same.size()), 0);
  EXPECT_NE(compare(dtWideString, moved.data(), moved.size()), 0);
  EXPECT_NE(compare(dtDateTime, &local), 0);
  const int32_t number = 1;
  EXPECT_RAISES(
      compare(dtInt32, &number), Exception,
      "Internal error in TGDSRecordSet.InternalCompareFieldValue.\r\nInvalid FieldType: 9");

  const auto insert = NewCommand("insert into T (STAMP) values (?) returning STAMP");
  Bind(*insert, {{dtTimeStampTZ, ZonedValue(dtTimeStampTZ, "2024-03-04")->ToVariant()}});
  insert->Execute();
  // Parameter 0 is the input, so the returned column follows as parameter 1. A date alone stands
  // for its midnight in the process's zone.
  EXPECT_EQ(TXVCTimeStampTZ::From(insert->Params[1].GetObject()).GetAsString(),
            "2024-03-04 00:00:00.0000 +02:00");
}

TEST_P(Firebird4, TextThatIsRefusedLeavesTheValueAsItWas) {
  const Ref<TXVCTimeStampTZ> value = ZonedValue(dtTimeTZ, "12:00 +01:00");
  for (const char* text : {"noon", "25:00 +01:00", "2024-01-01 +01:00"}) {
    EXPECT_RAISES(value->SetAsString(text), Exception, "Invalid data conversion");
  }
  // The double's own encoder gives the first message; without client zones the name is refused
  // elsewhere, under another text.
  EXPECT_RAISES(value->SetAsString("13:00 Mars/Olympus"), Exception,
                GetParam() ? "Invalid time zone region" : "Invalid Time Zone Name: Mars/Olympus");
  // One minute past 14 hours, more hours than that, no colon, and signed minutes; -14:00 itself is
  // accepted in the first test.
  for (const char* text : {"13:00 +14:01", "13:00 -15:00", "13:00 +0530", "13:00 +01:-5"}) {
    EXPECT_RAISES(value->SetAsString(text), Exception, "Invalid Time Zone offset");
  }
  EXPECT_RAISES(value->SetDataType(dtDateTime), Exception,
                "TXVCTimeStampTZ object. Unknown data type");
  // Comes after all the refusals, to show that none of them changed the time, the zone or its id,
  // which is 1439 + 60.
  EXPECT_EQ(value->GetAsString(), "12:00:00.0000 +01:00");
  EXPECT_EQ(value->GetTimeZoneID(), 1499);
  EXPECT_RAISES(TXVCTimeStampTZ::From(connection_->CreateDBObject(dtArray, &Transaction()).Get()),
                Exception, "The TXVCTimeStampTZ object was not created");

  // Assigning replaces the type as well, here a time by a timestamp, and empty text assigns null.
  value->Assign(*ZonedValue(dtTimeStampTZ, "2024-01-01 10:00 Africa/Lagos"));
  EXPECT_EQ(value->GetTimeZoneName(), "Africa/Lagos");
  value->Assign(*ZonedValue(dtTimeTZ, ""));
  EXPECT_TRUE(value->IsNull());
}

TEST_P(Firebird4, OnlyARegionThatTheClientCannotNameNeedsTheServer) {
  connection_->Disconnect();
  // Offsets work without a connection in both runs; only the spelling of an unsigned zero differs.
  EXPECT_EQ(ZonedValue(dtTimeTZ, "12:00 00:00")->GetTimeZoneName(),
            GetParam() ? "+00:00" : "00:00");
  if (GetParam()) {
    EXPECT_EQ(ZonedValue(dtTimeTZ, "12:00 Africa/Lagos")->GetTimeZoneID(), test::kRegionId);
  } else {
    EXPECT_RAISES(ZonedValue(dtTimeTZ, "12:00 Africa/Lagos"), Exception,
                  "needs an open connection");
  }
}

TEST_P(Firebird4, WideNumbersKeepEveryDigit) {
  // Each text uses the full precision of its column, 38, 16 and 34 digits, so a detour through a
  // double would show.
  const std::vector<std::string> texts = {"-999999999999999999999999999999999999.99",
                                          "1234567890.123456",
                                          "-0.1234567890123456789012345678901234"};
  LoadRows({"BIG", "D16", "D34"}, {{StrToBcd(texts[0]), texts[1], StrToBcd(texts[2])}});
  const std::vector<Variant> row = Query("select BIG, D16, D34 from T").at(0);
  for (size_t i = 0; i < texts.size(); ++i) EXPECT_EQ(row[i].AsString(), texts[i]);

  const auto update = NewCommand("update T set ID = 1 returning BIG");
  update->AddParam().SetParamType(pdOutput);
  update->Execute();
  EXPECT_EQ(update->Params[0].GetValue().AsString(), texts[0]);

  // 37 digits before the point and two decimals need 39, one more than the converter takes. The
  // count then shows that the refused row was not stored.
  EXPECT_RAISES(LoadRows({"BIG"}, {{std::string(37, '9')}}), EXVCError, "out of range");
  EXPECT_EQ(QueryValue("select count(*) from T"), 1);
}

TEST(TimeZones, ADateAndItsTimeAreRoundedAsOne) {
  // A day has 864,000,000 ticks, so this is 0.4 of a tick before day 45,000 and rounds up to it.
  // Rounding the time alone would give midnight of day 44,999, a day too early.
  const TDateTime almost_midnight = 45'000 - 0.4 / 864'000'000;
  EXPECT_EQ(TTimeZoneUtils::DecodeClientDate(TTimeZoneUtils::EncodeClientDate(almost_midnight)),
            45'000);
  EXPECT_EQ(TTimeZoneUtils::EncodeClientTime(almost_midnight), 0U);
  // In a negative TDateTime the fraction still counts forward from midnight, so the last tick of
  // day -1 must read as 23:59:59.9999.
  EXPECT_THAT(TTimeZoneUtils::DecodeTimeValue(-1 - TTimeZoneUtils::DecodeClientTime(863'999'999)),
              testing::FieldsAre(23, 59, 59, 9999));
  EXPECT_RAISES(TTimeZoneUtils::DecodeClientTime(864'000'000), Exception,
                "Invalid data conversion");
  EXPECT_FALSE(TTimeZoneUtils::ParseDateTimeTZ("2024-01-01 10:00", /*time_only=*/true));
}

TEST(TimeZones, TheEndOfTheCalendarDoesNotRoundIntoTheYear10000) {
  // The last tick is .9999 of a second; rounding it to milliseconds would reach midnight and a
  // year of five digits, so .999 is expected.
  const TDateTime last = TTimeZoneUtils::TimeStampTZToUtc({{2'973'483, 863'999'999}, 1439, 0});
  EXPECT_EQ(FormatDateTime("ddddd tt.zzz", last), "9999-12-31 23:59:59.999");
  EXPECT_RAISES(TTimeZoneUtils::EncodeTimeValue(24, 0, 0, 0), Exception,
                "24:0:0.0 is not a valid time specification");
}

}  // namespace
}  // namespace xelvantis
