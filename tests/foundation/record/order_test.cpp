// The order that an index gives, against simple models over random records: a stable sort by the
// record comparison, and changed records moved one neighbour at a time.

#include <gmock/gmock.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "foundation/record/table.h"
#include "runtime/format/format.h"
#include "support/random_seed.h"

namespace xelvantis {
namespace {

using test::TRandomSeed;
using test::TTable;

// Columns of each kind that an index may take, with many ties and nulls. It counts the
// comparisons of a column, each of which asks for the column's options.
class TRandomTable : public TTable {
 public:
  explicit TRandomTable(unsigned seed)
      : TTable({{"id", dtInt32},
                {"i", dtInt16},
                {"d", dtDouble},
                {"c", dtCurrency},
                {"s", dtString, 6},
                {"h", dtHeapString, 6},
                {"w", dtWideString, 6},
                {"t", dtDateTime}}),
        random_(seed) {}

  TCompareOptions GetSortOptions(const TSortColumn& column) override {
    ++comparisons;
    TCompareOptions options = TTable::GetSortOptions(column);
    if (invert_nulls) options.Add(coInvertNullOrder);
    return options;
  }

  std::vector<Variant> RandomValues(int id) {
    const auto pick = [&](int count) { return static_cast<int>(random_() % count); };
    const auto maybe_null = [&](Variant value) { return pick(8) == 0 ? Variant::Null() : value; };
    static const char* const kTexts[] = {"", "a", "A", "a  ", "a\x01", "B", "b", "ä", "Ä", "zz"};
    static const double kNumbers[] = {-1.5, -0.0, 0.0, 0.25, 3, 1e300, -INFINITY, NAN};
    const std::string text = kTexts[pick(10)];
    return {id,
            maybe_null(pick(5)),
            maybe_null(kNumbers[pick(8)]),
            maybe_null(TCurrency{pick(7) - 3}),
            maybe_null(text),
            maybe_null(kTexts[pick(10)]),
            maybe_null(Variant(text).AsWideString()),
            maybe_null(45000 + pick(4) * 1e-3)};
  }

  // The items in list order.
  std::vector<TItemHeader*> Items() const {
    std::vector<TItemHeader*> items;
    for (TItemHeader* item = GetFirstItem(); item != nullptr; item = item->Next) {
      items.push_back(item);
    }
    return items;
  }

  bool invert_nulls = false;
  long comparisons = 0;

