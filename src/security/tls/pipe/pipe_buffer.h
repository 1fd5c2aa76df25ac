#pragma once

#include <atomic>
#include <deque>
#include <memory>

#include "security/tls/pipe/sequence.h"

namespace xelvantis {

// The bytes inside a pipe: a chain of segments that grows at the writer's end and is given back at
// the reader's. The pipe's lock guards it.
class TScPipeBuffer {
 public:
  explicit TScPipeBuffer(size_t minimum_segment_size)
      : minimum_segment_size_(minimum_segment_size) {}

  // Room for at least `size` bytes, and at least one. It stays valid until the next Commit.
  TScMemoryRef Reserve(size_t size);
  // The same when the room is already reserved, otherwise empty. The writer needs no lock for it.
  TScMemoryRef Reserved(size_t size) const {
    return writing_ && room_.size() >= size ? room_ : TScMemoryRef();
  }
  void Advance(int64_t count);
  // Shows the advanced bytes to the reader. False when there were none.
  bool Commit();

  TScReadOnlySequence Committed() const;
  int64_t UnexaminedBytes() const { return unexamined_; }

  // Throws InvalidOperationException unless Release may be given these positions.
  void CheckRelease(TScSequencePosition consumed, TScSequencePosition examined) const;
  // Gives back the segments before `consumed`. True when everything committed is examined.
  bool Release(TScSequencePosition consumed, TScSequencePosition examined);

  void Clear();

 private:
  static constexpr size_t kMaxSpareSegments = 256;

  void AddSegment(size_t size);
  // Moves the advanced bytes into the last segment's written part.
  void SealBuffered();
  bool Holds(TScSequencePosition position) const;
  void DropFirstSegment();

  const size_t minimum_segment_size_;
  // From the read head to the writing head.
  std::deque<std::unique_ptr<TScBufferSegment>> segments_;
  TScBufferSegmentStack spare_segments_;

  TScSequencePosition read_head_;
  TScSequencePosition read_tail_;
  int64_t unexamined_ = 0;

  // From Reserve to Commit; the reader leaves the last segment and `room_` alone meanwhile.
  std::atomic<bool> writing_ = false;
  TScMemoryRef room_;
  int64_t buffered_ = 0;  // advanced, but not yet in the last segment's End
  int64_t unflushed_ = 0;
};

}  // namespace xelvantis
