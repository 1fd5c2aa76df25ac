/*
 * Tests array columns end to end: text or variants go into a TCustomXVCArray, are saved in a
 * one-row table T and are fetched again as a new object. The tests based on Arrays run with two
 * clients, each with the array cache on and off, since a change then either waits in memory or is
 * written at once. The fixture's helpers depend on order: DefineColumn makes the table and its
 * row, Save updates that row and commits, and Fetch reads it in the new transaction. Other tests
 * use arrays and descriptors with no connection at all.
 */
#include "binding/array/xvc_array.h"

#include "binding/array/array_elements.h"
#include "binding/array/array_text.h"
#include "binding/database_test_base.h"
#include "runtime/time/date_time_text.h"

namespace xelvantis {
namespace {

using test::Client;

std::string TextOf(TCustomXVCArray& array) {
  std::string text;
  TXVCArrayUtils::ArrayToText(array, text);
  return text;
}

// The items are given flat, with the last index running fastest. There must be no more of them
// than the bounds have room for, because std::copy does not check.
Variant ArrayOf(TArrayBounds bounds, const std::vector<Variant>& items) {
  TVariantArray array(std::move(bounds), varVariant);
  std::copy(items.begin(), items.end(), array.Items().begin());
  return array;
}

// Runs through both descriptor layouts, with and without the cache.
class Arrays : public test::TDatabaseTestBase,
               public testing::WithParamInterface<std::tuple<Client, bool>> {
 protected:
  void SetUp() override { Connect(std::get<Client>(GetParam())); }
  static bool Cached() { return std::get<bool>(GetParam()); }

  // Makes the table T, whose one row holds `text` in the column A.
  void DefineColumn(const std::string& type, std::string_view text, const char* charset = "UTF8") {
    // The engine's garbage collector holds on to a table for as long as the database is open.
    Reconnect(prCharset, charset);
    // The row is inserted as null first because Save only updates; without a row the array would
    // be stored nowhere.
    Define({"recreate table T (A " + type + ")", "insert into T values (null)"});
    const Ref<TCustomXVCArray> array = NewArray();
    TXVCArrayUtils::TextToArray(*array, text);
    Save(*array);
  }

  // Neither bounds nor element type are passed, only the table and column names, so T must exist
  // before the array is used.
  Ref<TCustomXVCArray> NewArray() {
    auto array = MakeRef<TCustomXVCArray>(connection_.get(), &Transaction(), "T", "A");
    array->SetCached(Cached());
    return array;
  }

  // The commit ends the transaction that arrays fetched earlier belong to, so tests fetch again
  // after saving. A new transaction starts at once because the other helpers expect one to be
  // running.
  void Save(TCustomXVCArray& array) {
    Execute("update T set A = ?", {{dtArray, array.ToVariant()}});
    Transaction().Commit();
    Transaction().StartTransaction();
  }

  // The stored array, not yet read.
  Ref<TCustomXVCArray> Fetch() {
    // The cache and deferred reading are set before Open, so that they apply to the row about to
    // be fetched. `rows` goes out of scope on return, and the Ref returned is what keeps the array
    // for the caller.
    const auto rows = NewRecordSet("select A from T");
    rows->Command().SetProp(prCacheArrays, Cached());
    rows->SetProp(prDeferredArrayRead, true);
    rows->Open();
    rows->GetNextRecord(nullptr);
    return Ref(
        static_cast<TCustomXVCArray*>(rows->GetFieldObject(rows->Field(0), rows->CurrentRecord())));
  }
};

INSTANTIATE_TEST_SUITE_P(, Arrays,
                         testing::Combine(testing::Values(Client::kCurrent, Client::kClassic),
                                          testing::Bool()),
                         [](const auto& info) {
                           // Test names must be unique among the four combinations, so both the
                           // client and the cache mode go into them.
                           return test::ClientName({std::get<Client>(info.param), 0}) +
                                  (std::get<bool>(info.param) ? "Cached" : "Direct");
                         });

TEST_P(Arrays, EveryElementTypeRoundTripsWholeAndAsText) {
  struct TCase {
    const char* Type;
    const char* Text;
    const char* Second;  // As the server itself shows the second element.
    const char* Charset = "UTF8";
  };
  // The values sit at the edges of their types. 9007199254740993 is 2^53 + 1, which a double can't
  // hold, so a detour through floating point would show. The varchar text has a doubled quote and
  // a semicolon inside quotes, which must not split it, and a letter that takes two bytes in
  // UTF-8.
  std::vector<TCase> cases = {
      {"smallint[2]", "(32767; -32768)", "-32768"},
      {"integer[2]", "(2147483647; -2147483648)", "-2147483648"},
      {"bigint[2]", "(-9223372036854775808; 9007199254740993)", "9007199254740993"},
      {"numeric(9,2)[2]", "(0.01; -1234567.89)", "-1234567.89"},
      {"numeric(18,4)[2]", "(1; -0.0001)", "-0.0001"},
      {"float[2]", "(-0.25; 1.5)", "1.5000000"},
      {"double precision[2]", "(0.30000000000000004; -1E300)", "-1.000000000000000e+300"},
      {"date[2]", "(0001-01-01; 9999-12-31)", "9999-12-31"},
      {"time[2]", "(1899-12-30; 1899-12-30 23:59:59.999)", "23:59:59.9990"},
      {"timestamp[2]", "(2024-02-29 12:00:00; 1850-03-04 05:06:07.089)",
       "1850-03-04 05:06:07.0890"},
      {"varchar(8)[2]", "(''; 'it''s (é;')", "it's (é;"},
      {"char(3)[2] character set ascii", "('abc'; 'de ')", "de ", "ASCII"},
  };
  if (std::get<Client>(GetParam()) == Client::kCurrent) {
    cases.push_back({"boolean[2]", "(False; True)", "TRUE"});
  }
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Type);
    DefineColumn(c.Type, c.Text, c.Charset);
    EXPECT_EQ(TextOf(*Fetch()), c.Text);
    // The server converts the element itself here, so an error that writing and reading share
    // can't cancel out.
    EXPECT_EQ(QueryValue("select cast(A[2] as varchar(40)) from T"), c.Second);
  }
}

