/*
 * Keeps the queue as a chain of pooled blocks, marked by a read head, a committed tail and the
 * writer's remaining room. Reserve and Advance fill the last block, Commit moves the tail over the
 * new bytes, and Release moves the head and hands drained blocks back.
 */
#include "security/tls/pipe/pipe_buffer.h"

#include <algorithm>
#include <utility>

#include "foundation/base/errors.h"
#include "security/tls/pipe/messages.h"

namespace xelvantis {

TScMemoryRef TScPipeBuffer::Reserve(size_t size) {
  writing_ = true;
  // When the room is too small, the rest of the block stays unused. Room left by a commit is used
  // again: 100 bytes flushed from a 4096-byte block leave 3996.
  if (room_.empty() || room_.size() < size) AddSegment(size);
  return room_;
}

void TScPipeBuffer::AddSegment(size_t size) {
  auto segment = spare_segments_.TryPop();
  if (!segment) segment = std::make_unique<TScBufferSegment>();
  segment->SetMemory(TScMemoryPool::Shared().Rent(std::max(size, minimum_segment_size_)));

  if (segments_.empty()) {
    read_head_ = read_tail_ = {segment.get(), 0};
  } else {
    // The new segment's running index counts the bytes before it, so this end must be settled
    // before linking.
    SealBuffered();
    segments_.back()->SetNext(segment.get());
  }
  room_ = segment->AvailableMemory();
  segments_.push_back(std::move(segment));
}

void TScPipeBuffer::SealBuffered() {
  TScBufferSegment& head = *segments_.back();
  head.SetEnd(head.End() + std::exchange(buffered_, 0));
}

void TScPipeBuffer::Advance(int64_t count) {
  if (count < 0 || count > std::ssize(room_)) throw ArgumentException("Count");
  room_ = room_.subspan(count);
  buffered_ += count;
  // Spans segments, unlike `buffered_`: 5000 bytes over two 4096-byte blocks leave 904 there and
  // 5000 here.
  unflushed_ += count;
}

bool TScPipeBuffer::Commit() {
  writing_ = false;
  if (unflushed_ == 0) return false;
  SealBuffered();
  read_tail_ = {segments_.back().get(), segments_.back()->End()};
  unexamined_ += std::exchange(unflushed_, 0);
  return true;
}

TScReadOnlySequence TScPipeBuffer::Committed() const {
  return read_head_ ? TScReadOnlySequence(read_head_, read_tail_) : TScReadOnlySequence();
}

// Compares addresses only: a segment that was given back may be gone.
bool TScPipeBuffer::Holds(TScSequencePosition position) const {
  return !position || position.Segment == read_tail_.Segment ||
         std::any_of(segments_.begin(), segments_.end(),
                     [&](const auto& segment) { return segment.get() == position.Segment; });
}

void TScPipeBuffer::CheckRelease(TScSequencePosition consumed, TScSequencePosition examined) const {
  // Goes first, so that the arithmetic below meets only null positions or segments still in the
  // chain.
  if (!Holds(consumed) || !Holds(examined)) throw InvalidOperationException(kAdvancedPastPosition);
  if (consumed && examined && examined.Absolute() < consumed.Absolute()) {
    throw InvalidOperationException(kExaminedBeforeConsumed);
  }
  // With the tail at 100 and 30 bytes unexamined, positions 70 to 100 pass.
  if (const int64_t left = read_tail_.Absolute() - examined.Absolute();
      examined && (left < 0 || left > unexamined_)) {
    throw InvalidOperationException(kExaminedBeforePrevious);
  }
  if (consumed && (consumed.Absolute() < read_head_.Absolute() ||
                   consumed.Absolute() > read_tail_.Absolute())) {
    throw InvalidOperationException(kAdvancedPastPosition);
  }
}

bool TScPipeBuffer::Release(TScSequencePosition consumed, TScSequencePosition examined) {
  if (examined) unexamined_ = read_tail_.Absolute() - examined.Absolute();
  if (consumed) {
    const int64_t left = read_tail_.Absolute() - consumed.Absolute();
    unexamined_ = std::min(unexamined_, left);
    // The end of one segment and the start of the next are the same place; taking the tail's form
    // lets the loop drop the earlier segment too.
    if (left == 0) consumed = read_tail_;
    while (segments_.front().get() != consumed.Segment) DropFirstSegment();
    read_head_ = consumed;

    // The writer may hold a span into the last block, or have bytes there that End does not count
    // yet. Otherwise even a partly used block goes back once drained.
    const bool being_written = segments_.size() == 1 && (writing_ || buffered_ > 0);
    if (consumed.Index == consumed.Segment->End() && !being_written) {
      read_head_ = {consumed.Segment->Next(), 0};
      if (read_tail_.Segment == consumed.Segment) read_tail_ = read_head_;
      if (!read_head_) room_ = {};
      DropFirstSegment();
    }
  }
  return unexamined_ == 0;
}

void TScPipeBuffer::DropFirstSegment() {
  // The block returns to the pool at once, so a spare segment holds none.
  segments_.front()->ResetMemory();
  if (spare_segments_.Count() < kMaxSpareSegments) {
    spare_segments_.Push(std::move(segments_.front()));
  }
  segments_.pop_front();
}

void TScPipeBuffer::Clear() {
  segments_.clear();
  read_head_ = read_tail_ = {};
  writing_ = false;
  room_ = {};
  unexamined_ = buffered_ = unflushed_ = 0;
}

}  // namespace xelvantis
