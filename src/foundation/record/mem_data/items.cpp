// TMemData: the store, its list of items, and clones.

#include <algorithm>
#include <atomic>

#include "foundation/record/mem_data.h"
#include "runtime/errors/exception.h"

namespace xelvantis {
namespace {

int NextRefreshIteration() {
  static std::atomic<int> counter = 1;
  return ++counter;
}

}  // namespace

TMemData::TMemData() {
  UseStore(std::make_shared<TStore>());
  TMemData::InitData();
}

TMemData::~TMemData() { UseStore(nullptr); }

void TMemData::UseStore(std::shared_ptr<TStore> store) {
  if (store) store->Users.push_back(this);
  if (store_) std::erase(store_->Users, this);
  store_ = std::move(store);
  current_item_ = nullptr;
  eval_rec_buf_ = nullptr;
}

void TMemData::CreateInternalObjects() {
  TData::CreateInternalObjects();
  UseStore(std::make_shared<TStore>());
  TMemData::InitData();
}

void TMemData::FreeInternalObjects() {
  UseStore(nullptr);
  TData::FreeInternalObjects();
}

void TMemData::InitData() {
  TData::InitData();
  current_item_ = nullptr;
  if (IsCloned()) return;
  ForgetItems();
  // Clearing an empty map still wipes its buckets; most record sets never cache a change.
  if (!store_->Cache.empty()) {
    store_->Cache.clear();
    store_->CacheIndex.clear();
  }
  store_->FetchedCount = 0;
  store_->NaturalOrderSaved = false;
  store_->RefreshIteration = NextRefreshIteration();
}

void TMemData::FreeData() {
  if (!IsCloned()) {
    // A store that holds nothing, as a second Close finds it, has no value to release.
    if (GetFirstItem() != nullptr || !store_->Cache.empty() || !StringHeap().Empty()) {
      ReleaseAllValues();
    }
    BlockManager().FreeAllBlocks();
  }
  TData::FreeData();
}

void TMemData::ReleaseAllValues() {
  // Small heap values go with their pages; only objects and large values need a visit.
  if (!StringHeap().LargeBuffers()) StringHeap().Clear();
  // A plain loop: the library's search is unrolled fourfold, code that every close would walk.
  bool needs_visit = false;
  for (const auto& field : Fields()) {
    if (field->IsComplex() && !(IsHeapType(field->DataType()) && StringHeap().Empty())) {
      needs_visit = true;
      break;
    }
  }
  if (needs_visit) {
    for (TItemHeader* item = GetFirstItem(); item != nullptr; item = item->Next) {
      FreeStoredValues(item->Record(), /*with_blobs=*/true);
    }
    for (const TCacheItem& entry : store_->Cache) {
      FreeCopy(entry.Item->Rollback);
      FreeCopy(entry.OldItem);
    }
  }
  StringHeap().Clear();
}

void TMemData::InitFields() {
  TData::InitFields();
  BlockManager().SetRecordSize(RecordSize());
  // Most stores have no index, and keep no columns after ClearFields.
  if (!IndexFieldNames().empty() || !store_->SortColumns.empty()) {
    store_->SortColumns = ParseIndexFieldNames(IndexFieldNames());
  }
  SetInOrder(GetFirstItem() == nullptr);
}

void TMemData::ClearFields() {
  if (!IsCloned()) {
    store_->SortColumns.clear();
    SetInOrder(false);
  }
  TData::ClearFields();
}

void TMemData::Reopen() {
  TData::Reopen();
  if (GetSortColumnCount() > 0) SortItems();
}

void TMemData::CloneFrom(TData* source) {
  auto* cached_source = dynamic_cast<TMemData*>(source);
  Require(cached_source == source);
  TData::CloneFrom(source);
  if (source == nullptr) return;
  UseStore(cached_source->store_);
  active_ = true;
}

void TMemData::DetachFromSource() {
  if (IsCloned()) active_ = false;
  TData::DetachFromSource();
}

void TMemData::InitItem(TItemHeader* item) {
  item->Rollback = nullptr;
  item->Status = isUnmodified;
  item->UpdateResult = urNone;
  item->Order = 0;
  item->NaturalOrder = 0;
  item->FilterResult = fsNotChecked;
}

TItemHeader* TMemData::NewItem() {
  TItemHeader* item = BlockManager().AllocItem();
  item->Prev = nullptr;
  item->Next = nullptr;
  InitItem(item);
  return item;
}

// Makes two items neighbours; null stands for an end of the list.
void TMemData::Join(TItemHeader* prev, TItemHeader* next) {
  if (prev != nullptr) {
    prev->Next = next;
  } else {
    store_->FirstItem = next;
  }
  if (next != nullptr) {
    next->Prev = prev;
  } else {
    store_->LastItem = prev;
  }
  store_->RecordNoCache.clear();
}

void TMemData::LinkBefore(TItemHeader* item, TItemHeader* next) {
  Join(next != nullptr ? next->Prev : GetLastItem(), item);
  Join(item, next);
}

TItemHeader* TMemData::InsertItem() {
  TItemHeader* next = current_item_;
  if (next == nullptr && !GetEof()) next = GetFirstItem();
  TItemHeader* item = NewItem();
  if (store_->InOrder && !store_->OrderedStale) {
    TItemSequence& ordered = store_->Ordered;
    store_->OrderedHint = next != nullptr ? OrderedIndex(next) : ordered.size();
    ordered.insert(store_->OrderedHint, item);
  }
  LinkBefore(item, next);
  return item;
}

void TMemData::RemoveItem(TItemHeader* item) {
  Join(item->Prev, item->Next);
  // Finding the item in the array could take longer than making the array again when needed.
  store_->OrderedStale = true;
  for (TMemData* user : store_->Users) {
    if (user->current_item_ == item) {
      user->current_item_ = item->Next != nullptr ? item->Next : item->Prev;
    }
    if (user->eval_rec_buf_ == item->Record()) user->eval_rec_buf_ = nullptr;
    if (GetFirstItem() == nullptr) user->bof_ = user->eof_ = true;
  }
  RemoveCacheItem(item);
  FreeCopy(item->Rollback);
  FreeCopy(item);
}

// Rollback copies are used items too, but they are in no list.
bool TMemData::IsListed(TItemHeader* item) const {
  return BlockManager().IsUsed(item) && (item->Prev != nullptr || item == GetFirstItem());
}

void TMemData::ForgetItems() {
  Join(nullptr, nullptr);
  store_->NumbersStale = false;
  SetInOrder(true);
  for (TMemData* user : store_->Users) {
    user->current_item_ = nullptr;
    user->eval_rec_buf_ = nullptr;
  }
}

void TMemData::LinkFetchedItems(TBlockHeader* block, uint16_t rows, bool fetch_back, bool replace) {
  RefreshNumbers();
  int order = fetch_back ? GetRecordCount() + 1 : 0;
  if (GetFirstItem() != nullptr) order = (fetch_back ? GetFirstItem() : GetLastItem())->Order;
  if (replace) ForgetItems();
  BlockManager().UseItems(block, rows);

  for (size_t i = 0; i < rows; ++i) {
    TItemHeader* item = BlockManager().ItemAt(block, fetch_back ? rows - 1 - i : i);
    InitItem(item);
    item->Order = fetch_back ? --order : ++order;
    LinkBefore(item, fetch_back ? GetFirstItem() : nullptr);
  }
  SetInOrder(false);
}

void TMemData::CalcItemsRange(TItemHeader* from, TItemHeader* to) {
  if (!OnGetCachedBuffer || CalcRecordSize() > 0) return;
  for (TItemHeader* item = from != nullptr ? from : GetFirstItem(); item != nullptr;
       item = item->Next) {
    OnGetCachedBuffer(item->Record(), nullptr);
    if (item == to) break;
  }
}

}  // namespace xelvantis
