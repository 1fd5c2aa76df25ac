// The statements that write a changed record back, run on the real engine.

#include <algorithm>

#include "binding/array/xvc_array.h"
#include "binding/database_test_base.h"
#include "binding/sql/xvc_sql_generator.h"
#include "binding/sql/xvc_sql_info.h"
#include "runtime/format/format.h"
#include "runtime/text/text.h"

namespace xelvantis {
namespace {

using testing::ElementsAre;

// Holds one record before and after its change.
struct TRecordService : TSQLGeneratorService {
  uint8_t* GetOldRecBuf() override { return Old.data(); }
  uint8_t* GetNewRecBuf() override { return New.data(); }
  // Objects such as arrays are looked up in the new record, so a change made through one is what
  // the generator sees.
  TSharedObject* GetFieldObject(const TCRFieldDesc& field) override {
    return Rows->GetFieldObject(field, New.data());
  }
  std::string GetSQL() override { return Rows->Command().SQL(); }
  std::string GetFinalSQL() override { return Rows->Command().FinalSQL(); }

  TGDSRecordSet* Rows = nullptr;
  TBytes Old;
  TBytes New;
};

// The names need quoting, and each half of the key is shared with another row.
class UpdateStatements : public test::TEachClientTest {
 protected:
  // Already written as SQL, with its inner quotes doubled. The name itself holds an apostrophe, a
  // blank, a dot and double quotes.
  static constexpr char kTable[] = R"("it's a.""T""")";

  void SetUp() override {
    TEachClientTest::SetUp();
    Define({Format(R"(create table %s ("key 1" integer not null, "key.2" varchar(5) not null,
                      "v""" varchar(10), N integer, primary key ("key 1", "key.2")))",
                   kTable)});
    for (const char* row : {"1, 'a', 'one', null", "1, 'b', 'two', null", "2, 'b', 'two', 3"}) {
      Define({Format("insert into %s values (%s)", kTable, row)});
    }
    // Starts each test on row (1, 'b'), which shares 1 with the first row and 'b' with the third.
    // The semicolon parts the two key fields, whose own blank and dot must survive.
    Open(Format("select * from %s order by 1, 2", kTable), R"(key 1;key.2)", 2);
  }

  // Makes the row of that number, counted from 1, the record to be written.
  void Open(const std::string& sql, const std::string& key_fields, int row) {
    rows_ = NewRecordSet(sql);
    // The key is set before the record set is opened.
    rows_->SetProp(prKeyFields, key_fields);
    rows_->Open();
    generator_.SetRecordSet(rows_.get());
    record_.Rows = rows_.get();
    record_.Old = rows_->AllocRecBuf();
    // Each read overwrites the same buffer, so the record of the wanted row is what remains.
    for (int i = 0; i < row; ++i) rows_->GetNextRecord(record_.Old.data());
    // Equal buffers mean an unchanged record. Change then writes to New only, and Old still
    // identifies the row in the database.
    record_.New = record_.Old;
  }

  void Change(int field, const Variant& value) {
    rows_->PutFieldAsVariant(rows_->Field(field), record_.New.data(), value, /*exact_value=*/false);
  }

  // The generated statement, with the record's values in its parameters.
  std::unique_ptr<TGDSRecordSet> Statement(_TStatementType type, bool modified_only = true) {
    TDAParamsInfo markers;
    auto statement = NewRecordSet(generator_.GenerateSQL(markers, type, modified_only));
    // Stops at the first marker that is not an input, so inputs have to come before any returned
    // values, and index i fits both lists.
    for (int i = 0; i < std::ssize(markers) && markers[i].ParamType == pdInput; ++i) {
      const TCRFieldDesc& field = *markers[i].Field;
      // After a key changes from 'b' to 'c', SET must send 'c' from New while the condition must
      // still look for 'b' from Old.
      uint8_t* record = (markers[i].Old ? record_.Old : record_.New).data();
      TParamDesc& param = statement->Command().Params[i];
      param.SetDataType(field.DataType());
      param.SetValue(field.IsObject()
                         ? rows_->GetFieldObject(field, record)->ToVariant()
                         : rows_->GetFieldAsVariant(field, record, /*use_rollback=*/false));
    }
    return statement;
  }

