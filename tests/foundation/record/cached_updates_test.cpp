#include <gmock/gmock.h>

#include <algorithm>
#include <deque>
#include <random>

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
    for (const char* name : {"a", "b", "c", "d"}) table_.Add({name, name});
    table_.SetCachedUpdates(true);
    table_.SetCacheRecBuf(new_.data(), old_.data());
    table_.OnApplyRecord = [this](TUpdateRecKind kind, TUpdateRecAction& action, bool last) {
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

  TTable table_{{{"s", dtHeapString, 9}, {"b", dtTextBlob}}};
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

  EXPECT_EQ(Apply(), "I(e1>e1) U(c>c2) D(b>b) U(a>a1). ");
  EXPECT_EQ(table_.Get("s"), "d");
  EXPECT_FALSE(table_.GetUpdatesPending());
  table_.RestoreUpdates();
  EXPECT_TRUE(table_.HasUpdatedOrDeletedRecords());
  table_.CommitUpdates();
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
    table_.PutFieldAsVariant(table_.Fields()[0], new_.data(), "z", false);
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
  EXPECT_EQ(blob->RefCount(), 2);

  table_.DeleteRecord();
  table_.DeleteRecord();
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
  table_.RefreshCurrentRecord(new_.data());
  table_.InternalInsert(table_.NewRecord({"z"}).data());
  Edit(3, "b1");
  table_.RemoveRecord();
  EXPECT_FALSE(table_.GetUpdatesPending());
  EXPECT_EQ(table_.Column("s"), "z a1 c d");
}

// The store against a vector of keys, under random edits, filters, commits and cancels. Every
// field of a record holds its key. A clone stands on some record all the while.
class TModelRun {
 public:
  TModelRun(bool cached, bool sorted) : sorted_(sorted) {
    table_.SetCachedUpdates(cached);
    table_.OnApplyRecord = [](TUpdateRecKind, TUpdateRecAction& action, bool) {
      action = urApplied;
    };
    if (sorted) table_.SetIndexFieldNames("n");
    clone_.CloneFrom(&table_);
  }

  void Step() {
    const std::vector<int> visible = Visible();
    const int choice = Below(visible.empty() ? 4 : 12);
    const int key = Below(1000) * 10'000 + ++serial_;
    auto current = keys_.end();
    if (choice > 4) {
      const int index = Below(visible.size());
      table_.SetRecordNo(index + 1);
      ASSERT_EQ(table_.Get("n"), visible[index]);
      current = std::find(keys_.begin(), keys_.end(), visible[index]);
      clone_.SetRecordNo(1 + Below(visible.size()));
    }
    if (choice == 0) {
      ChangeView();
    } else if (choice <= 4) {
      table_.Add({key, Text(key), key, key});
      keys_.push_back(key);
    } else if (choice <= 6) {
      Update(key);
      *current = key;
    } else if (choice == 7) {
      table_.InsertRecord(table_.NewRecord({key, Text(key), key, key}).data());
      keys_.insert(current, key);
    } else {
      table_.DeleteRecord();
      keys_.erase(current);
    }
    if (sorted_) std::sort(keys_.begin(), keys_.end());
    Check();
  }

 private:
  int Below(size_t limit) { return static_cast<int>(random_() % limit); }
  // Some are too long for the heap's pages.
  static std::string Text(int key) {
    return std::to_string(key) + std::string(key % 2 * 2100, ' ');
  }

  std::vector<int> Visible() const {
    std::vector<int> keys = keys_;
    std::erase_if(keys, [&](int key) { return key >= limit_; });
    return keys;
  }

  void Update(int key) {
    TBytes record = table_.BeginEdit();
    for (const auto& field : table_.Fields()) {
      table_.PutFieldAsVariant(*field, record.data(), field->Name == "s" ? Variant(Text(key)) : key,
                               false);
    }
    table_.PostRecord(record.data());
  }

  void ChangeView() {
    const int choice = Below(table_.CachedUpdates() ? 3 : 1);
    if (choice == 0) {
      limit_ = (500 + Below(1000)) * 10'000;
      table_.Filter(Format("n < %d", limit_));
    } else if (choice == 1) {
      table_.CommitUpdates();
      committed_ = keys_;
    } else {
      table_.CancelUpdates();
      keys_ = committed_;
    }
  }

  void Check() {
    std::vector<std::string> expected;
    for (const int key : Visible()) expected.push_back(std::to_string(key));
    for (const char* field : {"n", "s", "b", "v"})
      ASSERT_EQ(table_.Column(field), Join(expected, " "));
    if (clone_.CurrentRecord() != nullptr) {
      ASSERT_EQ(clone_.Get("n"), clone_.Get("v"));
    }
  }

  struct TTrimmed : TTable {
    TTrimmed()
        : TTable({{"n", dtInt32}, {"s", dtHeapString, 3000}, {"b", dtTextBlob}, {"v", dtVariant}}) {
      SetTrimVarChar(true);
    }
  } table_;
  TTable clone_;
  bool sorted_;
  std::mt19937 random_{3};
  std::vector<int> keys_;
  std::vector<int> committed_;
  int limit_ = INT32_MAX;
  int serial_ = 0;
};

TEST(RecordStore, FollowsAVectorOfRowsUnderRandomEdits) {
  for (const bool cached : {false, true}) {
    for (const bool sorted : {false, true}) {
      TModelRun run(cached, sorted);
      for (int step = 0; step < 1000; ++step) {
        ASSERT_NO_FATAL_FAILURE(run.Step()) << cached << sorted << " step " << step;
      }
    }
  }
}

}  // namespace
}  // namespace xelvantis
