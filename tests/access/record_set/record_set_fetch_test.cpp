/*
 * Tests how a record set fetches its rows block by block: where results end, what a failed fetch
 * leaves behind, and how forward-only reading, filters, sorting, clones and edits change what is
 * seen. Serve gives the fake connection rows numbered from 0, and ReadRest is compared with the
 * expected numbers, so a lost, repeated or misplaced row shows at once. The fixture fetches five
 * rows at a time, which makes counts around multiples of five the interesting ones.
 */
#include <numeric>

#include "access/fake_driver.h"
#include "support/raises.h"

namespace xelvantis::test {
namespace {

using ::testing::ElementsAre;

std::vector<int> Numbers(int count, int first = 0) {
  std::vector<int> numbers(count);
  std::iota(numbers.begin(), numbers.end(), first);
  return numbers;
}

// Every row holds a heap string and a BLOB, so that the sanitizers see any lost reference.
class Fetching : public ::testing::Test {
 protected:
  Fetching() {
    connection_.Columns = {{"N"}, {"S", dtHeapString, 100}, {"B", dtTextBlob}};
    rows_.SetProp(prFetchRows, 5);
  }

  void Serve(int count) {
    connection_.Rows.clear();
    for (int number : Numbers(count)) connection_.Rows.push_back({number, "text", "blob"});
  }

