/*
 * Tests the owning, typed list of persistent objects and the collection that can be edited as
 * comma-separated text. Small item classes stand in for real ones: TNumber derives from TValue, so
 * a list of TNumber can be offered an item of the wrong class. The list tests check ownership,
 * deep copies and unchanged contents after a refusal. The collection test records its text at each
 * OnChanged call and compares the whole sequence at the end.
 */
#include "crypto/error.h"
#include "security/core/utils/collection.h"
#include "security/core/utils/persistent.h"
#include "support/raises.h"

namespace xelvantis::test {
namespace {

struct TValue : TScPersistent {
  std::unique_ptr<TScPersistent> Clone() const override { return std::make_unique<TValue>(*this); }
  void Assign(const TScPersistent* source) override { RaiseAssignError(source, *this); }
};

struct TNumber : TValue {
  explicit TNumber(int number) : Number(number) {}
  // Without this override a TNumber would be cloned by TValue's version, as a bare TValue without
  // its number.
  std::unique_ptr<TScPersistent> Clone() const override { return std::make_unique<TNumber>(*this); }
  int Number;
};

TEST(PersistentList, OwnsItsItemsAndCopiesThemDeeply) {
  TScPersistentListOf<TNumber> list, copy;
  EXPECT_EQ(list.Add(std::make_unique<TNumber>(1)), 0);
  list.Insert(0, std::make_unique<TNumber>(2));
  // The list goes from 1 to 2, 1 and then to 2, 3. Assign replaces the 4 in the copy, and
  // assigning the copy to itself must not empty it.
  list.SetItem(1, std::make_unique<TNumber>(3));
  copy.Add(std::make_unique<TNumber>(4));
  copy.Assign(&list);
  copy.Assign(&copy);

  // Remove looks for the object itself, not an equal one: the copy's item also holds 3 but is not
  // in this list.
  EXPECT_EQ(list.Remove(&copy[1]), -1);
  EXPECT_EQ(list.Remove(&list[1]), 1);
  EXPECT_EQ(list.GetCount(), 1);
  ASSERT_EQ(copy.GetCount(), 2);
  EXPECT_EQ(copy[0].Number, 2);
  EXPECT_EQ(copy[1].Number, 3);
}

TEST(PersistentList, RefusesWhatIsNotOfItsClassAndStaysAsItWas) {
  TScPersistentListOf<TValue> values;
  // The acceptable item comes first, so Assign meets the wrong class only at the second one and
  // must still leave the 7 in place.
  values.Add(std::make_unique<TNumber>(1));
  values.Add(std::make_unique<TValue>());
  TScPersistentListOf<TNumber> numbers;
  numbers.Add(std::make_unique<TNumber>(7));

  const char* wrong_class = "Invalid object class: TNumber expected instead of TValue";
  EXPECT_RAISES(numbers.SetItem(0, std::make_unique<TValue>()), EScError, wrong_class);
  EXPECT_RAISES(numbers.Assign(&values), EScError, wrong_class);
  EXPECT_RAISES(numbers.Add(nullptr), EScError, "Invalid input arguments");
  EXPECT_RAISES(numbers.Assign(nullptr), EScError, "Invalid input arguments");
  EXPECT_RAISES(numbers[0].Assign(nullptr), EScError, "Cannot assign a nil to a TNumber");
  EXPECT_EQ(numbers[0].Number, 7);
}

class TWordItem : public TScCollectionItem {
 public:
  std::string GetAsString() const override { return word_; }
  void SetAsString(std::string_view word) override {
    // Throws before anything is stored or reported, so a refused word leaves the item as it was.
    if (word == "bad") throw EScError(seInvalidCipherAlgorithm);
    word_ = word;
    Changed();
  }

 private:
  std::string word_ = "default";
};

TEST(Collection, IsEditedAsTextAndReportsEachChangeOnce) {
  TScCollectionOf<TWordItem> words;
  std::vector<std::string> seen;
  words.OnChanged = [&](TScCollection& sender) { seen.push_back(sender.GetAsString()); };

  words.SetAsString(" a ,,\tb\r\n,");
  // The line above already gave a and b, trimmed and without the empty parts, so the same text
  // again reports nothing.
  words.SetAsString("a,b");
  words[1].SetAsString("c");
  words.Add();
  words.Delete(0);
  // The failure at the second word keeps x, never gets to y, and still reports the change once.
  EXPECT_THROW(words.SetAsString("x,bad,y"), EScError);
  TScCollectionOf<TWordItem> other;
  other.SetAsString("p,q");
  words.Assign(other);
  EXPECT_THAT(seen, testing::ElementsAre("a,b", "a,c", "a,c,default", "c,default", "x", "p,q"));
}

}  // namespace
}  // namespace xelvantis::test
