#pragma once

#include <algorithm>
#include <cstdint>
#include <memory>
#include <new>
#include <utility>

#include "runtime/errors/exception.h"
#include "security/web/json/tree/arena.h"

namespace xelvantis {

// The pairs of an object or the elements of an array: a list that owns its nodes, as TCRObjectList
// does, in 16 bytes. Its items may lie in the arena that placed the tree's nodes, sized once, and
// move to the heap when the list outgrows them. An object has left the list by the time it is
// destroyed. An index outside the list throws EListError.
template <class T>
class TCRJSONNodeList {
 public:
  using TItem = std::unique_ptr<T>;

  TCRJSONNodeList() = default;
  TCRJSONNodeList(const TCRJSONNodeList&) = delete;
  TCRJSONNodeList& operator=(const TCRJSONNodeList&) = delete;
  ~TCRJSONNodeList() {
    Clear();
    FreeItems();
  }

  int Count() const { return static_cast<int>(count_); }
  T& operator[](int index) const {
    CheckListIndex(index, count_);
    return *items_[index];
  }
  const TItem* begin() const { return items_; }
  const TItem* end() const { return items_ + count_; }

  // -1 when `item` is not in the list.
  int IndexOf(const T* item) const {
    const auto found =
        std::find_if(begin(), end(), [item](const TItem& owned) { return owned.get() == item; });
    return found == end() ? -1 : static_cast<int>(found - begin());
  }

  T& Add(TItem item) {
    if (count_ == Capacity()) Grow(count_ + 1);
    new (&items_[count_]) TItem(std::move(item));
    return *items_[count_++];
  }
  // Makes room for `count` items in all, so that adding up to that many allocates nothing.
  void Reserve(int count) {
    if (count > 0 && static_cast<uint32_t>(count) > Capacity()) Grow(static_cast<uint32_t>(count));
  }
  T& Insert(int index, TItem item) {
    CheckListIndex(index, count_ + size_t{1});
    if (count_ == Capacity()) Grow(count_ + 1);
    new (&items_[count_]) TItem();
    std::move_backward(items_ + index, items_ + count_, items_ + count_ + 1);
    ++count_;
    items_[index] = std::move(item);
    return *items_[index];
  }

  // Hands the object to the caller.
  TItem Extract(int index) {
    CheckListIndex(index, count_);
    TItem item = std::move(items_[index]);
    std::move(items_ + index + 1, items_ + count_, items_ + index);
    items_[--count_].~TItem();
    return item;
  }
  void Delete(int index) { Extract(index); }
  void Remove(const T* item) {
    if (const int index = IndexOf(item); index >= 0) Delete(index);
  }
  void Clear() {
    while (count_ > 0) {
      const TItem last = std::move(items_[count_ - 1]);
      items_[--count_].~TItem();
    }
  }

  // The most items that an arena places.
  static constexpr size_t kLargestPlaced = TJSONNodeArena::kLargestPlacedText / sizeof(TItem);

  // Fills an empty list with `count` nodes taken from `from`, each of class T, in items that
  // `arena` places.
  template <class From>
  void Take(TJSONNodeArena& arena, From* from, size_t count) {
    Require(count_ == 0 && count <= kLargestPlaced);
    if (count == 0) return;
    FreeItems();
    uint8_t shift = 0;
    items_ = static_cast<TItem*>(arena.Place(count * sizeof(TItem), shift));
    capacity_ = static_cast<uint32_t>(count) | (uint32_t{shift} << kShiftAt) | kPlacedBit;
    for (size_t i = 0; i < count; ++i) {
      new (&items_[i]) TItem(static_cast<T*>(from[i].release()));
    }
    count_ = static_cast<uint32_t>(count);
  }

 private:
  // What capacity_ holds beside the capacity of items that an arena placed.
  static constexpr uint32_t kPlacedBit = uint32_t{1} << 31;
  static constexpr int kShiftAt = 24;  // the shift of their block, in the 7 bits below it
  static constexpr uint32_t kPlacedCapacity = (uint32_t{1} << kShiftAt) - 1;
  static_assert(kLargestPlaced <= kPlacedCapacity);

  uint32_t Capacity() const {
    return (capacity_ & kPlacedBit) != 0 ? capacity_ & kPlacedCapacity : capacity_;
  }

  // Moves the items to the heap, with room for at least `count`.
  void Grow(uint32_t count) {
    Require(count < kPlacedBit);
    const uint32_t capacity =
        std::max<uint32_t>(count, std::min<uint32_t>(kPlacedBit - 1, std::max(4u, 2 * Capacity())));
    auto* items = static_cast<TItem*>(::operator new(capacity * sizeof(TItem)));
    for (uint32_t i = 0; i < count_; ++i) {
      new (&items[i]) TItem(std::move(items_[i]));
      items_[i].~TItem();
    }
    FreeItems();
    items_ = items;
    capacity_ = capacity;
  }

  void FreeItems() {
    if (!items_) return;
    if ((capacity_ & kPlacedBit) != 0) {
      TJSONNodeArena::Release(items_, static_cast<uint8_t>((capacity_ >> kShiftAt) & 0x7F));
    } else {
      ::operator delete(items_);
    }
    items_ = nullptr;
    capacity_ = 0;
  }

  TItem* items_ = nullptr;
  uint32_t count_ = 0;
  uint32_t capacity_ = 0;  // on the heap unless kPlacedBit is set
};

}  // namespace xelvantis
