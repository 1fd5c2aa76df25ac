#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "runtime/text/bytes.h"

namespace xelvantis {

// Bytes that someone else owns.
using TScMemoryRef = TByteSpan;

// Checked operations on them. A range that does not fit throws ArgumentException.
struct TScMemoryRefHelper {
  // -1 when the value is absent. The second form counts from `start`.
  static int64_t IndexOf(TByteView memory, uint8_t value);
  static int64_t IndexOf(TScMemoryRef memory, int64_t start, int64_t count, uint8_t value);

  static TScMemoryRef Slice(TScMemoryRef memory, int64_t start, int64_t count);
  static TScMemoryRef Slice(TScMemoryRef memory, int64_t start);

  static void CopyTo(TByteView source, TScMemoryRef destination);
  static void Write(TScMemoryRef destination, TByteView buffer) { CopyTo(buffer, destination); }
  // Fills `buffer` with the bytes of `source` from `start`.
  static void Read(TScMemoryRef source, int64_t start, TByteSpan buffer);
};

// A block from the pool. It is freed if it is never returned.
struct TScMemoryPiece {
  std::unique_ptr<uint8_t[]> Memory;
  size_t Size = 0;
};

// Recycles blocks of four sizes, keeping up to 64 of each. Thread-safe.
class TScMemoryPool {
 public:
  // The process's pool, which outlives every pipe. A forked child has one of its own.
  static TScMemoryPool& Shared();

  // A block of the smallest size that holds `min_size` bytes; above 65536, of exactly that many.
  TScMemoryPiece Rent(size_t min_size);
  void Return(TScMemoryPiece piece);

 private:
  static constexpr std::array<size_t, 4> kSizes = {4096, 16384, 32768, 65536};
  static constexpr size_t kMaxIdlePieces = 64;

  // The index of the smallest size that is enough, or the count of sizes.
  static size_t SizeClass(size_t size);

  std::mutex mutex_;
  std::array<std::vector<TScMemoryPiece>, kSizes.size()> idle_;
};

// One block in a chain, which knows where its bytes stand in the whole. It gives its block back to
// the shared pool, and does not own the next segment.
class TScBufferSegment {
 public:
  ~TScBufferSegment() { ResetMemory(); }

  void SetMemory(TScMemoryPiece piece);
  // Gives the block back and makes the segment as new.
  void ResetMemory();

  // The whole block, and the part of it that is written.
  TScMemoryRef AvailableMemory() const { return {piece_.Memory.get(), piece_.Size}; }
  TScMemoryRef Memory() const { return AvailableMemory().first(end_); }

  int64_t End() const { return end_; }
  // Throws ArgumentException for a value outside the block.
  void SetEnd(int64_t end);
  int64_t WritableBytes() const { return std::ssize(AvailableMemory()) - end_; }

  const TScBufferSegment* Next() const { return next_; }
  // Links `next` and renumbers the chain from there on.
  void SetNext(TScBufferSegment* next);
  // How many bytes the earlier segments hold.
  int64_t RunningIndex() const { return running_index_; }

  // The distance between two places in a chain, which may be negative.
  static int64_t GetLength(const TScBufferSegment& start, int64_t start_index,
                           const TScBufferSegment& end, int64_t end_index) {
    return GetLength(start.running_index_ + start_index, end, end_index);
  }
  static int64_t GetLength(int64_t start_absolute, const TScBufferSegment& end, int64_t end_index) {
    return end.running_index_ + end_index - start_absolute;
  }

 private:
  TScMemoryPiece piece_;
  int64_t end_ = 0;
  int64_t running_index_ = 0;
  TScBufferSegment* next_ = nullptr;
};

// Spare segments, the last one in being the first out.
class TScBufferSegmentStack {
 public:
  size_t Count() const { return segments_.size(); }
  void Push(std::unique_ptr<TScBufferSegment> segment) { segments_.push_back(std::move(segment)); }
  // Null when there is none.
  std::unique_ptr<TScBufferSegment> TryPop();

 private:
  std::vector<std::unique_ptr<TScBufferSegment>> segments_;
};

}  // namespace xelvantis
