#include "security/web/json/tree/arena.h"

#include <sys/mman.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>

#include "runtime/errors/exception.h"

namespace xelvantis {
namespace {

constexpr uint8_t kFirstShift = 10;
// Blocks of this size are mapped on their own, aligned to it.
constexpr uint8_t kLargeShift = 21;
constexpr size_t kHeaderSize = 16;
// What the count of an open block starts at: more than it can ever hold, so that the nodes
// destroyed while the arena still fills it cannot bring it to zero.
constexpr int64_t kOpenCount = int64_t{1} << 62;

size_t BlockSize(uint8_t shift) { return size_t{1} << shift; }

void* MapAligned(size_t size) {
  void* mapped =
      mmap(nullptr, 2 * size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (mapped == MAP_FAILED) throw std::bad_alloc();
  const auto start = reinterpret_cast<uintptr_t>(mapped);
  const uintptr_t aligned = (start + size - 1) & ~(size - 1);
  if (aligned > start) munmap(mapped, aligned - start);
  if (const uintptr_t tail = start + 2 * size - (aligned + size)) {
    munmap(reinterpret_cast<void*>(aligned + size), tail);
  }
  auto* block = reinterpret_cast<void*>(aligned);
  // A hint, which the system may refuse: the pages made at once rather than at one fault each,
  // since the arena fills the whole block before it opens another. No huge pages are asked for:
  // where the system compacts memory to give them, the first parse in a process could stall.
  madvise(block, size, MADV_POPULATE_WRITE);
  return block;
}

}  // namespace

struct TJSONNodeArena::TBlock {
  std::atomic<int64_t> Count;  // the nodes alive in the block, and kOpenCount while it is filled
  TStream* Source;

  static TBlock* Of(const void* place, uint8_t shift) {
    const uintptr_t start = reinterpret_cast<uintptr_t>(place) & ~(BlockSize(shift) - 1);
    return reinterpret_cast<TBlock*>(start);
  }

  static TBlock* Create(uint8_t shift, TStream* source) {
    static_assert(sizeof(TBlock) <= kHeaderSize);
    const size_t size = BlockSize(shift);
    void* memory = shift >= kLargeShift ? MapAligned(size) : std::aligned_alloc(size, size);
    if (!memory) throw std::bad_alloc();
    return new (memory) TBlock{kOpenCount, source};
  }

  void Drop(int64_t count, uint8_t shift) {
    if (Count.fetch_sub(count, std::memory_order_acq_rel) != count) return;
    this->~TBlock();
    if (shift >= kLargeShift) {
      munmap(this, BlockSize(shift));
    } else {
      std::free(this);
    }
  }
};

void TJSONNodeArena::Release(void* place, uint8_t block_shift) {
  TBlock::Of(place, block_shift)->Drop(1, block_shift);
}

TStream* TJSONNodeArena::SourceOf(const void* place, uint8_t block_shift) {
  return TBlock::Of(place, block_shift)->Source;
}

void TJSONNodeArena::Open(size_t size) {
  uint8_t shift = shift_ == 0 ? kFirstShift : std::min<uint8_t>(shift_ + 1, kLargeShift);
  while (BlockSize(shift) - kHeaderSize < size) ++shift;
  Require(shift <= kLargeShift);
  Leave();
  block_ = TBlock::Create(shift, source_);
  shift_ = shift;
  placed_ = 0;
  next_ = reinterpret_cast<char*>(block_) + kHeaderSize;
  block_start_ = next_;
  end_ = reinterpret_cast<char*>(block_) + BlockSize(shift);
}

void TJSONNodeArena::Leave() {
  if (!block_) return;
  block_->Drop(kOpenCount - placed_, shift_);
  block_ = nullptr;
  next_ = end_ = nullptr;
}

}  // namespace xelvantis
