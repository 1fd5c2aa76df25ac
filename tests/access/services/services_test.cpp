/*
 * Checks metadata requests and the bulk loader against the fake driver. TReader supplies the
 * getters that RequestMetaData needs for its layouts, and the fixture flattens each result into
 * strings joined by bars, so that a test compares whole rows. One reader serves all requests of a
 * test and hands out its data by reference, so Rows copies the values before the next request is
 * made. The loader tests use no connection.
 */
#include "access/fake_driver.h"
#include "access/services/loader.h"
#include "access/services/metadata.h"
#include "runtime/text/text.h"
#include "support/raises.h"

namespace xelvantis::test {
namespace {

using ::testing::ElementsAre;

// Answers "columns" by copying from its query, and the other kinds with an empty layout.
class TReader : public TCRMetaData {
 public:
  TReader() : TCRMetaData(std::make_unique<TClosing<TFakeRecordSet>>()) {}

  using TCRMetaData::AddWhere;
  using TCRMetaData::ParseRestrictionList;

 protected:
  TData& GetColumns(const TRestrictions&) override {
    CreateColumnsFields();
    data_.Open();
    record_set_->Open();
    while (record_set_helper_.Next()) {
      data_helper_.InitRecord();
      // The two lists pair up by position: source column 1 goes to fields 3 and 4, and source
      // column 2 to field 11. The other eight fields stay empty, so a row named b with a null
      // source reads "||b|b|||||||".
      CopyRecord({1, 1, 2}, {3, 4, 11});
      data_helper_.AppendRecord();
    }
    // Appending leaves the position behind the first row, and Rows starts reading from wherever
    // the data stands.
    data_.SetToBegin();
    return data_;
  }
  // The comma runs the layout call for its effect and yields data_, so the result has fields but
  // no row is appended.
  TData& GetTables(const TRestrictions&) override { return CreateTablesFields(), data_; }
  TData& GetProcedures(const TRestrictions&) override { return CreateProceduresFields(), data_; }
  TData& GetProcedureParameters(const TRestrictions&) override {
    return CreateProcedureParametersFields(), data_;
  }
  TData& GetIndexes(const TRestrictions&) override { return CreateIndexesFields(), data_; }
  TData& GetIndexColumns(const TRestrictions&) override {
    return CreateIndexColumnsFields(), data_;
  }
  TData& GetConstraints(const TRestrictions&) override { return CreateConstraintsFields(), data_; }
};

class MetaData : public ::testing::Test {
 protected:
  std::vector<std::string> Rows(std::string_view kind, const TRestrictions& restrictions = {}) {
    TData& data = reader_.RequestMetaData(&connection_, nullptr, kind, restrictions);
    std::vector<std::string> rows;
    for (TDataHelper helper(data); helper.Next();) {
      std::vector<std::string> values;
      for (int no = 1; no <= data.Fields().Count(); ++no) {
        // Field numbers start at 1, and a null comes out as an empty string.
        values.push_back(helper.GetFieldValue(no).AsString());
      }
      rows.push_back(Join(values, "|"));
    }
    return rows;
  }