  // Answers the number of rows touched, which shows a condition that is too wide or finds nothing.
  int Apply(_TStatementType type, bool modified_only = true) {
    const auto statement = Statement(type, modified_only);
    statement->ExecCommand();
    return statement->Command().RowCounts().Total();
  }

  // Shows the table as one string with a word for each row: the two key halves, a colon, then the
  // text and N, with "-" for null. The row (1, 'b', 'two', 7) reads "1b:two7".
  std::string Table() {
    return QueryValue(Format(R"(select list(ROW_TEXT, ' ') from (select "key 1" || "key.2" || ':' ||
        coalesce("v""", '-') || coalesce(N, '-') as ROW_TEXT from %s order by 1))",
                             kTable))
        .AsString();
  }

  TCustomXVCSQLGenerator generator_{ClassOf<TRecordService>};
  // Refers to the service inside generator_, so it must be declared after it.
  TRecordService& record_ = static_cast<TRecordService&>(generator_.Service());
  std::unique_ptr<TGDSRecordSet> rows_;
};
FOR_EACH_CLIENT(UpdateStatements);

TEST_P(UpdateStatements, InsertUpdateAndDeleteTouchOnlyTheirRow) {
  Change(1, "c");
  Change(2, "it's");
  // Both the key and a value change, so the row is found only if the condition uses the old key.
  EXPECT_EQ(Apply(_stUpdate), 1);
  EXPECT_EQ(Table(), "1a:one- 1c:it's- 2b:two3");

  // The record is again (1, 'b', 'two', null), a key that the update has freed, so the insert
  // succeeds.
  record_.New = record_.Old;
  Change(3, 7);
  EXPECT_EQ(Apply(_stInsert), 1);
  EXPECT_EQ(Table(), "1a:one- 1b:two7 1c:it's- 2b:two3");

  // The old record still has a null N while the stored row has 7, so the delete finds its row by
  // the key alone.
  EXPECT_EQ(Apply(_stDelete), 1);
  EXPECT_EQ(Table(), "1a:one- 1c:it's- 2b:two3");
}

// The reserved words that Firebird 3 still reads as names, and those that Firebird 4 does.
// clang-format off
constexpr std::string_view kNamesOnFirebird3[] = {
    "BINARY", "COMMENT", "DECFLOAT", "INT128", "LATERAL", "LOCAL", "PUBLICATION", "RDB$ERROR",
    "RDB$GET_CONTEXT", "RDB$GET_TRANSACTION_CN", "RDB$ROLE_IN_USE", "RDB$SET_CONTEXT",
    "RDB$SYSTEM_PRIVILEGE", "RESETTING", "SCHEMA", "TIMEZONE_HOUR", "TIMEZONE_MINUTE", "UNBOUNDED",
    "VARBINARY", "WINDOW", "WITHOUT",
};
// clang-format on
constexpr std::string_view kNamesOnFirebird4[] = {"COMMENT", "SCHEMA"};

