/*
 * Hands out record items from larger blocks of memory and tells whether a pointer still refers to
 * a live item. Free items come from two places: the linked list at first_free_, and the untouched
 * rest of the one block in unassigned_, whose item headers are written only when needed.
 * freed_count_ works as a clock: filling a block or freeing a single item stores a new stamp,
 * which IsUsedSince compares with a remembered count. allocations_ owns the memory, including that
 * of the one freed block kept in spare_ for reuse.
 */
#include "foundation/record/block_manager.h"

#include <limits>

#include "foundation/record/messages.h"
#include "runtime/errors/exception.h"
#include "runtime/format/format.h"
#include "runtime/text/bytes.h"

namespace xelvantis {

void TBlockManager::SetRecordSize(int size) {
  // The spare was laid out for the old size and still counts as an allocation, so it has to go
  // before the check below.
  if (size != record_size_ && spare_ != nullptr) {
    allocations_.erase(spare_->Block());
    spare_ = nullptr;
  }
  Require(size == record_size_ || allocations_.empty());
  record_size_ = size;
}

TBlockHeader* TBlockManager::AllocBlock(uint16_t item_count, bool stand_alone) {
  const size_t size = sizeof(TBlockHeader) + item_count * ItemStride();
  if (size > std::numeric_limits<int32_t>::max()) {
    RaiseMemDataError(Format(kBlockTooLarge, item_count, record_size_));
  }
  TBlockHeader* block = nullptr;
  if (spare_ != nullptr && spare_->Block()->ItemCount == item_count) {
    // Listed nowhere, and none of its items assigned since it was freed.
    block = spare_->Block();
    spare_->FilledAt = ++freed_count_;
    spare_ = nullptr;
  } else {
    // The memory is not zeroed: item headers hold garbage until they are assigned, so Assigned
    // limits which of them may be read.
    auto memory = std::make_unique_for_overwrite<uint8_t[]>(size);
    block = reinterpret_cast<TBlockHeader*>(memory.get());
    allocations_.emplace(block, TAllocation{std::move(memory), ++freed_count_, nullptr});
  }

  *block = {item_count, 0, nullptr, nullptr};
  if (!stand_alone) {
    LinkBlocks(block, first_block_);
    LinkBlocks(nullptr, block);
  }
  return block;
}

// Puts the new block in the place of a listed one: A, B, C becomes A, B, R, C, and freeing B
// leaves A, R, C. Records are not copied, and R has no items assigned until UseItems runs on it.
TBlockHeader* TBlockManager::ReAllocBlock(TBlockHeader* block, uint16_t item_count) {
  TBlockHeader* replacement = AllocBlock(item_count, /*stand_alone=*/true);
  LinkBlocks(replacement, block->Next);
  LinkBlocks(block, replacement);
  FreeBlock(block);
  return replacement;
}

void TBlockManager::UseItems(TBlockHeader* block, uint16_t count) {
  Require(count <= block->ItemCount);
  TAllocation& allocation = allocations_.at(block);
  // Must come before the loop, which overwrites the flags by which free items are recognised;
  // otherwise items in use would stay on the free list.
  UnlinkFreeItems(allocation);
  allocation.FilledAt = ++freed_count_;
  block->UsedCount = count;
  for (size_t i = 0; i < count; ++i) {
    TItemHeader* item = ItemAt(block, i);
    item->Block = block;
    item->Flag = flUsed;
  }
  allocation.Assigned = count;
  if (count == block->ItemCount) return;
  // With nothing else free, the rest can stay unwritten: for 100 items and a count of 3, Assigned
  // is 3 and AllocItem takes the item at index 3 next.
  if (first_free_ == nullptr && unassigned_ == nullptr) {
    unassigned_ = &allocation;
    return;
  }
  // The free items go onto the list from the last, so that AllocItem hands them out in the order
  // in which they lie, and records appended one by one can be read in the order of memory.
  AppendUnassigned();
  for (size_t i = block->ItemCount; i-- > count;) {
    TItemHeader* item = ItemAt(block, i);
    item->Block = block;
    PushFree(item);
  }
  allocation.Assigned = block->ItemCount;
}

void TBlockManager::FreeBlock(TBlockHeader* block) {
  const auto found = allocations_.find(block);
  UnlinkFreeItems(found->second);
  // A stand-alone block is not the head and has no Prev. Linking its null neighbours would clear
  // first_block_ and lose the list.
  if (block == first_block_ || block->Prev != nullptr) LinkBlocks(block->Prev, block->Next);
  if (!KeepAsSpare(found->second)) allocations_.erase(found);
}

void TBlockManager::FreeAllBlocks() {
  first_free_ = nullptr;
  unassigned_ = nullptr;
  for (auto entry = allocations_.begin(); entry != allocations_.end();) {
    const auto* block = static_cast<const TBlockHeader*>(entry->first);
    // Stand-alone blocks and an earlier spare are not listed and survive. first_block_ is reset
    // only after the loop, because the head has no Prev to show that it is listed.
    const bool listed = block == first_block_ || block->Prev != nullptr;
    entry = listed && !KeepAsSpare(entry->second) ? allocations_.erase(entry) : std::next(entry);
  }
  first_block_ = nullptr;
}

bool TBlockManager::KeepAsSpare(TAllocation& allocation) {
  if (spare_ != nullptr) return false;
  allocation.Block()->Prev = allocation.Block()->Next = nullptr;
  allocation.Assigned = 0;  // no item of it reads as used
  allocation.FreedAt.reset();
  spare_ = &allocation;
  return true;
}

void TBlockManager::LinkBlocks(TBlockHeader* prev, TBlockHeader* next) {
  if (next != nullptr) next->Prev = prev;
  if (prev != nullptr) {
    prev->Next = next;
  } else {
    first_block_ = next;
  }
}

TItemHeader* TBlockManager::AllocItem() {
  // UseItems with a count of 0 makes the new block the unassigned one, from which the item is then
  // taken.
  if (first_free_ == nullptr && unassigned_ == nullptr) UseItems(AllocBlock(DefaultItemCount), 0);
  TItemHeader* item = first_free_;
  if (item != nullptr) {
    Require(item->Flag == flFree);
    UnlinkFree(item);
  } else {
    item = TakeUnassigned();
  }
  item->Flag = flUsed;
  ++item->Block->UsedCount;
  return item;
}

TItemHeader* TBlockManager::FirstFree() const {
  if (first_free_ != nullptr || unassigned_ == nullptr) return first_free_;
  return ItemAt(unassigned_->Block(), unassigned_->Assigned);
}

TItemHeader* TBlockManager::TakeUnassigned() {
  TBlockHeader* block = unassigned_->Block();
  TItemHeader* item = ItemAt(block, unassigned_->Assigned);
  item->Block = block;
  if (++unassigned_->Assigned == block->ItemCount) unassigned_ = nullptr;
  return item;
}

// Puts the unassigned items at the end of the free list, where AllocItem would come to them.
void TBlockManager::AppendUnassigned() {
  if (unassigned_ == nullptr) return;
  TItemHeader* last = first_free_;
  while (last != nullptr && last->Next != nullptr) last = last->Next;
  TBlockHeader* block = unassigned_->Block();
  for (size_t i = unassigned_->Assigned; i < block->ItemCount; ++i) {
    TItemHeader* item = ItemAt(block, i);
    item->Block = block;
    item->Flag = flFree;
    item->Prev = last;
    item->Next = nullptr;
    (last != nullptr ? last->Next : first_free_) = item;
    last = item;
  }
  unassigned_->Assigned = block->ItemCount;
  unassigned_ = nullptr;
}

void TBlockManager::FreeItem(TItemHeader* item) {
  Require(item->Flag == flUsed);
  TBlockHeader* block = item->Block;
  // The last used item takes the whole block with it; FreeBlock also takes the block's other items
  // off the free list.
  if (block->UsedCount == 1) return FreeBlock(block);

  auto& freed_at = allocations_.at(block).FreedAt;
  // make_unique fills the stamps with 0, which is within any remembered count, so items that were
  // never freed still pass IsUsedSince.
  if (!freed_at) freed_at = std::make_unique<uint64_t[]>(block->ItemCount);
  freed_at[IndexOf(block, item)] = ++freed_count_;
  --block->UsedCount;
  PushFree(item);
}

void TBlockManager::PushFree(TItemHeader* item) {
  item->Flag = flFree;
  item->Prev = nullptr;
  item->Next = first_free_;
  if (first_free_ != nullptr) first_free_->Prev = item;
  first_free_ = item;
}

void TBlockManager::UnlinkFree(TItemHeader* item) {
  item->Flag = flUnassigned;
  if (item == first_free_) first_free_ = item->Next;
  if (item->Prev != nullptr) item->Prev->Next = item->Next;
  if (item->Next != nullptr) item->Next->Prev = item->Prev;
}

// Also forgets the block's unassigned items.
void TBlockManager::UnlinkFreeItems(TAllocation& allocation) {
  if (unassigned_ == &allocation) unassigned_ = nullptr;
  TBlockHeader* block = allocation.Block();
  for (size_t i = 0; i < allocation.Assigned && first_free_ != nullptr; ++i) {
    if (ItemAt(block, i)->Flag == flFree) UnlinkFree(ItemAt(block, i));
  }
}

size_t TBlockManager::IndexOf(const void* block, const TItemHeader* item) const {
  // The address need not be that of an item: one in the middle of item 1 also gives 1, and one
  // inside the block header wraps to a huge index. FindUsed rules out both.
  const size_t offset = reinterpret_cast<uintptr_t>(item) - reinterpret_cast<uintptr_t>(block);
  return (offset - sizeof(TBlockHeader)) / ItemStride();
}

const TBlockManager::TAllocation* TBlockManager::FindUsed(const TItemHeader* item,
                                                          size_t& index) const {
  // The entry before upper_bound is the last block that starts at or below the address. The item's
  // flag is read only after the address has matched an assigned item, so a stale pointer can be
  // asked about.
  auto found = allocations_.upper_bound(static_cast<const void*>(item));
  if (found == allocations_.begin()) return nullptr;
  const TAllocation& allocation = (--found)->second;
  auto* block = reinterpret_cast<TBlockHeader*>(allocation.Memory.get());
  index = IndexOf(block, item);
  const bool is_item = index < allocation.Assigned && ItemAt(block, index) == item;
  return is_item && item->Flag == flUsed ? &allocation : nullptr;
}

bool TBlockManager::IsUsed(const TItemHeader* item) const {
  return IsUsedSince(item, freed_count_);
}

// Suppose a caller remembers 7, then the item is freed with stamp 8 and handed out again. Its flag
// says used, but 8 is above 7, so the old pointer is refused.
bool TBlockManager::IsUsedSince(const TItemHeader* item, uint64_t freed_count) const {
  size_t index = 0;
  const TAllocation* allocation = FindUsed(item, index);
  return allocation != nullptr && allocation->FilledAt <= freed_count &&
         (!allocation->FreedAt || allocation->FreedAt[index] <= freed_count);
}

// The buffer's length is not passed, so it has to hold at least record_size_ bytes.
void TBlockManager::PutRecord(TItemHeader* item, const uint8_t* buffer) const {
  CopyBytes({buffer, static_cast<size_t>(record_size_)}, item->Record());
}

void TBlockManager::GetRecord(TItemHeader* item, uint8_t* buffer) const {
  CopyBytes({item->Record(), static_cast<size_t>(record_size_)}, buffer);
}

void TBlockManager::CopyRecord(TItemHeader* source, TItemHeader* dest) const {
  PutRecord(dest, source->Record());
}

}  // namespace xelvantis
