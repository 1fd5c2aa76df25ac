/*
 * Runs queries through TGDSRecordSet and checks how their results are described, fetched, mapped
 * to types and ended by errors. A test usually builds its tables with Define, makes a record set
 * with NewRecordSet, sets options on it or on connection_, and compares its fields and rows with
 * literals or with a second record set. The tests on repeated queries flatten a whole description
 * into one string, so that a rerun through DescribedAgain compares with a first run in one step.
 * connection_ and its transaction outlast the single record set, so what a test changes there
 * stays in force for the record sets it makes later.
 */
#include <functional>

#include "binding/database_test_base.h"
#include "runtime/text/text.h"

namespace xelvantis {
namespace {

using testing::ElementsAre;

// The static helpers reduce a record set to vectors or a string, so that a test compares a whole
// result at once and a mismatch prints in full. They open the record set they are given and leave
// it open.
class RecordSet : public test::TEachClientTest {
 protected:
  void DefineNumbers(int count) {
    Define(
        {"CREATE TABLE T (N INTEGER NOT NULL, S VARCHAR(40))",
         Format("EXECUTE BLOCK AS DECLARE I INTEGER = 0; BEGIN WHILE (I < %d) DO BEGIN I = I + 1; "
                "INSERT INTO T VALUES (:I, 'row ' || :I); END END",
                count)});
  }

  // DataType() is the type a value is fetched as. A mapping rule can leave it alone and change
  // only GetDataType(), the type shown, so a test of the latter has to ask for it separately.
  static std::vector<int> TypesOf(TGDSRecordSet& rows) {
    rows.Open();
    std::vector<int> types;
    for (const auto& field : rows.Fields()) types.push_back(field->DataType());
    return types;
  }

  // Name and alias are parted by one space, as in T1 X. A quoted name keeps its quotes, and an
  // unquoted alias comes back in upper case.
  static std::vector<std::string> TablesOf(TGDSRecordSet& rows) {
    rows.Open();
    std::vector<std::string> tables;
    for (int i = 0; i < rows.TablesInfo().Count(); ++i) {
      const TCRTableInfo& table = rows.TablesInfo().GetItem(i);
      tables.push_back(table.GetTableName() + ' ' + table.TableAlias());
    }
    return tables;
  }

  // All that describing gives each field, then the values of the rows.
  static std::string Described(TGDSRecordSet& rows) {
    rows.Open();
    std::string text;
    // The fold over the comma operator runs from left to right, so the values come out in argument
    // order, with a space behind each. Variant turns names, numbers and flags into text alike.
    const auto add = [&text](const auto&... values) {
      ((text += Variant(values).AsString() + ' '), ...);
    };
    for (int i = 0; i < rows.Fields().Count(); ++i) {
      const TXVCFieldDesc& field = rows.Field(i);
      // Name has to stay first, because the test of the cached fields hook builds its expected
      // text by replacing the first character. The offsets are part of the text so that a
      // different record layout shows even where names and types agree.
      add(field.Name, field.ActualName, field.DataType(), field.SubDataType(), field.GetDataType(),
          field.Length, field.GetLength(), field.Scale, field.Size, field.Offset, field.DataOffset,
          field.Fixed, field.Required, field.ReadOnly, field.Hidden, field.DBType, field.DBLength,
          field.DBScale, field.SQLSubType, field.CharsetID, field.BytesPerChar, field.CharCount,
          field.TableInfo ? field.TableInfo->GetTableName() + '/' + field.TableInfo->TableAlias()
                          : std::string("-"));
      text += "; ";
    }
    // Tables are listed by themselves too, since one that no field refers to would not appear
    // above.
    for (int i = 0; i < rows.TablesInfo().Count(); ++i) {
      add(rows.TablesInfo().GetItem(i).GetTableName(), rows.TablesInfo().GetItem(i).TableAlias());
    }
    for (const std::vector<Variant>& row : rows.ReadRows()) {
      // An empty text adds nothing but its space, so null needs a word to be told apart from it.
      for (const Variant& value : row) add(value.IsNull() ? "null" : value.AsString());
    }
    return text;
  }

