/*
 * Checks generated SQL by its text, by the parameters collected with it and, in the last test, by
 * its effect on a real Firebird database. The fixture opens a fake record set on one row, and the
 * service hands the generator an old and a new copy of that record. A test alters the new copy and
 * generates a statement from the difference, so Edit has to run before Change. Each generated
 * statement fills the parameter list anew, and its entries point to fields of the record set,
 * which must therefore outlive them.
 */
#include "access/sql/sql_generator.h"

#include "access/fake_driver.h"
#include "foundation/blob/blob.h"
#include "runtime/text/text.h"
#include "support/firebird.h"
#include "support/raises.h"

namespace xelvantis::test {
namespace {

using ::testing::ElementsAre;

// Hands out raw pointers into Old and New, which hold only until those buffers are assigned or
// resized.
class TService : public TSQLGeneratorService {
 public:
  uint8_t* GetOldRecBuf() override { return Old.data(); }
  uint8_t* GetNewRecBuf() override { return New.data(); }
  std::string GetSQL() override { return SQL; }
  std::string GetFinalSQL() override { return SQL; }

  TBytes Old;
  TBytes New;
  std::string SQL;
};

class Generator : public ::testing::Test {
 protected:
  Generator() { generator_.SetRecordSet(&rows_); }

  // Opens on one row, which is both the old and the new record.
  void Edit(std::vector<TFakeColumn> columns, TFakeRow row, std::string_view keys) {
    connection_.Columns = std::move(columns);
    connection_.Rows = {std::move(row)};
    rows_.SetProp(prFieldStates, true);
    rows_.SetProp(prKeyFields, keys);
    rows_.Open();
    service_.Old = rows_.AllocRecBuf();
    rows_.GetNextRecord(service_.Old.data());
    // Both records begin with the same bytes, so an update has nothing to write until Change is
    // called.
    service_.New = service_.Old;
  }

  // K is 1, A is "a", and B and M are null. SUM belongs to no table, so it appears in no statement
  // written for T although it has a value.
  void EditSample(std::string_view keys) {
    Edit({{"K", dtInt32, 0, "T"},
          {"A", dtString, 9, "T"},
          {"B", dtInt32, 0, "T"},
          {"M", dtTextBlob, 0, "T"},
          {"SUM"}},
         {1, "a", Variant::Null(), Variant::Null(), 5}, keys);
  }

  // Touches the new record only. Fields count from 0, so field 2 of the sample is B.
  void Change(int field, const Variant& value) {
    rows_.PutFieldAsVariant(rows_.Field(field), service_.New.data(), value, /*exact_value=*/false);
  }

  // An index of 0 or more is meant for numbering the names: 2 turns Old_K into P_2_Old_K. The
  // default -1 adds no prefix.
  std::string Generate(_TStatementType type, bool modified_only = true, int index = -1) {
    return generator_.GenerateSQL(params_, type, modified_only, index);
  }

  std::vector<std::string> ParamNames() const {
    std::vector<std::string> names;
    for (const TDAParamInfo& param : params_) names.push_back(param.ParamName);
    return names;
  }

  // The statement as a script: the command's own scan finds the markers, and each gets its value.
  std::string Bound(_TStatementType type) {
    TFakeCommand command;
    command.SetSQL(Generate(type));
    std::string sql = command.FinalSQL();
    // The generator and the command must agree on the markers. A question mark or colon inside a
    // quoted name is not one, and counting it would shift each later value.
    EXPECT_EQ(command.ParamsInfo.size(), params_.size());
    // Goes from the last marker to the first, since a value is longer than its marker and would
    // move the positions of those after it.
    for (size_t index = params_.size(); index-- > 0;) {
      const TDAParamInfo& param = params_[index];
      // A condition compares with the old record, while an assignment takes the new one.
      uint8_t* record = (param.Old ? service_.Old : service_.New).data();
      sql.replace(
          command.ParamsInfo.at(index).StartPosition - 1, 1,
          QuotedStr(
              rows_.GetFieldAsVariant(*param.Field, record, /*use_rollback=*/false).AsString()));
    }
    return sql + ";\n";
  }