TEST_P(Arrays, SlicesAndElementsChangeNothingAroundThem) {
  DefineColumn("integer[1:3, -1:1]", "((1; 2; 3), (4; 5; 6), (7; 8; 9))");
  Ref<TCustomXVCArray> array = Fetch();
  // Rows 2 and 3, columns 0 and 1. Columns start at -1, so column 0 is the middle one and the
  // slice holds 5, 6, 8 and 9, under the bounds asked for.
  const Variant slice = array->GetSliceAsVariant({{2, 3}, {0, 1}});
  EXPECT_THAT(slice.Array().Bounds(),
              testing::ElementsAre(TVarArrayBound{2, 3}, TVarArrayBound{0, 1}));
  EXPECT_THAT(slice.Array().Items(), testing::ElementsAre(5, 6, 8, 9));
  EXPECT_EQ(array->GetItem({1, -1}), 1);
  EXPECT_EQ(array->GetItemAsInteger({3, 0}), 8);
  // An accessor for another type than the element's gives an empty result and does not convert.
  EXPECT_EQ(array->GetItemAsString({3, 0}), "");

  array = Fetch();
  array->SetItem({2, -1}, int16_t{40});
  // Covers rows 1 and 2 of column 1 alone, so 3 becomes 30 and 6 becomes 60.
  array->SetSliceFromVariant(ArrayOf({{1, 2}, {1, 1}}, {30, 60}));
  // With the cache the changes wait in memory until the array is saved; without it they have been
  // written already, and nothing is pending.
  EXPECT_EQ(array->Modified(), Cached());
  Save(*array);
  EXPECT_EQ(TextOf(*Fetch()), "((1; 2; 30), (40; 5; 60), (7; 8; 9))");

  array = Fetch();
  // The bounds differ from the column's 1:3 and -1:1, but the extents are both 3 by 3, which is
  // enough.
  array->SetFromVariant(ArrayOf({{0, 2}, {0, 2}}, {9, 8, 7, 6, 5, 4, 3, 2, 1}));
  // Parentheses and semicolons may be missing. The four values fill the first four elements in
  // storage order, and the remaining 5, 4, 3, 2, 1 stay from the line above.
  TXVCArrayUtils::TextToArray(*array, "/* the first four */ -1 -2 -3 -4");
  Save(*array);
  EXPECT_EQ(TextOf(*Fetch()), "((-1; -2; -3), (-4; 5; 4), (3; 2; 1))");

  array = Fetch();
  // Null sets the elements to zero and does not make the column null; Clear does that.
  array->SetFromVariant(Variant::Null());
  EXPECT_EQ(array->Modified(), Cached());
  Save(*array);
  EXPECT_EQ(TextOf(*Fetch()), "((0; 0; 0), (0; 0; 0), (0; 0; 0))");
}

