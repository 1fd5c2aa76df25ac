#include "foundation/base/lists/string_lists.h"

#include <algorithm>

#include "foundation/base/messages.h"
#include "runtime/errors/exception.h"
#include "runtime/scope_exit.h"
#include "runtime/text/text.h"

namespace xelvantis {

template <class TValue>
const std::string& TKeyedList<TValue>::GetKey(int index) const {
  CheckListIndex(index, items_.size());
  return items_[index].Key;
}

template <class TValue>
const TValue& TKeyedList<TValue>::GetValue(int index) const {
  CheckListIndex(index, items_.size());
  return items_[index].Value;
}

template <class TValue>
auto TKeyedList<TValue>::Find(std::string_view key) const -> TFindResult {
  const auto is_before = [key](const TItem& item) { return CompareText(item.Key, key) < 0; };
  const auto matches = [key](const TItem& item) { return SameText(item.Key, key); };
  const auto at = sorted_ ? std::partition_point(begin(), end(), is_before)
                          : std::find_if(begin(), end(), matches);
  const bool found = at != end() && matches(*at);
  return {found, found || sorted_ ? static_cast<int>(at - begin()) : -1};
}

template <class TValue>
int TKeyedList<TValue>::IndexOf(std::string_view key) const {
  const TFindResult result = Find(key);
  return result.Found ? result.Index : -1;
}

template <class TValue>
std::optional<TValue> TKeyedList<TValue>::TryGetValue(std::string_view key) const {
  const int index = IndexOf(key);
  if (index < 0) return std::nullopt;
  return items_[index].Value;
}

template <class TValue>
int TKeyedList<TValue>::Add(std::string_view key, TValue value) {
  const TFindResult place = sorted_ ? Find(key) : TFindResult{false, Count()};
  if (place.Found) throw Exception(Format(kAlreadyInList, key));
  Insert(place.Index, key, std::move(value));
  return place.Index;
}

template <class TValue>
void TKeyedList<TValue>::Insert(int index, std::string_view key, TValue value) {
  CheckListIndex(index, items_.size() + 1);
  ValidateItem(key, value);
  items_.insert(begin() + index, {std::string(key), std::move(value)});
  Changed();
}

template <class TValue>
void TKeyedList<TValue>::Delete(int index) {
  CheckListIndex(index, items_.size());
  items_.erase(begin() + index);
  Changed();
}

template <class TValue>
void TKeyedList<TValue>::Clear() {
  items_.clear();
  Changed();
}

template <class TValue>
void TKeyedList<TValue>::StoreValue(int index, TValue value) {
  CheckListIndex(index, items_.size());
  items_[index].Value = std::move(value);
}

template <class TValue>
void TKeyedList<TValue>::SortItems() {
  std::stable_sort(items_.begin(), items_.end(),
                   [](const TItem& a, const TItem& b) { return CompareText(a.Key, b.Key) < 0; });
  sorted_ = true;
}

template class TKeyedList<int32_t>;
template class TKeyedList<std::string>;

void TIntValueStringList::Sort() {
  SortItems();
  Changed();
}

void TIntValueStringList::Assign(const TIntValueStringList& source) {
  if (&source == this) return;
  Clear();
  for (const TItem& item : source) Add(item.Key, item.Value);
}

void TStrValueStringList::EndUpdate() {
  --update_count_;
  Changed();
}

void TStrValueStringList::SetValue(int index, std::string_view value) {
  StoreValue(index, std::string(value));
  Changed();
}

std::string TStrValueStringList::GetValueByKey(std::string_view key) const {
  return TryGetValue(key).value_or("");
}

void TStrValueStringList::SetValueByKey(std::string_view key, std::string_view value) {
  if (const int index = IndexOf(key); index >= 0) {
    SetValue(index, value);
  } else {
    Add(key, std::string(value));
  }
}

void TStrValueStringList::Remove(std::string_view key) {
  if (const int index = IndexOf(key); index >= 0) Delete(index);
}

void TStrValueStringList::AddList(const TStrValueStringList& source) {
  Update([&] {
    for (int i = 0, count = source.Count(); i < count; ++i)
      Add(source.GetKey(i), source.GetValue(i));
  });
}

void TStrValueStringList::AddStrings(const std::vector<std::string>& lines) {
  Update([&] {
    for (const std::string& line : lines) {
      const size_t equals = line.find('=');
      if (equals == std::string::npos) {
        Add("", "");
      } else {
        Add(line.substr(0, equals), line.substr(equals + 1));
      }
    }
  });
}

void TStrValueStringList::AssignTo(TStrValueStringList& dest) const {
  if (&dest == this) return;
  dest.Update([&] {
    dest.Clear();
    dest.AddList(*this);
  });
}

void TStrValueStringList::Changed() {
  if (update_count_ == 0) DoChange();
}

void TStrValueStringList::DoChange() {
  if (OnChange) OnChange(*this);
}

// No scope guard: OnChange may throw, which a destructor could not pass on.
void TStrValueStringList::Update(const std::function<void()>& changes) {
  BeginUpdate();
  RunThenFinish(changes, [this] { EndUpdate(); });
}

}  // namespace xelvantis
