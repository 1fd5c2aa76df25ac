/*
 * Checks a table's navigation, bookmarks, sorting, filters, edits, open and close steps, and
 * clones, mostly by comparing Column's text of one field over the visible records with the
 * expected row. Small subclasses of TTable supply records: filled at once, fetched in blocks, or
 * made on opening. Tables are held in TClosing, which closes them when they leave scope. The last
 * part drives one table and a clone with random steps beside a plain vector of keys, and compares
 * the two after each step.
 */
#include <gmock/gmock.h>

#include <algorithm>
#include <map>
#include <random>
#include <type_traits>

#include "foundation/record/table.h"
#include "runtime/errors/exception.h"
#include "runtime/text/text.h"
#include "support/raises.h"
#include "support/random_seed.h"

namespace xelvantis {
namespace {

using test::TRandomSeed;
using test::TTable;

// Records 1 to `count`, with values of every kind of ownership.
class TNumbers : public TTable {
 public:
  // The same number goes into a plain field, a heap string and a blob, so a record whose fields
  // went astray shows up as a difference between columns.
  explicit TNumbers(int count)
      : TTable({{"n", dtInt32}, {"s", dtHeapString, 9}, {"b", dtTextBlob}}) {
    for (int n = 1; n <= count; ++n) Add({n, n, n});
  }
};

// Serves 1 to 7 in blocks of three, as a driver does.
class TFetching : public TTable {
 public:
  // The first block is fetched here, so records 1 to 3 are there from the start. A virtual call in
  // a constructor reaches this class's own FetchNext, and forward_only_ is already set by then.
  explicit TFetching(bool forward_only) : TTable({{"n", dtInt32}}), forward_only_(forward_only) {
    FetchNext(false);
  }

  bool FetchNext(bool fetch_back) override {
    // Successive calls serve 3, 3 and 1 rows, and then 0, which ends the fetching with false.
    const auto rows = static_cast<uint16_t>(std::min(3, 7 - FetchedCount()));
    if (rows == 0) return false;
    // Going forward only, the first call finds no block and allocates one; later calls write over
    // that same block, so earlier records are lost.
    const bool reuse = forward_only_ && BlockManager().FirstBlock() != nullptr;
    TBlockHeader* block = reuse ? BlockManager().FirstBlock() : BlockManager().AllocBlock(3);
    for (int i = 0; i < rows; ++i) {
      // FetchedCount still excludes this block, which is why the counts are raised only after the
      // loop: with 3 fetched, the second block gets 4, 5 and 6.
      const Variant n = FetchedCount() + i + 1;
      PutFieldAsVariant(Fields()[0], BlockManager().ItemAt(block, i)->Record(), n,
                        /*exact_value=*/false);
    }
    LinkFetchedItems(block, rows, fetch_back, reuse);
    AddToFetchedCount(rows);
    AddToRecordCount(rows);
    return true;
  }

