/*
 * Keeps an ordered list of tables and finds them by name or alias through two sorted lists of
 * positions. A rename, addition, replacement or removal ends in Changed, which counts it and marks
 * both lists stale; the next lookup sorts the one it needs. While an update is open, lookups scan
 * the items instead, so nothing is sorted between changes. An item stores its owner and position,
 * which the list has to keep in step with items_.
 */
#include "access/sql/tables_info.h"

#include <algorithm>
#include <numeric>
#include <utility>

#include "runtime/errors/exception.h"
#include "runtime/text/text.h"

namespace xelvantis {

void TCRTableInfo::SetTableName(std::string value) {
  table_name_ = std::move(value);
  // With no owner there is no count or sorted order to refresh.
  if (owner_) owner_->Changed();
}

void TCRTableInfo::SetTableAlias(std::string value) {
  table_alias_ = std::move(value);
  if (owner_) owner_->Changed();
}

TCRTableInfo& TCRTablesInfo::Add() {
  TCRTableInfo& item = *items_.emplace_back(item_class_(this));
  // Count already includes the new item, so the first one gets 0.
  item.index_ = Count() - 1;
  Changed();
  return item;
}

TCRTableInfo& TCRTablesInfo::Add(std::unique_ptr<TCRTableInfo> item) {
  TCRTableInfo& added = *items_.emplace_back(std::move(item));
  added.owner_ = this;
  added.index_ = Count() - 1;
  Changed();
  return added;
}

void TCRTablesInfo::TakeItems(std::vector<std::unique_ptr<TCRTableInfo>>& items) {
  // Has to come before the swap, or the caller's former items would end up in this list.
  items.clear();
  items.swap(items_);
  Changed();
}

void TCRTablesInfo::Clear() {
  items_.clear();
  Changed();
}

TCRTableInfo& TCRTablesInfo::GetItem(int index) const {
  CheckListIndex(index, items_.size());
  return *items_[index];
}

void TCRTablesInfo::SetItem(int index, std::unique_ptr<TCRTableInfo> item) {
  if (index < 0 || index >= Count() || !item) return;
  item->owner_ = this;
  item->index_ = index;
  // Destroys the item held here before, so pointers to it end.
  items_[index] = std::move(item);
  Changed();
}

int TCRTablesInfo::IndexOf(const TCRTableInfo* item) const {
  return item && item->owner_ == this ? item->index_ : -1;
}

int TCRTablesInfo::IndexByName(std::string_view name) const {
  return Search(name_index_, &TCRTableInfo::table_name_, name);
}

int TCRTablesInfo::IndexByAlias(std::string_view alias) const {
  return Search(alias_index_, &TCRTableInfo::table_alias_, alias);
}

TCRTableInfo* TCRTablesInfo::FindByName(std::string_view name) const {
  const int index = IndexByName(name);
  return index < 0 ? nullptr : items_[index].get();
}

TCRTableInfo* TCRTablesInfo::FindByNameAndAlias(std::string_view name, std::string_view alias,
                                                bool require_alias) const {
  // Goes in list order, so unless an alias is required, an earlier table without one wins over a
  // later one whose alias matches.
  for (const auto& item : items_) {
    const bool alias_matches =
        Compare(item->table_alias_, alias) == 0 || (!require_alias && item->table_alias_.empty());
    if (alias_matches && Compare(item->table_name_, name) == 0) return item.get();
  }
  return nullptr;
}

void TCRTablesInfo::EndUpdate() {
  // A call without an open update leaves the count at 0.
  if (update_count_ > 0) --update_count_;
  Reindex();
}

void TCRTablesInfo::SetCaseSensitive(bool value) {
  case_sensitive_ = value;
  Reindex();
}

int TCRTablesInfo::Compare(std::string_view a, std::string_view b) const {
  return case_sensitive_ ? a.compare(b) : CompareText(a, b);
}

// Both ways give the lowest position among equal texts. For the names b, a, A without case the
// sorted positions are 1, 2, 0, and a search for A gives 1, as the scan does.
int TCRTablesInfo::Search(TIndex& index, TKey key, std::string_view text) const {
  const auto order = [&](int item) { return Compare(*items_[item].*key, text); };
  if (update_count_ > 0) {
    for (int item = 0; item < Count(); ++item) {
      if (order(item) == 0) return item;
    }
    return -1;
  }
  if (!index.Current) index = {SortedBy(key), true};
  const auto found = std::partition_point(index.Sorted.begin(), index.Sorted.end(),
                                          [&](int item) { return order(item) < 0; });
  return found != index.Sorted.end() && order(*found) == 0 ? *found : -1;
}

std::vector<int> TCRTablesInfo::SortedBy(TKey key) const {
  std::vector<int> sorted(items_.size());
  std::iota(sorted.begin(), sorted.end(), 0);
  std::sort(sorted.begin(), sorted.end(), [&](int a, int b) {
    const int order = Compare(*items_[a].*key, *items_[b].*key);
    // std::sort does not keep equal items in order, so the position decides between them; Search
    // relies on it.
    return order != 0 ? order < 0 : a < b;
  });
  return sorted;
}

void TCRTablesInfo::Changed() {
  ++changes_;
  Reindex();
}

void TCRTablesInfo::Reindex() { name_index_.Current = alias_index_.Current = false; }

}  // namespace xelvantis
