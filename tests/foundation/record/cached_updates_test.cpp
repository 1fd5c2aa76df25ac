/*
 * Edits to a table are held back until ApplyUpdates offers them to OnApplyRecord, whose answer
 * decides whether a change is settled or stays pending. The fixture answers from a queue and logs
 * each call, so a case can compare the log with what the table holds afterwards. Cancelling or
 * reverting drops pending changes, while RestoreUpdates makes applied ones pending again.
 */
#include <gmock/gmock.h>

#include <deque>

#include "foundation/blob/blob.h"
#include "foundation/record/table.h"
#include "runtime/errors/exception.h"
#include "runtime/text/text.h"

namespace xelvantis {
namespace {

using test::TTable;

// Holds a, b, c and d, and answers OnApplyRecord from a script.
class CachedUpdates : public ::testing::Test {
 protected:
  CachedUpdates() {
    // The four rows are added before caching is switched on, so they count as unmodified and not
    // as inserts.
    for (const char* name : {"a", "b", "c", "d"}) table_.Add({name, name});
    table_.SetCachedUpdates(true);
    table_.SetCacheRecBuf(new_.data(), old_.data());
    table_.OnApplyRecord = [this](TUpdateRecKind kind, TUpdateRecAction& action, bool last) {
      // U(a>a1). means an update from a to a1 that is the last one offered. The letter is picked
      // by the value of kind, so "UID" has to follow the order of the enumeration.
      log_ += Format("%s(%s>%s)%s ", "UID"[kind], table_.Get("s", old_.data()).Text(),
                     table_.Get("s", new_.data()).Text(), last ? "." : "");
      action = answers_.empty() ? urApplied : answers_.front();
      if (!answers_.empty()) answers_.pop_front();
    };
  }

  void Edit(int record_no, const Variant& value, std::string_view field = "s") {
    table_.SetRecordNo(record_no);
    table_.Set(field, value);
  }

  std::string Apply(std::deque<TUpdateRecAction> answers = {}) {
    answers_ = std::move(answers);
    table_.ApplyUpdates({ukUpdate, ukInsert, ukDelete});
    return std::exchange(log_, {});
  }

