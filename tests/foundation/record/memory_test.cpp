/*
 * TStringHeap carves small reference-counted buffers out of pages, and TBlockManager hands out
 * record items from linked blocks. Both recycle what is freed, so the cases compare addresses to
 * see which memory comes back and when. Two of them drive the heap with random sizes, once against
 * a second heap with its lock on and once against the texts stored in it.
 */
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "foundation/record/block_manager.h"
#include "foundation/record/string_heap.h"
#include "runtime/errors/exception.h"
#include "support/raises.h"
#include "support/random_seed.h"

namespace xelvantis {
namespace {

TEST(StringHeap, RecyclesABufferAfterItsLastReference) {
  TStringHeap heap;
  EXPECT_EQ(heap.NewBuf(0), nullptr);
  uint8_t* buffer = heap.NewBuf(1);
  TStringHeap::AddRefStr(buffer);
  heap.DisposeBuf(buffer);
  // Two references were held, so one DisposeBuf does not free the buffer and another one is handed
  // out. After the second it is free; it then serves a request for 8 bytes although it was made
  // for 1, as both sizes share a class.
  EXPECT_NE(heap.NewBuf(8), buffer);
  heap.DisposeBuf(buffer);
  EXPECT_RAISES(heap.DisposeBuf(buffer), EAssertionFailed, "DisposeBuf failed");
  EXPECT_RAISES(TStringHeap::AddRefStr(buffer), EAssertionFailed, "AddRefStr failed");
  EXPECT_EQ(heap.NewBuf(8), buffer);
}

TEST(StringHeap, RefusesAReferenceThatTheCountCannotHold) {
  TStringHeap heap;
  uint8_t* buffer = heap.NewBuf(1);
  EXPECT_RAISES(for (int i = 0; i < 70'000; ++i) TStringHeap::AddRefStr(buffer), EAssertionFailed,
                "AddRefStr failed");
}

TEST(StringHeap, WastesNoTailOfAPage) {
  TStringHeap heap;
  // Each of these buffers takes 8 + 6 bytes, and 1168 * 14 = 16352 leaves 24 of the page's 16376.
  // Another 14 would strand 10 bytes that can hold no buffer, so the next one is made larger and
  // gets 16.
  for (int i = 0; i < 1168; ++i) heap.NewBuf(8);
  EXPECT_EQ(TStringHeap::BufferSize(heap.NewBuf(8)), 16);

  uint8_t* last_on_page = nullptr;
  for (int i = 0; i < 8; ++i) last_on_page = heap.NewBuf(2000);
  heap.NewBuf(2000);
  // Eight buffers take 8 * 2006 = 16048 bytes and leave 328, too few for the ninth, which opens a
  // new page. The rest stays available: 320 + 6 fits, right behind the last buffer.
  EXPECT_EQ(heap.NewBuf(320), last_on_page + 2006);
}

TEST(StringHeap, ClearLeavesLargeBuffersToTheirOwners) {
  TStringHeap heap;
  heap.NewBuf(2000);
  EXPECT_FALSE(heap.LargeBuffers());
  // With its terminator the text needs 2001 bytes, one more than a page buffer may have. It is
  // therefore allocated on its own, survives Clear and must be disposed of by its owner.
  char* large = heap.AllocStr(std::string(2000, 'x'));
  EXPECT_TRUE(heap.LargeBuffers());
  heap.Clear();
  EXPECT_TRUE(heap.Empty());
  EXPECT_EQ(large, std::string(2000, 'x'));
  heap.DisposeBuf(large);
}

// After a Clear the heap carves from the start of its first page again, and hands out no buffer
// that a free list held before, whatever its size class.
TEST(StringHeap, StartsAfreshAtItsFirstPageAfterAClear) {
  TStringHeap heap;
  uint8_t* first = heap.NewBuf(8);
  for (const int size : {8, 1600, 2000}) heap.DisposeBuf(heap.NewBuf(size));
  // The buffers so far took 14 + 14 + 1606 + 2006 = 3640 bytes. One of the nine reuses the freed
  // 2000, six fit into the remaining 12736, and two go to the next page.
  for (int i = 0; i < 9; ++i) heap.NewBuf(2000);  // a second page
  heap.DisposeBuf(first);
  heap.Clear();
  EXPECT_TRUE(heap.Empty());

  EXPECT_EQ(heap.NewBuf(2000), first);
  EXPECT_EQ(heap.NewBuf(1600), first + 2006);
  EXPECT_EQ(heap.NewBuf(8), first + 2006 + 1606);
}

TEST(StringHeap, TrimmedCopiesOfBlankTextAreEmptyNotAbsent) {
  TStringHeap heap;
  // The length is given because the literal would otherwise end at its zero character, which is
  // trimmed like a blank.
  std::string_view blank(" \0 ", 3);
  EXPECT_STREQ(heap.AllocTrimmedStr(blank), "");
  std::u16string_view wide = u"a b  ";
  EXPECT_EQ(heap.AllocTrimmedWideStr(wide), std::u16string(u"a b"));
  // The view is passed by reference and shrinks to the trimmed text, so the caller learns its
  // length.
  EXPECT_EQ(wide.size(), 3);
  EXPECT_EQ(heap.AllocStr({}), nullptr);
}

// With its lock on, the heap takes no short cut, so both must hand out the same buffers: of the
// same size, and on the first page at the same place, recycled buffers and the page's tail
// included.
TEST(StringHeap, HandsOutTheSameBuffersWithItsLockAsWithout) {
  constexpr ptrdiff_t kPage = 16376;
  TStringHeap plain;
  TStringHeap locked;
  locked.SetThreadSafety(true);
  const test::TRandomSeed seed;
  std::mt19937 random(seed.Value());
  uint8_t* const plain_start = plain.NewBuf(1);
  uint8_t* const locked_start = locked.NewBuf(1);
  const auto on_first_page = [](const uint8_t* buffer, const uint8_t* start) {
    return buffer >= start && buffer - start < kPage;
  };
  std::vector<std::pair<uint8_t*, uint8_t*>> live;
  for (int step = 0; step < 20'000; ++step) {
    if (!live.empty() && random() % 2 == 0) {
      const auto index = static_cast<ptrdiff_t>(random() % live.size());
      plain.DisposeBuf(live[index].first);
      locked.DisposeBuf(live[index].second);
      live.erase(live.begin() + index);
      continue;
    }
    // A quarter of the requests spread over 0 to 2000 and the others stay below 60, which makes
    // reuse frequent. No request exceeds 2000, so none leaves the pages.
    const auto size = static_cast<ptrdiff_t>(random() % 4 == 0 ? random() % 2001 : random() % 60);
    uint8_t* a = plain.NewBuf(size);
    uint8_t* b = locked.NewBuf(size);
    ASSERT_EQ(a == nullptr, b == nullptr) << size;
    if (a == nullptr) continue;
    ASSERT_EQ(TStringHeap::BufferSize(a), TStringHeap::BufferSize(b)) << size;
    ASSERT_EQ(TStringHeap::ReferenceCount(a), 1);
    // The pages lie at different addresses, so only offsets from the first buffer can be compared.
    // Either one being on the first page is enough to demand it of both.
    if (on_first_page(a, plain_start) || on_first_page(b, locked_start)) {
      ASSERT_EQ(a - plain_start, b - locked_start) << size;
    }
    live.emplace_back(a, b);
  }
}

TEST(StringHeap, LiveBuffersNeverOverlap) {
  for (const bool thread_safe : {false, true}) {
    TStringHeap heap;
    heap.SetThreadSafety(thread_safe);
    const test::TRandomSeed seed;
    std::mt19937 random(seed.Value());
    std::vector<std::pair<char*, std::string>> slots(500);
    for (int step = 0; step < 20'000; ++step) {
      auto& [buffer, text] = slots[random() % slots.size()];
      if (buffer != nullptr) {
        // A write that strayed into this buffer since its slot was last filled shows up here. The
        // lengths reach 2099, so page buffers and large ones are mixed, and an empty text gives a
        // null buffer that DisposeBuf accepts.
        ASSERT_EQ(buffer, text) << thread_safe;
      }
      heap.DisposeBuf(buffer);
      text.assign(random() % 2100, static_cast<char>('a' + step % 26));
      buffer = heap.AllocStr(text);
    }
    for (const auto& slot : slots) heap.DisposeBuf(slot.first);
  }
}

TEST(BlockManager, FreesABlockWithItsLastItem) {
  TBlockManager blocks;
  blocks.SetRecordSize(10);
  std::vector<TItemHeader*> items(26);
  for (TItemHeader*& item : items) item = blocks.AllocItem();
  // A block holds 25 items here, so the 26th opened a new one, which became the first in the list.
  EXPECT_TRUE(items[0]->Block == items[24]->Block);
  EXPECT_TRUE(items[25]->Block == blocks.FirstBlock());

  blocks.FreeItem(items[0]);
  EXPECT_THROW(blocks.FreeItem(items[0]), EAssertionFailed);
  for (int i = 1; i < 25; ++i) blocks.FreeItem(items[i]);
  EXPECT_FALSE(blocks.IsUsed(items[24]));
  EXPECT_TRUE(blocks.FirstBlock()->Next == nullptr);
  // The block left has one item in use and room for 24. That none is free afterwards shows that
  // the freed block's items were taken off the free list with it.
  for (int i = 0; i < 24; ++i) EXPECT_TRUE(blocks.AllocItem()->Block == blocks.FirstBlock());
  EXPECT_EQ(blocks.FirstFree(), nullptr);
}

// A block's items past the used ones are handed out as if they had been put on the free list at
// once, after what was freed since; and read as unused whatever their memory held before.
TEST(BlockManager, HandsOutTheRestOfAFilledBlockInTheOrderOfTheFreeList) {
  TBlockManager blocks;
  blocks.SetRecordSize(8);
  TBlockHeader* first = blocks.AllocBlock(4);
  // This stands for memory left over from earlier use; UseItems must make the item read as unused
  // all the same.
  blocks.ItemAt(first, 3)->Flag = flUsed;
  blocks.UseItems(first, 2);
  EXPECT_TRUE(blocks.IsUsed(blocks.ItemAt(first, 1)));
  EXPECT_FALSE(blocks.IsUsed(blocks.ItemAt(first, 2)) || blocks.IsUsed(blocks.ItemAt(first, 3)));
  EXPECT_EQ(blocks.FirstFree(), blocks.ItemAt(first, 2));

  blocks.FreeItem(blocks.ItemAt(first, 0));
  TBlockHeader* second = blocks.AllocBlock(3);
  blocks.UseItems(second, 1);
  const std::vector<TItemHeader*> expected = {blocks.ItemAt(second, 1), blocks.ItemAt(second, 2),
                                              blocks.ItemAt(first, 0), blocks.ItemAt(first, 2),
                                              blocks.ItemAt(first, 3)};
  for (TItemHeader* item : expected) {
    EXPECT_EQ(blocks.AllocItem(), item);
    EXPECT_TRUE(blocks.IsUsed(item));
  }
  EXPECT_EQ(blocks.FirstFree(), nullptr);

  TBlockHeader* third = blocks.AllocBlock(3);
  blocks.UseItems(third, 1);
  blocks.FreeItem(blocks.ItemAt(third, 0));
  // Freeing its only used item released the whole block, so its two other items may not be offered
  // any more.
  EXPECT_EQ(blocks.FirstFree(), nullptr);
  TItemHeader* item = blocks.AllocItem();
  EXPECT_EQ(item->Block, blocks.FirstBlock());
}

TEST(BlockManager, ReplacesAndFreesOnlyListedBlocks) {
  TBlockManager blocks;
  TBlockHeader* alone = blocks.AllocBlock(1, /*stand_alone=*/true);
  TBlockHeader* older = blocks.AllocBlock(2);
  blocks.UseItems(blocks.AllocBlock(3), 1);
  TBlockHeader* replaced = blocks.ReAllocBlock(blocks.FirstBlock(), 7);
  // The block may have moved, so the returned pointer replaces the old one, and the neighbour's
  // Prev has to follow.
  EXPECT_EQ(blocks.FirstBlock(), replaced);
  EXPECT_TRUE(replaced->ItemCount == 7 && replaced->Next == older && older->Prev == replaced);
  EXPECT_EQ(blocks.FirstFree(), nullptr);

  blocks.FreeAllBlocks();
  // A stand-alone block is not in the list, so FreeAllBlocks passes it by.
  EXPECT_TRUE(alone->ItemCount == 1);
}

// A store emptied and filled again gets the same memory, whose items read as new.
TEST(BlockManager, GivesAFreedBlocksMemoryToTheNextOfItsSize) {
  TBlockManager blocks;
  blocks.SetRecordSize(8);
  TBlockHeader* first = blocks.AllocBlock(3);
  blocks.UseItems(first, 3);
  TItemHeader* old = blocks.ItemAt(first, 1);
  // The count is noted together with the pointer because the address alone does not identify a
  // record: it is handed out again below, where IsUsed says yes and IsUsedSince says no.
  const uint64_t seen = blocks.FreedCount();
  EXPECT_TRUE(blocks.IsUsedSince(old, seen));
  blocks.FreeAllBlocks();
  EXPECT_FALSE(blocks.IsUsed(old));

  TBlockHeader* again = blocks.AllocBlock(3);
  EXPECT_EQ(again, first);
  EXPECT_TRUE(again->ItemCount == 3 && again->UsedCount == 0 && again->Next == nullptr);
  EXPECT_EQ(blocks.FirstBlock(), again);
  EXPECT_FALSE(blocks.IsUsed(old));
  blocks.UseItems(again, 3);
  EXPECT_TRUE(blocks.IsUsed(old));
  EXPECT_FALSE(blocks.IsUsedSince(old, seen));  // another record than the one seen there

  // A block of another size leaves the kept memory alone; the one freed on its own is kept too.
  blocks.FreeBlock(again);
  TBlockHeader* larger = blocks.AllocBlock(4);
  EXPECT_NE(larger, first);
  blocks.UseItems(larger, 1);
  blocks.FreeItem(blocks.ItemAt(larger, 0));
  EXPECT_EQ(blocks.FirstBlock(), nullptr);
  EXPECT_EQ(blocks.AllocBlock(3), first);
}

TEST(BlockManager, RefusesABlockOverTwoGigabytes) {
  TBlockManager blocks;
  blocks.SetRecordSize(20'000'000);
  // 201 * 20,000,000 is 4,020,000,000, more than the 2,147,483,647 that a signed 32-bit size can
  // hold. The refusal has to come before a block is linked in, so the list stays empty.
  EXPECT_RAISES(blocks.AllocBlock(201), Exception,
                "Memory can't be allocated for 201 rows, size of 20000000 each");
  EXPECT_THROW(blocks.AllocBlock(200), Exception);
  EXPECT_EQ(blocks.FirstBlock(), nullptr);
}

}  // namespace
}  // namespace xelvantis