TEST_P(Arrays, ARefusedChangeLeavesTheValueAsItWas) {
  DefineColumn("smallint[1:3]", "(1; 2; 3)");
  const Ref<TCustomXVCArray> array = Fetch();
  const auto from_text = [&](const char* text) { TXVCArrayUtils::TextToArray(*array, text); };
  EXPECT_RAISES(array->GetItem({4}), Exception, "Array index out of bounds (4)");
  EXPECT_RAISES(array->SetItem({0}, 1), Exception, "Array index out of bounds (0)");
  EXPECT_RAISES(array->SetItem({1, 1}, 1), Exception, "Arrays dimesions are different");
  // One above the largest smallint, so it must be refused and not wrap round to -32768.
  EXPECT_RAISES(array->SetItem({1}, 32768), Exception, "Invalid value");
  EXPECT_RAISES(array->GetAttributeValue("[1][1]"), Exception, "Arrays dimesions are different");
  EXPECT_RAISES(array->GetSliceAsVariant({{0, 2}}), Exception, "Array low bound out of bounds (0)");
  EXPECT_RAISES(array->GetSliceAsVariant({{3, 1}}), Exception, "Array dimension is not valid");
  EXPECT_RAISES(array->SetSliceFromVariant(ArrayOf({{3, 4}}, {7, 7})), Exception,
                "Array high bound out of bounds (4)");
  EXPECT_RAISES(array->SetFromVariant(5), Exception, "Variant does not contain an array");
  EXPECT_RAISES(array->SetFromVariant(ArrayOf({{1, 2}}, {7, 7})), Exception,
                "Array dimension is not valid");
  // The first two items convert and the third does not, so the conversion has to finish before any
  // element is replaced.
  EXPECT_THROW(array->SetFromVariant(ArrayOf({{1, 3}}, {7, 7, "x"})), EVariantError);
  for (const char* text : {"(7; 'x')", "(7; 7; 7; 7)", "(7; 'open"}) {
    EXPECT_RAISES(from_text(text), Exception, "Invalid value");
  }
  EXPECT_THROW(from_text("(7; x; 7)"), EConvertError);
  // Empty places between separators leave their elements alone, so this is accepted and changes
  // nothing.
  from_text("(;)");
  // In cached mode this also shows that a refused change does not mark the array as modified.
  EXPECT_FALSE(array->Modified());
  EXPECT_EQ(TextOf(*array), "(1; 2; 3)");
}

TEST_P(Arrays, AFailedReadLeavesNoZerosBehind) {
  DefineColumn("integer[2]", "(1; 2)");
  const Ref<TCustomXVCArray> array = Fetch();
  // Fetch has not read the elements yet, so ending the transaction makes the first access fail.
  Transaction().Commit();
  EXPECT_THROW(array->GetItem({1}), EXVCError);
  Transaction().StartTransaction();
  // The failed read must not count as done, or the still empty buffer would be shown as (0; 0). A
  // second attempt in a running transaction has to read again.
  EXPECT_EQ(TextOf(*array), "(1; 2)");
  EXPECT_THROW(TCustomXVCArray(connection_.get(), &Transaction(), "T", "B").GetArrayInfo(),
               EXVCError);
}

