/*
 * Keeps the item pointers in pieces described by four parallel vectors: the items, the position
 * where each piece starts, its first item and its cached count. A change to the pieces must keep
 * all four in step, because lookups halve over the starts and the first items. Insert and erase
 * reset the counts of just the pieces they touch.
 */
#include "foundation/record/item_sequence.h"

namespace xelvantis {

void TItemSequence::clear() {
  pieces_.clear();
  starts_.clear();
  fronts_.clear();
  counts_.clear();
  counts_stale_ = false;
  has_counts_ = false;
  size_ = 0;
}

void TItemSequence::assign(const std::vector<TItemHeader*>& items) {
  clear();
  // Half full, so that the first insertions split nothing.
  constexpr size_t kFill = kMaxPiece / 2;
  // 600 items make pieces of 256, 256 and 88, with starts 0, 256 and 512.
  for (size_t start = 0; start < items.size(); start += kFill) {
    const auto from = items.begin() + static_cast<ptrdiff_t>(start);
    pieces_.emplace_back(from,
                         from + static_cast<ptrdiff_t>(std::min(kFill, items.size() - start)));
    starts_.push_back(start);
    fronts_.push_back(*from);
    counts_.push_back(kUncounted);
  }
  size_ = items.size();
}

void TItemSequence::ShiftStarts(size_t after, ptrdiff_t by) {
  // A `by` of -1 wraps to the largest size_t, and adding that takes 1 off.
  for (size_t i = after + 1; i < starts_.size(); ++i) starts_[i] += static_cast<size_t>(by);
}

void TItemSequence::insert(size_t at, TItemHeader* item) {
  // Locate needs at least one piece, so the first item makes its own.
  if (pieces_.empty()) {
    pieces_.push_back({item});
    starts_.push_back(0);
    fronts_.push_back(item);
    counts_.push_back(kUncounted);
    size_ = 1;
    return;
  }
  const size_t piece = Locate(at);
  std::vector<TItemHeader*>& items = pieces_[piece];
  items.insert(items.begin() + static_cast<ptrdiff_t>(at - starts_[piece]), item);
  fronts_[piece] = items.front();
  counts_[piece] = kUncounted;
  ++size_;
  ShiftStarts(piece, 1);
  if (items.size() <= kMaxPiece) return;
  // 513 items split into 256 and 257. The upper half's front is read before that half is moved
  // from, and `items` is not used once pieces_ grows, which may move what it refers to.
  const size_t half = items.size() / 2;
  std::vector<TItemHeader*> upper(items.begin() + static_cast<ptrdiff_t>(half), items.end());
  items.resize(half);
  fronts_.insert(fronts_.begin() + static_cast<ptrdiff_t>(piece) + 1, upper.front());
  counts_.insert(counts_.begin() + static_cast<ptrdiff_t>(piece) + 1, kUncounted);
  pieces_.insert(pieces_.begin() + static_cast<ptrdiff_t>(piece) + 1, std::move(upper));
  starts_.insert(starts_.begin() + static_cast<ptrdiff_t>(piece) + 1, starts_[piece] + half);
}

void TItemSequence::erase(size_t at) {
  const size_t piece = Locate(at);
  std::vector<TItemHeader*>& items = pieces_[piece];
  items.erase(items.begin() + static_cast<ptrdiff_t>(at - starts_[piece]));
  --size_;
  ShiftStarts(piece, -1);
  if (!items.empty()) {
    fronts_[piece] = items.front();
    counts_[piece] = kUncounted;
    return;
  }
  // An empty piece would have no first item for fronts_, so it goes from all four vectors.
  pieces_.erase(pieces_.begin() + static_cast<ptrdiff_t>(piece));
  starts_.erase(starts_.begin() + static_cast<ptrdiff_t>(piece));
  fronts_.erase(fronts_.begin() + static_cast<ptrdiff_t>(piece));
  counts_.erase(counts_.begin() + static_cast<ptrdiff_t>(piece));
}

size_t TItemSequence::find(const TItemHeader* item) const {
  for (size_t piece = 0; piece < pieces_.size(); ++piece) {
    const std::vector<TItemHeader*>& items = pieces_[piece];
    const auto found = std::find(items.begin(), items.end(), item);
    if (found != items.end()) return starts_[piece] + static_cast<size_t>(found - items.begin());
  }
  return size_;
}

}  // namespace xelvantis