 private:
  bool forward_only_;
};

// An empty table is at both its beginning and its end, and a move in either direction must leave
// it so.
TEST(Navigation, StopsAtBothEndsAndSkipsHiddenRecords) {
  TClosing<TNumbers> empty(0);
  empty.GetNextRecord(nullptr);
  empty.GetPriorRecord(nullptr);
  EXPECT_TRUE(empty.GetBof() && empty.GetEof());

  TClosing<TNumbers> table(5);
  table.Filter("n IN (2, 4)");
  TBytes record = table.AllocRecBuf();
  std::string seen;
  table.SetToBegin();
  // The comma makes each pass move first and then test for the end, so nothing is read past the
  // last record. The way forward adds "24" and the way back, starting from the end, adds "42".
  while (table.GetNextRecord(record.data()), !table.GetEof())
    seen += table.Get("s", record.data()).Text();
  while (table.GetPriorRecord(nullptr), !table.GetBof()) seen += table.Get("s").Text();
  EXPECT_EQ(seen, "2442");

  // With every record hidden, asking for record 1 leaves no current item.
  table.Filter("n = 0");
  table.SetRecordNo(1);
  EXPECT_EQ(table.GetCurrentItem(), nullptr);
}

// Inserting before ten records gives the new one Order 0 while the last keeps 10, so the ten
// behind it were not renumbered.
TEST(Navigation, RenumbersOnlyTheShorterSide) {
  TClosing<TNumbers> table(10);
  table.SetToBegin();
  table.InsertRecord(TRecordRefs(table.NewRecord({0}).data()));
  EXPECT_EQ(table.Column("n"), "0 1 2 3 4 5 6 7 8 9 10");
  EXPECT_TRUE(table.GetFirstItem()->Order == 0 && table.GetLastItem()->Order == 10);

  // Record numbers count from 1 and the row starts with 0, so number 4 is n = 3. Once that is
  // deleted, the same number must lead to n = 4, even though the cache was filled before the
  // deletion.
  table.FillRecordNoCache();
  table.SetRecordNo(4);
  EXPECT_EQ(table.Get("n"), 3);
  table.DeleteRecord();
  table.SetRecordNo(4);
  EXPECT_EQ(table.Get("n"), 4);
}

// Only records 1 to 3 are there at first, so number 7 needs two more fetches. Number 8 does not
// exist, and the cursor stays on the last record.
TEST(Navigation, FetchesWhenARecordNumberLiesAhead) {
  for (const bool forward_only : {false, true}) {
    TClosing<TFetching> table(forward_only);
    table.SetRecordNo(1);
    const TRecBookmark first = table.GetBookmark();
    table.SetRecordNo(7);
    EXPECT_EQ(table.Get("n"), 7);
    table.SetRecordNo(8);
    EXPECT_EQ(table.GetRecordNo(), 7);
    table.SetToBookmark(&first);
    // Going forward only, the single block has been overwritten and now begins with 7, so the
    // bookmark of record 1 can no longer lead to 1.
    EXPECT_EQ(table.Get("n"), forward_only ? 7 : 1);
  }
}

TEST(Bookmarks, FollowTheRecordAndFallBackOnItsNumber) {
  TClosing<TNumbers> table(30);
  table.SetRecordNo(2);
  const TRecBookmark second = table.GetBookmark();
  table.SetRecordNo(28);
  const TRecBookmark late = table.GetBookmark();
  // Descending, n = 2 moves from number 2 to 29 and n = 28 to number 3. The bookmark follows the
  // record, so the second now compares as the later one.
  table.SetIndexFieldNames("n DESC");
  table.SetToBookmark(&second);
  EXPECT_EQ(table.GetRecordNo(), 29);
  EXPECT_EQ(table.CompareBookmarks(&second, &late), 1);
  EXPECT_EQ(table.CompareBookmarks(&second, nullptr), -1);
  table.Filter("n <> 2");
  EXPECT_FALSE(table.BookmarkValid(&second));
  table.Filter("");

  // The new record takes over the deleted one's item, so the item alone would lead to n = 0. The
  // bookmark must notice that and fall back on its stored number, 2, which is n = 29 in descending
  // order.
  table.DeleteRecord();
  table.Add({0});
  ASSERT_EQ(table.GetCurrentItem(), second.Item) << "the item is meant to be recycled";
  table.SetToBookmark(&second);
  EXPECT_EQ(table.Get("n"), 29);

  // These deletions take n = 30 down to 26, the bookmarked 28 among them. A bookmark whose record
  // is gone compares as later than one that still leads somewhere, just as a null one does.
  table.SetRecordNo(1);
  for (int i = 0; i < 5; ++i) table.DeleteRecord();
  EXPECT_FALSE(table.SetToItem(late.Item)) << "its whole block is gone";
  EXPECT_FALSE(table.BookmarkValid(&late));
  EXPECT_EQ(table.CompareBookmarks(&second, &late), -1);
}

TEST(Sorting, OrdersByEachColumnAndRestoresTheLoadOrder) {
  TClosing<TTable> table(
      {{"id", dtInt32}, {"Year", dtInt16}, {"Last Name", dtString, 9}, {"f", dtDouble}});
  table.Add({1, 5, "b", 0.5});
  table.Add({2, Variant::Null(), "B", Variant::Null()});
  table.Add({3, -5, "a", -1});
  table.Add({4, 5, "A", 0.5});
  // Nulls come first ascending and last descending, and ties keep their order. BIN puts capitals
  // before small letters (A, B, a, b), while CIS treats them alike. Field names match in any case,
  // may be quoted or bracketed, and empty parts between separators are skipped. A blank index
  // brings back the load order.
  const std::pair<const char*, const char*> cases[] = {
      {"year", "2 3 1 4"},
      {"Year desc, id DESC", "4 1 3 2"},
      {"f DESC; id", "1 4 3 2"},
      {"[Last Name] BIN", "4 2 3 1"},
      {";'last name' cis;;\"id\" ASC,", "3 4 1 2"},
      {" ", "1 2 3 4"},
  };
  for (const auto& [index, order] : cases) {
    table.SetIndexFieldNames(index);
    EXPECT_EQ(table.Column("id"), order) << index;
  }
}

// Sorting must also move the records that the filter hides, or they would be out of place once it
// is cleared. Without an index, the loaded records return to their load order and the added ones
// follow as the last index had them: 9 before 0, although 0 was added first.
TEST(Sorting, RestoresRecordsThatWereHiddenAndPutsNewOnesLast) {
  TClosing<TNumbers> table(5);
  table.Filter("n > 3");
  table.SetIndexFieldNames("n DESC");
  table.Add({0});
  table.Add({9});
  table.Filter("");
  EXPECT_EQ(table.Column("n"), "9 5 4 3 2 1 0");
  table.SetIndexFieldNames("");
  EXPECT_EQ(table.Column("n"), "1 2 3 4 5 9 0");
}

TEST(Sorting, ARefusedIndexChangesNothing) {
  TClosing<TNumbers> table(3);
  table.SetIndexFieldNames("n DESC");
  // The second attempt must fail just like the first: a refused text must not be remembered as if
  // it were the current index. Here "s" is valid and only the second column is refused.
  for (int attempt = 0; attempt < 2; ++attempt) {
    EXPECT_RAISES(table.SetIndexFieldNames("s; 'x'"), Exception, "Field x not found");
  }
  for (const char* index : {"n ASC DESC", "s CIS BIN", "n + s", "n 1", "*"}) {
    EXPECT_RAISES(table.SetIndexFieldNames(index), Exception, "Invalid IndexFieldNames format!");
  }
  EXPECT_EQ(table.IndexFieldNames(), "n DESC");
  EXPECT_TRUE(table.GetSortColumn(0).DescendingOrder);
  // The new record is placed by the old descending index, which shows that its columns still work
  // and not only its text.
  table.Add({2});
  EXPECT_EQ(table.Column("n"), "3 2 2 1");
}

TEST(CalculatedFields, AreComputedForSortingAndFiltering) {
  TClosing<TTable> table;
  // The calculated field is added before n, so it comes first in a record, and Add below passes an
  // empty value in its place.
  TFieldDesc& square = table.AddField("square", dtInt32);
  square.FieldDescKind = fdkCalculated;
  table.Define({{"n", dtInt32}});
  table.OnGetCachedBuffer = [&](uint8_t* buffer, const uint8_t* source) {
    std::copy_n(source, table.RecordSize(), buffer);
    table.PutFieldAsVariant(square, buffer, table.Get("n", buffer) * table.Get("n", buffer),
                            /*exact_value=*/false);
  };
  for (const int n : {-3, 2, -1, 4}) table.Add({Variant(), n});
  table.SetIndexFieldNames("square");
  // The squares are 9, 4, 1 and 16, so n = 4 is hidden and the others come in the order 1, 4, 9.
  table.Filter("square < 10");
  EXPECT_EQ(table.Column("n"), "-1 2 -3");
}

TEST(FilterFunctions, AreAskedOnceForEachRecordUnlessTheCacheIsOff) {
  TClosing<TNumbers> table(4);
  int calls = 0;
  // The count covers everything from setting the filter to reading the column: four records, four
  // calls. Changing a record must drop its cached answer, since n = 2 is then hidden. With the
  // cache off, one pass over the column asks about all four records again.
  table.FilterFunc = [&](uint8_t* record) { return ++calls, table.Get("n", record) != 2; };
  table.ExtraFilterFunc = [&](uint8_t* record) { return table.Get("n", record) != 4; };
  table.FilterUpdated();
  EXPECT_EQ(table.Column("n"), "1 3");
  EXPECT_EQ(calls, 4);

  table.SetRecordNo(1);
  table.Set("n", 2);
  EXPECT_EQ(table.Column("n"), "3");
  table.DisableFilterCache();
  calls = 0;
  table.Column("n");
  EXPECT_EQ(calls, 4);
}

// All three handlers refuse by throwing. The values of 7 reach only the edit buffer, which is
// still the caller's to cancel after the refused post. The result "111" joins three columns of one
// record each, so it also shows that no blank record was left behind.
TEST(Editing, CancelAndRefusalLeaveTheRecordAsItWas) {
  TClosing<TNumbers> table(1);
  table.OnInsertRecord = table.OnUpdateRecord = table.OnDeleteRecord = [] { throw EAbort(); };
  TBytes record = table.BeginEdit();
  for (const auto& field : table.Fields())
    table.PutFieldAsVariant(*field, record.data(), 7, /*exact_value=*/false);
  EXPECT_THROW(table.PostRecord(TRecordRefs(record.data())), EAbort);
  table.CancelRecord(TRecordRefs(record.data()));
  EXPECT_THROW(table.DeleteRecord(), EAbort);
  EXPECT_THROW(table.AppendBlankRecord(), EAbort);
  EXPECT_EQ(table.Column("n") + table.Column("s") + table.Column("b"), "111");
}

// The filter hides record 1 while its edit is open. The post must still reach record 1, whichever
// record is current by then; with n = 7 it passes the filter again.
TEST(Editing, PostsToItsOwnRecordWhenAFilterHasHiddenThatMeanwhile) {
  TClosing<TNumbers> table(3);
  table.SetRecordNo(1);
  TBytes record = table.BeginEdit();
  table.PutFieldAsVariant(table.Fields()[0], record.data(), 7, /*exact_value=*/false);
  table.Filter("n > 1");
  table.PostRecord(TRecordRefs(record.data()));
  EXPECT_EQ(table.Column("n"), "7 2 3");
}

TEST(Editing, NeedsAnOpenSetAndACurrentRecord) {
  TClosing<TNumbers> table(1);
  TBytes record = table.AllocRecBuf();
  table.DeleteRecord();
  EXPECT_TRUE(table.GetBof() && table.GetEof());
  EXPECT_RAISES(table.DeleteRecord(), EAssertionFailed, "no current record");
  EXPECT_RAISES(table.UpdateRecord(TRecordRefs(record.data())), EAssertionFailed,
                "no current record");
  table.Close();
  EXPECT_RAISES(table.AppendBlankRecord(), EAssertionFailed, "not open");
  EXPECT_EQ(table.GetRecordCount(), 0);
}

// Makes its one field and two records when it opens.
class TStatement : public TTable {
 public:
  bool FailsToClose = false;
  int Closes = 0;