  TClosing<TTable> table_{{{"s", dtHeapString, 9}, {"b", dtTextBlob}}};
  // The buffers are allocated by table_, which must therefore be declared before them.
  TBytes new_ = table_.AllocRecBuf();
  TBytes old_ = table_.AllocRecBuf();
  std::deque<TUpdateRecAction> answers_;
  std::string log_;
};

TEST_F(CachedUpdates, AreAppliedInTheOrderOfTheirFirstChange) {
  table_.Add({"gone"});
  table_.DeleteRecord();
  table_.Add({"e"});
  Edit(3, "c1");
  Edit(2, "b1");
  table_.DeleteRecord();
  Edit(1, "a1");
  Edit(2, "c2");
  Edit(4, "e1");
  table_.SetRecordNo(3);

  // The first change to a record fixes its place: e was added first, then c, b and a were touched.
  // Later edits alter only the values, and b1 is not shown because b was deleted afterwards. The
  // row added and deleted again is not offered.
  EXPECT_EQ(Apply(), "I(e1>e1) U(c>c2) D(b>b) U(a>a1). ");
  EXPECT_EQ(table_.Get("s"), "d");
  EXPECT_FALSE(table_.GetUpdatesPending());
  table_.RestoreUpdates();
  EXPECT_TRUE(table_.HasUpdatedOrDeletedRecords());
  table_.CommitUpdates();
  // Apply had emptied the log, so CommitUpdates has offered all four restored changes again.
  EXPECT_EQ(log_, "I(e1>e1) U(c>c2) D(b>b) U(a>a1). ");
  table_.CancelUpdates();
  EXPECT_EQ(table_.Column("s"), "a1 c2 d e1");
}

TEST_F(CachedUpdates, KeepTheirOldValuesUntilTheyAreApplied) {
  Edit(1, "a1");
  EXPECT_EQ(Apply({urRetry, urFail}), "U(a>a1). U(a>a1). ");
  EXPECT_EQ(Apply({urAbort}), "U(a>a1). ");
  table_.ApplyUpdates({ukInsert});
  EXPECT_EQ(table_.GetUpdateResult(), urFail);
  table_.GetOldRecord(old_.data());
  EXPECT_EQ(table_.Get("s", old_.data()), "a");

  Apply();
  Edit(1, "a2");
  EXPECT_EQ(Apply({urSkip}), "U(a1>a2). ");
  table_.SetCachedUpdates(false);
  EXPECT_EQ(table_.Column("s"), "a1 b c d");
}

TEST_F(CachedUpdates, ASuspendedRunSharesItsLastAnswer) {
  for (const int n : {1, 2, 3}) Edit(n, n);
  // The retry answered for b sends the run back to a, the first suspended record. In the second
  // round b is applied and a with it; c fails by itself and is undone by the cancel.
  EXPECT_EQ(Apply({urSuspended, urRetry, urSuspended, urApplied, urFail}),
            "U(a>1) U(b>2) U(a>1) U(b>2) U(c>3). ");
  table_.CancelUpdates();
  EXPECT_EQ(table_.Column("s"), "1 2 c d");
}

TEST_F(CachedUpdates, TakeTheHandlersValuesUnlessItSkipsOrThrows) {
  table_.SetIndexFieldNames("s");
  for (const int n : {1, 2, 3}) Edit(n, "x", "b");
  table_.OnApplyRecord = [&](TUpdateRecKind, TUpdateRecAction& action, bool) {
    const Variant name = table_.Get("s");
    // The handler's z reaches the table only for a, which is applied and then sorts last. For b
    // the skip discards it, and for c the exception does, leaving the cursor on c.
    table_.PutFieldAsVariant(table_.Fields()[0], new_.data(), "z", /*exact_value=*/false);
    if (name == "c") throw EAbort();
    action = name == "a" ? urApplied : urSkip;
  };
  EXPECT_THROW(Apply(), EAbort);
  EXPECT_EQ(table_.Get("s"), "c");
  EXPECT_EQ(table_.GetUpdateResult(), urFail);
  EXPECT_EQ(table_.Column("s"), "b c d z");
}

TEST_F(CachedUpdates, RevertingKeepsTheBlobObjectAndCountsOnlyWhatAppears) {
  table_.SetRecordNo(1);
  const Ref blob(&table_.GetBlob(table_.Fields()[1], table_.CurrentRecord()));
  table_.Set("b", "one");
  table_.Set("b", "two");
  table_.RevertRecord();
  EXPECT_EQ(blob->AsString(), "a");
  // One reference is the table's and one is held here. A new blob object made by the revert would
  // leave this one reading "two".
  EXPECT_EQ(blob->RefCount(), 2);

  table_.DeleteRecord();
  table_.DeleteRecord();
  // The second delete did not take b along; the cursor was still on the deleted a.
  EXPECT_EQ(table_.Column("s"), "b c d");
  table_.SetFilterItemTypes({isUnmodified, isDeleted});
  EXPECT_EQ(table_.GetUpdateStatus(), isDeleted);
  table_.RevertRecord();
  EXPECT_EQ(table_.Column("s"), "a b c d");
}

TEST_F(CachedUpdates, RestoreReachesBackPastLaterChanges) {
  Edit(1, "a1");
  Apply();
  Edit(1, "text", "b");
  table_.DeleteRecord();
  table_.RestoreUpdates();
  table_.CancelUpdates();
  EXPECT_EQ(table_.Column("s") + table_.Column("b"), "a b c da b c d");
}

TEST_F(CachedUpdates, AreOfferedOnlyOnceAndRestoredToBeforeTheFirstApply) {
  for (const char* value : {"a1", "a2"}) {
    Edit(1, value);
    Apply();
  }
  table_.SetToEnd();
  EXPECT_EQ(Apply(), "");
  EXPECT_TRUE(table_.GetEof());
  table_.RestoreUpdates();
  // Two applied edits come back as one, from the value before the first to the latest.
  EXPECT_EQ(Apply(), "U(a>a2). ");
}

TEST_F(CachedUpdates, TellTheirOwnerOfEachStep) {
  table_.OnApplyUpdatesDone = [&] { log_ += "done "; };
  table_.OnAfterApplyUpdates = [&] { log_ += "applied "; };
  table_.OnBeforeCancelUpdates = [&] { log_ += "cancel "; };
  table_.OnAfterRevertRecord = [&] { log_ += "reverted "; };
  table_.CancelUpdates();
  for (const int n : {1, 2}) Edit(n, n);
  table_.CancelUpdates();
  EXPECT_EQ(Apply(), "cancel reverted reverted done applied ");
}

TEST_F(CachedUpdates, AreNotMadeOfWhatTheServerAlreadyHas) {
  Edit(1, "a1");
  table_.GetRecord(new_.data());
  // Values passed in this way count as the server's own, so a1 stops being a pending edit. The
  // same holds for InternalInsert, and RemoveRecord leaves no delete to apply.
  table_.RefreshCurrentRecord(TRecordRefs(new_.data()));
  table_.InternalInsert(TRecordRefs(table_.NewRecord({"z"}).data()));
  Edit(3, "b1");
  table_.RemoveRecord();
  EXPECT_FALSE(table_.GetUpdatesPending());
  EXPECT_EQ(table_.Column("s"), "z a1 c d");
}

}  // namespace
}  // namespace xelvantis