  // Runs the statement of `rows` again as a cursor runs a query again: unprepared, closed,
  // prepared anew and opened.
  static std::string DescribedAgain(TGDSRecordSet& rows) {
    // The text is taken before anything is released and goes back unchanged through SetSQL, so two
    // runs differ only by what the test changed between them.
    const std::string sql = rows.Command().SQL();
    // Unprepare comes before Close here, while change_table closes first. After change_table both
    // calls meet a record set that is already closed and unprepared, and must accept that.
    rows.Unprepare();
    rows.Close();
    rows.SetSQL(sql);
    rows.Prepare();
    return Described(rows);
  }
};
FOR_EACH_CLIENT(RecordSet);

// Each change to what describing a result reads, made between two runs of one query, shows in
// the second run just as it shows in a new record set with the same options.
TEST_P(RecordSet, ARepeatedQueryIsDescribedAsANewOneWouldBe) {
  Define(
      {"CREATE TABLE T (A INTEGER, B NUMERIC(9,2), F NUMERIC(18,4), "
       "C VARCHAR(300) CHARACTER SET WIN1252, G VARCHAR(40) CHARACTER SET WIN1252)",
       "INSERT INTO T VALUES (1, 2.5, 3.25, 'long', 'short')"});
  // The result holds the name A three times: from X.A, from X.* and as the alias of A + 1. Fields
  // therefore can't be matched between runs by name alone.
  const std::string sql = "SELECT X.A, X.*, CAST(G AS BLOB SUB_TYPE TEXT) M, A + 1 A FROM T X";
  const auto add_rule = [](TCRMapRules& rules) {
    rules.AddRule("", xvcInteger, kAnySize, kAnySize, kAnySize, kAnySize, dtString, kAnySize,
                  kAnySize, /*ignore_errors=*/false);
  };
  // These flags mirror the options set on `rows`, so that new_record_set can give a new one the
  // same. A change below that touches an option of `rows` must set its flag as well, or the two
  // descriptions differ for no other reason.
  bool with_rule = false;  // Of the record set.
  bool fields_as_string = false;
  bool long_chars_as_strings = true;
  bool inline_strings = true;
  const auto new_record_set = [&] {
    std::unique_ptr<TGDSRecordSet> fresh = NewRecordSet(sql);
    fresh->FieldsAsString = fields_as_string;
    fresh->LongCharsAsStrings = long_chars_as_strings;
    fresh->InlineStrings = inline_strings;
    if (with_rule) add_rule(fresh->MapRules());
    return fresh;
  };
  const auto rows = NewRecordSet(sql);
  std::string last = Described(*rows);
  // With nothing changed, the second run must equal the first. This is the baseline for the
  // changes that follow.
  EXPECT_EQ(DescribedAgain(*rows), last);

  // Firebird refuses to alter a table that a prepared statement still uses, so the statement is
  // released before the DDL runs.
  const auto change_table = [&](std::initializer_list<std::string_view> ddl) {
    rows->Close();
    rows->Unprepare();
    Define(ddl);
  };
  // The changes add up: each starts from the state that the one before left, so their order
  // matters. An entry that undoes its predecessor, such as a cleared rule, counts as a change too,
  // because it is compared with the step just before it and not with the start.
  const std::pair<const char*, std::function<void()>> changes[] = {
      {"BCD", [&] { connection_->EnableBCD = true; }},
      {"FMTBCD and exact numerics",
       [&] {
         connection_->EnableFMTBCD = true;
         connection_->SetProp(prExactNumerics, true);
       }},
      {"memos", [&] { connection_->SetProp(prEnableMemos, true); }},
      {"fields as strings", [&] { rows->FieldsAsString = fields_as_string = true; }},
      {"long texts as memos",
       [&] {
         rows->FieldsAsString = fields_as_string = false;
         rows->LongCharsAsStrings = long_chars_as_strings = false;
       }},
      {"strings apart from the record", [&] { rows->InlineStrings = inline_strings = false; }},
      {"a rule of the record set",
       [&] {
         add_rule(rows->MapRules());
         with_rule = true;
       }},
      {"its rule cleared",
       [&] {
         rows->MapRules().Clear();
         with_rule = false;
       }},
      {"a rule of the connection", [&] { add_rule(connection_->MapRules()); }},
      {"its rule cleared", [&] { connection_->MapRules().Clear(); }},
      {"a column's type", [&] { change_table({"ALTER TABLE T ALTER A TYPE BIGINT"}); }},
      // The server gives a column the connection's character set unless it holds bytes.
      {"a column's character set",
       [&] {
         // Dropping G loses its value, so the UPDATE puts 'short' back. G was the last column and
         // is again the last one after the ADD.
         change_table({"ALTER TABLE T DROP G",
                       "ALTER TABLE T ADD G VARCHAR(40) CHARACTER SET OCTETS",
                       "UPDATE T SET G = 'short'"});
       }},
      {"a column's name", [&] { change_table({"ALTER TABLE T ALTER B TO D"}); }},
      {"text as UTF-16",
       [&] {
         // With no DDL to run, this only closes and unprepares `rows`, so that no statement of it
         // is left when the connection is made anew.
         change_table({});
         Reconnect(prUseUnicode, true);
       }},
  };
  for (const auto& [change, make] : changes) {
    SCOPED_TRACE(change);
    make();
    const std::string again = DescribedAgain(*rows);
    EXPECT_EQ(again, Described(*new_record_set()));
    // Without this check a change that had no effect on the description would pass the comparison
    // above and prove nothing.
    EXPECT_NE(again, last);
    last = again;
  }
}

// A repeated query gets back the very descriptors that its fields had, unless the list of them
// changed in between: then it is described afresh.
TEST_P(RecordSet, ARepeatedQueryIsDescribedAfreshAfterItsFieldListChanged) {
  const std::string sql = "SELECT 1 AS A, 'two' AS B, 3.5 AS C FROM RDB$DATABASE";
  const std::string fresh = Described(*NewRecordSet(sql));
  const std::pair<const char*, std::function<void(TGDSRecordSet&)>> changes[] = {
      {"a field deleted", [](TGDSRecordSet& rows) { rows.Fields().Delete(0); }},
      {"a field added", [](TGDSRecordSet& rows) { rows.AddField("D", dtInt32); }},
      {"the fields replaced",
       [](TGDSRecordSet& rows) {
         // Three fields go and three come, so the number of fields is the same as before and can't
         // reveal the swap. The count is taken beforehand because Count() shrinks while the first
         // loop deletes.
         const int count = rows.Fields().Count();
         for (int i = 0; i < count; ++i) rows.Fields().Delete(0);
         for (int i = 0; i < count; ++i) rows.AddField(Format("F%d", i), dtInt32);
       }},
      {"a table renamed",
       [](TGDSRecordSet& rows) {
         // The list of fields stays as it is here; only the table that they may point to gets
         // another name.
         TCRTablesInfo& tables = rows.TablesInfo();
         for (int i = 0; i < tables.Count(); ++i) tables.GetItem(i).SetTableName("OTHER");
       }},
  };
  for (const auto& [change, make] : changes) {
    SCOPED_TRACE(change);
    // A new record set for each change keeps the changes apart. The rerun before `make` ensures
    // that a description has already been reused once when the change is made.
    const auto rows = NewRecordSet(sql);
    EXPECT_EQ(Described(*rows), fresh);
    EXPECT_EQ(DescribedAgain(*rows), fresh);
    make(*rows);
    EXPECT_EQ(DescribedAgain(*rows), fresh);
    // The second rerun checks that the description made afresh is itself fit to be reused.
    EXPECT_EQ(DescribedAgain(*rows), fresh);
  }
}

// The rows are read for the fields of their own description, even when the one before was made
// and kept without a row being read.
TEST_P(RecordSet, ARepeatedQueryReadsForTheFieldsItGotBack) {
  Define({"CREATE TABLE T (A INTEGER, B VARCHAR(10))", "INSERT INTO T VALUES (7, 'seven')"});
  const std::string sql = "SELECT A, B FROM T";
  const auto rows = NewRecordSet(sql);
  Described(*rows);
  rows->Close();
  rows->Unprepare();
  Define({"ALTER TABLE T ALTER A TYPE VARCHAR(20)"});
  rows->SetSQL(sql);
  // Prepare describes A as VARCHAR(20) without a row being read. DescribedAgain then gets that
  // description back and reads the first row with it; a reader still set up for the INTEGER of the
  // first run would misread the 7.
  rows->Prepare();
  EXPECT_EQ(DescribedAgain(*rows), Described(*NewRecordSet(sql)));
}

TEST_P(RecordSet, ARepeatedQueryCallsTheCachedFieldsHookEachTime) {
  const auto rows = NewRecordSet("SELECT 1 AS A FROM RDB$DATABASE");
  const std::string plain = Described(*rows);
  rows->OnGetCachedFields = [&] { rows->Field(0).Name = "HOOKED"; };
  // Name comes first in the text and is the single letter A, so cutting one character and putting
  // HOOKED in front gives the hooked description.
  EXPECT_EQ(DescribedAgain(*rows), "HOOKED" + plain.substr(1));
  rows->OnGetCachedFields = nullptr;
  // The hook renamed the field of one run only: without it the old name is back, so the new one
  // was not kept for later runs.
  EXPECT_EQ(DescribedAgain(*rows), plain);
}

TEST_P(RecordSet, ReadsEveryRowWhateverTheBlockSize) {
  DefineNumbers(50);
  // The sizes cover one row per block, a size that divides 50 evenly so that the last block is
  // full, one that leaves a single row over (49 + 1), and one larger than the result.
  for (const int fetch_rows : {1, 25, 49, 1000}) {
    for (const bool forward_only : {false, true}) {
      const auto rows = NewRecordSet("SELECT * FROM T ORDER BY N");
      rows->SetProp(prFetchRows, fetch_rows);
      rows->SetProp(prUniDirectional, forward_only);
      rows->InlineStrings = false;
      const TQueryRows read = ReadRows(*rows);
      ASSERT_EQ(read.size(), 50U);
      EXPECT_THAT(read.back(), ElementsAre(50, "row 50"));
    }
  }
  EXPECT_TRUE(Query("SELECT * FROM T WHERE N < 0").empty());
}

TEST_P(RecordSet, GoingToTheEndFetchesTheRest) {
  DefineNumbers(50);
  const auto rows = NewRecordSet("SELECT N FROM T ORDER BY N");
  // Seven blocks of 7 give 49 rows, so the end is reached only with an eighth block of one row.
  rows->SetProp(prFetchRows, 7);
  rows->Open();
  // A null buffer just moves the position; the values are then read through CurrentRecord().
  rows->GetNextRecord(nullptr);
  rows->SetToEnd();
  EXPECT_EQ(rows->GetRecordCount(), 50);
  EXPECT_TRUE(rows->ReadRows().empty());
  // SetToEnd stands behind the last row, which is why ReadRows found nothing. One step back
  // reaches row 50.
  rows->GetPriorRecord(nullptr);
  EXPECT_EQ(rows->GetFieldValueAsVariant(rows->Field(0), rows->CurrentRecord(), false, true), 50);
}

TEST_P(RecordSet, APreparedQueryRunsAgainAndAfterACommit) {
  DefineNumbers(60);
  const auto rows = NewRecordSet("SELECT N FROM T WHERE N >= :n ORDER BY N");
  rows->Prepare();
  EXPECT_EQ(rows->Fields().Count(), 1);
  Bind(rows->Command(), {{dtInt32, 1}});
  rows->ExecCommand();
  rows->Open();
  rows->GetNextRecord(nullptr);
  // The name is the letter A and 32 lower-case hexadecimal digits, 33 characters in all.
  EXPECT_THAT(rows->GetProp(prCursorName).AsString(), testing::MatchesRegex("A[0-9a-f]{32}"));

  Bind(rows->Command(), {{dtInt32, 59}});
  // Reopen runs the prepared statement with the new value: of the rows 1 to 60, those from 59 on
  // are two.
  rows->Reopen();
  EXPECT_EQ(rows->ReadRows(), (TQueryRows{{59}, {60}}));

  Transaction().Commit();
  Transaction().StartTransaction();
  rows->Close();
  // The commit ended the cursor but not the statement. It is still prepared and 59 is still bound,
  // so the next read gives the same two rows without another Bind.
  EXPECT_EQ(rows->Command().GetCursorState(), csPrepared);
  EXPECT_EQ(ReadRows(*rows).size(), 2U);

  rows->Close();
  rows->SetSQL("SELECT S, N FROM T WHERE N = 3");
  rows->SetProp(prAutoUnprepare, true);
  EXPECT_EQ(ReadRows(*rows), (TQueryRows{{"row 3", 3}}));
  // With prAutoUnprepare, reading to the end releases the statement, which leaves a handle of 0.
  EXPECT_EQ(rows->Command().GetStatementHandle(), 0U);
}

TEST_P(RecordSet, AResultThatIsCutShortNeverLooksComplete) {
  DefineNumbers(60);
  // The divisor is zero at N = 40, so the error comes while rows are being fetched. Query has to
  // raise it and not return the rows before it as if they were the result.
  EXPECT_RAISES(Query("SELECT 1 / (N - 40) FROM T"), EXVCError, "divide by zero");
  const auto all_at_once = NewRecordSet("SELECT 1 / (N - 40) FROM T");
  // Fetching everything at once moves the error into Open, which must leave the record set closed
  // and without the rows already fetched.
  all_at_once->SetProp(prFetchAll, true);
  EXPECT_RAISES(all_at_once->Open(), EXVCError, "divide by zero");
  EXPECT_FALSE(all_at_once->Active());
  EXPECT_EQ(all_at_once->GetRecordCount(), 0);
  EXPECT_RAISES(Query("UPDATE T SET N = 0 WHERE N < 0"), Exception, "doesn't return rows");

  const auto rows = NewRecordSet("SELECT N FROM T");
  rows->Open();
  rows->GetNextRecord(nullptr);
  connection_->Disconnect();
  EXPECT_RAISES(rows->ReadRows(), Exception, "Cursor must be opened");
  connection_.reset();  // The record set outlives its connection.
}

TEST_P(RecordSet, AValueThatCannotBeReadEndsTheResultInsteadOfLeavingAGap) {
  DefineNumbers(60);
  Reconnect(prUseUnicode, true);
  // Under prUseUnicode the text has to be converted: x'41' is a plain A, but the x'FF' of row 30
  // is refused.
  const auto rows = NewRecordSet(
      "SELECT N, CAST(IIF(N = 30, x'FF', x'41') AS CHAR(1) CHARACTER SET NONE) FROM T");
  EXPECT_RAISES(ReadRows(*rows), Exception, "out of range char");
  rows->SetToBegin();
  // Of the 29 rows before the bad one, 25 stay readable. Rows 26 to 29 were fetched along with row
  // 30 and go with it.
  EXPECT_EQ(rows->ReadRows().size(), 25U);
}

TEST_P(RecordSet, NumbersFollowTheMappingOptions) {
  // Firebird stores NUMERIC(4,0) in a SMALLINT but DECIMAL(4,0) in an INTEGER, so E can hold 70000
  // despite its four declared digits, and D and E get different types below.
  Define(
      {"CREATE TABLE T (A NUMERIC(9,2), B NUMERIC(18,4), C NUMERIC(18,6), D NUMERIC(4,0), "
       "E DECIMAL(4,0))",
       "INSERT INTO T VALUES (1.25, 2.5, -3.75, 4, 70000)"});
  const auto check = [&](const std::vector<int>& types) {
    const auto rows = NewRecordSet("SELECT * FROM T");
    EXPECT_EQ(TypesOf(*rows), types);
    EXPECT_EQ(ReadRows(*rows), (TQueryRows{{1.25, 2.5, -3.75, 4, 70'000}}));
  };
  check({dtDouble, dtDouble, dtDouble, dtInt16, dtInt32});
  connection_->EnableBCD = true;
  // Currency has four decimals: scales 2 and 4 fit, while C with scale 6 stays a double.
  check({dtCurrency, dtCurrency, dtDouble, dtInt16, dtInt32});
  connection_->EnableFMTBCD = true;
  connection_->SetProp(prExactNumerics, true);
  check({dtCurrency, dtDecimal, dtDecimal, dtCurrency, dtCurrency});
}

TEST_P(RecordSet, FieldsAsStringLosesNoDigit) {
  const auto rows = NewRecordSet(
      "SELECT CAST(-327.68 AS NUMERIC(4,2)), -9223372036854775807, FALSE, DATE '2024-02-29', "
      "CAST(-1.234567890123456e-200 AS DOUBLE PRECISION), CAST('a ' AS VARCHAR(5)) FROM "
      "RDB$DATABASE");
  rows->FieldsAsString = true;
  rows->SetTrimFixedChar(true);
  // -327.68 is stored as -32768, the lowest SMALLINT. The space in "a " stays although trimming is
  // on, because a VARCHAR is not fixed text.
  EXPECT_EQ(ReadRows(*rows), (TQueryRows{{"-327.68", "-9223372036854775807", "FALSE", "2024-02-29",
                                          "-1.234567890123456e-200", "a "}}));
}

TEST_P(RecordSet, MapRulesChooseWhatIsFetchedAndWhatIsShown) {
  Define(
      {"CREATE TABLE T (A SMALLINT, B SMALLINT, C INTEGER, D BLOB SUB_TYPE TEXT, E CHAR(2) "
       "CHARACTER SET OCTETS)",
       "INSERT INTO T VALUES (1, 2, 3, 'memo', 'ab')"});
  const auto add = [](TCRMapRules& rules, const char* name, uint16_t db_type, TDataType type) {
    rules.AddRule(name, db_type, kAnySize, kAnySize, kAnySize, kAnySize, type, kAnySize, kAnySize,
                  /*ignore_errors=*/false);
  };
  const auto rows = NewRecordSet("SELECT A, B, C, D FROM T");
  add(rows->MapRules(), "", xvcSmallInt, dtSingle);
  add(connection_->MapRules(), "b", 0, dtExtended);
  add(connection_->MapRules(), "", xvcInteger, dtString);
  add(connection_->MapRules(), "", xvcText, dtTextBlob);

  // B matches both the SMALLINT rule of the record set and the rule for the name b of the
  // connection. It becomes dtExtended, so here the name wins, and case doesn't matter.
  EXPECT_THAT(TypesOf(*rows), ElementsAre(dtSingle, dtExtended, dtInt32, dtTextBlob));
  // C is still fetched as an integer and only shown as a string, so 3 is read as "3".
  EXPECT_EQ(rows->Field(2).GetDataType(), dtString);
  const TQueryRows read = ReadRows(*rows);
  EXPECT_EQ(read, (TQueryRows{{1.0, 2.0, "3", "memo"}}));
  EXPECT_TRUE(read[0][2].IsString());
}

TEST_P(RecordSet, KnowsTheTablesOfItsColumns) {
  Define({"CREATE TABLE T1 (A INTEGER NOT NULL)", "CREATE TABLE \"t 2\" (B INTEGER)"});
  // The comma inside the comment and the space inside the quoted name must not be taken for the
  // end of a table.
  const auto rows = NewRecordSet(
      "SELECT X.A, B, A + 1, X.RDB$DB_KEY FROM T1 X /* , */ LEFT JOIN \"t 2\" AS y ON 1 = 1");
  EXPECT_THAT(TablesOf(*rows), ElementsAre("T1 X", "\"t 2\" Y"));
  EXPECT_TRUE(rows->Field(0).Required);
  EXPECT_EQ(rows->Field(1).TableInfo->Index(), 1);
  EXPECT_TRUE(rows->Field(2).ReadOnly && !rows->Field(2).TableInfo);
  const TXVCFieldDesc& key = rows->Field(3);
  EXPECT_EQ(std::tuple(key.Name, key.DataType(), key.SubDataType(), key.ReadOnly, key.Required),
            std::tuple("RDB$DB_KEY", dtBytes, dtDbKey, true, false));

  // Only a Firebird server names the alias of each column: there, two columns of one table under
  // two aliases belong to two tables.
  const auto joined = NewRecordSet("SELECT X.A, Z.A, Z.A FROM T1 X JOIN T1 Z ON 1 = 1");
  EXPECT_THAT(TablesOf(*joined), ElementsAre("T1 X", "T1 Z"));
  const int second = OnFirebird() ? 1 : 0;
  EXPECT_EQ(joined->Field(0).TableInfo->Index(), 0);
  EXPECT_EQ(joined->Field(1).TableInfo->Index(), second);
  EXPECT_EQ(joined->Field(2).TableInfo->Index(), second);
  // So many columns that their aliases need more than a short reply.
  std::string columns;
  // These are fields 0 to 149, which makes Z.A field 150.
  for (int i = 0; i < 150; ++i) columns += "X.A, ";
  const auto wide = NewRecordSet("SELECT " + columns + "Z.A FROM T1 X JOIN T1 Z ON 1 = 1");
  wide->Open();
  EXPECT_EQ(wide->Field(150).TableInfo->Index(), second);

  EXPECT_NO_THROW(
      Query("SELECT * FROM ( SELECT 1 N FROM T1) UNION SELECT 2 FROM T1,(SELECT 1 M FROM T1)"));
}

TEST_P(RecordSet, AsksTheDictionaryAboutDomainsAndComputedColumns) {
  // 256 and 4294967296 are 2^8 and 2^32: nonzero numbers whose low byte, or low 32 bits, are zero.
  // Both must read as true below, so the whole width has to be tested.
  Define({"CREATE DOMAIN MY_BOOLEAN SMALLINT", "CREATE DOMAIN BIG_BOOLEAN BIGINT",
          "CREATE TABLE \"it's\" (A MY_BOOLEAN, B BIG_BOOLEAN, C INTEGER, D COMPUTED BY (C + 1))",
          "INSERT INTO \"it's\" (A, B, C) VALUES (256, 4294967296, 7)"});
  const auto rows = NewRecordSet("SELECT * FROM \"it's\"");
  rows->SetProp(prBooleanDomainFields, true);
  rows->SetProp(prDetectComputedColumns, true);
  // Without prQueryFieldSources only the SMALLINT domain becomes a boolean. D is dtInt64 because
  // Firebird adds two integers into a BIGINT.
  EXPECT_THAT(TypesOf(*rows), ElementsAre(dtBoolean, dtInt64, dtInt32, dtInt64));
  EXPECT_FALSE(rows->Field(2).IsComputed);
  EXPECT_TRUE(rows->Field(3).IsComputed && rows->Field(3).ReadOnly);

  rows->Close();
  rows->SetProp(prQueryFieldSources, true);
  EXPECT_EQ(ReadRows(*rows), (TQueryRows{{true, true, 7, 8}}));
  EXPECT_EQ(rows->Field(1).FieldSource, "BIG_BOOLEAN");
}

TEST_P(RecordSet, SortsNullsAsItsServerDoes) {
  Define({"CREATE TABLE T (N INTEGER)", "INSERT INTO T VALUES (1)", "INSERT INTO T VALUES (NULL)"});
  const auto rows = NewRecordSet("SELECT N FROM T");
  rows->Open();
  // The query has no ORDER BY, so this order is made by the record set itself. Firebird puts nulls
  // first, hence the comparison with OnFirebird().
  rows->SetIndexFieldNames("N");
  rows->SetToBegin();
  EXPECT_EQ(rows->ReadRows().at(0)[0].IsEmptyOrNull(), OnFirebird());
}

// A reader of many rows tests the indicator alone where the record set allows it, so the two must
// never differ; a BLOB, whose null also depends on its content, is left to GetNull.
TEST_P(RecordSet, AnIndicatorTestAnswersAsGetNullDoes) {
  Define(
      {"CREATE TABLE T (N INTEGER, S VARCHAR(5), D TIMESTAMP, F DOUBLE PRECISION, B BOOLEAN, "
       "M BLOB SUB_TYPE TEXT)",
       "INSERT INTO T VALUES (1, 'a', '2024-01-01', 1.5, TRUE, 'memo')",
       "INSERT INTO T VALUES (2, '', NULL, 0, FALSE, '')", "INSERT INTO T (M) VALUES (NULL)"});
  const auto rows = NewRecordSet("SELECT * FROM T ORDER BY N");
  rows->Open();
  EXPECT_EQ(rows->GetIndicatorTest(rows->Field(5)), nullptr);
  int tested = 0;
  for (rows->GetNextRecord(nullptr); !rows->GetEof(); rows->GetNextRecord(nullptr)) {
    uint8_t* record = rows->CurrentRecord();
    for (const auto& field : rows->Fields()) {
      if (const auto is_null = rows->GetIndicatorTest(*field)) {
        EXPECT_EQ(is_null(record + rows->IndicatorOffset(*field)), rows->GetNull(*field, record))
            << field->Name << " of row " << tested / 5;
        // Five fields are tested in a row, so tested / 5 is the row number counted from 0.
        ++tested;
      }
    }
  }
  // Three rows with five columns besides the BLOB. If a column had no indicator test, the loop
  // would skip it silently, and only this count would show it.
  EXPECT_EQ(tested, 3 * 5);
}

}  // namespace
}  // namespace xelvantis