TEST_P(Arrays, NullStaysNullAndAssignCopiesTheState) {
  // The text holds 'abc' with three trailing blanks, which are dropped to fit varchar(3).
  DefineColumn("varchar(3)[2] character set ascii", "('abc   '; 'x')", "ASCII");
  const Ref<TCustomXVCArray> copy = NewArray();
  copy->CreateEmpty();
  copy->Assign(*Fetch());
  // Text is never cut, but for its trailing blanks.
  EXPECT_RAISES(copy->SetItem({2}, "abcd"), Exception, "Invalid value");
  // The first element is valid and the second is four characters long with no trailing blank to
  // drop, so neither may be stored.
  EXPECT_RAISES(TXVCArrayUtils::TextToArray(*copy, "('abc'; 'ab c')"), Exception, "Invalid value");
  EXPECT_EQ(copy->GetItem({2}), "x");
  // An empty string is a value of its own, and the element comes back as "" and not as null.
  copy->SetItemAsWideString({2}, u"");
  Save(*copy);
  EXPECT_THAT(QueryValue("select A from T").Array().Items(), testing::ElementsAre("abc", ""));

  copy->Clear();
  Save(*copy);
  EXPECT_TRUE(QueryValue("select A from T").IsNull());
  // The server is asked as well, so that a null made up while reading can't pass for a stored one.
  EXPECT_EQ(QueryValue("select count(*) from T where A is null"), 1);
}

TEST_P(Arrays, ElementsAreChildFieldsNamedByTheirIndices) {
  DefineColumn("date[0:1, 5:6]", "((2020-01-01; 2020-01-02), (2020-01-03; 2020-01-04))");
  const auto rows = NewRecordSet("select A, 7 as N from T");
  rows->Command().CacheArrays = Cached();
  rows->SetProp(prComplexArrayFields, true);
  rows->Open();
  rows->GetNextRecord(nullptr);
  uint8_t* record = rows->CurrentRecord();
  // The rows of the array are fields too: A, A[0], its two elements, A[1], its two elements, and N
  // make 8. That puts A[1][5] at position 5 and N at 7.
  ASSERT_EQ(rows->Fields().Count(), 8);
  const TFieldDesc& element = rows->Field(5);
  EXPECT_EQ(element.ActualName, "A[1][5]");
  EXPECT_EQ(rows->GetFieldAsVariant(element, record, false).AsString(), "2020-01-03");
  EXPECT_EQ(rows->GetFieldAsVariant(rows->Field(7), record, false), 7);

  // Writing the child field changes the array object behind field 0, which is why saving that
  // object stores the new date.
  rows->PutFieldAsVariant(element, record, Variant::FromDateTime(StrToDate("1999-12-31")),
                          /*exact_value=*/false);
  Save(static_cast<TCustomXVCArray&>(*rows->GetFieldObject(rows->Field(0), record)));
  EXPECT_EQ(TextOf(*Fetch()), "((2020-01-01; 2020-01-02), (1999-12-31; 2020-01-04))");
}

TEST_P(Arrays, TextAndScaledElementsAreChildFieldsToo) {
  struct TCase {
    const char* Type;
    const char* Before;
    Variant Second;
    const char* After;
  };
  for (const TCase& c : {TCase{"varchar(4)[2]", "('full'; 'b')", "full", "('full'; 'full')"},
                         TCase{"numeric(4,2)[2]", "(-1.25; 2)", -1.25, "(-1.25; -1.25)"}}) {
    DefineColumn(c.Type, c.Before);
    const auto rows = NewRecordSet("select A from T");
    rows->Command().CacheArrays = Cached();
    rows->ComplexArrayFields = true;
    rows->Open();
    rows->GetNextRecord(nullptr);
    uint8_t* record = rows->CurrentRecord();
    // With one dimension there are no fields for rows, so the elements follow A directly at
    // positions 1 and 2. The value read from the first is then written to the second.
    EXPECT_EQ(rows->GetFieldAsVariant(rows->Field(1), record, false), c.Second);
    rows->PutFieldAsVariant(rows->Field(2), record, c.Second, /*exact_value=*/false);
    Save(static_cast<TCustomXVCArray&>(*rows->GetFieldObject(rows->Field(0), record)));
    EXPECT_EQ(TextOf(*Fetch()), c.After);
  }
}

