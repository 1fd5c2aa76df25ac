/*
 * Fills a table through the bulk loader on each client, following its order of calls: Prepare,
 * then values by column and row, then LoadPendingRows or Finish. Values gather in a batch that is
 * sent when a row of the next batch begins or when pending rows are asked for, so the tests look
 * into the table between steps. They check what a row inherits from the one before, how errors
 * name their place, and what state a failed load leaves behind.
 */
#include "binding/services/gds_loader.h"

#include "binding/database_test_base.h"
#include "foundation/blob/blob.h"

namespace xelvantis {
namespace {

using testing::ElementsAre;

class Loader : public test::TEachClientTest {
 protected:
  void SetUp() override {
    TEachClientTest::SetUp();
    Define({R"(create table T (ID integer primary key, "a name" varchar(10),
                               NOTE blob sub_type text))"});
    loader_ = connection_->GetLoaderClass()();
    loader_->SetConnection(connection_.get());
    loader_->SetTransaction(&Transaction());
    loader_->TableName = "t";
    // The bare names are lower case and still find T, ID and NOTE, while the quoted one must match
    // exactly.
    for (const char* name : {"id", "\"a name\"", "note"}) loader_->AddColumn(name);
  }

  // Columns count from 0 and rows from 1. A short list leaves the remaining columns of the row
  // unset.
  void PutRow(int row, const std::vector<Variant>& values) {
    int column = 0;
    for (const Variant& value : values) loader_->PutColumnData(column++, row, value);
  }

