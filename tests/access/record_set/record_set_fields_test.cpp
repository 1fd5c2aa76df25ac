/*
 * Tests how a record set describes, converts and writes its fields, from mapping rules and state
 * bits to the choice of data and key fields in a join. A test sets the connection's Columns and
 * Rows, adds rules with Map and only then opens the set, because a field takes its rule when it is
 * created. OpenJoin provides two joined tables and an expression for the tests about updating
 * tables and keys.
 */
#include "access/fake_driver.h"
#include "support/raises.h"
#include "typemap/db_type_infos.h"
#include "typemap/errors.h"

namespace xelvantis::test {
namespace {

using ::testing::ElementsAre;

class Fields : public ::testing::Test {
 protected:
  // An empty name makes a rule by type, and a db_type of 0 makes a rule by name. Lengths and
  // scales are left open, so they never decide a match.
  static void Map(TCRMapRules& rules, std::string_view name, TDataType db_type, TDataType type,
                  bool ignore_errors = false) {
    DBTypeInfos().Add(dtInt32, "Integer", /*has_length=*/false, /*has_scale=*/false);
    rules.AddRule(name, db_type, kAnySize, kAnySize, kAnySize, kAnySize, type, kAnySize, kAnySize,
                  ignore_errors);
  }

  // Leaves the set on its first row. The pointer leads into the set's own record, so it must not
  // be used after Close.
  uint8_t* OpenFirstRow() {
    rows_.Open();
    rows_.GetNextRecord(nullptr);
    return rows_.CurrentRecord();
  }

  static std::vector<std::string> Names(const TCRFieldDescArray& fields) {
    std::vector<std::string> names;
    for (const TCRFieldDesc* field : fields) names.push_back(field->Name);
    return names;
  }

  void OpenJoin() {
    // Two columns are called ID, and the second becomes the field ID_1. It names no alias but
    // shares the table entry made by LINE, while TOTAL has no table at all.
    connection_.Columns = {{"ID", dtInt32, 0, "ORDERS", "O"},
                           {"LINE", dtInt32, 0, "LINES", "L"},
                           {"ID", dtInt32, 0, "LINES"},
                           {"TOTAL"}};
    rows_.Open();
  }