TEST_P(Arrays, ComeBackThroughAnOutputParameter) {
  DefineColumn("integer[2]", "(1; 2)");
  const auto command = NewCommand("insert into T (A) values (:A) returning A");
  // The parameter for the returned value may not have been created from the SQL. It is added by
  // hand in that case, because the result is read from Params[1] below.
  if (command->Params.Count() == 1) command->AddParam().SetParamType(pdOutput);
  command->CacheArrays = Cached();
  Bind(*command, {{dtArray, Fetch()->ToVariant()}});
  command->Execute();
  // The cast yields null if the parameter holds no array object, which the next line reports
  // before anything is dereferenced.
  auto* returned = dynamic_cast<TCustomXVCArray*>(command->Params[1].GetObject());
  ASSERT_NE(returned, nullptr);
  EXPECT_EQ(TextOf(*returned), "(1; 2)");
}

// A separate fixture, because these steps need elements that wait in the cache; Arrays would run
// them without it too.
class CachedArrays : public Arrays {};
INSTANTIATE_TEST_SUITE_P(, CachedArrays, testing::Values(std::tuple(Client::kCurrent, true)));

TEST_P(CachedArrays, SlicesThatAreWrittenInTurnKeepTheOtherElements) {
  DefineColumn("integer[2, 2]", "((1; 2), (3; 4))");
  const Ref<TCustomXVCArray> array = Fetch();
  // All four elements change in memory only, and the slices written below decide which of them
  // reach the database.
  TXVCArrayUtils::TextToArray(*array, "((5; 6), (7; 8))");
  EXPECT_RAISES(array->SetCached(false), Exception, "Can't disable array cache");
  // Writes column 2, that is 6 and 8; the next call adds the single element 5. The second write
  // must build on the first, or 6 and 8 would be lost. The element at [2][1] is in neither slice,
  // so the stored 3 remains although the cache holds 7.
  array->WriteSlice({{1, 2}, {2, 2}});
  array->WriteSlice({{1, 1}, {1, 1}});

  // This array carries only the identifier, with nothing cached, so saving it can't write the
  // remaining changes as well.
  const auto written = MakeRef<TCustomXVCArray>();
  written->SetArrayID(*TXVCArrayUtils::GetArrayIDAddress(*array));
  Save(*written);
  EXPECT_EQ(TextOf(*Fetch()), "((5; 6), (3; 8))");
}

// Puts `value` into an array that lives in its cache alone, and reads it back.
template <class In, class Out>
Out ThroughAccessor(TElementType type, uint16_t length,
                    void (TCustomXVCArray::*set)(const TArrayIndices&, In),
                    Out (TCustomXVCArray::*get)(const TArrayIndices&),
                    std::type_identity_t<In> value) {
  // There is no connection, so the descriptor must be supplied by hand and the cache turned on
  // before an element is set.
  TCustomXVCArray array;
  TXVCArrayUtils::SetArrayDesc(array, {0, type, 0, length, "A", "T", {{1, 2}}});
  array.SetCached(true);
  (array.*set)({2}, value);
  return (array.*get)({2});
}

