// TMemData: changes that stay local until they are applied, committed or cancelled.

#include <algorithm>
#include <utility>

#include "foundation/blob/blob.h"
#include "foundation/record/mem_data.h"
#include "runtime/errors/exception.h"
#include "runtime/scope_exit.h"

namespace xelvantis {
namespace {

// Carries locally cached changes through applying, committing, cancelling and restoring. An item's
// Rollback holds the values a cancel returns to, while its cache entry's OldItem holds those from
// before the first applied update, which RestoreUpdates brings back. ApplyUpdates offers a
// snapshot of the cache to the apply event and records the results; applied entries stay cached
// until CommitUpdates drops them. Copies share BLOBs with the live record by reference count, so
// old content must be detached before a changed BLOB is committed.
TUpdateRecKind KindOfChange(TItemStatus status) {
  Require(status != isUnmodified);
  if (status == isUpdated) return ukUpdate;
  return status == isAppended ? ukInsert : ukDelete;
}

TBlob* BlobIn(TItemHeader* item, const TFieldDesc& field) {
  if (item == nullptr || !field.IsBlob() || !field.IsStored()) return nullptr;
  return static_cast<TBlob*>(GetSharedObject(field.ValuePtr(item->Record())));
}

// Makes the item's slot refer to `blob` in place of the BLOB that it holds.
void ReplaceBlob(TItemHeader* item, const TFieldDesc& field, TBlob& blob) {
  // Read before the slot is overwritten, and released only after the new reference is taken. The
  // caller must know that the slot holds a BLOB, as the old pointer is used without a check.
  TBlob* old_blob = BlobIn(item, field);
  PutSharedObject(field.ValuePtr(item->Record()), blob.AddRef());
  old_blob->Release();
}

void MarkUnmodified(TItemHeader* item) {
  item->Status = isUnmodified;
  item->UpdateResult = urNone;
  item->FilterResult = fsNotChecked;
}

}  // namespace

TMemData::TCacheItem* TMemData::FindCacheItem(TItemHeader* item) const {
  const auto found = store_->CacheIndex.find(item);
  return found != store_->CacheIndex.end() ? &*found->second : nullptr;
}

void TMemData::AddCacheItem(TItemHeader* item) {
  // An item that is changed again keeps its first place, which fixes the order in which changes
  // are offered.
  if (FindCacheItem(item) != nullptr) return;
  store_->CacheIndex.emplace(item, store_->Cache.insert(store_->Cache.end(), TCacheItem{item}));
}

void TMemData::RemoveCacheItem(TItemHeader* item) {
  const auto node = store_->CacheIndex.extract(item);
  if (node.empty()) return;
  // The entry owns OldItem only. Rollback belongs to the item, so callers free or use that
  // themselves.
  FreeCopy(node.mapped()->OldItem);
  store_->Cache.erase(node.mapped());
}

// An unlisted item with the same record and references of its own.
TItemHeader* TMemData::CopyItem(TItemHeader* source) {
  TItemHeader* copy = NewItem();
  BlockManager().CopyRecord(source, copy);
  // The byte copy duplicates references without counting them. This counts them, so that FreeCopy
  // can later release the copy's values without taking them from the source.
  AddRefStoredValues(copy->Record(), /*create_missing=*/false);
  return copy;
}

void TMemData::FreeCopy(TItemHeader* copy) {
  if (copy == nullptr) return;
  FreeStoredValues(copy->Record(), /*with_blobs=*/true);
  BlockManager().FreeItem(copy);
}

// The item's older copies share its BLOBs. Where one has changed, they get the old content.
void TMemData::DetachOldBlobs(TItemHeader* item) {
  // The item needs a cache entry by now, because OldItem is read through it below; MarkUpdated
  // adds the entry before it calls this.
  if (!HasBlobFields()) return;
  for (const auto& field : Fields()) {
    TBlob* live = BlobIn(item, *field);
    if (live == nullptr || !live->CanRollback()) continue;
    {
      const TRollbackView view(*live, /*enabled=*/true);
      const auto old_blob = MakeRef<TBlob>(live->IsUnicode());
      old_blob->SetDataFrom(*live);
      for (TItemHeader* copy : {item->Rollback, FindCacheItem(item)->OldItem}) {
        if (BlobIn(copy, *field) == live) ReplaceBlob(copy, *field, *old_blob);
      }
    }
    // Comes after the copies have received their own BLOB, since committing gives up the content
    // they still need.
    live->Commit();
  }
}

// Gives the item its rollback record. Returns whether that moved it in the sort order.
bool TMemData::RevertItem(TItemHeader* item) {
  TItemHeader* rollback = item->Rollback;
  // Callers may hold the live BLOB objects, so those stay and take the old content.
  for (const auto& field : Fields()) {
    TBlob* live = BlobIn(item, *field);
    TBlob* old_blob = BlobIn(rollback, *field);
    if (live == nullptr || old_blob == nullptr || live == old_blob) continue;
    if (old_blob->RefCount() == 1 && old_blob->IsUnicode() == live->IsUnicode()) {
      live->SetDataFrom(*old_blob);
    } else {
      live->Assign(*old_blob);
    }
    live->Commit();
    // Now the rollback record refers to the live BLOB too, raising a count of 1 to 2. Freeing the
    // item's values brings it back to 1, and the byte copy hands that reference to the item. That
    // is why the rollback item is freed without releasing its values.
    ReplaceBlob(rollback, *field, *live);
  }
  FreeStoredValues(item->Record(), /*with_blobs=*/true);
  BlockManager().CopyRecord(rollback, item);
  BlockManager().FreeItem(rollback);
  item->Rollback = nullptr;
  return MoveSortedItem(item);
}

// Keeps the count right, and leaves the numbers to the caller.
void TMemData::CancelItem(TItemHeader* item) {
  // Asked first, because the steps below change the status and values that visibility depends on.
  const bool was_visible = !OmitItem(item);
  RemoveCacheItem(item);
  if (item->Status == isAppended) {
    // An insert has no earlier state, so the record itself goes. The item is freed here and must
    // not be read again.
    RemoveItem(item);
    if (was_visible) AddToRecordCount(-1);
    return;
  }
  if (item->Rollback != nullptr) RevertItem(item);
  MarkUnmodified(item);
  CountVisibilityChange(item, was_visible);
}

void TMemData::RevertRecord() {
  if (FindCacheItem(current_item_) == nullptr) return;
  CancelItem(current_item_);
  ReorderItems(nullptr, roFull);
  DoAfterRevertRecord();
}

void TMemData::CancelUpdates() {
  if (store_->Cache.empty()) return;
  DoBeforeCancelUpdates();
  RunThenFinish(
      [this] {
        // CancelItem erases the entry it handles, so the front is read afresh each time and the
        // loop ends with an empty cache. Numbers wait for the single full pass afterwards.
        while (!store_->Cache.empty()) {
          CancelItem(store_->Cache.front().Item);
          DoAfterRevertRecord();
        }
      },
      [this] { ReorderItems(nullptr, roFull); });
}

TItemStatus TMemData::GetUpdateStatus() const {
  return current_item_ != nullptr ? current_item_->Status : isUnmodified;
}

TUpdateRecAction TMemData::GetUpdateResult() const {
  return current_item_ != nullptr ? current_item_->UpdateResult : urNone;
}

bool TMemData::GetUpdatesPending() const {
  // A filled cache is not enough to go by, as applied entries stay in it until they are committed.
  // Skipped and failed ones still count as pending.
  return std::any_of(store_->Cache.begin(), store_->Cache.end(),
                     [](const TCacheItem& entry) { return entry.Item->UpdateResult != urApplied; });
}

bool TMemData::HasUpdatedOrDeletedRecords() const {
  return std::any_of(store_->Cache.begin(), store_->Cache.end(), [](const TCacheItem& entry) {
    return entry.Item->Status != isAppended && entry.Item->UpdateResult != urApplied;
  });
}

void TMemData::GetOldRecord(uint8_t* record) {
  // Moving on writes the next record into the buffer and may reach the end, hence the second look
  // at the position. The old values then overwrite what was written.
  if (current_item_ != nullptr && OmitItem(current_item_)) GetNextRecord(record);
  if (current_item_ == nullptr) return;
  TItemHeader* rollback = current_item_->Rollback;
  BlockManager().GetRecord(rollback != nullptr ? rollback : current_item_, record);
}

// Only the pointers are kept, so the buffers must outlive the applying that uses them. Without a
// new buffer ApplyItem allocates one; without an old buffer the old values are not supplied.
void TMemData::SetCacheRecBuf(uint8_t* new_record, uint8_t* old_record) {
  new_cache_rec_buf_ = new_record;
  old_cache_rec_buf_ = old_record;
}

void TMemData::ApplyUpdates(TUpdateRecKinds kinds) {
  if (!CachedUpdates()) return;
  // ApplyEntries moves the position to each entry it offers. When it throws, the restoring below
  // is skipped, so the position stays on the failed record.
  const TRecBookmark position = GetBookmark();
  ApplyEntries(kinds);
  DoApplyUpdatesDone();
  if (position.Item == nullptr) {
    // Leaves the begin and end flags alone, so GetBof and GetEof answer as before.
    current_item_ = nullptr;
  } else {
    SetToBookmark(&position);
  }
  DoAfterApplyUpdates();
}

// A failure leaves the position on the record that caused it.
void TMemData::ApplyEntries(TUpdateRecKinds kinds) {
  // Works on a snapshot, because a handler may change the cache during the loop.
  std::vector<TItemHeader*> items;
  size_t last_update = 0;
  for (const TCacheItem& entry : store_->Cache) {
    // For updated, appended, updated, deleted this ends as 2, so entries 2 and 3 are offered with
    // last_item true. Without updates it stays 0 and that holds for every entry.
    if (entry.Item->Status == isUpdated) last_update = items.size();
    items.push_back(entry.Item);
  }

  std::vector<size_t> run;  // Suspended entries share the result of the one that ends their run.
  // Returns the index to go on with. If entries 0 and 1 are suspended and 2 is applied, all three
  // become applied and 3 follows. If 2 asks for a retry, the loop returns to 0. A run still open
  // at the end stays suspended, and so pending.
  const auto settle = [&](size_t index, TUpdateRecAction action) {
    run.push_back(index);
    if (action == urSuspended) {
      RecordResult(items[index], action);
      return index + 1;
    }
    for (const size_t member : run) RecordResult(items[member], action);
    const size_t first = std::exchange(run, {}).front();
    return action == urRetry ? first : index + 1;
  };

  for (size_t index = 0; index < items.size();) {
    TItemHeader* item = items[index];
    // The cache is asked first, since an item that has left it may already be freed and must not
    // be read.
    if (FindCacheItem(item) == nullptr || item->UpdateResult == urApplied) {
      ++index;
      continue;
    }
    current_item_ = item;
    // Stands when the kind was not asked for, so that such an entry remains pending.
    TUpdateRecAction action = urFail;
    try {
      if (kinds.Has(KindOfChange(item->Status))) ApplyItem(item, action, index >= last_update);
    } catch (...) {
      settle(index, action);
      throw;
    }
    index = settle(index, action);
  }
}

void TMemData::ApplyItem(TItemHeader* item, TUpdateRecAction& action, bool last_item) {
  const TUpdateRecKind kind = KindOfChange(item->Status);
  const bool was_visible = !OmitItem(item);
  TBytes own_buffer = new_cache_rec_buf_ == nullptr ? AllocRecBuf() : TBytes();
  uint8_t* record = new_cache_rec_buf_ != nullptr ? new_cache_rec_buf_ : own_buffer.data();
  BlockManager().GetRecord(item, record);
  if (old_cache_rec_buf_ != nullptr) {
    // An update has its earlier values in Rollback; an insert or delete has only the record
    // itself.
    BlockManager().GetRecord(kind == ukUpdate ? item->Rollback : item, old_cache_rec_buf_);
  }

  // The handler may replace values in the buffer, so it holds references of its own.
  AddRefStoredValues(record, /*create_missing=*/false);
  try {
    DoApplyRecord(kind, action, last_item);
  } catch (...) {
    FreeStoredValues(record, /*with_blobs=*/true);
    throw;
  }
  // The handler may have removed the entry, and the item with it, so this is checked before the
  // item is touched. Other outcomes, urFail included, write the buffer back with the handler's
  // changes.
  if (FindCacheItem(item) == nullptr || kind == ukDelete ||
      (kind == ukUpdate && action == urSkip)) {
    return FreeStoredValues(record, /*with_blobs=*/true);
  }
  DetachOldBlobs(item);
  // The item gives up its own references and takes over the buffer's, so the buffer is not
  // released on this path.
  FreeStoredValues(item->Record(), /*with_blobs=*/true);
  BlockManager().PutRecord(item, record);
  PlaceChangedItem(item, was_visible);
}

// Once an update is applied, its values are the ones that a later change falls back on.
void TMemData::RecordResult(TItemHeader* item, TUpdateRecAction action) {
  TCacheItem* entry = FindCacheItem(item);
  if (entry == nullptr) return;
  item->UpdateResult = action;
  if (action != urApplied || item->Status != isUpdated) return;
  TItemHeader* previous = item->Rollback;
  // Suppose A is changed to B and applied, then to C and applied. The first time Rollback becomes
  // B and OldItem A; the second time Rollback becomes C, B is freed and OldItem stays A.
  item->Rollback = CopyItem(item);
  if (entry->OldItem == nullptr) {
    entry->OldItem = previous;
  } else {
    FreeCopy(previous);
  }
}

void TMemData::CommitUpdates() {
  if (GetUpdatesPending()) ApplyUpdates({ukUpdate, ukInsert, ukDelete});
  const size_t entry_count = store_->Cache.size();
  for (auto entry = store_->Cache.begin(); entry != store_->Cache.end();) {
    // Steps on before the body runs, because the body can erase the entry just read.
    TItemHeader* item = (entry++)->Item;
    if (item->UpdateResult != urApplied) continue;
    if (item->Status == isDeleted) {
      RemoveItem(item);
      continue;
    }
    RemoveCacheItem(item);
    FreeCopy(item->Rollback);
    item->Rollback = nullptr;
    MarkUnmodified(item);
  }
  // Removed items were not subtracted from the count above; the full pass recounts.
  if (store_->Cache.size() != entry_count) ReorderItems(nullptr, roFull);
}

void TMemData::RestoreUpdates() {
  if (!CachedUpdates()) return;
  bool reverted = false;
  for (TCacheItem& entry : store_->Cache) {
    TItemHeader* item = entry.Item;
    item->UpdateResult = urNone;
    if (entry.OldItem == nullptr) continue;
    FreeCopy(item->Rollback);
    // The exchange clears OldItem, so that the copy has one owner and is not freed twice.
    item->Rollback = std::exchange(entry.OldItem, nullptr);
    // A record deleted since shows its old values, as every deleted record does.
    if (item->Status == isDeleted) {
      RevertItem(item);
      ForgetVisibility(item);
      reverted = true;
    }
  }
  if (reverted) ReorderItems(nullptr, roFull);
}

}  // namespace xelvantis
