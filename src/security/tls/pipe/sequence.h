#pragma once

#include <cstdint>
#include <optional>

#include "runtime/streams/stream.h"
#include "security/tls/pipe/memory.h"

namespace xelvantis {

// A place in a chain of segments. The empty position, which has no segment, is false.
struct TScSequencePosition {
  const TScBufferSegment* Segment = nullptr;
  int64_t Index = 0;

  int64_t Absolute() const { return (Segment ? Segment->RunningIndex() : 0) + Index; }
  explicit operator bool() const { return Segment != nullptr; }
  bool operator==(const TScSequencePosition&) const = default;
};

// A view of the bytes between two positions. It owns nothing and must not outlive the segments. An
// offset, count or position outside it throws ArgumentException.
//
// Of its last segment it looks only at the bytes that it covers, so a writer may go on filling
// that segment on another thread.
class TScReadOnlySequence {
 public:
  // Empty, with empty positions.
  TScReadOnlySequence() = default;
  TScReadOnlySequence(TScSequencePosition start, TScSequencePosition end);

  TScSequencePosition GetStart() const { return start_; }
  TScSequencePosition GetEnd() const { return end_; }
  int64_t GetLength() const { return end_.Absolute() - start_.Absolute(); }
  bool GetIsEmpty() const { return GetLength() == 0; }
  bool GetIsSingleSegment() const { return start_.Segment == end_.Segment; }
  TByteView GetFirst() const { return BytesAt(start_); }

  // A position at the very end of a segment is given as the start of the next.
  TScSequencePosition GetPosition(int64_t offset) const { return GetPosition(offset, start_); }
  TScSequencePosition GetPosition(int64_t offset, TScSequencePosition origin) const;
  // The empty position when the value is absent.
  TScSequencePosition PositionOf(uint8_t value) const;

  // The bytes of one segment, moving `position` to the next; nothing once they are all seen:
  //   for (auto at = sequence.GetStart(); auto bytes = sequence.TryGet(at);) Use(*bytes);
  std::optional<TByteView> TryGet(TScSequencePosition& position) const;

  // An empty position stands for the start.
  TScReadOnlySequence Slice(int64_t start, int64_t count) const;
  TScReadOnlySequence SliceToPosition(int64_t start, TScSequencePosition end) const;
  TScReadOnlySequence SlicePositionCount(TScSequencePosition start, int64_t count) const;
  TScReadOnlySequence SlicePositions(TScSequencePosition start, TScSequencePosition end) const;
  TScReadOnlySequence SliceFromPosition(TScSequencePosition start) const;
  TScReadOnlySequence SliceFrom(int64_t start) const;

  TBytes ToArray() const;

 private:
  // What a walk gives for a place between two segments.
  enum TBoundary { kStartOfNext, kEndOfPrevious };

  static TScReadOnlySequence Between(TScSequencePosition start, TScSequencePosition end);
  TScSequencePosition Checked(TScSequencePosition position) const;
  TByteView BytesAt(TScSequencePosition position) const;
  TScSequencePosition Walk(TScSequencePosition from, int64_t distance, TBoundary boundary,
                           std::string_view argument) const;

  TScSequencePosition start_;
  TScSequencePosition end_;
};

// Reads a sequence as a stream.
class TScReadOnlyStream final : public TStream {
 public:
  explicit TScReadOnlyStream(const TScReadOnlySequence& sequence)
      : sequence_(sequence), position_(sequence.GetStart()) {}

  size_t Read(TByteSpan buffer) override;
  // Always throws.
  size_t Write(TByteView bytes) override;
  // Refuses a negative offset from any origin, and a target beyond the end.
  int64_t Seek(int64_t offset, TSeekOrigin origin) override;
  int64_t Size() override { return sequence_.GetLength(); }

 private:
  TScReadOnlySequence sequence_;
  TScSequencePosition position_;
};

}  // namespace xelvantis
