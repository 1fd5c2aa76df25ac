// Values on their way to the engine and back.

#include <cfloat>
#include <cmath>

#include "binding/database_test_base.h"
#include "binding/values/xvc_blob.h"
#include "foundation/timestamp/timestamp_variant.h"
#include "runtime/text/text.h"

namespace xelvantis {
namespace {

using testing::HasSubstr;

using Values = test::TEachClientTest;
FOR_EACH_CLIENT(Values);

// The byte is 31 * i plus i / 251, cut to 8 bits. The second term breaks the period of 256: byte 0
// is 0, but byte 256 is 1, so data read from a wrong offset shows. A shorter pattern is the start
// of a longer one, which the blob tests rely on.
TBytes Pattern(size_t size) {
  TBytes bytes(size);
  for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<uint8_t>(i * 31 + i / 251);
  return bytes;
}

// `count` is a number of copies and not of bytes: 70,000 times "Ж" makes 140,000 bytes of UTF-8.
std::string Repeat(std::string_view text, size_t count) {
  std::string result;
  while (count-- > 0) result += text;
  return result;
}

// A value for a TIME column uses 1899-12-30, day zero of a TDateTime, so that just the fraction of
// the day is left.
Variant At(int year, int month, int day, int hour = 0, int minute = 0, int second = 0, int ms = 0) {
  return Variant::FromDateTime(EncodeDateTime(year, month, day, hour, minute, second, ms));
}

TEST_P(Values, EveryColumnTypeRoundTripsAtItsExtremes) {
  // Type is the type of the parameter that writes the value; what comes back is compared by value.
  struct TCase {
    std::string_view Column;
    TDataType Type;
    std::vector<Variant> Values;
  };
  // The values sit at the limits of storage, not of the declaration: DECIMAL(4,0) is kept in an
  // INTEGER and so takes 99,999, and -327.68 in NUMERIC(4,2) is the lowest SMALLINT, -32768.
  // 1899-12-29 18:00 lies before day zero, where a TDateTime is negative and its fraction still
  // counts forward in time, -1.75. The string with a zero byte is built with its length, as it
  // would otherwise end after the a.
  const TCase cases[] = {
      {"SMALLINT", dtInt16, {INT16_MIN, INT16_MAX}},
      {"INTEGER", dtInt32, {INT32_MIN, INT32_MAX}},
      {"BIGINT", dtInt64, {INT64_MIN, INT64_MAX}},
      {"DECIMAL(4,0)", dtInt32, {-99'999, 99'999}},
      {"NUMERIC(4,2)", dtDecimal, {StrToBcd("-327.68"), StrToBcd("0.05")}},
      {"NUMERIC(18,4)", dtDecimal, {Int64ToBcd(INT64_MIN, 4), Int64ToBcd(INT64_MAX, 4)}},
      {"FLOAT", dtSingle, {-3.4e38F, FLT_MIN}},
      {"DOUBLE PRECISION", dtDouble, {-DBL_MAX, DBL_MIN}},
      {"BOOLEAN", dtBoolean, {true, false}},
      {"DATE", dtDate, {At(1, 1, 1), At(9999, 12, 31)}},
      {"TIME", dtTime, {At(1899, 12, 30), At(1899, 12, 30, 23, 59, 59, 999)}},
      {"TIMESTAMP", dtDateTime, {At(1, 1, 1, 6), At(1899, 12, 29, 18), At(9999, 12, 31, 12)}},
      {"VARCHAR(3)", dtString, {"", "a  ", "😀😀😀", std::string("a\0b", 3)}},
      {"VARCHAR(8000)", dtWideString, {u"é", ToUtf16(Repeat("𝄞", 8000))}},
      {"CHAR(4) CHARACTER SET OCTETS", dtBytes, {TBytes{0, 255, 32, 32}}},
      {"VARCHAR(300) CHARACTER SET OCTETS", dtVarBytes, {TBytes{}, Pattern(300)}},
      {"BLOB", dtBlob, {"", std::string(AsText(Pattern(5'000'000)))}},
      {"BLOB SUB_TYPE TEXT", dtTextBlob, {"x", Repeat("a😀", 600'000)}},
  };
  std::vector<std::string> columns;
  // The number is the size before the push, so case i gets column Ci, which the statements below
  // count on.
  for (const TCase& c : cases) columns.push_back(Format("C%d %s", columns.size(), c.Column));
  Define({"CREATE TABLE T (N INTEGER, " + Join(columns, ", ") + ")"});
  connection_->EnableFMTBCD = connection_->EnableMemos = true;

  for (const bool unicode : {false, true}) {
    Reconnect(prUseUnicode, unicode);
    for (size_t i = 0; i < std::size(cases); ++i) {
      SCOPED_TRACE(Format("%s, unicode %d", cases[i].Column, unicode ? 1 : 0));
      TQueryRows expected;
      for (const Variant& value : cases[i].Values) expected.push_back({value});
      // A null closes the list of every case, so each type is also written and read as null.
      expected.push_back({Variant::Null()});
      // The table is shared by the cases and by both passes, so it is emptied before the rows of
      // one case go in.
      Execute("DELETE FROM T");
      // N records the order of writing, and ORDER BY N brings the rows back in the order of
      // `expected`.
      for (int n = 0; n < std::ssize(expected); ++n) {
        Execute(Format("INSERT INTO T (N, C%d) VALUES (?, ?)", i),
                {{dtInt32, n}, {cases[i].Type, expected[n][0]}});
      }
      for (const bool inline_strings : {true, false}) {
        const auto rows = NewRecordSet(Format("SELECT C%d FROM T ORDER BY N", i));
        rows->InlineStrings = inline_strings;
        EXPECT_EQ(ReadRows(*rows), expected);
      }
    }
  }
}

TEST_P(Values, TheEnginesOwnToolSeesWhatWasWritten) {
  Define(
      {"CREATE TABLE T (S TIMESTAMP, D DATE, C NUMERIC(9,3), G CHAR(16) CHARACTER SET OCTETS, "
       "W VARCHAR(5) CHARACTER SET WIN1251, B BOOLEAN, T TIME)"});
  // The expected texts show the details: 999,999 microseconds become .9999, cut and not rounded up
  // into the next day; TCurrency counts ten-thousandths, so -15,000 is -1.5; and the GUID is
  // stored in the order in which it is written, with no group of its bytes swapped.
  Execute("INSERT INTO T VALUES (?, ?, ?, ?, ?, ?, ?)",
          {{dtSQLTimeStamp, VarSQLTimeStampCreate({1850, 2, 3, 23, 59, 59, 999'999})},
           {dtDate, "2024-02-29"},
           {dtCurrency, TCurrency{-15'000}},
           {dtGuid, "{00112233-4455-6677-8899-AABBCCDDEEFF}"},
           {dtWideString, u"Жук"},
           {dtBoolean, true},
           {dtTime, "12:30:00"}});
  connection_->Disconnect();
  // isql opens the database by itself after this connection is gone, so what it shows has been
  // read back without the code that wrote it.
  const std::string shown = database_.Isql("select * from t;");
  for (const char* value : {"1850-02-03 23:59:59.9999", "2024-02-29", "-1.500", "Жук", "<true>",
                            "00112233445566778899AABBCCDDEEFF", "12:30:00.0000"}) {
    EXPECT_THAT(shown, HasSubstr(value));
  }
}

TEST_P(Values, AValueThatDoesNotFitIsRefusedWhole) {
  Define(
      {"CREATE TABLE T (S VARCHAR(3), B VARCHAR(3) CHARACTER SET OCTETS, N SMALLINT, I INTEGER, "
       "L BIGINT, C NUMERIC(18,4), F NUMERIC(18,18))"});
  EXPECT_RAISES(Execute("INSERT INTO T (S) VALUES (?)", {{dtString, "four"}}), EXVCError,
                "truncation");
  EXPECT_RAISES(Execute("INSERT INTO T (B) VALUES (?)", {{dtVarBytes, TBytes{1, 2, 3, 4}}}),
                EXVCError, "truncation");
  // Such a text is refused with a message that names the parameter, unlike the two above, where
  // the error is one of the engine.
  EXPECT_RAISES(Execute("INSERT INTO T (S) VALUES (:s)", {{dtString, std::string(70'000, 'x')}}),
                Exception, "parameter s is longer than");
  EXPECT_RAISES(Execute("INSERT INTO T (N) VALUES (:n)", {{dtInt16, 70'000}}), Exception,
                "parameter n is out of range");
  EXPECT_RAISES(Execute("INSERT INTO T (N) VALUES (:n)", {{dtSingle, 1e300}}), Exception,
                "parameter n is out of range");
  // The server would store these as the lowest integer of an exact column.
  for (const auto& c : std::vector<std::pair<std::string, Variant>>{
           {"I", NAN}, {"L", 0x1p63}, {"C", 0x1p63 / 1e4}, {"F", 0x1p63 / 1e18}}) {
    const std::string& column = c.first;  // a lambda of Clang 14 can't capture a binding
    const Variant& value = c.second;
    // 2^63 is one more than the largest BIGINT. C keeps four decimals as an integer scaled by
    // 10^4, so 2^63 / 10^4 comes to 2^63 again once scaled; F with eighteen decimals needs only
    // 2^63 / 10^18, about 9.22.
    EXPECT_RAISES(Execute(Format("INSERT INTO T (%s) VALUES (:n)", column), {{dtDouble, value}}),
                  Exception, "invalid parameter value");
  }
  EXPECT_RAISES(Execute("INSERT INTO T (I) VALUES (:n)", {{dtSingle, NAN}}), Exception,
                "invalid parameter value");
  EXPECT_RAISES(Execute("INSERT INTO T (N) VALUES (:n)", {{dtUnknown, 1}}), Exception,
                "Unknown data type of parameter n");
  EXPECT_RAISES(Execute("INSERT INTO T (B) VALUES (?)", {{dtBytes, 1}}), Exception,
                "Unknown value type");
  // No refused value may leave a row behind, not even one with a null or a shortened value in it.
  EXPECT_EQ(QueryValue("SELECT COUNT(*) FROM T"), 0);
}

TEST_P(Values, DescribedParametersTakeTextForAnyColumn) {
  Define({"CREATE TABLE T (N NUMERIC(9,2), S VARCHAR(5), B BLOB SUB_TYPE TEXT)"});
  const auto insert = NewCommand("INSERT INTO T VALUES (?, ?, ?)");
  // The types come from the server's description of the statement, so text bound to a NUMERIC or a
  // BLOB is converted to what the column needs. The 50,000 characters are more than a VARCHAR can
  // hold and have to travel as a BLOB.
  insert->DescribeParams = true;
  insert->Prepare();
  const std::string long_text(50'000, 'x');
  for (const char* number : {"", "12.5"}) {
    Bind(*insert, {{dtString, number}, {dtString, ""}, {dtString, long_text}});
    insert->Execute();
  }
  EXPECT_EQ(Query("SELECT * FROM T ORDER BY N"),
            (TQueryRows{{Variant::Null(), "", long_text}, {12.5, "", long_text}}));
}

TEST_P(Values, FixedTextKeepsItsDeclaredWidthUnlessTrimmed) {
  Define({"CREATE TABLE T (S CHAR(3), L CHAR(300))", "INSERT INTO T VALUES ('😀a', 'é')"});
  Reconnect(prUseUnicode, true);
  for (const bool trim : {false, true}) {
    const auto rows = NewRecordSet("SELECT * FROM T");
    rows->SetTrimFixedChar(trim);
    // This turns the CHAR(300) into a memo, so the padding is checked in a string and in a memo.
    rows->LongCharsAsStrings = false;
    // Width is counted in characters: "😀a" takes five bytes but gets one space to reach 3, and "é"
    // gets 299 to reach 300.
    EXPECT_EQ(ReadRows(*rows),
              (trim ? TQueryRows{{"😀a", "é"}} : TQueryRows{{"😀a ", "é" + std::string(299, ' ')}}));
    EXPECT_EQ(rows->Field(0).CharCount, 3);
    EXPECT_EQ(rows->Field(1).DataType(), dtWideTextBlob);
  }
}

TEST_P(Values, UnicodeFssReadsEveryCharacterAndRefusesThoseThatItWouldSpoil) {
  Define(
      {"CREATE TABLE T (S VARCHAR(4), B BLOB SUB_TYPE TEXT)", "INSERT INTO T VALUES ('Ж😀', '€')"});
  connection_->SetProp(prUseUnicode, true);
  connection_->SetProp(prEnableMemos, true);
  Reconnect(prCharset, "");
  EXPECT_EQ(connection_->CharsetId(), kCharsetUnicodeFss);
  Execute("INSERT INTO T VALUES (?, ?)", {{dtString, "Ж"}, {dtTextBlob, "€"}});
  EXPECT_EQ(Query("SELECT * FROM T"), (TQueryRows{{"Ж😀", "€"}, {"Ж", "€"}}));

  // UNICODE_FSS has at most three bytes for a character, and 😀 needs four. Here it stands in the
  // statement's own text, which fails with another message than a parameter does below.
  EXPECT_RAISES(Execute("UPDATE T SET S = '😀'"), Exception, "set the character set to UTF8");
  for (const TDataType type : {dtString, dtWideString, dtTextBlob, dtWideTextBlob}) {
    EXPECT_RAISES(Execute("UPDATE T SET B = ?", {{type, "😀"}}), Exception, "beyond U+FFFF");
  }
}

TEST_P(Values, WithoutACharacterSetAUnicodeFssColumnRefusesWhatItWouldSpoil) {
  Define(
      {"CREATE TABLE T (S VARCHAR(4) CHARACTER SET UNICODE_FSS, "
       "B BLOB SUB_TYPE TEXT CHARACTER SET UNICODE_FSS)"});
  connection_->SetProp(prEnableMemos, true);
  Reconnect(prCharset, "NONE");
  // The connection itself names no character set, so the refusals below have to go by that of the
  // column.
  EXPECT_EQ(connection_->CharsetId(), kCharsetNone);
  for (const TDataType type : {dtString, dtWideString}) {
    EXPECT_RAISES(Execute("INSERT INTO T (S) VALUES (?)", {{type, "a😀"}}), Exception,
                  "beyond U+FFFF");
  }
  for (const TDataType type : {dtTextBlob, dtWideTextBlob}) {
    EXPECT_RAISES(Execute("INSERT INTO T (B) VALUES (?)", {{type, "a😀"}}), Exception,
                  "beyond U+FFFF");
  }
  Execute("INSERT INTO T VALUES (?, ?)", {{dtWideString, "€"}, {dtWideTextBlob, "€"}});
  // "€" takes three bytes in UTF-8 and two in UTF-16, so a length of 3 shows that the wide text
  // was converted before it was stored.
  EXPECT_EQ(Query("SELECT OCTET_LENGTH(S), OCTET_LENGTH(B) FROM T"), (TQueryRows{{3, 3}}));
}

TEST_P(Values, TextIsReadWholeFromTheNarrowestAndTheWidestColumns) {
  // Firebird 3 limits a UNICODE_FSS column by its bytes alone, Firebird 4 by its characters too:
  // either way six bytes fit into two characters.
  const std::string six = test::kFirebirdMajor >= 4 ? "€€" : "sixsix";
  // 32,765 bytes is the longest VARCHAR that Firebird allows.
  const std::string widest(32'765, 'w');
  Define(
      {"CREATE TABLE T (F VARCHAR(2) CHARACTER SET UNICODE_FSS, "
       "W VARCHAR(32765) CHARACTER SET NONE)"});
  connection_->SetProp(prUseUnicode, true);
  Reconnect(prCharset, "");
  Execute("INSERT INTO T VALUES (?, ?)", {{dtString, six}, {dtString, widest}});
  EXPECT_EQ(Query("SELECT '', F, W FROM T"), (TQueryRows{{"", six, widest}}));
}

TEST_P(Values, TextBlobsAreConvertedToTheirColumnsCharacterSet) {
  Define({"CREATE TABLE T (B BLOB SUB_TYPE TEXT CHARACTER SET WIN1251)"});
  connection_->EnableMemos = true;
  const std::string text = Repeat("Ж", 70'000);  // A segment ends inside a character.
  for (const bool unicode : {false, true}) {
    SCOPED_TRACE(unicode ? "UseUnicode" : "plain");
    Reconnect(prUseUnicode, unicode);
    Execute("DELETE FROM T");
    Execute("INSERT INTO T VALUES (?)", {{dtTextBlob, text}});
    const auto rows = NewRecordSet("SELECT B FROM T");
    rows->Open();
    rows->GetNextRecord(nullptr);
    TBlob& fetched = rows->GetBlob(rows->Field(0), rows->CurrentRecord());
    Execute("INSERT INTO T VALUES (?)", {{dtTextBlob, fetched.ToVariant()}});
    // The clone has to remain a TXVCBlob and carry the whole text, because it serves as a
    // parameter itself two steps later.
    const Ref<TBlob> copy = fetched.Clone(/*from_rollback=*/false, /*share_data=*/true);
    EXPECT_TRUE(dynamic_cast<TXVCBlob*>(copy.Get()));
    EXPECT_EQ(copy->AsString(), text);
    Execute("INSERT INTO T VALUES (?)", {{dtTextBlob, copy->ToVariant()}});
    // WIN1251 has one byte for "Ж", so 70,000 bytes prove the conversion; unconverted UTF-8 would
    // be 140,000. The three rows were written from a string, from a fetched blob and from its
    // clone, and must be equal.
    EXPECT_EQ(Query("SELECT OCTET_LENGTH(B), B FROM T"), TQueryRows(3, {70'000, text}));
  }
}

TEST(BlobParameters, ListWhatWasSet) {
  TXVCBlob blob;
  // A blob on which nothing was set needs no parameters, so the result is empty and not a lone
  // header.
  EXPECT_EQ(blob.BuildBPB(), TBytes());
  blob.SetStreamed(true);
  blob.SetTargetCharsetID(4);
  blob.SetCharsetID(52);
  blob.SetTargetSubType(1);
  blob.SetSubType(-1);
  // Values are written as single bytes, so 52 appears as 34 and the sub type -1 as FF.
  EXPECT_EQ(ToHex(blob.BuildBPB()), "010101FF020101040134050104030101");
}

TEST_P(Values, ADeferredBlobIsReadWhenAsked) {
  Define({"CREATE TABLE T (B BLOB)"});
  const TBytes content = Pattern(100'000);
  Execute("INSERT INTO T VALUES (?)", {{dtBlob, content}});
  const auto rows = NewRecordSet("SELECT B FROM T");
  rows->SetProp(prDeferredBlobRead, true);
  rows->Open();
  rows->GetNextRecord(nullptr);
  auto& blob = static_cast<TXVCBlob&>(rows->GetBlob(rows->Field(0), rows->CurrentRecord()));
  EXPECT_EQ(blob.GetSize(), content.size());
  // Asking for the size must not fetch the content.
  EXPECT_TRUE(blob.NeedsRead());

  // As a parameter it is copied, though nobody has read it.
  Execute("INSERT INTO T VALUES (?)", {{dtBlob, blob.ToVariant()}});
  EXPECT_EQ(blob.AsBytes(), content);
  EXPECT_EQ(QueryValue("SELECT SUM(OCTET_LENGTH(B)) FROM T"), 200'000);
  // The content has been read into the cache by now, and the cache can't be given up any more.
  EXPECT_RAISES(blob.SetCached(false), Exception, "Can't disable BLOB cache");

  // Changing a part of what has not been read keeps the rest.
  TXVCBlob cut(connection_.get(), &Transaction());
  cut.SetFetchedID(blob.GetID());
  cut.Truncate(3);
  EXPECT_EQ(cut.AsBytes(), Pattern(3));
  // Setting the ID again drops the three bytes left by Truncate and starts from the blob on the
  // server.
  cut.SetFetchedID(blob.GetID());
  // The bytes written equal those already there, so the result matches `content` only if the
  // remaining 99,997 were read before the write.
  cut.Write(0, Pattern(3));
  EXPECT_EQ(cut.AsBytes(), content);
}

TEST_P(Values, BlobsFollowTheBlobOptionsOfTheirCommand) {
  Define({"CREATE TABLE T (B BLOB)"});
  const TBytes content = Pattern(100'000);
  const auto insert = NewCommand("INSERT INTO T VALUES (?)");
  insert->SetProp(prStreamedBlobs, true);
  Bind(*insert, {{dtBlob, content}});
  insert->Execute();

  for (const bool cached : {true, false}) {
    const auto rows = NewRecordSet("SELECT B FROM T");
    rows->Command().SetProp(prCacheBlobs, cached);
    rows->Command().SetProp(prStreamedBlobs, true);
    rows->Open();
    rows->GetNextRecord(nullptr);
    auto& blob = static_cast<TXVCBlob&>(rows->GetBlob(rows->Field(0), rows->CurrentRecord()));
    // With the cache, the content is read along with the row; without it, the blob still waits to
    // be read.
    EXPECT_EQ(std::tuple(blob.Cached(), blob.NeedsRead()), std::tuple(cached, !cached));
    // Only a stream blob can be read from where the caller likes.
    TBytes part(10);
    // Ten bytes remain from 99,990 to the end. Resizing to the count that Read returns makes a
    // short read fail the comparison instead of leaving zeros.
    part.resize(blob.Read(99'990, part.size(), part));
    EXPECT_EQ(part, TBytes(content.end() - 10, content.end()));
    EXPECT_TRUE(blob.Streamed());
  }
}

TEST_P(Values, ABlobWithoutCacheIsWrittenAndReadOnTheServer) {
  Define({"CREATE TABLE T (B BLOB)"});
  const TBytes content = Pattern(200'000);
  for (const bool streamed : {true, false}) {
    const auto written = MakeRef<TXVCBlob>(connection_.get(), &Transaction());
    written->SetCached(false);
    written->SetStreamed(streamed);
    // The cache and stream modes are chosen first, since they decide how the blob is created and
    // where Write puts its data.
    written->CreateServerBlob();
    written->Write(0, content);
    // The handle is released before another object opens the blob by its ID; closing is what
    // completes a new blob on the server.
    written->FreeServerHandle();

    TXVCBlob read(connection_.get(), &Transaction());
    read.SetCached(false);
    read.SetStreamed(streamed);
    read.SetFetchedID(written->GetID());
    ASSERT_EQ(read.GetSize(), content.size());
    const size_t position = streamed ? 100 : 0;
    // The buffer is ten bytes too long on purpose, so Read has to stop at the end: it returns
    // 199,900 bytes from position 100, or 200,000 from 0. A segmented blob is only read from its
    // start.
    TBytes part(content.size() + 10);
    part.resize(read.Read(position, part.size(), part));
    EXPECT_EQ(part, TBytes(content.begin() + position, content.end()));
    if (streamed) {
      // The mode can't be switched once the blob has been read from, and a position of 300,000
      // lies beyond its 200,000 bytes.
      EXPECT_RAISES(read.SetStreamed(false), Exception, "Can't change Streamed mode");
      EXPECT_RAISES(read.Read(300'000, 1, part), Exception, "Can't set BLOB read position");
    }
    read.SetCached(true);
    // The reading above went to the end, yet with the cache on the blob is delivered whole, from
    // its first byte.
    EXPECT_EQ(read.AsBytes(), content);
  }
  // Each object has one thing more than the one before: nothing, a connection, then also a
  // transaction. The messages show which is missing first.
  EXPECT_RAISES(TXVCBlob().ReadBlob(), Exception, "Connection is not defined");
  EXPECT_RAISES(TXVCBlob(connection_.get()).WriteBlob(), Exception, "Transaction not assigned");
  EXPECT_RAISES(TXVCBlob(connection_.get(), &Transaction()).WriteSegment(content), Exception,
                "BLOB is not allocated");
}

}  // namespace
}  // namespace xelvantis