 private:
  void CreateFieldDescs() override { AddField("n", dtHeapString, 9); }
  void InternalOpen(bool /*disable_init_fields*/) override {
    InitFields();
    Add({1});
    Add({2});
  }
  void InternalClose() override {
    ++Closes;
    if (FailsToClose) throw EAbort();
  }
};

// The filter is resolved only on opening, so the failure comes when the set is partly open;
// InternalClose must then run once and no records may remain. Later InternalClose itself throws:
// the exception reaches the caller, yet the fields and the filter are cleared all the same.
TEST(Lifecycle, EndsClosedAndEmptyWhateverFails) {
  TClosing<TStatement> table;
  table.SetFilterText("missing = 1");
  EXPECT_RAISES(table.Open(), Exception, "Field missing not found");
  EXPECT_TRUE(!table.Active() && table.GetRecordCount() == 0 && table.Closes == 1);

  table.SetFilterText("n = 2");
  table.Open();
  EXPECT_EQ(table.Column("n"), "2");
  table.FailsToClose = true;
  EXPECT_THROW(table.Close(), EAbort);
  EXPECT_TRUE(!table.Active() && table.Fields().Count() == 0 && !table.IsFiltered());
}

// A class of the family that overrides a step of Close, and is made without TClosing.
struct TForgetful : TTable {
  void InternalClose() override {}
};
// Checked at compile time: neither such a class nor TMemData can be made by itself, while wrapping
// the class in TClosing makes it constructible.
static_assert(!std::is_constructible_v<TForgetful> && !std::is_constructible_v<TMemData>);
static_assert(std::is_constructible_v<TClosing<TForgetful>>);

// By the time a base class's destructor runs, the overrides of the derived class are out of reach,
// so closing has to happen earlier, in TClosing. The count lives outside the table because it is
// read after the table is gone.
TEST(Lifecycle, DestructionClosesThroughTheSubclassesSteps) {
  struct TCounting : TTable {
    explicit TCounting(int& closes) : Closes(closes) {}
    void InternalClose() override { ++Closes; }
    int& Closes;
  };
  int closes = 0;
  {
    TClosing<TCounting> table(closes);
    table.Open();
  }
  EXPECT_EQ(closes, 1);
}

// Closing a prepared set keeps its field, and only Unprepare removes it. Reopen makes the records
// anew and must apply the index to them, and its changed refresh iteration tells the two loads
// apart.
TEST(Lifecycle, APreparedSetKeepsItsFieldsAndReopenSortsAgain) {
  TClosing<TStatement> table;
  table.Prepare();
  table.Open();
  table.SetIndexFieldNames("n DESC");
  const int iteration = table.GetRefreshIteration();
  table.Reopen();
  EXPECT_EQ(table.Column("n"), "2 1");
  EXPECT_NE(table.GetRefreshIteration(), iteration);
  table.Close();
  EXPECT_EQ(table.Fields().Count(), 1);
  table.Unprepare();
  EXPECT_EQ(table.Fields().Count(), 0);
}

TEST(Clones, ShareTheRecordsAndLeaveThemWhenTheyClose) {
  TClosing<TNumbers> source(3);
  source.SetCachedUpdates(true);
  source.SetIndexFieldNames("n");
  source.Set("s", "edited");
  {
    TClosing<TTable> clone;
    clone.CloneFrom(&source);
    clone.SetRecordNo(2);
    // Cached updates are switched off for the deletion, which is therefore final: the cancel at
    // the end does not bring record 2 back. The clone stood on that record and moves on to 3. The
    // clone then switches them on for the shared data, so the source can cancel the clone's edit.
    source.SetCachedUpdates(false);
    source.SetRecordNo(2);
    source.DeleteRecord();
    EXPECT_EQ(clone.Get("n"), 3);
    clone.SetCachedUpdates(true);
    clone.Set("b", "by clone");
  }
  EXPECT_EQ(source.Column("b"), "1 by clone");
  EXPECT_EQ(source.GetSortColumnCount(), 1);
  source.CancelUpdates();
  EXPECT_EQ(source.Column("b"), "1 3");
}

// A clone has a cursor of its own, which follows the source's only when NotifyClones is called.
TEST(Clones, FollowTheirSourceToAnEndWhenNotified) {
  TClosing<TNumbers> source(1);
  TClosing<TTable> clone;
  clone.CloneFrom(&source);
  source.SetToEnd();
  EXPECT_FALSE(clone.GetEof());
  source.NotifyClones();
  EXPECT_TRUE(clone.GetEof());
}

TEST(Clones, CloseWithTheirSourceUnlessTheyTakeItsDataOver) {
  // Declared outside the block, the clones outlive their source. One takes the data over in its
  // handler, one has no handler, and one has a handler that does nothing; the last two are closed
  // with the source.
  TClosing<TTable> heir, plain, stubborn;
  {
    TClosing<TNumbers> source(3);
    source.Filter("n <> 2");
    for (TTable* clone : {&heir, &plain, &stubborn}) clone->CloneFrom(&source);
    heir.OnSourceClosing = [&] { source.HandOverToClone(heir); };
    stubborn.OnSourceClosing = [] {};
    source.Close();
    EXPECT_FALSE(plain.Active() || plain.IsCloned());
    EXPECT_EQ(source.Fields().Count(), 0);
  }
  EXPECT_FALSE(stubborn.Active() || stubborn.IsCloned());
  EXPECT_TRUE(heir.Active() && !heir.IsCloned());
  EXPECT_EQ(heir.Column("b"), "1 3");
  // Clearing the filter that the heir took over brings back record 2, so hidden records were
  // handed over too.
  heir.Filter("");
  EXPECT_EQ(heir.Column("s"), "1 2 3");
}

// Its data is its source's: the heir and the source would each free it.
TEST(Clones, CannotHandOverTheirSourcesData) {
  TClosing<TNumbers> source(2);
  TClosing<TTable> clone, heir;
  clone.CloneFrom(&source);
  EXPECT_THROW(clone.HandOverToClone(heir), EAssertionFailed);
  EXPECT_TRUE(clone.IsCloned());
  EXPECT_FALSE(heir.Active() || heir.IsCloned());
  // Closing the refused heir must not free the records, which still belong to the source.
  heir.Close();
  EXPECT_EQ(source.Column("s"), "1 2");
}

// The store against a vector of keys, under random edits, filters, commits, cancels, reverts and
// updates that are applied and then restored. Every field of a record holds its key. A clone stands
// on some record all the while.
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

