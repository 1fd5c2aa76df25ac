/*
 * Tests the basic containers and helpers: string lists with values, an owning object list, a
 * string builder, the cloning of exceptions and the classes chosen for array errors. The list
 * tests build up state step by step, so each expected index or count depends on the calls before
 * it.
 */
#include "foundation/base/errors.h"
#include "foundation/base/lists/object_list.h"
#include "foundation/base/lists/string_lists.h"
#include "foundation/base/text/string_builder.h"
#include "support/raises.h"

namespace xelvantis {
namespace {

std::string Written(const TStrValueStringList& list) {
  std::string text;
  for (const auto& item : list) text += item.Key + ':' + item.Value + ' ';
  return text;
}

TEST(StringLists, AllowDuplicatesOnlyUntilSorted) {
  TIntValueStringList list;
  list.Add("Gamma", 3);
  list.Add("BETA", 2);
  // Keys compare without regard to case, yet an unsorted list takes the duplicate and appends it
  // at index 2. It is deleted again before the sort.
  EXPECT_EQ(list.Add("beta", 9), 2);
  EXPECT_EQ(list.Find("delta").Index, -1);
  list.Delete(2);

  list.Sort();
  EXPECT_EQ(list.Add("alpha", 1), 0);
  EXPECT_EQ(list.TryGetValue("gAMMA"), 3);
  // In a sorted list a failed Find gives the place to insert at: "delta" belongs between "BETA" at
  // 1 and "Gamma" at 2. IndexOf still answers -1.
  EXPECT_EQ(list.Find("delta").Index, 2);
  EXPECT_EQ(list.IndexOf("delta"), -1);
  EXPECT_RAISES(list.Add("Beta", 0), Exception, "String \"Beta\" is already in the list");
  EXPECT_RAISES(list.GetValue(3), EListError, "(3)");

  TIntValueStringList copy;
  copy.Add("old", 0);
  copy.Assign(list);
  EXPECT_EQ(copy.Count(), 3);
  EXPECT_EQ(copy.GetString(0), "alpha");
}

TEST(StringLists, SetValuesByKeyInPlace) {
  TStrValueStringList list;
  list.AddStrings({"d=1", "x", "b=x=y"});
  // Each string is split at its first equals sign, so the value of b keeps the second one. The
  // string without a sign becomes an item with empty key and value.
  EXPECT_EQ(Written(list), "d:1 : b:x=y ");
  list.Remove("");
  list.Sort();
  list.SetValueByKey("c", "new");
  // Finds the key despite its case and changes only the value; the key keeps its spelling, "d".
  // The absent "c" was inserted in order instead.
  list.SetValueByKey("D", "2");
  EXPECT_EQ(Written(list), "b:x=y c:new d:2 ");
  EXPECT_EQ(list.GetValueByKey("absent"), "");
}

TEST(StringLists, AnnounceABatchOnceEvenWhenItFails) {
  int changes = 0;
  TStrValueStringList source;
  source.AddStrings({"a=1", "A=2"});
  TStrValueStringList sorted;
  sorted.OnChange = [&](TStrValueStringList&) { ++changes; };
  sorted.Sort();
  // "A" clashes with "a" in the sorted target, so the copy fails midway. The count of 1 covers
  // both the sort of the empty list and this copy.
  EXPECT_THROW(source.AssignTo(sorted), Exception);
  EXPECT_EQ(changes, 1);
  sorted.SetValue(0, "3");
  EXPECT_EQ(changes, 2);
}

TEST(ObjectList, DestroysWhatIsDeletedButNotWhatIsExtracted) {
  const auto witness = std::make_shared<int>();
  TCRObjectList<std::shared_ptr<int>> list;
  // Each object holds a copy of the pointer, so the use count is the number of living objects plus
  // one for witness itself: 5 after this loop.
  for (int i = 0; i < 4; ++i) list.Insert(0, std::make_unique<std::shared_ptr<int>>(witness));
  const auto kept = list.Extract(1);
  // The extracted object is no longer in the list, so this changes nothing. The next call destroys
  // one, leaving two in the list, kept and witness: 4.
  list.Remove(kept.get());
  list.Remove(&list[2]);
  EXPECT_EQ(witness.use_count(), 4);
  EXPECT_THROW(list.Delete(2), EListError);
  list.Clear();
  EXPECT_EQ(witness.use_count(), 2);
}

TEST(StringBuilder, EditsItsTextAndShowsNothingBeyondIt) {
  AnsiStringBuilder builder("aba", 100);
  builder.Replace("a", "aa");
  builder.Replace("", "x");
  builder.Insert(2, "-");
  builder.Append("0123", 1, 2);
  builder.Append('!', 2);
  EXPECT_EQ(builder.ToString(), "aa-baa12!!");
  builder.SetLength(2);
  // The builder is its own source here, so the append must cope with its text growing while it is
  // read.
  builder.Append(builder);
  EXPECT_EQ(builder.ToString(), "aaaa");
  EXPECT_EQ(builder.Chars(4), '\0');
}

TEST(Errors, CloningKeepsOnlyTheBasicClasses) {
  const auto rethrow_clone = [](const auto& error) {
    std::rethrow_exception(CloneBasicException(std::make_exception_ptr(error)));
  };
  EXPECT_RAISES(rethrow_clone(JSONException("a")), JSONException, "a");
  EXPECT_THAT([&] { rethrow_clone(ECRError(1, "b")); },
              testing::Throws<Exception>(testing::Truly([](const Exception& error) {
                // The matcher also accepts derived classes, so the exact type is compared to show
                // that ECRError became a plain Exception.
                return typeid(error) == typeid(Exception) && error.Message() == "b";
              })));
  EXPECT_FALSE(CloneBasicException(nullptr));
}

TEST(Errors, SafeArrayCodesChooseTheClass) {
  EXPECT_EQ(CheckSafeArrayResult(1), 1);
  EXPECT_RAISES(CheckSafeArrayResult(0x8002000B), ESafeArrayBoundsError, "bounds error");
  EXPECT_RAISES(CheckSafeArrayResult(0x8002000D), ESafeArrayLockedError, "locked");
  EXPECT_RAISES(CheckSafeArrayResult(0x80070057), ESafeArrayError, "error: 80070057");
}

TEST(ObjectList, IsWholeWhileItsObjectsAreDestroyedWithIt) {
  struct TMember {
    TCRObjectList<TMember>* List;
    std::vector<int>* Counts;
    // Reads the list from within its destruction. The expected counts of 1 and 0 mean that an
    // object has left the list before its destructor runs.
    ~TMember() { Counts->push_back(List->Count()); }
  };
  std::vector<int> counts;
  {
    TCRObjectList<TMember> list;
    for (int i = 0; i < 2; ++i) list.Add(std::unique_ptr<TMember>(new TMember{&list, &counts}));
  }
  EXPECT_EQ(counts, (std::vector{1, 0}));
}

}  // namespace
}  // namespace xelvantis
