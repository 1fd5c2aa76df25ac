/*
 * Manages bytes in pieces: bounds-checked views, a pool that keeps returned pieces for reuse, and
 * segments that link pieces into one run. A segment owns its piece and gives it back to the shared
 * pool when another replaces it. A mutex guards the pool's idle lists; the segments take no lock
 * of their own.
 */
#include "security/tls/pipe/memory.h"

#include <algorithm>
#include <utility>

#include "foundation/base/errors.h"
#include "runtime/threads/immortal.h"
#include "runtime/threads/per_process.h"
#include "security/tls/pipe/messages.h"

namespace xelvantis {

int64_t TScMemoryRefHelper::IndexOf(TByteView memory, uint8_t value) {
  const size_t index = AsText(memory).find(static_cast<char>(value));
  return index == std::string_view::npos ? -1 : static_cast<int64_t>(index);
}

int64_t TScMemoryRefHelper::IndexOf(TScMemoryRef memory, int64_t start, int64_t count,
                                    uint8_t value) {
  // Nothing to search gives -1 before the range is checked, whatever `start` is. An index that is
  // found counts from `start`, not from the beginning of `memory`.
  return memory.empty() || count <= 0 ? -1 : IndexOf(Slice(memory, start, count), value);
}

TScMemoryRef TScMemoryRefHelper::Slice(TScMemoryRef memory, int64_t start, int64_t count) {
  const TScMemoryRef rest = Slice(memory, start);
  // Compared with what is left after `start`, because start + count could overflow.
  if (count < 0 || count > std::ssize(rest)) throw ArgumentException("Offset");
  return rest.first(count);
}

TScMemoryRef TScMemoryRefHelper::Slice(TScMemoryRef memory, int64_t start) {
  if (start < 0 || start > std::ssize(memory)) throw ArgumentException("Offset");
  return memory.subspan(start);
}

void TScMemoryRefHelper::CopyTo(TByteView source, TScMemoryRef destination) {
  if (!source.data() || !destination.data()) throw ArgumentException("Memory");
  if (destination.size() < source.size()) throw ArgumentException(kDestinationTooShort);
  CopyBytes(source, destination.data());
}

void TScMemoryRefHelper::Read(TScMemoryRef source, int64_t start, TByteSpan buffer) {
  if (!source.data()) throw ArgumentException("Memory");
  CopyTo(Slice(source, start, std::ssize(buffer)), buffer);
}

TScMemoryPool& TScMemoryPool::Shared() { return Immortal<TPerProcess<TScMemoryPool>>().Get(); }

// Finds the first class that holds `size`, or kSizes.size() when none does; the search needs
// kSizes in ascending order.
size_t TScMemoryPool::SizeClass(size_t size) {
  return std::lower_bound(kSizes.begin(), kSizes.end(), size) - kSizes.begin();
}

TScMemoryPiece TScMemoryPool::Rent(size_t min_size) {
  size_t size = min_size;
  if (const size_t size_class = SizeClass(min_size); size_class < kSizes.size()) {
    size = kSizes[size_class];
    const std::lock_guard lock(mutex_);
    if (auto& idle = idle_[size_class]; !idle.empty()) {
      TScMemoryPiece piece = std::move(idle.back());
      idle.pop_back();
      return piece;
    }
  }
  // Allocates with the lock released. A size above the largest class is taken exactly, and neither
  // new nor reused bytes are cleared.
  return {std::make_unique_for_overwrite<uint8_t[]>(size), size};
}

void TScMemoryPool::Return(TScMemoryPiece piece) {
  const size_t size_class = SizeClass(piece.Size);
  // Rent relies on each list holding pieces of exactly its class's size, so a piece of another
  // size is freed instead.
  if (!piece.Memory || size_class == kSizes.size() || kSizes[size_class] != piece.Size) return;
  const std::lock_guard lock(mutex_);
  if (auto& idle = idle_[size_class]; idle.size() < kMaxIdlePieces)
    idle.push_back(std::move(piece));
}

void TScBufferSegment::SetMemory(TScMemoryPiece piece) {
  TScMemoryPool::Shared().Return(std::exchange(piece_, std::move(piece)));
  end_ = 0;
}

void TScBufferSegment::ResetMemory() {
  SetMemory({});
  running_index_ = 0;
  next_ = nullptr;
}

void TScBufferSegment::SetEnd(int64_t end) {
  if (end < 0 || end > std::ssize(AvailableMemory())) throw ArgumentException();
  end_ = end;
}

void TScBufferSegment::SetNext(TScBufferSegment* next) {
  next_ = next;
  // Each index is the previous index plus the previous end: from index 0, ends of 100 and 50 give
  // the next two segments 100 and 150.
  for (TScBufferSegment* segment = this; segment->next_; segment = segment->next_) {
    segment->next_->running_index_ = segment->running_index_ + segment->end_;
  }
}

std::unique_ptr<TScBufferSegment> TScBufferSegmentStack::TryPop() {
  if (segments_.empty()) return nullptr;
  auto segment = std::move(segments_.back());
  segments_.pop_back();
  return segment;
}

}  // namespace xelvantis
