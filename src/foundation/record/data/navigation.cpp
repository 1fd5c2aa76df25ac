// TData: position, bookmarks by record number, and events.

#include "foundation/record/data.h"
#include "foundation/record/data/comparison.h"

namespace xelvantis {

void TData::SetToBegin() {
  bof_ = true;
  eof_ = false;
}

void TData::SetToEnd() {
  eof_ = true;
  bof_ = false;
}

TRecBookmark TData::GetBookmark() { return {.Order = GetRecordNo()}; }

void TData::SetToBookmark(const TRecBookmark* bookmark) {
  if (TData::BookmarkValid(bookmark)) SetRecordNo(bookmark->Order);
}

bool TData::BookmarkValid(const TRecBookmark* bookmark) {
  return bookmark != nullptr && bookmark->Order != -1;
}

int TData::CompareBookmarks(const TRecBookmark* first, const TRecBookmark* second) {
  if (first == nullptr || second == nullptr) return Order(first == nullptr, second == nullptr);
  return Order(first->Order, second->Order);
}

void TData::SetCachedUpdates(bool value) {
  if (value == CachedUpdates()) return;
  if (CachedUpdates()) CancelUpdates();
  shared_->CachedUpdates = value;
  SetFilterItemTypes({isUnmodified, isUpdated, isAppended});
}

void TData::DoInsertRecord(uint8_t* /*record*/) {
  if (OnInsertRecord) OnInsertRecord();
}

void TData::DoUpdateRecord(uint8_t* /*record*/) {
  if (OnUpdateRecord) OnUpdateRecord();
}

void TData::DoDeleteRecord() {
  if (OnDeleteRecord) OnDeleteRecord();
}

void TData::DoApplyRecord(TUpdateRecKind kind, TUpdateRecAction& action, bool last_item) {
  if (OnApplyRecord) OnApplyRecord(kind, action, last_item);
}

void TData::DoAfterRevertRecord() {
  if (OnAfterRevertRecord) OnAfterRevertRecord();
}

void TData::DoAfterApplyUpdates() {
  if (OnAfterApplyUpdates) OnAfterApplyUpdates();
}

void TData::DoBeforeCancelUpdates() {
  if (OnBeforeCancelUpdates) OnBeforeCancelUpdates();
}

void TData::DoApplyUpdatesDone() {
  if (OnApplyUpdatesDone) OnApplyUpdatesDone();
}

}  // namespace xelvantis
