#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>

#include "foundation/record/record_types.h"

namespace xelvantis {

// A block is this header, then ItemCount items; an item is a TItemHeader, then one record.
struct __attribute__((packed)) TBlockHeader {
  uint16_t ItemCount;
  uint16_t UsedCount;
  TBlockHeader* Prev;  // Towards the newest block.
  TBlockHeader* Next;
};
static_assert(sizeof(TBlockHeader) == 20);

enum TItemFlag : uint8_t {
  flUnassigned = 0,
  flFree = 0xDD,
  flUsed = 0xEE,
};

enum TItemFilterState : uint8_t { fsNotChecked, fsNotOmitted, fsOmitted };

struct __attribute__((packed)) TItemHeader {
  uint8_t* Record() { return reinterpret_cast<uint8_t*>(this) + sizeof(TItemHeader); }

  TBlockHeader* Block;
  TItemHeader* Prev;  // In the record set's list, or in the free list.
  TItemHeader* Next;
  TItemHeader* Rollback;  // The record as it was before a cached change.
  TItemStatus Status;
  TUpdateRecAction UpdateResult;
  // The record number less the record set's offset; 0 while hidden. A record set may leave it
  // behind after a change until a number is read: TMemData::RefreshNumbers brings it up to date.
  int32_t Order;
  int32_t NaturalOrder;  // The position before the first sort; 0 when never saved.
  TItemFlag Flag;
  TItemFilterState FilterResult;
};
static_assert(sizeof(TItemHeader) == 44);

// Owns the memory of a cached record set's items, which never move. Items are either taken one at
// a time with AllocItem, or a driver fills a whole block from AllocBlock and then calls UseItems.
//
// An item's header means something only once the item has been assigned: used, or put on the free
// list. A block's items are assigned from its first on, and the free items that a block gets onto
// an empty free list are assigned only as AllocItem hands them out, so that a block of which a few
// items are used is neither written nor read beyond them.
class TBlockManager {
 public:
  // Bytes of one record. It can change only while there are no blocks.
  int RecordSize() const { return record_size_; }
  void SetRecordSize(int size);
  // The distance from one item, or one record, to the next in its block.
  size_t ItemStride() const { return sizeof(TItemHeader) + record_size_; }
  TItemHeader* ItemAt(TBlockHeader* block, size_t index) const {
    return reinterpret_cast<TItemHeader*>(reinterpret_cast<uint8_t*>(block + 1) +
                                          index * ItemStride());
  }

  TBlockHeader* FirstBlock() const { return first_block_; }
  // The item that AllocItem would hand out without a new block, or null.
  TItemHeader* FirstFree() const;

  // A block whose items and records are not initialised. A stand-alone block is not listed, and
  // outlasts FreeAllBlocks. Throws when the block would exceed 2 GiB. The memory of the last block
  // freed is kept for the next block of the same size, which a store that is emptied and filled
  // again, as a query run again is, would otherwise give back and take anew each time.
  TBlockHeader* AllocBlock(uint16_t item_count, bool stand_alone = false);
  // Puts a new block in the place of a listed one. The items are not carried over.
  TBlockHeader* ReAllocBlock(TBlockHeader* block, uint16_t item_count);
  // Marks the first `count` items as used, and puts the others on the free list.
  void UseItems(TBlockHeader* block, uint16_t count);
  // Also takes the block's items off the free list.
  void FreeBlock(TBlockHeader* block);
  void FreeAllBlocks();

  // Only Block and Flag are set in the new item's header.
  TItemHeader* AllocItem();
  // Freeing a block's last used item frees the block.
  void FreeItem(TItemHeader* item);

  // Whether `item` is in use. It may be any address: only memory of live blocks is read.
  bool IsUsed(const TItemHeader* item) const;
  // A clock that ticks whenever items are freed or refilled, and whether `item` has been in use
  // for one and the same record ever since it showed `freed_count`.
  uint64_t FreedCount() const { return freed_count_; }
  bool IsUsedSince(const TItemHeader* item, uint64_t freed_count) const;

  static uint8_t* GetRecordBuffer(TItemHeader* item) { return item->Record(); }
  void PutRecord(TItemHeader* item, const uint8_t* buffer) const;
  void GetRecord(TItemHeader* item, uint8_t* buffer) const;
  void CopyRecord(TItemHeader* source, TItemHeader* dest) const;

  uint16_t DefaultItemCount = 25;

 private:
  struct TAllocation {
    std::unique_ptr<uint8_t[]> Memory;
    uint64_t FilledAt;                    // Readings of FreedCount.
    std::unique_ptr<uint64_t[]> FreedAt;  // By item; null until one is freed.
    uint16_t Assigned = 0;                // The items from the first on whose headers are set.

    TBlockHeader* Block() const { return reinterpret_cast<TBlockHeader*>(Memory.get()); }
  };
  using TAllocations = std::map<const void*, TAllocation, std::less<>>;

  const TAllocation* FindUsed(const TItemHeader* item, size_t& index) const;
  size_t IndexOf(const void* block, const TItemHeader* item) const;
  void LinkBlocks(TBlockHeader* prev, TBlockHeader* next);
  void PushFree(TItemHeader* item);
  void UnlinkFree(TItemHeader* item);
  void UnlinkFreeItems(TAllocation& allocation);
  TItemHeader* TakeUnassigned();
  void AppendUnassigned();
  // Frees an allocation unless it can become the spare; answers whether it did.
  bool KeepAsSpare(TAllocation& allocation);

  int record_size_ = 0;
  TItemHeader* first_free_ = nullptr;
  // The block whose unassigned items follow the free list, in their order; null for none.
  TAllocation* unassigned_ = nullptr;
  TBlockHeader* first_block_ = nullptr;
  TAllocations allocations_;
  // A freed block's allocation, which stays among the others, unlisted and with no item
  // assigned, for the next block of its size; null for none. Kept while the record size stays.
  TAllocation* spare_ = nullptr;
  uint64_t freed_count_ = 0;
};

}  // namespace xelvantis