  TFakeConnection connection_;
  TReader reader_;
};

TEST_F(MetaData, DescribesItsKindsAndTheirRestrictions) {
  EXPECT_EQ(Rows("").size(), 10U);
  EXPECT_EQ(Rows("Restrictions").size(), 35U);
  // Both spellings of the restriction name filter the rows, and neither letter case nor the blanks
  // around kind and value matter.
  for (const char* restriction : {"METAINFO_NAME= Restrictions", "metadata_name=restrictions"}) {
    EXPECT_THAT(Rows(" restrictions ", {restriction}), ElementsAre("restrictions|METADATA_NAME"));
  }
  for (const char* kind : {"packages", "nonsense"}) {
    EXPECT_RAISES(Rows(kind), Exception, "Unsupported metadata kind");
  }
}

TEST_F(MetaData, EachKindHasAColumnForEachOfItsRestrictions) {
  for (const char* kind :
       {"Tables", "Procedures", "ProcedureParameters", "Indexes", "IndexColumns", "Constraints"}) {
    for (const std::string& row : Rows("restrictions", {std::string("METADATA_NAME=") + kind})) {
      // The loop runs over strings that Rows has already copied, so another request on the same
      // reader does not disturb it. The last part of a row such as "restrictions|METADATA_NAME" is
      // the column to look for.
      const TData& data = reader_.RequestMetaData(&connection_, nullptr, kind);
      EXPECT_NE(data.FindField(Split(row, '|').back()), nullptr) << row;
    }
  }
}

TEST_F(MetaData, AFullValueLeavesItsNeighbourAlone) {
  // Exactly as long as the declared 100, so an extra byte written after field 3 would show up in
  // field 4.
  const std::string name(100, 'n');
  connection_.Columns = {{"NAME", dtHeapString, 100}, {"SOURCE", dtTextBlob}};
  connection_.Rows = {{name, "DEFAULT 1"}, {"b", Variant::Null()}};
  EXPECT_THAT(Rows("columns"),
              ElementsAre("||" + name + "|" + name + "|||||||DEFAULT 1", "||b|b|||||||"));
}

TEST_F(MetaData, RestrictionsBecomeLiterals) {
  Rows("");
  std::string where;
  // A plain value is put in upper case with its inner quote doubled. An empty one adds no
  // condition, so B is missing, unless always is set, which gives IS NULL for C. Double quotes
  // keep the case of D and are dropped.
  reader_.AddWhere(where, "A", "o'hara");
  reader_.AddWhere(where, "B", "");
  reader_.AddWhere(where, "C", "", /*always=*/true);
  reader_.AddWhere(where, "D", "\"Mixed\"");
  EXPECT_EQ(where, "A = 'O''HARA' AND C IS NULL AND D = 'Mixed'");

  // One flag for each allowed word, in the order of the second list. An empty text selects them
  // all.
  EXPECT_THAT(TReader::ParseRestrictionList("table, VIEW", {"TABLE", "VIEW", "SYSTEM TABLE"}),
              ElementsAre(true, true, false));
  EXPECT_THAT(TReader::ParseRestrictionList("", {"TABLE", "VIEW"}), ElementsAre(true, true));
}

TEST(Loader, TakesOnlyKnownColumnsOfTheCurrentOrNextRow) {
  TCRLoader loader;
  loader.TableName = "  ";
  EXPECT_RAISES(loader.Prepare(), Exception, "TableName must be defined");
  loader.TableName = "T";
  loader.AddColumn("A");
  loader.Prepare();

  // Nothing has been loaded yet, so only row 1 may start: 2 would skip it, and the lowest integer
  // would overflow in a check that subtracts one.
  for (const int row : {INT32_MIN, 0, 2}) {
    EXPECT_RAISES(loader.PutColumnData(0, row, 1), Exception, "Invalid row number");
  }
  // Several values may go to the current row, hence the repeated 1. Once row 2 has begun, row 1 is
  // closed.
  for (const int row : {1, 1, 2}) loader.PutColumnData(0, row, 1);
  EXPECT_RAISES(loader.PutColumnData(0, 1, 1), Exception, "Invalid row number");
  // Row 3 is next in order, so only the column is wrong: columns count from 0 and there is just
  // one.
  for (const int column : {-1, 1}) {
    EXPECT_RAISES(loader.PutColumnData(column, 3, 1), Exception, "Invalid column number");
  }
  EXPECT_EQ(loader.LastRow(), 1);
  EXPECT_RAISES(loader.SetProp(prAutoCommit, true), Exception, "TCRLoader.SetProp");
}

TEST(Loader, DescribesANumberByItsDigitsAndTextByItsSize) {
  TCRLoader loader;
  TCRLoaderColumn& column = loader.AddColumn();
  TFieldDesc field(TRecordSetClass::Default());
  field.Name = "A";
  field.SetDataType(dtDecimal);
  field.Length = 9;
  field.Scale = 2;
  // For a decimal the length 9 is the precision and the size is 0. The same length becomes the
  // size once the field is a string.
  loader.FillColumn(column, field);
  EXPECT_THAT(std::tie(column.Name, column.Precision, column.Scale, column.Size),
              ::testing::FieldsAre("A", 9, 2, 0));
  field.SetDataType(dtString);
  loader.FillColumn(column, field);
  EXPECT_EQ(column.Size, 9);
}

}  // namespace
}  // namespace xelvantis::test