TEST(ArrayElements, TypedAccessorsServeOnlyTheirOwnType) {
  using A = TCustomXVCArray;
  EXPECT_EQ(ThroughAccessor(etShort, 2, &A::SetItemAsSmallInt, &A::GetItemAsSmallInt, -7), -7);
  EXPECT_EQ(ThroughAccessor(etLong, 4, &A::SetItemAsInteger, &A::GetItemAsInteger, 70000), 70000);
  EXPECT_EQ(ThroughAccessor(etDFloat, 4, &A::SetItemAsFloat, &A::GetItemAsFloat, 0.1), 0.1);
  EXPECT_EQ(ThroughAccessor(etInt64, 8, &A::SetItemAsFloat, &A::GetItemAsFloat, 1e15), 1e15);
  EXPECT_EQ(ThroughAccessor(etTimeStamp, 8, &A::SetItemAsDateTime, &A::GetItemAsDateTime, -2.25),
            -2.25);
  // Stored from UTF-8 and read back as UTF-16, so the text must be decoded and not copied byte by
  // byte.
  EXPECT_EQ(ThroughAccessor(etVarying, 4, &A::SetItemAsString, &A::GetItemAsWideString, "é"), u"é");
  // A char element shorter than its length is filled up with zero bytes. The expected string
  // states its size of 3, since it would otherwise end at the first zero.
  EXPECT_EQ(ThroughAccessor(etText, 3, &A::SetItemAsString, &A::GetItemAsString, "a"),
            std::string("a\0\0", 3));
  // The integer setter ignores a smallint element without raising an error, so the element keeps
  // its initial 0.
  EXPECT_EQ(ThroughAccessor(etShort, 2, &A::SetItemAsInteger, &A::GetItemAsSmallInt, 7), 0);
}

TEST_P(Arrays, MovingToAnotherTransactionForgetsTheIdentifier) {
  DefineColumn("integer[2]", "(1; 2)");
  const Ref<TCustomXVCArray> array = Fetch();
  // Setting the connection, transaction and handle it already has must keep the identifier. Only
  // the different handle below drops it, which leaves the array null.
  array->SetConnection(connection_.get());
  array->SetTransaction(&Transaction());
  array->SetDatabaseHandle(connection_->GetDatabaseHandle());
  EXPECT_FALSE(array->GetIsNull());
  array->SetTransactionHandle(0);
  EXPECT_TRUE(array->GetIsNull());
}

TEST(ArrayDescriptors, RefuseWhatNoLayoutOrBufferCanHold) {
  TArrayDesc desc{.DataType = etLong,
                  .Length = 4,
                  .FieldName = std::string(40, 'c'),
                  .RelationName = "T",
                  .Bounds = TArrayBounds(3, {-32768, 32767})};
  // The first layout has room for 31 characters of a name and cuts the field name of 40; the
  // second keeps it whole.
  for (const auto& [layout, length] : {std::pair(adGDS, 31U), {adGDS7, 40U}}) {
    TDescAccessor accessor(layout);
    accessor.Write(desc);
    EXPECT_EQ(accessor.Read().FieldName.size(), length);
    EXPECT_EQ(accessor.Read().RelationName, "T");
  }
  EXPECT_RAISES(desc.SliceSize(), Exception, "Array dimension is not valid");
  const uint8_t element[8] = {};
  // An etLong element takes 4 bytes, so type and length now contradict each other and decoding
  // must refuse.
  desc.Length = 2;
  EXPECT_RAISES(DecodeElement(desc, element), Exception, "Data type is not supported");

  TCustomXVCArray array;
  EXPECT_RAISES(array.SetDimensions(17), Exception, "Array dimension is not valid");
  EXPECT_RAISES(array.SetDimensions(-1), Exception, "Array dimension is not valid");
  // A new array has no dimensions, so even index 0 is out of range.
  EXPECT_RAISES(array.LowBound(0), Exception, "Array dimension is not valid");
  // The names are checked in the constructor, before the null connection could matter.
  EXPECT_RAISES(TCustomXVCArray(nullptr, nullptr, "", "A"), Exception, "Invalid table name");
  EXPECT_RAISES(TCustomXVCArray(nullptr, nullptr, "T", ""), Exception, "Invalid column name");
}

}  // namespace
}  // namespace xelvantis
