#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "foundation/record/block_manager.h"

namespace xelvantis {

// Items as one array that is kept in pieces, so that putting an item in or taking one out moves
// the pointers of one piece and the starts of the pieces after it, not the whole array. Positions
// count from 0 across the pieces. The items are borrowed.
class TItemSequence {
 public:
  size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  void clear();
  // Takes the items in their order.
  void assign(const std::vector<TItemHeader*>& items);
  void push_back(TItemHeader* item) { insert(size_, item); }

  // REQUIRES: at < size().
  TItemHeader* operator[](size_t at) const {
    const size_t piece = Locate(at);
    return pieces_[piece][at - starts_[piece]];
  }
  // REQUIRES: at <= size().
  void insert(size_t at, TItemHeader* item);
  // REQUIRES: at < size().
  void erase(size_t at);
  // The position of `item`, or size() when it is not there. Looks at every item before it.
  size_t find(const TItemHeader* item) const;

  // The first position in [begin, end) at which `holds` is false, where it is true of every item
  // before that point and false of every item after it, as std::partition_point.
  template <class Predicate>
  size_t partition_point(size_t begin, size_t end, Predicate holds) const {
    if (begin >= end) return begin;
    const size_t first = Locate(begin);
    // The last piece up to the one of `end - 1` whose first item still holds.
    size_t low = first + 1;
    size_t high = Locate(end - 1) + 1;
    while (low < high) {
      const size_t middle = low + (high - low) / 2;
      if (holds(fronts_[middle])) {
        low = middle + 1;
      } else {
        high = middle;
      }
    }
    const size_t piece = low - 1;
    const std::vector<TItemHeader*>& items = pieces_[piece];
    const size_t start = starts_[piece];
    // Halving, with the records of both possible next steps loaded meanwhile.
    size_t first_index = std::max(begin, start) - start;
    size_t count = std::min(end - start, items.size()) - first_index;
    while (count > 0) {
      const size_t half = count / 2;
      const size_t right = count - half - 1;
      if (half > 0) __builtin_prefetch(items[first_index + half / 2]->Record());
      if (right > 0) __builtin_prefetch(items[first_index + half + 1 + right / 2]->Record());
      if (holds(items[first_index + half])) {
        first_index += half + 1;
        count -= half + 1;
      } else {
        count = half;
      }
    }
    return start + first_index;
  }

  // The number of items before position `at` that `counted` takes, and the position of the item
  // that `counted` takes after `n` others (size() when there are not so many). Each piece's count
  // is kept until an item goes into or out of the piece, or the caller says with ForgetCount or
  // ForgetCounts that what `counted` says of an item may have changed. The same `counted` must be
  // passed each time.
  // REQUIRES: at < size().
  template <class Counted>
  size_t CountBefore(size_t at, Counted counted) {
    const size_t piece = Locate(at);
    size_t total = 0;
    for (size_t i = 0; i < piece; ++i) total += PieceCount(i, counted);
    const std::vector<TItemHeader*>& items = pieces_[piece];
    for (size_t i = 0; i < at - starts_[piece]; ++i) total += counted(items[i]) ? 1 : 0;
    return total;
  }
  template <class Counted>
  size_t FindCounted(size_t n, Counted counted) {
    for (size_t piece = 0; piece < pieces_.size(); ++piece) {
      const size_t count = PieceCount(piece, counted);
      if (n >= count) {
        n -= count;
        continue;
      }
      const std::vector<TItemHeader*>& items = pieces_[piece];
      for (size_t i = 0; i < items.size(); ++i) {
        if (counted(items[i]) && n-- == 0) return starts_[piece] + i;
      }
      break;
    }
    return size_;
  }
  // REQUIRES: at < size().
  void ForgetCount(size_t at) { counts_[Locate(at)] = kUncounted; }
  void ForgetCounts() {
    counts_stale_ = true;
    has_counts_ = false;
  }
  // Whether any piece's count may be kept, so that there is something to forget.
  bool HasCounts() const { return has_counts_; }

  // Calls `visit` on each item from position `at` to the end, or to the start when not
  // `forward`, and lets it load the header of the item `ahead` places on before its turn.
  // REQUIRES: at < size().
  template <class Visit>
  void ForEachFrom(size_t at, bool forward, Visit visit) const {
    constexpr size_t kAhead = 16;
    size_t piece = Locate(at);
    size_t offset = at - starts_[piece];
    if (forward) {
      for (; piece < pieces_.size(); ++piece, offset = 0) {
        const std::vector<TItemHeader*>& items = pieces_[piece];
        for (size_t i = offset; i < items.size(); ++i) {
          if (i + kAhead < items.size()) __builtin_prefetch(items[i + kAhead]);
          visit(items[i]);
        }
      }
      return;
    }
    for (size_t left = piece + 1; left-- > 0;) {
      const std::vector<TItemHeader*>& items = pieces_[left];
      for (size_t i = (left == piece ? offset : items.size() - 1) + 1; i-- > 0;) {
        if (i >= kAhead) __builtin_prefetch(items[i - kAhead]);
        visit(items[i]);
      }
    }
  }

 private:
  // A piece that grows past kMaxPiece is halved.
  static constexpr size_t kMaxPiece = 512;

  // The piece that holds position `at`; the last one when `at` is size().
  size_t Locate(size_t at) const {
    return static_cast<size_t>(std::upper_bound(starts_.begin(), starts_.end(), at) -
                               starts_.begin()) -
           1;
  }
  void ShiftStarts(size_t after, ptrdiff_t by);
  template <class Counted>
  size_t PieceCount(size_t piece, Counted counted) {
    if (std::exchange(counts_stale_, false)) std::fill(counts_.begin(), counts_.end(), kUncounted);
    if (counts_[piece] == kUncounted) {
      has_counts_ = true;
      counts_[piece] =
          static_cast<size_t>(std::count_if(pieces_[piece].begin(), pieces_[piece].end(), counted));
    }
    return counts_[piece];
  }

  static constexpr size_t kUncounted = SIZE_MAX;

  std::vector<std::vector<TItemHeader*>> pieces_;  // None is empty.
  std::vector<size_t> starts_;                     // The position of each piece's first item.
  std::vector<TItemHeader*> fronts_;               // Each piece's first item, where halving looks.
  std::vector<size_t> counts_;  // What each piece's items count for CountBefore, or kUncounted.
  bool counts_stale_ = false;   // Whether every count in counts_ is to be forgotten.
  bool has_counts_ = false;
  size_t size_ = 0;
};

}  // namespace xelvantis
