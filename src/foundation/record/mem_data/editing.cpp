// TMemData: inserting, changing and deleting records.

#include <utility>

#include "foundation/blob/blob.h"
#include "foundation/record/mem_data.h"
#include "foundation/record/messages.h"
#include "runtime/errors/exception.h"
#include "runtime/scope_exit.h"

namespace xelvantis {

// Inserts, changes and deletes the current record, either directly after firing an event or as a
// cached change. Checks and events come before the list is touched, so a refusal leaves it
// unchanged. Visibility is noted before a record or status changes, and PlaceChangedItem then
// compares it with the new state to correct order, count and numbers. PutRecord writes to the
// current item, so the position must be right beforehand.
TItemHeader& TMemData::RequireCurrentItem() const {
  Require(current_item_ != nullptr, kNoCurrentRecord);
  return *current_item_;
}

void TMemData::GetEditedRecord(uint8_t* record) {
  BlockManager().GetRecord(&RequireCurrentItem(), record);
}

// Lets a filter text that cannot judge the record fail before anything has changed.
void TMemData::CheckFilterable(uint8_t* record) {
  if (GetFilterExpressionRoot() == nullptr) return;
  const bool was_updating = std::exchange(updating_, false);
  const TScopeExit restore([&] {
    updating_ = was_updating;
    eval_rec_buf_ = nullptr;
  });
  // The verdict is ignored: a record that the filter hides may still be stored, and only an
  // exception stops the edit.
  FiltersAccept(record);
}

void TMemData::PutRecord(TRecordRefs&& record) {
  TItemHeader& item = RequireCurrentItem();
  // Visibility may change with the new values, which would make cached record numbers wrong.
  // Sorting and counting are left to PlaceChangedItem, which the callers here run next.
  store_->RecordNoCache.clear();
  ForgetVisibility(&item);
  BlockManager().PutRecord(&item, record.Record());
}

void TMemData::RefreshCurrentRecord(TRecordRefs&& record) {
  TItemHeader* item = &RequireCurrentItem();
  const bool was_visible = !OmitItem(item);
  RemoveCacheItem(item);
  FreeCopy(item->Rollback);
  item->Rollback = nullptr;
  item->Status = isUnmodified;
  item->UpdateResult = urNone;
  PutRecord(std::move(record));
  PlaceChangedItem(item, was_visible);
}

// Brings the order, the count and the numbers in line with an item's new record or status.
void TMemData::PlaceChangedItem(TItemHeader* item, bool was_visible) {
  const bool moved = MoveSortedItem(item);
  const bool toggled = CountVisibilityChange(item, was_visible);
  // A visible item that moved upsets the numbers at both its old and new place. A hidden one had
  // no number, so if it now shows, renumbering around its new place is enough.
  if (moved && was_visible) {
    ReorderItems(nullptr, roFull);
  } else if (toggled) {
    ReorderItems(item, was_visible ? roDelete : roInsert);
  }
}

void TMemData::AppendRecord(TRecordRefs&& record) {
  // Checked before SetToEnd, so that a refused append does not move the position.
  Require(AcceptsRecords(), kRecordSetIsClosed);
  SetToEnd();
  InsertRecord(std::move(record));
}

void TMemData::InsertRecord(TRecordRefs&& record) {
  Require(AcceptsRecords(), kRecordSetIsClosed);
  CheckFilterable(record.Record());
  if (!CachedUpdates()) DoInsertRecord(record.Record());
  LinkNewRecord(std::move(record), CachedUpdates());
}

void TMemData::LinkNewRecord(TRecordRefs&& record, bool cache) {
  // Checked again here because InternalInsert comes in directly and an event handler may have
  // closed the record set.
  Require(AcceptsRecords(), kRecordSetIsClosed);
  TItemHeader* item = InsertItem();
  // PutRecord writes to the current record, so the new item must become current first.
  current_item_ = item;
  bof_ = eof_ = false;
  uint8_t* buffer = record.Record();
  PutRecord(std::move(record));
  ForEachBlob(buffer, &TBlob::Commit);
  // The status is set before PlaceChangedItem, which decides whether the item shows.
  if (cache) {
    item->Status = isAppended;
    AddCacheItem(item);
  }
  PlaceChangedItem(item, /*was_visible=*/false);
}

void TMemData::UpdateRecord(TRecordRefs&& record) {
  RequireCurrentItem();
  CheckFilterable(record.Record());
  if (!CachedUpdates()) DoUpdateRecord(record.Record());
  // Fetched again, since the event handler may have moved the position or removed the record.
  TItemHeader* item = &RequireCurrentItem();
  const bool was_visible = !OmitItem(item);
  // Must precede PutRecord: it copies the item as the rollback record, which would otherwise hold
  // the new values.
  if (CachedUpdates()) MarkUpdated(item);
  updating_ = false;
  PutRecord(std::move(record));
  PlaceChangedItem(item, was_visible);
}

void TMemData::PostRecord(TRecordRefs&& record) {
  if (!FilterFunc) return TData::PostRecord(std::move(record));
  {
    // FilterFunc must not hide the record while it is being replaced.
    TFilterFunc filter = std::exchange(FilterFunc, nullptr);
    const TScopeExit restore([&] { FilterFunc = std::move(filter); });
    TData::PostRecord(std::move(record));
  }
  // Without remembered answers the earlier visibility is unknown, so everything is renumbered.
  if (NoFilterCache()) return ReorderItems(nullptr, roFull);
  if (current_item_ != nullptr) PlaceChangedItem(current_item_, !OmitItem(current_item_));
}

void TMemData::DeleteRecord() {
  // Tries to fetch a successor first, so that the position has somewhere to go when the last item
  // is deleted.
  if (&RequireCurrentItem() == GetLastItem()) FetchNext(false);
  TItemHeader* item = &RequireCurrentItem();
  if (!CachedUpdates()) {
    CheckFetched(item->Record(), false);
    DoDeleteRecord();
    RemoveRecord();
  } else if (item->Status == isAppended && item->UpdateResult != urApplied) {
    // An insert that was not applied simply disappears. Once applied, it takes the branch below
    // and stays cached as a delete.
    RemoveAndRenumber(item);
  } else if (item->Status != isDeleted) {
    MarkDeleted(item);
  }
}

void TMemData::RemoveRecord() {
  TItemHeader* item = &RequireCurrentItem();
  // Read first, because reverting a cached insert already removes and frees the item.
  const bool was_appended = item->Status == isAppended;
  RevertRecord();
  if (!was_appended) RemoveAndRenumber(item);
}

void TMemData::RemoveAndRenumber(TItemHeader* item) {
  const bool was_visible = !OmitItem(item);
  TItemHeader* follower = item->Next;
  RemoveItem(item);
  // A hidden item had no share in the count or the numbers.
  if (!was_visible) return SyncClones();
  AddToRecordCount(-1);
  ReorderItems(follower, roDelete);
}

void TMemData::MarkUpdated(TItemHeader* item) {
  AddCacheItem(item);
  // An insert not yet applied stays an insert: adding A and changing it to B is one insert of B,
  // without a rollback. Otherwise the first rollback is kept through further edits.
  if (item->Status != isAppended || item->UpdateResult == urApplied) {
    if (item->Rollback == nullptr) item->Rollback = CopyItem(item);
    item->Status = isUpdated;
    DetachOldBlobs(item);
  }
  item->UpdateResult = urNone;
}

void TMemData::MarkDeleted(TItemHeader* item) {
  const bool was_visible = !OmitItem(item);
  TItemHeader* follower = item->Next;
  AddCacheItem(item);
  const bool moved = item->Rollback != nullptr && RevertItem(item);
  item->Status = isDeleted;
  item->UpdateResult = urNone;
  if (!moved) return PlaceChangedItem(item, was_visible);

  // The old values took the item elsewhere; the position stays where the record was.
  if (follower == nullptr) {
    current_item_ = GetLastItem();
  } else {
    // Takes the item that closed the gap. If B in A, B, C returns to the front, giving B, A, C,
    // the old follower is C and the position becomes A, second as B was.
    current_item_ = follower->Prev != nullptr ? follower->Prev : follower;
  }
  ForgetVisibility(item);
  ReorderItems(nullptr, roFull);
}

}  // namespace xelvantis
