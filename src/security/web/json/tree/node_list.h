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
// does, in 8 bytes. Its items may lie in the arena block that holds the list, sized once, and move
// to the heap when the list outgrows them. An object has left the list by the time it is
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

  int Count() const { return static_cast<int>(CountOf()); }
  T& operator[](int index) const {
    CheckListIndex(index, CountOf());
    return *Items()[index];
  }
  const TItem* begin() const { return Items(); }
  const TItem* end() const { return Items() + CountOf(); }

  // -1 when `item` is not in the list.
  int IndexOf(const T* item) const {
    const auto found =
        std::find_if(begin(), end(), [item](const TItem& owned) { return owned.get() == item; });
    return found == end() ? -1 : static_cast<int>(found - begin());
  }

  T& Add(TItem item) {
    const uint32_t count = CountOf();
    if (count == Capacity()) Grow(count + 1);
    TItem* items = Items();
    new (&items[count]) TItem(std::move(item));
    SetCount(count + 1);
    return *items[count];
  }
  // Makes room for `count` items in all, so that adding up to that many allocates nothing.
  void Reserve(int count) {
    if (count > 0 && static_cast<uint32_t>(count) > Capacity()) Grow(static_cast<uint32_t>(count));
  }
  T& Insert(int index, TItem item) {
    const uint32_t count = CountOf();
    CheckListIndex(index, count + size_t{1});
    if (count == Capacity()) Grow(count + 1);
    TItem* items = Items();
    new (&items[count]) TItem();
    std::move_backward(items + index, items + count, items + count + 1);
    SetCount(count + 1);
    items[index] = std::move(item);
    return *items[index];
  }

  // Hands the object to the caller.
  TItem Extract(int index) {
    const uint32_t count = CountOf();
    CheckListIndex(index, count);
    TItem* items = Items();
    TItem item = std::move(items[index]);
    std::move(items + index + 1, items + count, items + index);
    items[count - 1].~TItem();
    SetCount(count - 1);
    return item;
  }
  void Delete(int index) { Extract(index); }
  void Remove(const T* item) {
    if (const int index = IndexOf(item); index >= 0) Delete(index);
  }
  void Clear() {
    // A node destroyed here leaves this list as it is.
    TItem* items = Items();
    for (uint32_t count = CountOf(); count > 0; --count) {
      const TItem item = std::move(items[count - 1]);
      items[count - 1].~TItem();
      SetCount(count - 1);
    }
  }

  // The most items that an arena places.
  static constexpr size_t kLargestPlaced = TJSONNodeArena::kLargestPlacedText / sizeof(TItem);

  // Fills an empty list with `count` nodes taken from `from`, each of class T, in items that
  // `arena` places in the block that holds the list, or on the heap where the arena has left
  // that block.
  template <class From>
  void Take(TJSONNodeArena& arena, From* from, size_t count) {
    Require(CountOf() == 0 && count <= kLargestPlaced);
    if (count == 0) return;
    FreeItems();
    uint8_t shift = 0;
    void* place = arena.Place(count * sizeof(TItem), shift);
    const auto at = reinterpret_cast<uintptr_t>(place);
    const auto own = reinterpret_cast<uintptr_t>(this);
    if (shift != 0 && (at >> shift) == (own >> shift)) {
      const uintptr_t offset = (at & ((uintptr_t{1} << shift) - 1)) / sizeof(TItem);
      Require(offset < (uintptr_t{1} << (32 - kOffsetAt)));
      // The place is where Items finds them, and the count goes in with the rest.
      MoveItems(static_cast<TItem*>(place), from, count);
      word_ = kPlacedBit | uint64_t{shift} << kShiftAt | uint64_t{offset} << kOffsetAt |
              uint64_t{count} << kCountAt;
      return;
    }
    TJSONNodeArena::Release(place, shift);
    Grow(static_cast<uint32_t>(count));
    MoveItems(Items(), from, count);
    SetCount(static_cast<uint32_t>(count));
  }

 private:
  // Items on the heap, after their count and capacity.
  struct THeap {
    uint32_t Count;
    uint32_t Capacity;

    TItem* Items() { return reinterpret_cast<TItem*>(this + 1); }
  };
  static_assert(sizeof(THeap) % alignof(TItem) == 0);

  // word_ is null for no items, the address of a THeap, or for items placed in the list's own
  // block: kPlacedBit, the block's shift, their offset in the block in items, and their count in
  // the high half, which is also their capacity.
  static constexpr uint64_t kPlacedBit = 1;
  static constexpr int kShiftAt = 1;
  static constexpr int kOffsetAt = 6;
  static constexpr int kCountAt = 32;

  bool Placed() const { return (word_ & kPlacedBit) != 0; }
  THeap* Heap() const { return reinterpret_cast<THeap*>(static_cast<uintptr_t>(word_)); }

  uint32_t CountOf() const {
    if (Placed()) return static_cast<uint32_t>(word_ >> kCountAt);
    return word_ == 0 ? 0 : Heap()->Count;
  }
  uint32_t Capacity() const {
    if (Placed()) return static_cast<uint32_t>(word_ >> kCountAt);
    return word_ == 0 ? 0 : Heap()->Capacity;
  }
  // Set only once there are items, placed or on the heap.
  void SetCount(uint32_t count) {
    if (Placed()) {
      word_ = (word_ & ((uint64_t{1} << kCountAt) - 1)) | uint64_t{count} << kCountAt;
    } else {
      Heap()->Count = count;
    }
  }
  TItem* Items() const {
    if (Placed()) {
      const int shift = static_cast<int>((word_ >> kShiftAt) & 0x1F);
      const uintptr_t block = reinterpret_cast<uintptr_t>(this) & ~((uintptr_t{1} << shift) - 1);
      const auto offset = static_cast<uintptr_t>((word_ >> kOffsetAt) & ((1u << 26) - 1));
      return reinterpret_cast<TItem*>(block + offset * sizeof(TItem));
    }
    return word_ == 0 ? nullptr : Heap()->Items();
  }

  // Gives `items` the nodes of `from`, which it leaves null.
  template <class From>
  static void MoveItems(TItem* items, From* from, size_t count) {
    for (size_t i = 0; i < count; ++i) {
      new (&items[i]) TItem(static_cast<T*>(from[i].release()));
    }
  }

  // Moves the items to the heap, with room for at least `count`.
  void Grow(uint32_t count) {
    constexpr uint32_t kMost = (uint32_t{1} << 31) - 1;
    Require(count <= kMost);
    const uint32_t capacity =
        std::max<uint32_t>(count, std::min<uint32_t>(kMost, std::max(4u, 2 * Capacity())));
    auto* heap =
        static_cast<THeap*>(::operator new (sizeof(THeap) + size_t{capacity} * sizeof(TItem)));
    const uint32_t kept = CountOf();
    TItem* items = Items();
    for (uint32_t i = 0; i < kept; ++i) {
      new (&heap->Items()[i]) TItem(std::move(items[i]));
      items[i].~TItem();
    }
    FreeItems();
    heap->Count = kept;
    heap->Capacity = capacity;
    word_ = reinterpret_cast<uintptr_t>(heap);
  }

  void FreeItems() {
    if (word_ == 0) return;
    if (Placed()) {
      TJSONNodeArena::Release(Items(), static_cast<uint8_t>((word_ >> kShiftAt) & 0x1F));
    } else {
      ::operator delete(Heap());
    }
    word_ = 0;
  }

  uint64_t word_ = 0;
};

}  // namespace xelvantis
