/*
 * Cuts, searches and copies out a byte range that lies across a chain of linked segments.
 * Positions are ordered by absolute offset, so the border between two segments has two spellings;
 * Walk picks one of them, while Checked and Between reconcile them. BytesAt checks an index
 * against the segment's memory, and Walk and TryGet get their views from it. The stream keeps its
 * own copy of the sequence and reads through TryGet.
 */
#include "security/tls/pipe/sequence.h"

#include <algorithm>

#include "crypto/error.h"
#include "foundation/base/errors.h"
#include "security/tls/pipe/messages.h"

namespace xelvantis {

TScReadOnlySequence::TScReadOnlySequence(TScSequencePosition start, TScSequencePosition end)
    : start_(start), end_(end) {
  if (!start || !end || start.Index < 0 || end.Index < 0) throw ArgumentException();
}

TScReadOnlySequence TScReadOnlySequence::Between(TScSequencePosition start,
                                                 TScSequencePosition end) {
  if (!start) return {};
  // The start of one segment and the end of the one before it are the same place.
  const bool reversed = start.Segment != end.Segment && start.Absolute() == end.Absolute();
  // Such a slice is empty, and both its ends become `end`. Given {B, 0} to {A, 10}, where B
  // follows a 10-byte A, a walk from B would never meet A, its last segment.
  return {reversed ? end : start, end};
}

TScSequencePosition TScReadOnlySequence::Checked(TScSequencePosition position) const {
  if (!position) return start_;
  if (!start_ || position.Index < 0 || position.Absolute() < start_.Absolute() ||
      position.Absolute() > end_.Absolute() ||
      (GetIsSingleSegment() && position.Segment != start_.Segment)) {
    throw ArgumentException(kPositionOutOfRange);
  }
  // Swaps another spelling of the end for end_ itself, since walks stop at its segment. With end_
  // at {B, 5} and C following a 5-byte B, {C, 0} becomes {B, 5}.
  return position.Absolute() == end_.Absolute() ? end_ : position;
}

TByteView TScReadOnlySequence::BytesAt(TScSequencePosition position) const {
  if (!position) return {};
  const TScMemoryRef block = position.Segment->AvailableMemory();
  const int64_t end = position.Segment == end_.Segment ? end_.Index : position.Segment->End();
  // An index equal to the end is allowed and gives an empty view. The last test catches memory
  // shorter than the end recorded for it, before subspan asks for those bytes.
  if (position.Index < 0 || position.Index > end || end > std::ssize(block)) {
    throw ArgumentException(kPositionOutOfRange);
  }
  return block.subspan(position.Index, end - position.Index);
}

// `argument` names the distance when it overruns a walk that starts in the last segment.
TScSequencePosition TScReadOnlySequence::Walk(TScSequencePosition from, int64_t distance,
                                              TBoundary boundary, std::string_view argument) const {
  // With segments A of 10 bytes and B of 5, a distance of 12 from the start of A uses up 10 and
  // ends at {B, 2}. A distance of 10 ends at {A, 10} for kEndOfPrevious and at {B, 0} for
  // kStartOfNext.
  while (from.Segment != end_.Segment) {
    // The chain ran out before the last segment was met, as it does for an origin that lies after
    // it.
    if (!from) throw ArgumentException();
    const int64_t rest = std::ssize(BytesAt(from));
    if (distance < rest || (distance == rest && boundary == kEndOfPrevious)) break;
    distance -= rest;
    from = {from.Segment->Next(), 0};
    argument = {};
  }
  if (distance > std::ssize(BytesAt(from))) throw ArgumentException(argument);
  return {from.Segment, from.Index + distance};
}

TScSequencePosition TScReadOnlySequence::GetPosition(int64_t offset,
                                                     TScSequencePosition origin) const {
  if (offset < 0) throw ArgumentException("Offset");
  return Walk(origin, offset, kStartOfNext, "Offset");
}

TScSequencePosition TScReadOnlySequence::PositionOf(uint8_t value) const {
  for (TScSequencePosition next = start_; next;) {
    // TryGet moves `next` on, so the start of the searched view is kept here. The index counts
    // from it: found at 2 in a view from {A, 3}, the byte is at {A, 5}.
    const TScSequencePosition at = next;
    const int64_t index = TScMemoryRefHelper::IndexOf(*TryGet(next), value);
    if (index >= 0) return {at.Segment, at.Index + index};
  }
  return {};
}

std::optional<TByteView> TScReadOnlySequence::TryGet(TScSequencePosition& position) const {
  if (!position) return std::nullopt;
  const TByteView bytes = BytesAt(position);
  // The last segment leaves an empty position, which ends the caller's loop on the next call.
  if (position.Segment == end_.Segment) {
    position = {};
  } else if (position.Segment->Next()) {
    position = {position.Segment->Next(), 0};
  } else {
    throw InvalidOperationException(kEndPositionNotReached);
  }
  return bytes;
}

TScReadOnlySequence TScReadOnlySequence::Slice(int64_t start, int64_t count) const {
  if (start < 0 || count < 0) throw ArgumentException("Start, Count");
  // The start prefers the next segment and the end the previous one, so a slice that has bytes
  // covers some of both its first and its last segment.
  const TScSequencePosition begin = Walk(start_, start, kStartOfNext, "Start");
  return Between(begin, Walk(begin, count, kEndOfPrevious, "Count"));
}

TScReadOnlySequence TScReadOnlySequence::SliceToPosition(int64_t start,
                                                         TScSequencePosition end) const {
  if (start < 0) throw ArgumentException("Start");
  // Checked takes an empty position without looking at its index, hence the test here.
  if (end.Index < 0) throw ArgumentException("EndPos");
  const TScReadOnlySequence head = Between(start_, Checked(end));
  // Walk drops the argument's name once it has left the first segment, so the overrun is reported
  // here.
  if (start > head.GetLength()) throw ArgumentException("Start");
  return head.SliceFrom(start);
}

TScReadOnlySequence TScReadOnlySequence::SlicePositionCount(TScSequencePosition start,
                                                            int64_t count) const {
  if (count < 0) throw ArgumentException("Count");
  if (start.Index < 0) throw ArgumentException("Start");
  start = Checked(start);
  if (count > end_.Absolute() - start.Absolute()) throw ArgumentException("Count");
  return Between(start, Walk(start, count, kEndOfPrevious, "Count"));
}

TScReadOnlySequence TScReadOnlySequence::SlicePositions(TScSequencePosition start,
                                                        TScSequencePosition end) const {
  start = Checked(start);
  end = Checked(end);
  if (start.Absolute() > end.Absolute()) throw ArgumentException(kPositionOutOfRange);
  return Between(start, end);
}

TScReadOnlySequence TScReadOnlySequence::SliceFromPosition(TScSequencePosition start) const {
  return Between(Checked(start), end_);
}

TScReadOnlySequence TScReadOnlySequence::SliceFrom(int64_t start) const {
  if (start < 0) throw ArgumentException("Start");
  return start == 0 ? *this : Between(GetPosition(start), end_);
}

TBytes TScReadOnlySequence::ToArray() const {
  TBytes all;
  // The constructor doesn't compare its two positions, so the length is held at zero or above
  // before it becomes a size.
  all.reserve(std::max<int64_t>(GetLength(), 0));
  for (auto at = start_; const auto bytes = TryGet(at);) Append(all, *bytes);
  return all;
}

size_t TScReadOnlyStream::Read(TByteSpan buffer) {
  size_t total = 0;
  // `next` runs ahead while position_ stays on the segment being read, so at the end position_
  // still has an offset for Seek to use. From segments of 10 and 5 bytes, a buffer of 12 takes 10
  // and then 2.
  for (TScSequencePosition next = position_; next && total < buffer.size();) {
    position_ = next;
    const TByteView bytes = *sequence_.TryGet(next);
    const size_t count = std::min(bytes.size(), buffer.size() - total);
    CopyBytes(bytes.first(count), buffer.data() + total);
    position_.Index += static_cast<int64_t>(count);
    total += count;
  }
  return total;
}

size_t TScReadOnlyStream::Write(TByteView /*bytes*/) { throw Exception(kStreamIsReadOnly); }

int64_t TScReadOnlyStream::Seek(int64_t offset, TSeekOrigin origin) {
  if (offset < 0) throw ArgumentException("Offset");
  const int64_t current = position_.Absolute() - sequence_.GetStart().Absolute();
  const int64_t base = origin == soBeginning ? 0 : origin == soCurrent ? current : Size();
  // Compared by subtraction, since base + offset could overflow. At 12 of 15 bytes, 3 more are
  // accepted and 4 refused; from the end, only 0 passes.
  if (offset > Size() - base) throw EScError(sePositionMoreSize);
  if (base + offset != current) position_ = sequence_.GetPosition(base + offset);
  return base + offset;
}

}  // namespace xelvantis
