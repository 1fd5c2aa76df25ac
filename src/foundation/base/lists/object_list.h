#pragma once

#include <algorithm>
#include <memory>
#include <vector>

#include "runtime/errors/exception.h"

namespace xelvantis {

// A list that owns its objects. An object has left the list by the time it is destroyed. An index
// outside the list throws EListError.
template <class T>
class TCRObjectList {
 public:
  TCRObjectList() = default;
  TCRObjectList(TCRObjectList&&) noexcept = default;
  TCRObjectList& operator=(TCRObjectList&&) noexcept = default;
  ~TCRObjectList() { Clear(); }

  int Count() const { return static_cast<int>(items_.size()); }
  T& operator[](int index) const {
    CheckListIndex(index, items_.size());
    return *items_[index];
  }
  auto begin() const { return items_.begin(); }
  auto end() const { return items_.end(); }

  // -1 when `item` is not in the list.
  int IndexOf(const T* item) const {
    const auto found =
        std::find_if(begin(), end(), [item](const auto& owned) { return owned.get() == item; });
    return found == end() ? -1 : static_cast<int>(found - begin());
  }

  T& Add(std::unique_ptr<T> item) { return *items_.emplace_back(std::move(item)); }
  // Makes room for `count` items in all, so that adding up to that many allocates nothing.
  void Reserve(int count) { items_.reserve(count); }
  T& Insert(int index, std::unique_ptr<T> item) {
    CheckListIndex(index, items_.size() + 1);
    return **items_.insert(begin() + index, std::move(item));
  }

  // Hands the object to the caller.
  std::unique_ptr<T> Extract(int index) {
    CheckListIndex(index, items_.size());
    std::unique_ptr<T> item = std::move(items_[index]);
    items_.erase(begin() + index);
    return item;
  }
  void Delete(int index) { Extract(index); }
  void Remove(const T* item) {
    if (const int index = IndexOf(item); index >= 0) Delete(index);
  }
  void Clear() {
    while (!items_.empty()) {
      const std::unique_ptr<T> last = std::move(items_.back());
      items_.pop_back();
    }
  }

 private:
  std::vector<std::unique_ptr<T>> items_;
};

}  // namespace xelvantis
