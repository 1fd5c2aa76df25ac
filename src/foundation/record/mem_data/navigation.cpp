// TMemData: the position and bookmarks.

#include <algorithm>
#include <cstdlib>

#include "foundation/record/data/comparison.h"
#include "foundation/record/mem_data.h"

namespace xelvantis {

void TMemData::SetToBegin() {
  current_item_ = nullptr;
  bof_ = true;
  if (GetFirstItem() != nullptr) eof_ = false;
}

void TMemData::SetToEnd() {
  current_item_ = nullptr;
  eof_ = true;
  if (GetFirstItem() != nullptr) bof_ = false;
}

bool TMemData::SetToItem(TItemHeader* item) {
  if (!IsListed(item)) return false;
  current_item_ = item;
  bof_ = eof_ = false;
  return true;
}

// The first visible item from `item` on, in the given direction.
TItemHeader* TMemData::VisibleFrom(TItemHeader* item, bool forward) {
  while (item != nullptr && OmitItem(item)) item = forward ? item->Next : item->Prev;
  return item;
}

void TMemData::MoveTo(TItemHeader* item, bool forward, uint8_t* record) {
  current_item_ = VisibleFrom(item, forward);
  if (current_item_ == nullptr) return forward ? TMemData::SetToEnd() : TMemData::SetToBegin();
  bof_ = eof_ = false;
  if (record != nullptr) BlockManager().GetRecord(current_item_, record);
}

void TMemData::GetNextRecord(uint8_t* record) {
  if (GetEof()) return;
  MoveTo(current_item_ != nullptr ? current_item_->Next : GetFirstItem(), /*forward=*/true, record);
}

void TMemData::GetPriorRecord(uint8_t* record) {
  if (GetBof()) return;
  MoveTo(current_item_ != nullptr ? current_item_->Prev : GetLastItem(), /*forward=*/false, record);
}

void TMemData::GetRecord(uint8_t* record) {
  if (GetBof() || GetEof()) return;
  if (OmitItem(current_item_)) return GetNextRecord(record);
  BlockManager().GetRecord(current_item_, record);
}

int TMemData::GetRecordNo() {
  if (current_item_ == nullptr || current_item_->FilterResult == fsOmitted) return 0;
  if (NumbersArePlaces()) {
    const size_t at = OrderedIndex(current_item_);
    if (at < store_->Ordered.size()) {
      store_->OrderedHint = at;
      if (OmitItem(current_item_)) return 0;
      if (NoneHidden()) return static_cast<int>(at) + 1;
      return static_cast<int>(store_->Ordered.CountBefore(at, IsVisible())) + 1;
    }
  }
  RefreshNumbers();
  return current_item_->Order + RecordNoOffset();
}

// Whether the numbers that changes have left for later can be read from the indexed array
// instead: an item's number is then its place, found from the starts of the array's pieces by
// halving, less the hidden items before it, which each piece counts once until it changes.
// Appends that each read a number so cost no renumbering.
bool TMemData::NumbersArePlaces() const {
  const TStore& store = *store_;
  return store.NumbersStale && store.InOrder && !store.OrderedStale && !NoFilterCache();
}

// Whether every listed item is visible, so that places need no counting.
bool TMemData::NoneHidden() const {
  return static_cast<size_t>(GetRecordCount()) == store_->Ordered.size();
}

// Tells the indexed array that whether the item is visible is to be found again.
void TMemData::ForgetVisibility(TItemHeader* item) {
  item->FilterResult = fsNotChecked;
  if (!store_->InOrder || store_->OrderedStale || !store_->Ordered.HasCounts()) return;
  if (const size_t at = GuessOrderedIndex(item); at < store_->Ordered.size()) {
    store_->Ordered.ForgetCount(at);
  } else {
    store_->Ordered.ForgetCounts();
  }
}

// Whichever of the first, the current and the last visible item is nearest to the number.
TItemHeader* TMemData::WalkStart(int record_no, TItemHeader* last_visible) {
  const auto distance = [&](const TItemHeader* item) {
    return std::abs(int64_t{item->Order} + RecordNoOffset() - record_no);
  };
  TItemHeader* start = last_visible;
  if (!OmitItem(current_item_) && distance(current_item_) <= distance(start)) start = current_item_;
  return distance(start) > record_no ? VisibleFrom(GetFirstItem(), /*forward=*/true) : start;
}

void TMemData::SetRecordNo(int record_no) {
  if (record_no <= 0) return;
  if (const auto& cache = store_->RecordNoCache; !cache.empty()) {
    if (static_cast<size_t>(record_no) > cache.size()) return TMemData::SetToEnd();
    return MoveTo(cache[record_no - 1], /*forward=*/true, nullptr);
  }
  if (NumbersArePlaces()) {
    TItemSequence& ordered = store_->Ordered;
    const size_t wanted = static_cast<size_t>(record_no) - 1;
    const size_t at =
        NoneHidden() ? std::min(wanted, ordered.size()) : ordered.FindCounted(wanted, IsVisible());
    if (at < ordered.size()) {
      store_->OrderedHint = at;
      return MoveTo(ordered[at], /*forward=*/true, nullptr);
    }
  }
  TItemHeader* item = VisibleFrom(GetLastItem(), /*forward=*/false);
  if (item == nullptr) return;
  RefreshNumbers();

  item = WalkStart(record_no, item);
  const bool forward = item->Order + RecordNoOffset() < record_no;
  while (item != nullptr && (OmitItem(item) || item->Order + RecordNoOffset() != record_no)) {
    if (!forward || item->Next != nullptr) {
      item = forward ? item->Next : item->Prev;
      continue;
    }
    // A forward-only driver fetches into the block that holds `item`.
    const uint64_t freed_count = BlockManager().FreedCount();
    if (!FetchNext(false)) return;
    item = BlockManager().IsUsedSince(item, freed_count) ? item->Next : GetFirstItem();
  }
  if (item != nullptr) MoveTo(item, forward, nullptr);
}

void TMemData::FillRecordNoCache() {
  if (!store_->RecordNoCache.empty()) return;
  std::vector<TItemHeader*> visible;
  for (TItemHeader* item = GetFirstItem(); item != nullptr; item = item->Next) {
    if (!OmitItem(item)) visible.push_back(item);
  }
  store_->RecordNoCache = std::move(visible);
}

TRecBookmark TMemData::GetBookmark() {
  return {.RefreshIteration = GetRefreshIteration(),
          .Item = current_item_,
          .Order = current_item_ != nullptr ? GetRecordNo() : -1,
          .FreedCount = BlockManager().FreedCount()};
}

// The bookmark's item, if that still holds the same record.
TItemHeader* TMemData::BookmarkedItem(const TRecBookmark* bookmark) const {
  const bool is_live = bookmark != nullptr && bookmark->RefreshIteration == GetRefreshIteration() &&
                       BlockManager().IsUsedSince(bookmark->Item, bookmark->FreedCount);
  return is_live ? bookmark->Item : nullptr;
}

void TMemData::SetToBookmark(const TRecBookmark* bookmark) {
  if (!SetToItem(BookmarkedItem(bookmark))) TData::SetToBookmark(bookmark);
}

bool TMemData::BookmarkValid(const TRecBookmark* bookmark) {
  if (TItemHeader* item = BookmarkedItem(bookmark)) return !OmitItem(item);
  return TData::BookmarkValid(bookmark) && bookmark->Order <= GetRecordCount();
}

int TMemData::CompareBookmarks(const TRecBookmark* first, const TRecBookmark* second) {
  const TItemHeader* a = BookmarkedItem(first);
  const TItemHeader* b = BookmarkedItem(second);
  if (a == nullptr || b == nullptr) return TData::CompareBookmarks(first, second);
  RefreshNumbers();
  return Order(int{a->Order}, int{b->Order});
}

}  // namespace xelvantis