  std::unique_ptr<TCRLoader> loader_;
};
FOR_EACH_CLIENT(Loader);

TEST_P(Loader, SendsEachBatchWhenTheNextBegins) {
  loader_->Prepare();
  for (int row = 1; row <= 120; ++row) {
    // What a row leaves out is null, not the value of the batch before.
    const std::string text = std::to_string(row);
    PutRow(row,
           row <= 60 ? std::vector<Variant>{row, text, "note " + text} : std::vector<Variant>{row});
  }
  // With OnFirebird() the last 20 rows are still pending. Otherwise each row goes out as the next
  // begins, so only row 120 waits.
  EXPECT_EQ(QueryValue("select count(*) from T"), OnFirebird() ? 100 : 119);
  loader_->LoadPendingRows();
  // The second call finds nothing pending and must not send the last batch again.
  loader_->LoadPendingRows();
  loader_->Finish();
  // The IDs add up to 120 * 121 / 2 = 7260, and only rows 1 to 60 were given a name and a note.
  EXPECT_THAT(Query(R"(select count(*), sum(ID), count(NOTE),
                         sum(iif("a name" = ID and NOTE = 'note ' || ID, 1, 0)) from T)"),
              ElementsAre(ElementsAre(120, 7260, 60, 60)));
  // After Finish the loader takes no rows until it is prepared again.
  EXPECT_THROW(PutRow(1, {1}), Exception);
  Define({"drop table T"});
}

TEST_P(Loader, TakesBlobsInEveryFormAndCanReplaceRows) {
  const auto wide = MakeRef<TBlob>(true);
  wide->SetAsWideString(u"wide \U0001F600");
  const std::string large(100'000, 'x');
  const std::vector<Variant> notes = {wide->ToVariant(), ToBytes("bytes"), u"é", large, "",
                                      Variant::Null()};
  // Row 1 exists already, so the first note has to replace it. A plain insert would break the
  // primary key.
  Execute("insert into T values (1, 'old', 'old')");
  loader_->SetProp(prInsertMode, imUpdateOrInsert);
  // With four rows to a batch, the six notes need two batches: row 5 sends the first, and
  // LoadPendingRows sends the rest.
  loader_->SetProp(prRowsPerBatch, 4);
  EXPECT_EQ(loader_->GetProp(prInsertMode), imUpdateOrInsert);
  EXPECT_EQ(loader_->GetProp(prRowsPerBatch), 4);
  loader_->Prepare();
  for (int row = 1; const Variant& note : notes) {
    PutRow(row, {row, "new", note});
    ++row;
  }
  loader_->LoadPendingRows();
  EXPECT_EQ(Query("select NOTE from T order by ID"),
            (TQueryRows{{"wide \U0001F600"}, {"bytes"}, {"é"}, {large}, {""}, {Variant::Null()}}));
}

TEST_P(Loader, ValuesThatAreNotClearedServeTheNextBatch) {
  loader_->SetProp(prClearValuesAfterRow, false);
  loader_->PrepareBatch(2);
  for (int row = 1; row <= 5; ++row) {
    // Rows 1 and 2 fill both places of the batch. Rows 3 to 5 set only their ID and reuse the
    // texts left in those places, so all five rows match.
    PutRow(row, row <= 2 ? std::vector<Variant>{row, "a", "note"} : std::vector<Variant>{row});
  }
  loader_->LoadPendingRows();
  EXPECT_EQ(QueryValue(R"(select count(*) from T where "a name" = 'a' and NOTE = 'note')"), 5);
}

TEST_P(Loader, AFailedLoadReportsItsErrorAndLoadsNoPartOfItsBatch) {
  loader_->Prepare();
  EXPECT_RAISES(loader_->PutColumnData(-1, 1, 1), Exception, "Invalid column number");
  PutRow(1, {1});
  PutRow(2, {1});
  EXPECT_RAISES(loader_->LoadPendingRows(), EXVCError, "violation of PRIMARY");
  // Compared with LoadedRows rather than 0, since row 1 may be in already where rows are sent
  // singly.
  EXPECT_EQ(QueryValue("select count(*) from T"), loader_->LoadedRows());

  // Only row 2 is put again, yet both rows end up in the table, so a failed load does not lose row
  // 1.
  PutRow(2, {2});
  loader_->LoadPendingRows();
  EXPECT_EQ(QueryValue("select count(*) from T"), 2);

  // A value that does not fit is refused, not cut or wrapped.
  for (const std::vector<Variant>& row :
       {std::vector<Variant>{3, "eleven char"}, std::vector<Variant>{int64_t{1} << 40}}) {
    SCOPED_TRACE(row.back().AsString());
    // The refusal may come from putting the value or from loading it, so both calls stand inside
    // the check.
    EXPECT_THROW(
        {
          PutRow(3, row);
          loader_->LoadPendingRows();
        },
        Exception);
  }
  EXPECT_EQ(QueryValue("select count(*) from T"), 2);

  // Names are quoted, so they name a table or a column and nothing more.
  loader_->TableName = "T(ID) VALUES (9); --";
  EXPECT_RAISES(loader_->Prepare(), EXVCError, "Table unknown");
  loader_->TableName = "missing";
  EXPECT_RAISES(loader_->Prepare(), EXVCError, "Table unknown");
  // A Prepare that failed leaves the loader unprepared, so rows are refused.
  EXPECT_THROW(PutRow(1, {3}), Exception);
}

TEST_P(Loader, NamesTheColumnAndRowOfAValueThatCannotBeSent) {
  struct TCase {
    int RowsPerBatch;
    Variant Value;
    std::string Message;
  };
  // The message counts rows of the load, not places in the batch. Row 4 stands alone in a batch of
  // 1, second in a batch of 2 and fourth in a batch of 50, and is "row 4" each time.
  const std::vector<TCase> cases = {
      {1, int64_t{1} << 40, "The value of parameter P0 is out of range (column id, row 4)"},
      {2, int64_t{1} << 40, "The value of parameter P0 is out of range (column id, row 4)"},
      {50, "abc", "Invalid variant type cast (column id, row 4)"},
      {1, "abc", "Invalid variant type cast (column id, row 4)"},
  };
  // The IDs run on through the cases, 1 to 3 and then 4 to 6, so that no case collides with rows
  // an earlier one has loaded.
  for (int first_id = 0; const TCase& c : cases) {
    SCOPED_TRACE(c.RowsPerBatch);
    loader_->SetProp(prRowsPerBatch, c.RowsPerBatch);
    loader_->Prepare();
    for (int row = 1; row <= 3; ++row) PutRow(row, {++first_id});
    EXPECT_RAISES(
        {
          PutRow(4, {c.Value});
          loader_->LoadPendingRows();
        },
        Exception, c.Message);
    // Ends the failed load, so that the next case can change the batch size and prepare afresh.
    loader_->Reset();
  }
  // A failure of the server says what it says.
  loader_->Prepare();
  // ID 1 was loaded by the first case, so the server refuses this one as a duplicate. That error
  // belongs to no single value and must carry no column or row.
  PutRow(1, {1});
  try {
    loader_->LoadPendingRows();
    ADD_FAILURE();
  } catch (const EXVCError& error) {
    EXPECT_EQ(std::string(error.what()).find("(column"), std::string::npos) << error.what();
  }
}

}  // namespace
}  // namespace xelvantis
