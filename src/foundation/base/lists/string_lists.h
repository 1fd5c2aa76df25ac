#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace xelvantis {

// Values under text keys that ignore ASCII case. Until it is sorted the list appends and allows
// duplicates; afterwards it stays sorted and refuses them. An index outside it throws EListError.
template <class TValue>
class TKeyedList {
 public:
  struct TItem {
    std::string Key;
    TValue Value;
  };
  struct TFindResult {
    bool Found;
    int Index;  // When not found: the place to insert in a sorted list, -1 in another.
  };

  TKeyedList() = default;
  TKeyedList(const TKeyedList&) = default;
  TKeyedList& operator=(const TKeyedList&) = default;
  virtual ~TKeyedList() = default;

  int Count() const { return static_cast<int>(items_.size()); }
  auto begin() const { return items_.begin(); }
  auto end() const { return items_.end(); }
  const std::string& GetKey(int index) const;
  const TValue& GetValue(int index) const;

  TFindResult Find(std::string_view key) const;
  // -1 when absent.
  int IndexOf(std::string_view key) const;
  std::optional<TValue> TryGetValue(std::string_view key) const;

  // Returns the new item's index.
  int Add(std::string_view key, TValue value);
  void Insert(int index, std::string_view key, TValue value);
  void Delete(int index);
  void Clear();

 protected:
  // Called before each insertion; throws to refuse the item.
  virtual void ValidateItem(std::string_view /*key*/, const TValue& /*value*/) {}
  // Called after each insertion and deletion.
  virtual void Changed() {}

  void StoreValue(int index, TValue value);
  void SortItems();

 private:
  std::vector<TItem> items_;
  bool sorted_ = false;
};

extern template class TKeyedList<int32_t>;
extern template class TKeyedList<std::string>;

// Integers by text; the base of the lexers' keyword lists.
class TIntValueStringList : public TKeyedList<int32_t> {
 public:
  const std::string& GetString(int index) const { return GetKey(index); }
  void SetValue(int index, int32_t value) { StoreValue(index, value); }
  void Sort();
  // Replaces the items by those of `source`, added in its order.
  void Assign(const TIntValueStringList& source);
};

// Texts by text, with notice of changes.
class TStrValueStringList : public TKeyedList<std::string> {
 public:
  std::function<void(TStrValueStringList&)> OnChange;

  // Changes between the two are announced once, by the outermost EndUpdate.
  void BeginUpdate() { ++update_count_; }
  void EndUpdate();

  void SetValue(int index, std::string_view value);
  // Empty when absent.
  virtual std::string GetValueByKey(std::string_view key) const;
  // Adds the key when it is absent.
  virtual void SetValueByKey(std::string_view key, std::string_view value);
  void Remove(std::string_view key);
  void Sort() { SortItems(); }

  void AddList(const TStrValueStringList& source);
  // Adds "name=value" lines. One without "=" gives an empty key and an empty value.
  void AddStrings(const std::vector<std::string>& lines);
  // Replaces the items of `dest`.
  void AssignTo(TStrValueStringList& dest) const;

 protected:
  void Changed() override;
  virtual void DoChange();

 private:
  void Update(const std::function<void()>& changes);

  int update_count_ = 0;
};

}  // namespace xelvantis