 private:
  std::mt19937 random_;
};

const char* const kIndexes[] = {
    "i",     "i DESC",     "d",        "d DESC; id",    "c; d DESC", "s",
    "s CIS", "s BIN DESC", "h; i",     "w CIS; d DESC", "w DESC",    "t; id DESC",
    "s; w",  "id DESC",    "i; c; id", "h DESC; s CIS",
};

TEST(IndexOrder, IsAStableSortByTheRecordComparison) {
  const TRandomSeed seed;
  for (const bool invert_nulls : {false, true}) {
    for (const bool trim : {false, true}) {
      TClosing<TRandomTable> table(seed.Value());
      table.invert_nulls = invert_nulls;
      table.SetTrimVarChar(trim);
      for (int id = 1; id <= 600; ++id) table.Add(table.RandomValues(id));
      for (const char* index : kIndexes) {
        // Equal records keep the order of the index before.
        std::vector<TItemHeader*> expected = table.Items();
        table.SetIndexFieldNames(index);
        std::stable_sort(expected.begin(), expected.end(), [&](TItemHeader* a, TItemHeader* b) {
          return table.CompareRecords(a->Record(), b->Record()) < 0;
        });
        EXPECT_EQ(table.Items(), expected)
            << index << " trim=" << trim << " nulls=" << invert_nulls;
        EXPECT_THAT(table.Column("id"), testing::Not(testing::HasSubstr("#"))) << index;
      }
    }
  }
}

// Input that is in order, or in reverse, already: each way, and each with ties or one record out
// of place, so that a sort that takes the input as it stands where it can is still stable.
TEST(IndexOrder, SortsInputThatIsInOrderAlreadyStably) {
  const std::vector<std::pair<const char*, int (*)(int)>> arrangements = {
      {"ordered", [](int id) { return id; }},
      {"reversed", [](int id) { return -id; }},
      {"equal", [](int) { return 7; }},
      {"reversed with ties", [](int id) { return -(id / 2); }},
      {"ordered but the last", [](int id) { return id == 300 ? 0 : id; }},
      {"reversed but the first", [](int id) { return id == 1 ? -1000 : -id; }},
  };
  for (const auto& [name, key] : arrangements) {
    for (const char* index : {"k", "k DESC"}) {
      TClosing<TTable> table({{"k", dtInt32}, {"id", dtInt32}, {"d", dtDouble}});
      for (int id = 1; id <= 300; ++id) table.Add({key(id), id, static_cast<double>(key(id))});
      for (const char* column : {"k", "d"}) {
        std::vector<TItemHeader*> expected;
        for (TItemHeader* item = table.GetFirstItem(); item != nullptr; item = item->Next) {
          expected.push_back(item);
        }
        const std::string text = std::string(column) + (index[1] != 0 ? " DESC" : "");
        table.SetIndexFieldNames(text);
        std::stable_sort(expected.begin(), expected.end(), [&](TItemHeader* a, TItemHeader* b) {
          return table.CompareRecords(a->Record(), b->Record()) < 0;
        });
        std::vector<TItemHeader*> items;
        for (TItemHeader* item = table.GetFirstItem(); item != nullptr; item = item->Next) {
          items.push_back(item);
        }
        EXPECT_EQ(items, expected) << name << ", " << text;
        EXPECT_THAT(table.Column("id"), testing::Not(testing::HasSubstr("#"))) << name;
      }
    }
  }
}

// Applies random appends, insertions, changes and deletions, and follows each with the model's
// move. A filter hides some records in one round, in which nulls also go last, and trimming
// changes the order halfway.
TEST(IndexOrder, PlacesEachChangedRecordWhereMovingItStepByStepWould) {
  const TRandomSeed seed;
  for (const char* index : {"d", "s CIS; id DESC", "i DESC; h", "t", "w; c", "c DESC; d"}) {
    for (const bool filtered : {false, true}) {
      TClosing<TRandomTable> table(seed.Value());
      if (filtered) table.Filter("id <> 7 and id <> 40");
      table.invert_nulls = filtered;
      table.SetIndexFieldNames(index);
      std::vector<TItemHeader*> model;
      std::mt19937 random(seed.Value() + 1);
      const auto move = [&](size_t at) {
        TItemHeader* item = model[at];
        const auto compare = [&](size_t other) {
          return table.CompareRecords(item->Record(), model[other]->Record());
        };
        size_t to = at;
        while (to > 0 && compare(to - 1) < 0) --to;
        if (to == at) {
          while (to + 1 < model.size() && compare(to + 1) > 0) ++to;
        }
        model.erase(model.begin() + at);
        model.insert(model.begin() + to, item);
      };
      for (int id = 1; id <= 400; ++id) {
        // Blanks then sort as nothing, and no longer above a control character: the records are
        // sorted again, and ties keep their order.
        if (id == 200) {
          table.SetTrimVarChar(true);
          std::stable_sort(model.begin(), model.end(), [&](TItemHeader* a, TItemHeader* b) {
            return table.CompareRecords(a->Record(), b->Record()) < 0;
          });
        }
        const int action = model.size() < 10 ? 0 : static_cast<int>(random() % 6);
        const auto place = static_cast<int>(random() % std::max<size_t>(model.size(), 1));
        if (action <= 2 || table.OmitItem(model[place])) {
          table.Add(table.RandomValues(id));
          model.push_back(table.GetCurrentItem());
          move(model.size() - 1);
        } else if (action == 3) {
          table.SetToItem(model[place]);
          table.InsertRecord(TRecordRefs(table.NewRecord(table.RandomValues(id)).data()));
          model.insert(model.begin() + place, table.GetCurrentItem());
          move(place);
        } else if (action == 4) {
          TItemHeader* item = model[place];
          const std::vector<Variant> values = table.RandomValues(id);
          for (const auto& [name, value] : {std::pair{"d", values[2]}, {"s", values[4]}}) {
            table.SetToItem(item);
            table.Set(name, value);
            move(std::find(model.begin(), model.end(), item) - model.begin());
          }
        } else {
          table.SetToItem(model[place]);
          table.DeleteRecord();
          model.erase(model.begin() + place);
        }
        ASSERT_EQ(table.Items(), model) << index << " after record " << id;
        ASSERT_THAT(table.Column("id"), testing::Not(testing::HasSubstr("#"))) << index;
      }
    }
  }
}

// Trailing blanks count once trimming is off, and stop counting once it is on again; ties keep the
// order that they had. A fixed field follows TrimFixedChar, any other TrimVarChar.
TEST(IndexOrder, FollowsAChangeOfTrimmingAtOnce) {
  for (const bool fixed : {false, true}) {
    TClosing<TTable> table({{"id", dtInt32}, {"h", dtHeapString, 6}});
    table.FieldByName("h").Fixed = fixed;
    const auto set_trim = [&](bool trim) {
      fixed ? table.SetTrimFixedChar(trim) : table.SetTrimVarChar(trim);
    };
    set_trim(true);
    for (const auto& [id, text] : {std::pair{1, "b "}, {2, "a  "}, {3, "a"}}) table.Add({id, text});
    table.SetIndexFieldNames("h");
    EXPECT_EQ(table.Column("id"), "2 3 1") << fixed;
    set_trim(false);
    EXPECT_EQ(table.Column("id"), "3 2 1") << fixed;
    table.Add({4, "a "});
    EXPECT_EQ(table.Column("id"), "3 4 2 1") << fixed;
    set_trim(true);
    EXPECT_EQ(table.Column("id"), "3 4 2 1") << fixed;
  }
}

TEST(IndexOrder, AppendsWithAFewComparisonsEach) {
  constexpr int kRecords = 1 << 12;
  const TRandomSeed seed;
  for (const char* index : {"d", "s; h DESC; i"}) {
    TClosing<TRandomTable> table(seed.Value());
    table.SetIndexFieldNames(index);
    for (int id = 1; id <= kRecords; ++id) table.Add(table.RandomValues(id));
    // Halving takes at most 13 for each, and each may take three columns.
    EXPECT_LT(table.comparisons, kRecords * 14 * 3) << index;
  }
}

// Appends in random order leave the numbers to be given when one is read. Every way of reading
// one gives the item's place, with a filter too.
TEST(IndexOrder, NumbersAppendedRecordsWhenANumberIsRead) {
  const TRandomSeed seed;
  for (const bool filtered : {false, true}) {
    TClosing<TRandomTable> table(seed.Value());
    if (filtered) table.Filter("id > 100");
    table.SetIndexFieldNames("d; id");
    const auto visible = [&] {
      std::vector<TItemHeader*> items = table.Items();
      std::erase_if(items, [&](TItemHeader* item) { return table.OmitItem(item); });
      return items;
    };
    const auto number_of = [&](TItemHeader* item) {
      const std::vector<TItemHeader*> items = visible();
      return static_cast<int>(std::find(items.begin(), items.end(), item) - items.begin()) + 1;
    };
    for (int id = 1; id <= 2000; ++id) table.Add(table.RandomValues(id));
    const std::vector<TItemHeader*> items = visible();
    ASSERT_EQ(table.GetRecordCount(), static_cast<int>(items.size()));
    for (const size_t at : {size_t{0}, items.size() / 3, items.size() - 1}) {
      table.SetToItem(items[at]);
      EXPECT_EQ(table.GetRecordNo(), static_cast<int>(at + 1)) << filtered;
    }

    table.Add(table.RandomValues(3000));
    const TRecBookmark first = table.GetBookmark();
    table.Add(table.RandomValues(3001));
    const TRecBookmark second = table.GetBookmark();
    table.SetRecordNo(number_of(first.Item));
    EXPECT_EQ(table.GetCurrentItem(), first.Item);
    EXPECT_EQ(table.CompareBookmarks(&first, &second),
              number_of(first.Item) < number_of(second.Item) ? -1 : 1);
    EXPECT_THAT(table.Column("id"), testing::Not(testing::HasSubstr("#")));
  }
}

// Record numbers against a sorted vector of rows, under random appends, insertions, changes and
// deletions between which nothing renumbers the list, with a filter on a column outside the index,
// commits, cancels, changed records hidden, and a change of direction now and then. After each step
// the current record's number, and a move to a number, must match.
TEST(IndexOrder, NumbersRecordsAsASortedModelDoesUnderRandomChanges) {
  struct TRow {
    int K, Id, V;
    TItemStatus Status = isUnmodified;  // Since the last commit.
  };
  const TRandomSeed seed;
  for (const bool cached : {false, true}) {
    std::mt19937 random(seed.Value());
    const auto below = [&](int limit) { return static_cast<int>(random() % limit); };
    TClosing<TTable> table({{"k", dtInt32}, {"id", dtInt32}, {"v", dtInt32}});
    table.SetCachedUpdates(cached);
    table.OnApplyRecord = [](TUpdateRecKind, TUpdateRecAction& action, bool) {
      action = urApplied;
    };
    bool descending = false;
    table.SetIndexFieldNames("k; id");
    int limit = INT32_MAX;
    bool hide_updated = false;
    std::vector<TRow> rows;  // In the order of the index.
    std::vector<TRow> committed;
    const auto visible = [&] {
      std::vector<int> ids;
      for (const TRow& row : rows) {
        if (row.V < limit && !(hide_updated && row.Status == isUpdated)) ids.push_back(row.Id);
      }
      return ids;
    };
    const auto current_row = [&] {
      const int id = table.Get("id").AsInteger();
      return std::find_if(rows.begin(), rows.end(), [&](const TRow& row) { return row.Id == id; });
    };
    for (int step = 0, next_id = 1; step < 3000; ++step) {
      const int choice = rows.empty() ? 0 : below(40);
      const TRow row{below(500), next_id, below(500), cached ? isAppended : isUnmodified};
      if (choice < 20) {
        table.Add({row.K, row.Id, row.V});
        rows.push_back(row);
        ++next_id;
      } else if (choice < 34 && !visible().empty()) {
        table.SetRecordNo(1 + below(visible().size()));
        const auto current = current_row();
        ASSERT_NE(current, rows.end()) << "step " << step;
        if (choice < 24) {
          table.InsertRecord(TRecordRefs(table.NewRecord({row.K, row.Id, row.V}).data()));
          rows.push_back(row);
          ++next_id;
        } else if (choice < 30) {
          table.Set(choice < 27 ? "k" : "v", row.K);
          (choice < 27 ? current->K : current->V) = row.K;
          if (cached && current->Status == isUnmodified) current->Status = isUpdated;
        } else {
          table.DeleteRecord();
          rows.erase(current);
        }
      } else if (choice < 35 && cached) {
        table.CommitUpdates();
        for (TRow& kept : rows) kept.Status = isUnmodified;
        committed = rows;
      } else if (choice < 36 && cached) {
        hide_updated = !hide_updated;
        table.SetFilterItemTypes(hide_updated ? TItemTypes{isUnmodified, isAppended}
                                              : TItemTypes{isUnmodified, isUpdated, isAppended});
      } else if (choice < 38 && cached) {
        table.CancelUpdates();
        rows = committed;
      } else if (choice == 38) {
        limit = below(3) == 0 ? INT32_MAX : 100 + below(400);
        table.Filter(limit == INT32_MAX ? "" : Format("v < %d", limit));
      } else if (choice == 39) {
        descending = !descending;
        table.SetIndexFieldNames(descending ? "k DESC; id" : "k; id");
      }
      std::sort(rows.begin(), rows.end(), [&](const TRow& a, const TRow& b) {
        return a.K != b.K ? (a.K < b.K) != descending : a.Id < b.Id;
      });

      const std::vector<int> ids = visible();
      ASSERT_EQ(table.GetRecordCount(), static_cast<int>(ids.size())) << "step " << step;
      if (table.CurrentRecord() != nullptr) {
        const auto found = std::find(ids.begin(), ids.end(), table.Get("id").AsInteger());
        const int expected = found != ids.end() ? static_cast<int>(found - ids.begin()) + 1 : 0;
        ASSERT_EQ(table.GetRecordNo(), expected) << "step " << step;
      }
      if (ids.empty()) continue;
      const int record_no = 1 + below(ids.size());
      table.SetRecordNo(record_no);
      ASSERT_EQ(table.Get("id").AsInteger(), ids[record_no - 1])
          << "step " << step << " to " << record_no;
      ASSERT_EQ(table.GetRecordNo(), record_no) << "step " << step;
      if (step % 500 == 499) {
        ASSERT_THAT(table.Column("id"), testing::Not(testing::HasSubstr("#"))) << "step " << step;
      }
    }
  }
}

// Records that a commit shows again count in the numbers after them, which were counted while they
// were hidden.
TEST(IndexOrder, NumbersRecordsThatACommitShowsAgain) {
  TClosing<TTable> table({{"k", dtInt32}, {"v", dtInt32}});
  table.SetCachedUpdates(true);
  table.OnApplyRecord = [](TUpdateRecKind, TUpdateRecAction& action, bool) { action = urApplied; };
  table.SetIndexFieldNames("k");
  for (int k = 2; k <= 2400; k += 2) table.Add({k, 0});
  table.CommitUpdates();
  table.SetFilterItemTypes({isUnmodified, isAppended});
  // The first 100 are changed in place, and hidden.
  for (int i = 0; i < 100; ++i) {
    table.SetRecordNo(1);
    table.Set("v", 1);
  }
  table.Add({1001, 0});
  table.ApplyUpdates({ukUpdate, ukInsert, ukDelete});
  EXPECT_EQ(table.GetRecordNo(), 500 - 100 + 1);
  // Nothing is left to apply, and the changed records become unmodified.
  table.CommitUpdates();
  table.Add({1501, 0});
  EXPECT_EQ(table.GetRecordNo(), 750 + 1 + 1);
  EXPECT_THAT(table.Column("k"), testing::Not(testing::HasSubstr("#")));
}

}  // namespace
}  // namespace xelvantis