  // With nothing visible, only 0 to 3 are drawn, which need no current record. Otherwise 0 changes
  // the view, 1 to 4 append, 5 and 6 update, 7 inserts, 8 to 11 delete, and 12 reverts, or deletes
  // when updates are not cached.
  void Step() {
    const std::vector<int> visible = Visible();
    const int choice = Below(visible.empty() ? 4 : 13);
    // The serial number stays below 10,000 in a run, so keys are unique while their order is
    // random: a draw of 37 at step 5 gives 370005.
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
      origin_[key] = -1;
    } else if (choice <= 6) {
      Update(key);
      // The origin passes to the new key before the old one is overwritten. If 50001 was committed
      // and becomes 370005, origin_[370005] is 50001, and a revert puts 50001 back. An origin of
      // -1 means that a revert removes the record.
      origin_[key] = origin_.at(*current);
      origin_.erase(*current);
      *current = key;
    } else if (choice == 7) {
      table_.InsertRecord(TRecordRefs(table_.NewRecord({key, Text(key), key, key}).data()));
      keys_.insert(current, key);
      origin_[key] = -1;
    } else if (choice == 12 && table_.CachedUpdates()) {
      table_.RevertRecord();
      const int old_key = origin_.at(*current);
      origin_.erase(*current);
      if (old_key < 0) {
        keys_.erase(current);
      } else {
        *current = old_key;
        origin_[old_key] = old_key;
      }
    } else {
      table_.DeleteRecord();
      origin_.erase(*current);
      keys_.erase(current);
    }
    if (sorted_) std::sort(keys_.begin(), keys_.end());
    Check();
  }