  TFakeConnection connection_;
  TClosing<TFakeRecordSet> rows_{connection_};
  TDASQLGenerator generator_{ClassOf<TService>};
  // The cast holds because the generator was created with this service class. The members above
  // are declared in the order of their use, so the generator goes before the record set and the
  // connection.
  TService& service_ = static_cast<TService&>(generator_.Service());
  TDAParamsInfo params_;
};

TEST_F(Generator, WritesTheUtilityStatements) {
  EXPECT_RAISES(generator_.GenerateRecCountSQL(true), Exception, "No SQL statement provided");
  // A plain table name is put in upper case, and the blanks around the order list are removed.
  EXPECT_EQ(generator_.GenerateTableSQL("t", " A, B "), "SELECT * FROM T\nORDER BY A, B\n");
  // A name that is no plain identifier is quoted whole, so its semicolon cannot end the statement.
  EXPECT_EQ(generator_.CloneGenerator()->GenerateEmptyTableSQL("t; drop"),
            "DELETE FROM \"T; DROP\"");
  EXPECT_EQ(generator_.GenerateSelectValuesSQL("1, 2"), "SELECT 1, 2");
  EXPECT_EQ(generator_.QuoteName("A") + generator_.QuoteName("b"), "A\"b\"");
  EXPECT_EQ(generator_.SetOrderBy("SELECT a FROM t ORDER BY a", "b"), "SELECT a FROM t ORDER BY b");
  // Reads the number from an alias like those of the refresh query. Anything but an underscore
  // followed by digits gives -1.
  EXPECT_EQ(generator_.DecodeFieldIndex("_12"), 12);
  for (const char* alias : {"_x1", "_", "12"}) EXPECT_EQ(generator_.DecodeFieldIndex(alias), -1);

  // A parameter put there beforehand shows whether a call that generates nothing clears the list.
  params_.emplace_back();
  EXPECT_EQ(Generate(_stDelete), "") << "there is no table yet";
  EXPECT_EQ(params_.size(), 1U) << "and the parameters are left alone";
  EditSample("K");
  service_.SQL = "select * from t";
  EXPECT_EQ(Generate(_stRecCount), "SELECT COUNT(*) FROM (select * from t)");
  EXPECT_EQ(Generate(_stLock), "");
  EXPECT_RAISES(Generate(_stQuery), Exception, "Bad statement type");
}

TEST_F(Generator, InsertsWhatHasAValueOrWasAssigned) {
  EditSample("K");
  EXPECT_EQ(Generate(_stInsert), "INSERT INTO T\n  (K, A)\nVALUES\n  (?, ?)");
  // B was null before and still is, but the assignment alone brings it into the insert. M was
  // never assigned and stays out.
  Change(2, Variant::Null());
  EXPECT_EQ(Generate(_stInsert), "INSERT INTO T\n  (K, A, B)\nVALUES\n  (?, ?, ?)");
  // The position counts from 1 within Part, so the text from the marker of A onward holds two
  // markers, for A and B.
  EXPECT_EQ(params_[1].Part->substr(params_[1].StartPosition - 1), "?, ?");
  Generate(_stInsert, /*modified_only=*/false);
  EXPECT_THAT(ParamNames(), ElementsAre("K", "A", "B", "M"));
}

TEST_F(Generator, UpdatesWhatChangedAndFindsTheRowByItsOldKey) {
  EditSample("K;B");
  EXPECT_EQ(Generate(_stUpdate), "");
  // Differs from "a" only by case, which is enough to count as a change.
  Change(1, "A");
  Change(2, 0);
  rows_.GetBlob(rows_.Field(3), service_.New.data()).SetAsString("memo");
  generator_.UseUnnamedParams = false;
  // B is part of the key and has just become 0, yet the condition uses its old null. IS NULL needs
  // no parameter, so K alone is bound there.
  EXPECT_EQ(Generate(_stUpdate, true, 2),
            "UPDATE T\nSET\n  A = :P_2_A, B = :P_2_B, M = :P_2_M\n"
            "WHERE\n  K = :P_2_Old_K AND B IS NULL");
}

TEST_F(Generator, WithoutAKeyComparesEveryFieldButBlobs) {
  EditSample("");
  // Without a key all values together have to identify the row. The blob M is left out, and the
  // null B needs IS NULL because a comparison with null is never true.
  EXPECT_EQ(Generate(_stDelete), "DELETE FROM T\nWHERE\n  K = ? AND A = ? AND B IS NULL");
  EXPECT_RAISES(Generate(_stRefreshCheckDeleted), Exception, "Key fields not found");
  // No key is given and the only data field is a blob, so no condition is left. Raising an error
  // prevents a delete of the whole table.
  EXPECT_RAISES(generator_.GenerateSQLforUpdTable(params_, *rows_.GetUpdatingTableInfo(),
                                                  {{}, {&rows_.Field(3)}}, _stDelete, true),
                Exception, "Key fields not found");
}

TEST_F(Generator, APartialKeyAllowsOnlyInserting) {
  EditSample("");
  // The key has a second column that the query does not return. K alone might match several rows,
  // so deleting is refused, while an insert needs no condition.
  rows_.OnGetDBKeyList = [](std::string_view, std::string_view) { return "K;UNSELECTED"; };
  EXPECT_RAISES(Generate(_stDelete), Exception, "Key fields not found");
  EXPECT_THAT(Generate(_stInsert), ::testing::StartsWith("INSERT"));
}

TEST_F(Generator, RefreshesByTheValueThatItBinds) {
  EditSample("B");
  Change(2, 7);
  const std::string select = "SELECT K AS _0, A AS _1, B AS _2, M AS _3 FROM T\nWHERE\n  ";
  // The key itself was changed to 7 and the refresh looks for the new value. With cached updates
  // it looks for the old one, a null, so no parameter is bound.
  EXPECT_EQ(Generate(_stRefresh), select + "B = ?");
  EXPECT_FALSE(params_.at(0).Old);
  rows_.SetCachedUpdates(true);
  EXPECT_EQ(Generate(_stRefresh), select + "B IS NULL");
}

TEST_F(Generator, RefreshesAJoinThroughItsOwnText) {
  rows_.SetProp(prUpdatingTable, "LINES");  // Before the tables are known.
  // Two columns share the name ID, so the second becomes ID_1 in the record set. In SQL it is
  // still L.ID.
  Edit({{"ID", dtInt32, 0, "ORDERS"}, {"ID", dtInt32, 0, "LINES", "L"}}, {1, 2}, "ID_1");
  rows_.SetProp(prOption84, true);
  service_.SQL = "SELECT * FROM ORDERS, LINES L WHERE X = 1 ORDER BY 1";
  // The original condition is put in parentheses so that the added key test applies to all of it,
  // even if it contained an OR.
  EXPECT_THAT(Generate(_stRefresh), ::testing::HasSubstr("WHERE (X = 1) AND \n  L.ID = ? "));
  EXPECT_THAT(Generate(_stRefreshQuick), ::testing::HasSubstr("WHERE (X = 1) AND ID = ? "));
  EXPECT_THAT(ParamNames(), ElementsAre("Old_ID_1"));
  // Only the key is selected, and the order by position 1 gives way to an order by the key.
  EXPECT_EQ(Generate(_stRefreshCheckDeleted),
            "SELECT L.ID AS ID_1 FROM ORDERS, LINES L WHERE X = 1 ORDER BY L.ID");
  rows_.SetProp(prOption84, false);
  rows_.SetProp(prOption30, true);
  EXPECT_THAT(Generate(_stRefresh), ::testing::HasSubstr("WHERE (X = 1) AND \n  L.ID = ? "));
  // The text ends in a line comment, so the added order must begin on a new line or it would be
  // commented out.
  service_.SQL = "SELECT * FROM ORDERS, LINES L -- all";
  EXPECT_THAT(Generate(_stRefreshCheckDeleted), ::testing::EndsWith("\nORDER BY L.ID"));
}

TEST_F(Generator, WritesTheCachedChangesOfEachRecordAndOnlyThose) {
  EditSample("K");
  rows_.SetCachedUpdates(true);
  rows_.SetCacheRecBuf(service_.New.data(), service_.Old.data());
  // Copies the current record, changes one field in the copy and posts it. Nothing is generated
  // until ApplyUpdates calls the handler below.
  const auto edit = [&](int field, const Variant& value) {
    TBytes record = rows_.AllocRecBuf();
    rows_.GetRecord(record.data());
    rows_.CopyComplexFieldsToRecord(record.data());
    rows_.PutFieldAsVariant(rows_.Field(field), record.data(), value, /*exact_value=*/false);
    rows_.PostRecord(TRecordRefs(record.data()));
  };
  std::vector<std::string> statements;
  rows_.OnApplyRecord = [&](TUpdateRecKind, TUpdateRecAction& action, bool) {
    statements.push_back(Generate(_stUpdate));
    // Marks the change as done. The next round must then write A alone, without repeating M.
    action = urApplied;
  };

  edit(3, "memo");
  rows_.ApplyUpdates({ukUpdate});
  edit(1, "b");
  rows_.ApplyUpdates({ukUpdate});
  EXPECT_THAT(statements, ElementsAre("UPDATE T\nSET\n  M = ?\nWHERE\n  K = ?",
                                      "UPDATE T\nSET\n  A = ?\nWHERE\n  K = ?"));
}

TEST_F(Generator, LooksAtThePresentRecordBetweenStatements) {
  EditSample("K");
  EXPECT_EQ(Generate(_stUpdate), "");
  // Moves New to another buffer while previous keeps the first one alive, so the address is sure
  // to differ. A generator that remembered the pointer from the statement before would miss the
  // change to B.
  const TBytes previous = std::exchange(service_.New, TBytes(service_.New));
  Change(2, 7);
  EXPECT_TRUE(generator_.FieldModified(rows_.Field(2)));
}

// An object with two attributes, followed by a field of its own.
class TObjectRecordSet : public TFakeRecordSet {
 public:
  TObjectRecordSet() {
    // The fields are described by hand here, so InitFields runs once after the last of them is
    // added.
    AutoInitFields = false;
    TFieldDesc& object = AddField("O", dtObject);
    for (const char* name : {"O.X", "O.Y"}) AddField(name, dtInt32).SetParentField(&object);
    AddField("AFTER", dtInt32);
    InitFields();
  }