  TFakeConnection connection_;
  // Declared after the connection it uses, so it is destroyed first.
  TClosing<TFakeRecordSet> rows_{connection_};
};

TEST_F(Fetching, GivesEveryRowOnceWhereverTheResultEnds) {
  for (const bool forward_only : {false, true}) {
    for (const int count : {0, 1, 4, 5, 6, 10, 12}) {
      SCOPED_TRACE(::testing::Message() << count << " rows, forward only " << forward_only);
      Serve(count);
      rows_.SetProp(prUniDirectional, forward_only);
      rows_.Open();
      // Opening fetches a single block: of 12 rows, 5 are counted now and all 12 only after
      // reading to the end.
      EXPECT_EQ(rows_.GetRecordCount(), std::min(count, 5));
      EXPECT_EQ(rows_.ReadRest(), Numbers(count));
      EXPECT_EQ(rows_.GetRecordCount(), count);
      EXPECT_EQ(rows_.GetBof(), count == 0);
      // Forward-only reading drops the blocks it has passed: 12 rows leave the last, partly filled
      // one, and 10 leave none. Otherwise all stay, (12 + 4) / 5 = 3 blocks.
      EXPECT_EQ(rows_.BlockCount(), forward_only ? count % 5 != 0 : (count + 4) / 5);
      rows_.Close();
    }
  }
}

TEST_F(Fetching, AFailureRaisesEndsTheResultAndLeavesTheSetReusable) {
  Serve(12);
  for (const bool forward_only : {false, true}) {
    for (const int fail_at : {0, 3, 5, 7, 10}) {
      SCOPED_TRACE(::testing::Message() << "row " << fail_at << ", forward only " << forward_only);
      rows_.SetProp(prUniDirectional, forward_only);
      connection_.FailAtRow = fail_at;
      EXPECT_RAISES(rows_.Open(); rows_.ReadRest(), Exception, "The fetch failed");
      EXPECT_TRUE(rows_.GetEof());
      // Rows 0 and 3 lie in the block that Open fetches, so the set need not be active after those
      // failures.
      if (rows_.Active() && !forward_only) {
        // A failed block is dropped as a whole: failing at row 7 leaves 7 / 5 * 5 = 5 rows.
        EXPECT_EQ(rows_.GetLastItem()->Order, fail_at / 5 * 5);
      }
      rows_.Close();

      connection_.FailAtRow = -1;
      rows_.Open();
      EXPECT_EQ(rows_.ReadRest(), Numbers(12));
      rows_.Close();
    }
  }
}

TEST_F(Fetching, ForwardOnlyNumbersOnAndNeverGoesBack) {
  Serve(12);
  rows_.SetProp(prFetchAll, true);
  rows_.SetProp(prUniDirectional, true);
  // Forward-only mode switches off fetching everything at once.
  EXPECT_FALSE(rows_.GetProp(prFetchAll).AsBoolean());
  rows_.Open();
  // The sixth step enters the second block, yet the record number goes on to 6 instead of starting
  // again.
  for (int step = 0; step < 6; ++step) rows_.GetNextRecord(nullptr);
  EXPECT_EQ(rows_.GetRecordNo(), 6);

  rows_.SetProp(prFetchRows, 100);  // The block in use has room for five.
  EXPECT_EQ(rows_.ReadRest(), Numbers(6, 6));
  rows_.GetPriorRecord(nullptr);
  EXPECT_TRUE(rows_.GetBof());
  EXPECT_RAISES(rows_.SetProp(prIndexFieldNames, "N"), Exception, "IndexFieldNames must be empty");
}

TEST_F(Fetching, ForwardOnlyLosesNoEdit) {
  Serve(12);
  rows_.SetProp(prUniDirectional, true);
  for (const bool cached : {false, true}) {
    rows_.SetCachedUpdates(cached);
    rows_.Open();
    rows_.SetRecordNo(2);
    rows_.DeleteRecord();
    // The first deletion removed the value 1, so record number 4 is now the value 4.
    rows_.SetRecordNo(4);
    rows_.DeleteRecord();  // The last of its block.
    // With cached updates the deletion has not moved the set to the next row yet.
    if (cached) rows_.GetNextRecord(nullptr);
    EXPECT_EQ(rows_.GetFieldAsVariant(rows_.Field(0), rows_.CurrentRecord(), false), 5);
    EXPECT_EQ(rows_.ReadRest(), Numbers(6, 6));
    EXPECT_EQ(rows_.GetRecordCount(), 10);
    EXPECT_EQ(rows_.GetUpdatesPending(), cached);
    rows_.Close();
  }
}

TEST_F(Fetching, AnOpenSetKeepsItsFieldsAndFilterThroughPrepareAndUnprepare) {
  Serve(3);
  rows_.SetProp(prFetchAll, true);
  rows_.SetFilterText("N <> 1");
  rows_.Open();
  rows_.Prepare();
  rows_.Unprepare();
  rows_.FilterUpdated();
  EXPECT_THAT(rows_.ReadRest(), ElementsAre(0, 2));
  rows_.Close();
  // Unprepare had to leave the fields to the open set; Close then releases them.
  EXPECT_EQ(rows_.Fields().Count(), 0);
}

TEST_F(Fetching, RefusesABlockWithoutRows) {
  for (const int rows : {0, -1, 65536}) {
    EXPECT_RAISES(rows_.SetProp(prFetchRows, rows), Exception, "1 - 65535");
  }
}

TEST_F(Fetching, AFilterPullsBlocksUntilARowIsVisible) {
  Serve(17);
  // The second and third blocks, 5 to 14, hold no match, so the step after 1 has to fetch on to
  // the fourth.
  rows_.SetFilterText("N = 1 OR N > 14");
  rows_.Open();
  EXPECT_THAT(rows_.ReadRest(), ElementsAre(1, 15, 16));
  EXPECT_EQ(rows_.GetRecordCount(), 3);
}

TEST_F(Fetching, SortingReadsEverythingFirst) {
  Serve(7);
  rows_.Open();
  // Only 0 to 4 have been fetched so far, so 6 can come first only if the rest is read before
  // sorting.
  rows_.SetProp(prIndexFieldNames, "N DESC");
  rows_.SetToBegin();
  EXPECT_THAT(rows_.ReadRest(), ElementsAre(6, 5, 4, 3, 2, 1, 0));
}

TEST_F(Fetching, ACloneFetchesThroughItsSource) {
  Serve(12);
  rows_.Open();
  TClosing<TFakeRecordSet> clone;
  clone.CloneFrom(&rows_);
  EXPECT_EQ(clone.ReadRest(), Numbers(12));
  EXPECT_EQ(rows_.ReadRest(), Numbers(12));
  // Both sets share the same three blocks; separate fetches would have made more.
  EXPECT_EQ(rows_.BlockCount(), 3);
}

TEST_F(Fetching, CanBeBrokenOffUntilTheNextExecution) {
  Serve(12);
  rows_.Prepare();
  const TFieldDesc* field = &rows_.Field(0);
  rows_.Open();
  rows_.BreakFetch();
  EXPECT_RAISES(rows_.ReadRest(), Exception, "Query opening was canceled during data fetching");
  EXPECT_THAT(rows_.ReadRest(), ElementsAre()) << "no row may be given twice";

  Serve(6);
  rows_.Reopen();
  EXPECT_EQ(rows_.ReadRest(), Numbers(6));
  // Reopening a prepared statement keeps its field objects, so pointers to them stay valid.
  EXPECT_EQ(&rows_.Field(0), field);
}

TEST_F(Fetching, ExecutesABatchOnlyForSeveralRows) {
  rows_.SetSQL("DELETE FROM T WHERE N = :n");
  rows_.ExecCommand();
  rows_.GetCommand().Params[0].SetArraySize(3);
  rows_.ExecCommand();
  EXPECT_THAT(connection_.Log, ElementsAre("DELETE FROM T WHERE N = ?", "batch 1 from 0"));
}

TEST_F(Fetching, RowsOutliveTheirStatementAndCopiesOutliveTheirRow) {
  Serve(3);
  rows_.Prepare();
  rows_.Open();
  rows_.ExecuteBase();
  EXPECT_FALSE(rows_.Prepared() || rows_.GetCommand().GetPrepared());

  TBytes copy = rows_.AllocRecBuf();
  rows_.GetNextRecord(copy.data());
  // The copied record points to the same string and BLOB as the row. It needs references of its
  // own to survive the deletion, and ReleaseRecord has to give them back.
  rows_.AddRefRecord(copy.data());
  rows_.DeleteRecord();
  EXPECT_EQ(rows_.GetFieldAsVariant(rows_.Field(2), copy.data(), false), "blob");
  rows_.ReleaseRecord(TRecordRefs(copy.data()), /*with_blobs=*/true);
}

TEST_F(Fetching, BackwardsPutsTheNewRowsFirst) {
  Serve(7);
  rows_.Open();
  EXPECT_TRUE(rows_.Fetch(/*fetch_back=*/true));
  // The second fetch brings 5 and 6 and places them ahead of the first block.
  EXPECT_THAT(rows_.ReadRest(), ElementsAre(5, 6, 0, 1, 2, 3, 4));
}

TEST_F(Fetching, CanFreeTheStatementWithTheLastRowAndCompleteEachRow) {
  struct TFrugal : TFakeRecordSet {
    using TFakeRecordSet::TFakeRecordSet;
    bool GetAutoUnprepare() override { return true; }
  };
  TClosing<TFrugal> rows(connection_);
  int completed = 0;
  rows.OnGetCachedBuffer = [&](uint8_t*, const uint8_t*) { ++completed; };
  Serve(30);
  rows.Prepare();
  rows.Open();
  EXPECT_TRUE(rows.Prepared());
  EXPECT_EQ(rows.ReadRest(), Numbers(30));
  EXPECT_TRUE(!rows.Prepared() && rows.IsCursor());
  EXPECT_EQ(completed, 30);
  // From beyond the end, one step back reaches the last row, which must still be there although
  // the statement is gone.
  rows.GetPriorRecord(nullptr);
  EXPECT_EQ(rows.GetRecordNo(), 30);
}

TEST_F(Fetching, AStatementWhoseFieldsFailIsNotLeftPrepared) {
  // Throws while Prepare is building the fields, so the command's own prepared state has to be
  // undone as well.
  rows_.OnGetCachedFields = [] { throw EAbort(); };
  EXPECT_THROW(rows_.Prepare(), EAbort);
  EXPECT_FALSE(rows_.Prepared() || rows_.GetCommand().GetPrepared());
}

}  // namespace
}  // namespace xelvantis::test