 private:
  int Below(size_t limit) { return static_cast<int>(random_() % limit); }
  // Some are too long for the heap's pages.
  static std::string Text(int key) {
    // An odd key gets 2100 blanks after it and an even key none. The table trims them on reading,
    // so the column still shows just the key.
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
                               /*exact_value=*/false);
    }
    table_.PostRecord(TRecordRefs(record.data()));
  }

  void ChangeView() {
    const int choice = Below(table_.CachedUpdates() ? 4 : 1);
    if (choice == 0) {
      // Limits run from 5,000,000 to 14,990,000 and keys stay below 10,000,000, so about half of
      // the filters hide nothing.
      limit_ = (500 + Below(1000)) * 10'000;
      table_.Filter(Format("n < %d", limit_));
    } else if (choice == 1) {
      table_.CommitUpdates();
      committed_ = keys_;
      Reset();
    } else if (choice == 2) {
      table_.CancelUpdates();
      keys_ = committed_;
      Reset();
    } else {
      // Restoring undoes the applying, so the model stays as it is, and later reverts and cancels
      // must still work.
      table_.ApplyUpdates({ukUpdate, ukInsert, ukDelete});
      table_.RestoreUpdates();
    }
  }

  // After a commit or a cancel, each key left is its own committed state.
  void Reset() {
    origin_.clear();
    for (const int key : keys_) origin_[key] = key;
  }

  void Check() {
    std::vector<std::string> expected;
    for (const int key : Visible()) expected.push_back(std::to_string(key));
    for (const char* field : {"n", "s", "b", "v"})
      ASSERT_EQ(table_.Column(field), Join(expected, " "));
    // The clone may have been moved by the source's deletions and cancels; wherever it stands, its
    // fields must belong to one record.
    if (clone_.CurrentRecord() != nullptr) {
      ASSERT_EQ(clone_.Get("n"), clone_.Get("v"));
    }
  }

  struct TTrimmed : TTable {
    TTrimmed()
        : TTable({{"n", dtInt32}, {"s", dtHeapString, 3000}, {"b", dtTextBlob}, {"v", dtVariant}}) {
      SetTrimVarChar(true);
    }
  };
  // Members are destroyed in reverse order, so the clone goes before its source. Likewise seed_
  // must stay ahead of random_, which is initialised from it.
  TClosing<TTrimmed> table_;
  TClosing<TTable> clone_;
  bool sorted_;
  TRandomSeed seed_;
  std::mt19937 random_{seed_.Value()};
  std::vector<int> keys_;
  std::vector<int> committed_;
  std::map<int, int> origin_;  // From a key to the key of its last commit; -1 when inserted since.
  int limit_ = INT32_MAX;
  int serial_ = 0;
};

TEST(RecordStore, FollowsAVectorOfRowsUnderRandomEdits) {
  for (const bool cached : {false, true}) {
    for (const bool sorted : {false, true}) {
      TModelRun run(cached, sorted);
      for (int step = 0; step < 1000; ++step) {
        // A failed ASSERT only leaves the function it stands in, so without this check the loop
        // would go on with a model that no longer matches.
        ASSERT_NO_FATAL_FAILURE(run.Step()) << cached << sorted << " step " << step;
      }
    }
  }
}

}  // namespace
}  // namespace xelvantis