  TFakeConnection connection_;
  TClosing<TFakeRecordSet> rows_{connection_};
};

TEST_F(Fields, KeepAStateBitEachBehindTheIndicators) {
  connection_.Columns = {{"A", dtString, 10}, {"W", dtWideString, 5}, {"N"}};
  rows_.SetProp(prFieldStates, true);
  rows_.Open();
  EXPECT_EQ(rows_.RecordSize(), 36);
  // Filled with ones, so the state bits are zero afterwards only if InitRecord clears them.
  TBytes record(36, 0xFF);
  rows_.InitRecord(record.data());
  rows_.PutFieldAsVariant(rows_.Field(2), record.data(), Variant::Null(), /*exact_value=*/false);
  // The last byte holds one state bit for each field: writing field 2, even with null, sets bit 2
  // and leaves the others alone.
  EXPECT_EQ(record[35], 0b100);
  EXPECT_TRUE(rows_.GetFieldStateBit(rows_.Field(2), record.data()));
  EXPECT_FALSE(rows_.GetFieldStateBit(rows_.Field(0), record.data()));
}

TEST_F(Fields, TakeTheRuleByNameBeforeTheRuleByTypeAndTheirOwnBeforeTheConnections) {
  connection_.Columns = {{"A"}, {"B"}, {"C"}, {"D"}};
  Map(connection_.MapRules(), "", dtInt32, dtInt16);
  Map(connection_.MapRules(), "A", 0, dtInt8);
  Map(connection_.MapRules(), "B", 0, dtDouble);
  Map(rows_.MapRules(), "", dtInt32, dtInt64);
  Map(rows_.MapRules(), "A", 0, dtString);
  Map(rows_.MapRules(), "D", 0, dtInt32);
  rows_.Open();
  // A has rules by name on both sides, and the set's own wins. B takes the connection's rule by
  // name over the set's rule by type. C has only rules by type, so the set's Int64 wins over
  // Int16. D is mapped to the type it already has and needs no converter.
  EXPECT_EQ(rows_.Field(0).GetDataType(), dtString);
  EXPECT_EQ(rows_.Field(1).GetDataType(), dtDouble);
  EXPECT_EQ(rows_.Field(2).GetDataType(), dtInt64);
  EXPECT_EQ(rows_.Field(3).Converter, nullptr);

  rows_.Close();
  // This switches off the connection's rules too: B got its Double from there and is now a plain
  // Int32.
  rows_.MapRules().Enabled = false;
  rows_.Open();
  EXPECT_EQ(rows_.Field(1).GetDataType(), dtInt32);
}

TEST_F(Fields, AreReadAndWrittenThroughTheirConverter) {
  const Variant noon = Variant::FromDateTime(EncodeDateTime(2024, 2, 29, 12, 0, 0));
  const struct {
    TFakeColumn column;
    Variant stored;
    TDataType mapped_type;
    Variant seen;
  } cases[] = {
      {{"F"}, 42, dtString, "42"},
      {{"F"}, 42, dtHeapWideString, u"42"},
      {{"F"}, 42, dtSingle, 42.0},
      {{"F"}, 42, dtUInt32, 42},
      {{"F"}, 42, dtVariant, 42},
      {{"F", dtHeapString, 50}, "-7", dtInt64, -7},
      {{"F", dtString, 50}, "memo", dtTextBlob, "memo"},
      {{"F", dtString, 2}, "ab", dtVarBytes, TBytes{'a', 'b'}},
      {{"F", dtDateTime}, noon, dtString, "2024-02-29 12:00:00"},
      {{"F", dtString, 30}, "2024-02-29 12:00:00", dtDateTime, noon},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(::testing::Message() << test.column.DataType << " as " << test.mapped_type);
    connection_.Columns = {test.column};
    // The second row starts as null and is the target of the write below.
    connection_.Rows = {{test.stored}, {Variant::Null()}};
    Map(rows_.MapRules(), "F", 0, test.mapped_type);
    uint8_t* first = OpenFirstRow();
    rows_.MapRules().Clear();  // The field keeps its rule.
    const TCRFieldDesc& field = rows_.Field(0);
    // Compared as text, since the expected value and the one read may be variants of different
    // types.
    EXPECT_EQ(rows_.GetFieldValueAsVariant(field, first, false, true).AsString(),
              test.seen.AsString());

    Variant variant;
    TBytes buffer(rows_.GetFieldBufferSize(field.GetDataType(), field.GetLength()), 0xFF);
    // A field mapped to dtVariant is read into a Variant object, the other types into plain bytes.
    void* value = test.mapped_type == dtVariant ? static_cast<void*>(&variant) : buffer.data();
    const TFieldState state = rows_.GetField(field, first, value, /*need_convert=*/true);
    rows_.GetNextRecord(nullptr);
    // Writes the converted value back through the converter into the second row, where it must
    // equal the original stored value. This proves that the mapping works in both directions.
    rows_.PutField(field, rows_.CurrentRecord(), value, state.Len, {.NeedConvert = true});
    EXPECT_TRUE(rows_.GetFieldAsVariant(field, rows_.CurrentRecord(), false) == test.stored);
    rows_.Close();
  }
}

TEST_F(Fields, MappedToObjectsCompareByContent) {
  connection_.Columns = {{"F", dtString, 5}};
  connection_.Rows = {{"a"}, {"b"}};
  for (const TDataType type : {dtTextBlob, dtVariant}) {
    rows_.MapRules().Clear();
    Map(rows_.MapRules(), "F", 0, type);
    uint8_t* first = OpenFirstRow();
    rows_.GetNextRecord(nullptr);
    // Each record may hold a reference to an object here, so the result must come from the
    // contents: "a" sorts before "b", giving -1.
    EXPECT_EQ(rows_.CompareFields(first, rows_.CurrentRecord(), rows_.Field(0), {}, true), -1);
    rows_.Close();
  }
}

TEST_F(Fields, ReportAValueThatDoesNotConvertUnlessTheRuleIgnoresErrors) {
  connection_.Columns = {{"STRICT"}, {"LENIENT"}, {"CODE", dtString, 2}};
  connection_.Rows = {{300, 300, "12"}};
  Map(rows_.MapRules(), "STRICT", 0, dtInt8);
  Map(rows_.MapRules(), "LENIENT", 0, dtInt8, /*ignore_errors=*/true);
  Map(rows_.MapRules(), "CODE", 0, dtInt32);
  uint8_t* record = OpenFirstRow();
  EXPECT_RAISES(rows_.GetFieldValue(record, rows_.Field(0)), EDataMappingError,
                "Field: STRICT\r\nValue is out of range: 300");
  // 300 does not fit into an Int8. The strict field raises, while the lenient one yields the
  // nearest value, 127.
  EXPECT_EQ(rows_.GetFieldValueAsVariant(rows_.Field(1), record, false, true).AsInteger(), 127);

  // Five digits do not fit into the two characters of CODE. The failed write must leave the old
  // "12" in the record.
  const int32_t too_long = 12345;
  EXPECT_RAISES(rows_.PutField(rows_.Field(2), record, &too_long, 0, {.NeedConvert = true}),
                EDataMappingError, "12345");
  EXPECT_EQ(rows_.GetFieldAsVariant(rows_.Field(2), record, false).AsString(), "12");
}

TEST_F(Fields, ConvertDatesToDayNumbersAndTimesToMilliseconds) {
  const TDateTime noon = EncodeDateTime(2024, 2, 29, 12, 0, 0);
  TConvertedBuffer storage;
  // Python's date(2024, 2, 29).toordinal().
  EXPECT_EQ(Load<int32_t>(TCRRecordSet::GetConvertedBuffer(&noon, dtDate, storage)), 738945);
  // Noon is 12 hours of 3,600,000 milliseconds each.
  EXPECT_EQ(Load<int32_t>(TCRRecordSet::GetConvertedBuffer(&noon, dtTime, storage)), 43'200'000);
  // A type that needs no conversion gives back the source pointer itself, so the result lives only
  // as long as the source.
  EXPECT_EQ(TCRRecordSet::GetConvertedBuffer(&noon, dtDouble, storage), &noon);
}

TEST_F(Fields, OfTheUpdatingTableAloneAreWritten) {
  // Unquoted names become upper case, so "l" finds L, the alias of LINES.
  rows_.SetProp(prUpdatingTable, "l");
  OpenJoin();
  EXPECT_THAT(Names(rows_.GetDataFieldDescs()), ElementsAre("LINE", "ID_1"));
  // Without a name the first table, ORDERS, is the one to update, and only its ID is written.
  rows_.SetProp(prUpdatingTable, "");
  rows_.Field(3).ReadOnly = true;
  EXPECT_THAT(Names(rows_.GetDataFieldDescs()), ElementsAre("ID"));
  // The first argument admits the fields of other tables, and the second also those that are
  // read-only, which brings back TOTAL.
  EXPECT_THAT(Names(rows_.GetDataFieldDescs(true)), ElementsAre("ID", "LINE", "ID_1"));
  EXPECT_EQ(rows_.GetDataFieldDescs(true, true).size(), 4U);
  EXPECT_RAISES(rows_.SetProp(prUpdatingTable, "x"), Exception, "table X is unknown");
}

TEST_F(Fields, FormAKeyOnlyWhenTheUpdatingTableHasAllOfIt) {
  OpenJoin();
  // With neither key fields nor a key lookup set, the result is empty and nothing is raised.
  EXPECT_THAT(rows_.GetKeyFieldDescs(), ElementsAre());

  // The names are matched without regard to case or to the space after the semicolon.
  rows_.OnGetDBKeyList = [](std::string_view, std::string_view) { return "id; line"; };
  rows_.SetProp(prUpdatingTable, "LINES");
  // The key column ID is looked up within LINES, so it leads to the field ID_1 and not to the ID
  // of ORDERS.
  EXPECT_THAT(Names(rows_.GetKeyFieldDescs()), ElementsAre("ID_1", "LINE"));
  rows_.SetProp(prUpdatingTable, "ORDERS");
  // ORDERS has ID but no LINE. Half a key could match several rows, so this raises instead of
  // returning ID alone.
  EXPECT_RAISES(rows_.GetKeyFieldDescs(), Exception, "Key fields not found");

  // Key fields set by hand take precedence over the lookup. They may name an expression, and empty
  // entries are skipped.
  rows_.SetProp(prKeyFields, "total; ID;;");
  EXPECT_THAT(Names(rows_.GetKeyFieldDescs()), ElementsAre("TOTAL", "ID"));
  rows_.SetProp(prKeyFields, "NONE");
  EXPECT_RAISES(rows_.GetKeyFieldDescs(), Exception, "Field NONE not found");
}

TEST_F(Fields, OfAnEarlierStatementAreForgottenWithItsTables) {
  rows_.SetProp(prKeyFields, "ID");
  OpenJoin();
  // Makes the set work out its key and data fields once, so that anything kept from this statement
  // would show after the next Open.
  rows_.GetKeyAndDataFields();
  rows_.Close();

  connection_.Columns = {{"NAME", dtString, 5, "PEOPLE"}, {"ID", dtInt32, 0, "PEOPLE"}};
  rows_.Open();
  EXPECT_EQ(rows_.GetUpdatingTableInfo()->GetTableName(), "PEOPLE");
  // Compares addresses, not names: the key must be the field of the new statement.
  EXPECT_THAT(rows_.GetKeyFieldDescs(), ElementsAre(&rows_.Field(1)));
  EXPECT_THAT(Names(rows_.GetDataFieldDescs()), ElementsAre("NAME", "ID"));

  rows_.Unprepare();
  // The fields of the open set outlive the table entries and must no longer refer to them.
  EXPECT_EQ(GetFieldTableName(rows_.Field(0)), "");
  EXPECT_EQ(rows_.GetUpdatingTableInfo(), nullptr);
}

TEST_F(Fields, OfOtherTablesAreReadOnlyWhileUpdatingAndOtherwiseNotRequired) {
  OpenJoin();
  for (const int index : {0, 1}) {
    TCRFieldDesc& field = rows_.Field(index);
    const bool own = index == 0;
    field.Required = true;
    field.UpdateTableFlags(/*is_updating=*/true, rows_.GetUpdatingTableInfo());
    EXPECT_EQ(field.ReadOnly, !own);
    // The second call takes back ReadOnly but clears Required on the field of LINES, since ORDERS
    // is the table being updated.
    field.UpdateTableFlags(/*is_updating=*/false, rows_.GetUpdatingTableInfo());
    EXPECT_FALSE(field.ReadOnly);
    EXPECT_EQ(field.Required, own);
  }
}

TEST_F(Fields, AreCopiedWithTheirMapping) {
  connection_.Columns = {{"F"}};
  Map(rows_.MapRules(), "F", 0, dtString);
  rows_.Open();
  TCRFieldDesc copy;
  copy.Assign(rows_.Field(0));
  EXPECT_EQ(copy.GetDataType(), dtString);
  EXPECT_EQ(copy.GetLength(), rows_.Field(0).GetLength());
  // A plain TFieldDesc is refused as a source, because the copy takes over the mapping as well.
  EXPECT_THROW(copy.Assign(TFieldDesc()), EAssertionFailed);
}

TEST_F(Fields, FollowTheConnectionsLineBreaksAndTellTheCommandOfTrimming) {
  connection_.Columns = {{"F", dtString, 9}};
  connection_.Rows = {{"a\nb"}};
  connection_.SetProp(prConvertEOL, true);
  char text[10];
  uint8_t* record = OpenFirstRow();
  rows_.GetField(rows_.Field(0), record, text, /*need_convert=*/false);
  // The line feed becomes two characters, so three stored characters are read as four; the buffer
  // has room for nine and the final zero.
  EXPECT_STREQ(text, "a\r\nb");
  rows_.SetTrimFixedChar(true);
  EXPECT_TRUE(rows_.GetCommand().TrimFixedChar);
}

}  // namespace
}  // namespace xelvantis::test