// Each reserved word names a column of one table, and is its key in turn. A bare reserved word
// would name the current user, null or another column, or break the statement.
TEST_P(UpdateStatements, ANameThatIsAReservedWordTouchesOnlyItsRow) {
  std::vector<std::string> words(ReservedWords().begin(), ReservedWords().end());
  for (const char* word : {"COMMENT", "RECORD_VERSION", "SCHEMA"}) {
    // The check keeps a word that is already on the list from becoming a second column of the same
    // name.
    if (!IsReservedWord(word)) words.emplace_back(word);
  }
  // The names found below are compared in order with lists that are sorted too.
  std::ranges::sort(words);
  // A text column named RDB$DB_KEY would be read as the row's own key. In the others the rows
  // hold the current user and two other names.
  const auto is_text = [](std::string_view word) { return word != "RDB$DB_KEY"; };
  // Row 0 holds SYSDBA, the current user, so a bare USER could match by accident and go unnoticed
  // only in a weaker test. The values rise from row to row in each column, which lets "order by 1"
  // put the same row first whichever word is the key.
  const auto key = [&](std::string_view word, int row) {
    return is_text(word) ? std::vector<std::string>{"SYSDBA", "bob", "carol"}[row]
                         : std::to_string(row + 1);
  };
  std::vector<std::string> columns;
  for (const std::string& word : words) {
    columns.push_back(Format(R"("%s" %s)", word, is_text(word) ? "varchar(31)" : "integer"));
  }
  Define({Format("create table W (%s, V integer)", Join(columns, ", "))});
  for (int row = 0; row < 3; ++row) {
    std::vector<std::string> values;
    // Numbers are quoted as well and converted by the server, so RDB$DB_KEY needs no case of its
    // own.
    for (const std::string& word : words) values.push_back("'" + key(word, row) + "'");
    Execute(Format("insert into W values (%s, null)", Join(values, ", ")));
  }

  // The engine reads none of them as a name, but for those that its version does not reserve.
  std::vector<std::string> names;
  for (const std::string& word : words) {
    const std::string quoted = Format(R"(select "%s" from W order by 1)", word);
    try {
      // A bare word counts as a name only if it gives the same rows as the quoted one. Other words
      // either return something else, such as the current user, or raise an error, which is
      // expected and ignored.
      if (Query(Format("select %s from W order by 1", word)) == Query(quoted)) {
        names.push_back(word);
      }
    } catch (const EXVCError&) {
    }
  }
  if (test::kFirebirdMajor == 3) {
    EXPECT_THAT(names, testing::ElementsAreArray(kNamesOnFirebird3));
  } else {
    EXPECT_THAT(names, testing::ElementsAreArray(kNamesOnFirebird4));
  }

  // V follows all the word columns, so its index equals their number.
  const int value_field = static_cast<int>(words.size());
  for (const std::string& word : words) {
    for (const bool quote_names : {false, true}) {
      SCOPED_TRACE(word + (quote_names ? " quoted" : ""));
      Open("select * from W order by 1", word, 1);
      // Whether or not quoting is asked for, reserved words must come out quoted.
      rows_->Command().SetProp(prQuoteNames, quote_names);
      const auto contents = [&] {
        return QueryValue(Format(R"(select list(K || ':' || coalesce(V, '-'), ' ') from
                                    (select "%s" as K, V from W order by 1))",
                                 word))
            .AsString();
      };
      const std::string changed =
          Format("%s:7 %s:- %s:-", key(word, 0), key(word, 1), key(word, 2));
      Change(value_field, 7);
      // Reading the word as the current user or as null would touch the wrong number of rows or
      // none.
      EXPECT_EQ(Apply(_stUpdate), 1);
      EXPECT_EQ(contents(), changed);
      const TQueryRows refreshed = ReadRows(*Statement(_stRefresh));
      ASSERT_EQ(refreshed.size(), 1);
      // V is the last column, so the refreshed row must end with the 7 just written.
      EXPECT_EQ(refreshed[0].back(), 7);
      EXPECT_EQ(Apply(_stDelete), 1);
      EXPECT_EQ(contents(), Format("%s:- %s:-", key(word, 1), key(word, 2)));
      // New still holds the row with 7, so inserting it restores the table that the delete had
      // changed.
      EXPECT_EQ(Apply(_stInsert), 1);
      EXPECT_EQ(contents(), changed);
      // record_.Rows still points at the freed record set until the next Open, so nothing may be
      // generated in between.
      rows_.reset();
      // Sets all three rows back to null for the next word.
      Execute("update W set V = null");
    }
  }
}