  const TRecordSetClass& RecordSetClass() const override {
    // Static because the caller gets a reference that must stay valid after the call.
    static const struct : TCRRecordSetTraits {
      bool IsObjectDataType(TDataType type) const override { return type == dtObject; }
    } traits{};
    return traits;
  }
  // Only the field named by WithValue has a value. The record is not looked at, so O itself always
  // reads as null.
  bool GetNull(const TFieldDesc& field, uint8_t*) override { return field.Name != WithValue; }

  std::string WithValue;
};

TEST_F(Generator, AnObjectIsNullWhenItsOwnAttributesAre) {
  TClosing<TObjectRecordSet> objects;
  generator_.SetRecordSet(&objects);
  service_.New = objects.AllocRecBuf();
  // AFTER directly follows the attributes but is not one of them, so its value must not make the
  // object count as filled.
  objects.WithValue = "AFTER";
  EXPECT_TRUE(generator_.FieldIsNull(objects.Field(0), /*use_old=*/false));
  // One filled attribute is enough, and it is the second, so the check may not stop at O.X.
  objects.WithValue = "O.Y";
  EXPECT_FALSE(generator_.FieldIsNull(objects.Field(0), /*use_old=*/false));
}

// A server whose parameter names cannot be quoted.
class TPlainParamsSQLInfo : public TSQLInfo {
 public:
  using TSQLInfo::TSQLInfo;
  bool BlanksInParamNamesAllowed() const override { return false; }
};

class TPlainParamsConnection : public TFakeConnection {
 protected:
  std::unique_ptr<TSQLInfo> CreateSQLInfo() const override {
    return std::make_unique<TPlainParamsSQLInfo>(CreateParser<TSQLParser>);
  }
};

TEST(GeneratorParams, WithoutQuotingAreMadePlainOrNumbered) {
  TPlainParamsConnection connection;
  connection.Columns = {
      {"Order Date", dtInt32, 0, "T"}, {"K", dtInt32, 0, "T"}, {"a-b", dtInt32, 0, "T"}};
  connection.Rows = {{1, 2, 3}};
  TClosing<TFakeRecordSet> rows(connection);
  // The names in the key list are quoted, as one contains a blank and the other a hyphen.
  rows.SetProp(prKeyFields, R"("Order Date"; "a-b")");
  rows.Open();
  TDASQLGenerator generator(ClassOf<TService>);
  generator.SetRecordSet(&rows);
  generator.UseUnnamedParams = false;
  auto& service = static_cast<TService&>(generator.Service());
  service.Old = rows.AllocRecBuf();
  rows.GetNextRecord(service.Old.data());
  service.New = service.Old;

  TDAParamsInfo params;
  // A blank becomes an underscore, while a-b is replaced by its number. This is the place of the
  // field counted from 1, not of the parameter: it stays 3 in the condition, where it is the fifth
  // parameter.
  EXPECT_EQ(generator.GenerateSQL(params, _stUpdate, /*modified_fields_only=*/false),
            "UPDATE T\nSET\n  \"Order Date\" = :Order_Date, K = :K, \"a-b\" = :3\n"
            "WHERE\n  \"Order Date\" = :Old_Order_Date AND \"a-b\" = :Old_3");
  EXPECT_EQ(
      generator.GenerateSQL(params, _stDelete, false, 4),
      "DELETE FROM T\nWHERE\n  \"Order Date\" = :P_4_Old_Order_Date AND \"a-b\" = :P_4_Old_3");
  // Two entries after five show that the list was refilled, not extended.
  ASSERT_EQ(params.size(), 2U);
  EXPECT_EQ(params[1].ParamName, "P_4_Old_3");
  EXPECT_EQ(params[1].Field, &rows.Field(2));
  EXPECT_TRUE(params[1].Old);
}

TEST_F(Generator, HostileNamesTouchOnlyTheIntendedRowOfARealServer) {
  // Written as SQL, with each inner quote doubled. The name contains a dot, quotes and the word
  // where, so careless splitting or quoting would change the meaning of a statement.
  const std::string table = R"("a.b"" where ""1")";
  Edit({{R"("K")", dtInt32, 0, table},
        {"k 2; --", dtInt32, 0, table},
        {"v' :x ?", dtString, 9, table}},
       {1, 2, "old"}, "");
  // The first key column has quotes in its own name, so here they are doubled inside an outer
  // pair.
  rows_.SetProp(prKeyFields, R"("""K"""; "k 2; --")");
  generator_.UseUnnamedParams = false;

  // The edited row has the key (1, 2), and the two rows inserted here share one half of it each.
  // An update or delete that lost either condition would hit left or right as well.
  std::string script = "create table " + table +
                       R"( ("""K""" int, "k 2; --" int, "v' :x ?" varchar(9));
      commit;
      insert into )" + table +
                       " values (1, 1, 'left');\ninsert into " + table +
                       " values (2, 2, 'right');\n";
  // Generated before the value changes, so the row is stored with "old" and the update has
  // something to replace.
  script += Bound(_stInsert);
  const std::string values = R"(select list("v' :x ?") v from )" + table + ";\n";
  Change(2, "new");
  script += Bound(_stUpdate) + values + Bound(_stDelete) + values;

  // List returns a blob, and "set blob all" makes isql print its content. The values are listed
  // once after the update and once after the delete, where only the two neighbours remain.
  EXPECT_THAT(TFirebirdDatabase().Isql("set blob all;\n" + script),
              ::testing::ContainsRegex("left,right,new\n.*left,right\n"));
}

}  // namespace
}  // namespace xelvantis::test