TEST_P(UpdateStatements, WithoutAKeyEveryFieldFindsTheRow) {
  // No key is named and the query leaves the key columns out, so the condition rests on the text
  // and N. Two rows hold 'two', and only the null in N tells row 1b from 2b, so null has to be
  // matched as null.
  Open(Format(R"(select "v""", N from %s order by "key 1", "key.2")", kTable), "", 2);
  Change(1, 5);
  EXPECT_EQ(Apply(_stUpdate, false), 1);
  EXPECT_EQ(Table(), "1a:one- 1b:two5 2b:two3");
}

TEST_P(UpdateStatements, RefreshReadsTheRowAsItIsNow) {
  // Changes the table behind the record, which still holds null. The row with "key 1" = 1 becomes
  // 10, and a refresh has to show that.
  Execute(Format(R"(update %s set N = "key 1" * 10)", kTable));
  EXPECT_THAT(ReadRows(*Statement(_stRefresh)), ElementsAre(ElementsAre(1, "b", "two", 10)));
  EXPECT_THAT(ReadRows(*Statement(_stRefreshQuick)), ElementsAre(ElementsAre(1, "b", "two", 10)));
  // This one reads the keys of all rows rather than the current one, so that missing rows can be
  // noticed.
  EXPECT_EQ(ReadRows(*Statement(_stRefreshCheckDeleted)),
            (TQueryRows{{1, "a"}, {1, "b"}, {2, "b"}}));
}

TEST_P(UpdateStatements, ALockKeepsOthersFromThatRowAlone) {
  // With OnFirebird() the lock is a query that returns the row. Otherwise it is a statement that
  // counts one row as touched.
  if (OnFirebird()) {
    EXPECT_EQ(ReadRows(*Statement(_stLock)).size(), 1);
  } else {
    EXPECT_EQ(Apply(_stLock), 1);
  }
  const auto other = NewConnection(GetParam());
  other->Connect();
  other->InternalTransaction().StartTransaction();
  const auto update = [&](const char* condition) {
    other->ExecSQL(Format("update %s set N = 0 where %s", kTable, condition));
  };
  // These rows each share one half of the key with the locked row. Had the lock matched on a
  // single half, this update would fail too.
  update(R"("key 1" = 2 or "key.2" = 'a')");
  EXPECT_RAISES(update(R"("key 1" = 1 and "key.2" = 'b')"), EXVCError, "conflict");
}

TEST_P(UpdateStatements, AnArrayIsWrittenOnlyWhenItHasChanged) {
  Define(
      {"create table S (ID integer primary key, A integer[2])", "insert into S (ID) values (1)"});
  const auto update = [&](const std::function<void(TCustomXVCArray&)>& change) {
    Open("select * from S", "ID", 1);
    TDAParamsInfo markers;
    // An untouched array gives no statement at all, before the change and again after it has been
    // written.
    EXPECT_EQ(generator_.GenerateSQL(markers, _stUpdate, true), "");
    change(static_cast<TCustomXVCArray&>(*record_.GetFieldObject(rows_->Field(1))));
    EXPECT_EQ(Apply(_stUpdate), 1);
    EXPECT_EQ(generator_.GenerateSQL(markers, _stUpdate, true), "");
    return Query("select A[1], A[2] from S").at(0);
  };
  // The array was null, so setting its second element makes the first one 0.
  EXPECT_THAT(update([](auto& array) { array.SetItem({2}, 42); }), ElementsAre(0, 42));
  const auto write_early = [](TCustomXVCArray& array) {
    array.SetItem({1}, 7);
    // Writes the array before the update statement is generated. The row must still be updated, or
    // it would not refer to what was written.
    array.WriteArray();
  };
  EXPECT_THAT(update(write_early), ElementsAre(7, 42));
  // Clearing makes the whole array null, not an array of zeros.
  EXPECT_TRUE(update([](auto& array) { array.Clear(); }).at(0).IsNull());
  const auto write_uncached = [](TCustomXVCArray& array) {
    array.SetCached(false);
    array.SetItem({1}, 5);
  };
  // The preceding step left the array null, so the element that was not set reads 0.
  EXPECT_THAT(update(write_uncached), ElementsAre(5, 0));
}

TEST_P(UpdateStatements, OnFirebirdAnInsertTakesItsKeyFromASequence) {
  Define({"create table S (ID integer primary key, V integer)", "insert into S values (0, 5)",
          R"(create sequence "next id")", R"(alter sequence "next id" restart with 40)"});
  Open("select * from S", "ID", 1);
  // The key is left null for the sequence to fill, while V keeps the 5 of the row that was read.
  Change(0, Variant::Null());
  generator_.KeySequence = R"("next id")";
  const auto insert = Statement(_stInsert);
  if (!OnFirebird()) {
    // Here the null key is sent as it is, and the primary key refuses it.
    EXPECT_THROW(insert->ExecCommand(), EXVCError);
    return;
  }
  insert->ExecCommand();
  // Firebird 4 gives the value restarted with first, Firebird 3 the one after it.
  const int first = test::kFirebirdMajor >= 4 ? 40 : 41;
  // The generated key comes back through the output parameter RET_ID, which Statement leaves unset
  // because it is no input.
  EXPECT_EQ(insert->Command().Params.ParamByName("RET_ID").GetValue(), first);
  EXPECT_EQ(QueryValue("select V from S where ID = " + std::to_string(first)), 5);
}

}  // namespace
}  // namespace xelvantis
