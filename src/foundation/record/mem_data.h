#pragma once

#include <cstdint>
#include <list>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "foundation/record/block_manager.h"
#include "foundation/record/data.h"
#include "foundation/record/item_sequence.h"

namespace xelvantis {

enum TReorderOption { roInsert, roDelete, roFull };

// The record set that keeps its records in memory, as a doubly linked list of items that never
// move. Record numbers count the visible items. Writing needs an open record set, and all but
// inserting needs a current record; otherwise it throws and changes nothing.
//
// To use one on its own: clear AutoInitFields, AddField, InitFields, Open.
class TMemData : public TData {
 public:
  TMemData();
  ~TMemData() override;

  void Reopen() override;
  // Throws for a source that is no TMemData. A clone is open at once, and closed and empty once
  // detached.
  void CloneFrom(TData* source) override;
  void DetachFromSource() override;
  // The record size can change only while the store holds no records: otherwise this throws, with
  // the new fields already in place.
  void InitFields() override;
  void ClearFields() override;

  // The items are the store's, and borrowed until they are removed or the data is dropped. Their
  // Order may lag behind a change; read it after RefreshNumbers.
  TItemHeader* GetFirstItem() const { return store_->FirstItem; }
  TItemHeader* GetLastItem() const { return store_->LastItem; }
  // Null before the first record and after the last.
  TItemHeader* GetCurrentItem() const { return current_item_; }
  // The current record where it is stored, or null; valid until it is deleted or refetched.
  uint8_t* CurrentRecord() const { return current_item_ ? current_item_->Record() : nullptr; }
  // Identifies the generation of the data; it changes whenever the data is dropped.
  int GetRefreshIteration() const { return store_->RefreshIteration; }

  bool GetBof() const override { return current_item_ == nullptr && bof_; }
  bool GetEof() const override { return current_item_ == nullptr && eof_; }
  void SetToBegin() override;
  void SetToEnd() override;
  // False, and no move, unless `item` is in the list. It may be a stale pointer.
  bool SetToItem(TItemHeader* item);
  int GetRecordNo() override;
  void SetRecordNo(int record_no) override;
  // Makes SetRecordNo a look-up, until the next change.
  void FillRecordNoCache();
  // At either end GetRecord leaves `record` as it is, and from a hidden record it moves on as
  // GetNextRecord does.
  void GetRecord(uint8_t* record) override;
  void GetNextRecord(uint8_t* record) override;
  void GetPriorRecord(uint8_t* record) override;

  TRecBookmark GetBookmark() override;
  void SetToBookmark(const TRecBookmark* bookmark) override;
  bool BookmarkValid(const TRecBookmark* bookmark) override;
  int CompareBookmarks(const TRecBookmark* first, const TRecBookmark* second) override;

  // Whether the item is hidden, as a null one is. The answer is remembered in the item unless
  // NoFilterCache.
  bool OmitItem(TItemHeader* item) {
    if (item != nullptr && item->FilterResult != fsNotChecked && !NoFilterCache()) {
      return item->FilterResult == fsOmitted;
    }
    return CheckItem(item);
  }
  void FilterUpdated() override;
  void SetFilterItemTypes(TItemTypes value) override;
  // Null stands for the current record. The store keeps the pointer, and forgets it once the item
  // that holds that record is removed or the data is dropped.
  void SetEvalRecBuf(uint8_t* record) override;

  // Fields to sort by, such as "Name CIS; [Order Date] DESC". Each may be followed by ASC or DESC
  // and by CS, CIS or BIN. An empty text restores the order before the first sort. A text that is
  // refused changes nothing.
  const std::string& IndexFieldNames() const { return store_->IndexFieldNames; }
  virtual void SetIndexFieldNames(std::string_view value);
  // Records with equal keys keep their order.
  virtual void SortItems();
  int GetSortColumnCount() const { return static_cast<int>(store_->SortColumns.size()); }
  // REQUIRES: 0 <= index < GetSortColumnCount(); throws EListError otherwise. Borrowed: valid until
  // the columns are read again from IndexFieldNames, or the fields are cleared.
  const TSortColumn& GetSortColumn(int index) const;
  bool NaturalOrderSaved() const { return store_->NaturalOrderSaved; }
  // Orders two records of this layout by the sort columns: -1, 0 or 1; 0 without columns.
  int CompareRecords(uint8_t* first, uint8_t* second);
  // Trimming changes how text compares: an active store with an index is sorted again.
  void SetTrimFixedChar(bool value) override;
  void SetTrimVarChar(bool value) override;

  void PutRecord(TRecordRefs&& record) override;
  void AppendRecord(TRecordRefs&& record) override;
  void InsertRecord(TRecordRefs&& record) override;
  void UpdateRecord(TRecordRefs&& record) override;
  void PostRecord(TRecordRefs&& record) override;
  void DeleteRecord() override;
  // These three fire no event and leave no cached change to apply. The last two need a current
  // record; RefreshCurrentRecord forgets the record's pending change.
  void InternalInsert(TRecordRefs&& record) { LinkNewRecord(std::move(record), /*cache=*/false); }
  void RemoveRecord();
  void RefreshCurrentRecord(TRecordRefs&& record);

  TItemStatus GetUpdateStatus() const override;
  TUpdateRecAction GetUpdateResult() const override;
  bool GetUpdatesPending() const override;
  bool HasUpdatedOrDeletedRecords() const override;
  // The current record as it was before its cached change, or as it is without one; nothing at
  // either end. From a hidden record it first moves on as GetNextRecord does.
  void GetOldRecord(uint8_t* record) override;
  void SetCacheRecBuf(uint8_t* new_record, uint8_t* old_record) override;
  // Offers each pending change to OnApplyRecord, in the order in which they were first made.
  // Nothing happens without CachedUpdates.
  void ApplyUpdates(TUpdateRecKinds kinds) override;
  // Applies what is pending, and then forgets every applied change.
  void CommitUpdates() override;
  void CancelUpdates() override;
  // Makes applied changes pending again, as after the server has rolled them back.
  void RestoreUpdates() override;
  void RevertRecord() override;

 protected:
  void InitData() override;
  void FreeData() override;
  void CreateInternalObjects() override;
  void FreeInternalObjects() override;
  // Throws without a current record.
  void GetEditedRecord(uint8_t* record) override;

  // Asked for more records when the last item is reached. True when some arrived.
  virtual bool FetchNext(bool /*fetch_back*/) { return false; }
  virtual void InitItem(TItemHeader* item);
  // Unlinks and frees the item. Whoever stands on it moves to the next, or else the previous.
  // REQUIRES: `item` is in the list.
  virtual void RemoveItem(TItemHeader* item);
  // Runs before a non-blank IndexFieldNames is parsed, and may refuse it by throwing.
  virtual void CheckIndexFieldNames() {}
  virtual void InitSortColumn(TSortColumn& /*column*/) {}

  TBlockManager& BlockManager() const { return store_->BlockManager; }
  // Makes items of the first `rows` (at least 1) records that a driver has written into `block`,
  // numbers them, and links them after the last item, or before the first when `fetch_back`. The
  // block's other items become free. When the block was filled again, `replace` drops the items
  // that were listed, and the numbers carry on from theirs. RecordCount is left to the caller.
  void LinkFetchedItems(TBlockHeader* block, uint16_t rows, bool fetch_back, bool replace);
  // Empties the list and releases nothing: for a driver that frees the block with all the items.
  void ForgetItems();
  // A counter of fetched rows, for the driver. InitData resets it.
  int FetchedCount() const { return store_->FetchedCount; }
  void AddToFetchedCount(int count) { store_->FetchedCount += count; }
  // Lets OnGetCachedBuffer complete the records in a range; null means the list's end.
  void CalcItemsRange(TItemHeader* from, TItemHeader* to);
  // Numbers the visible items from `item` to the end, adding them to RecordCount unless
  // `no_count`; or, when `backward`, from `item` to the start.
  void RenumberItems(TItemHeader* item, bool no_count, bool backward);
  // Renumbers the shorter side of a change at `item`, or leaves the numbers to RefreshNumbers when
  // that side is long; roFull renumbers and recounts everything.
  void ReorderItems(TItemHeader* item, TReorderOption option);
  // Gives the items their Order again where changes left that for later. Whoever reads an item's
  // Order calls it first.
  void RefreshNumbers();

  TItemHeader* current_item_ = nullptr;

 private:
  // An item with a cached change.
  struct TCacheItem {
    TItemHeader* Item;
    TItemHeader* OldItem = nullptr;  // Its rollback record from before the change was applied.
  };
  using TCacheList = std::list<TCacheItem>;

  // What a source and its clones have in common.
  struct TStore {
    TBlockManager BlockManager;
    TItemHeader* FirstItem = nullptr;
    TItemHeader* LastItem = nullptr;
    std::vector<TMemData*> Users;  // Everyone whose position must follow a removal.
    std::vector<TItemHeader*> RecordNoCache;
    int RefreshIteration = 0;
    int FetchedCount = 0;

    TCacheList Cache;  // In the order of first change.
    std::unordered_map<TItemHeader*, TCacheList::iterator> CacheIndex;

    std::string IndexFieldNames;
    std::vector<TSortColumn> SortColumns;
    bool NaturalOrderSaved = false;
    // Whether the list is known to be in the order of SortColumns, by a comparison under which a
    // changed record's place can be found by halving. Ordered then holds the list as an array,
    // unless it is stale; OrderedHint is where it last placed or found an item.
    bool InOrder = false;
    bool OrderedStale = true;
    TItemSequence Ordered;
    size_t OrderedHint = 0;
    // Whether a change has left the items' Order for the next reader to give again.
    bool NumbersStale = false;
  };

  void UseStore(std::shared_ptr<TStore> store);
  void ReleaseAllValues();

  TItemHeader* NewItem();
  void Join(TItemHeader* prev, TItemHeader* next);
  void LinkBefore(TItemHeader* item, TItemHeader* next);
  TItemHeader* InsertItem();
  bool IsListed(TItemHeader* item) const;

  TItemHeader* VisibleFrom(TItemHeader* item, bool forward);
  void MoveTo(TItemHeader* item, bool forward, uint8_t* record);
  TItemHeader* WalkStart(int record_no, TItemHeader* last_visible);
  TItemHeader* BookmarkedItem(const TRecBookmark* bookmark) const;
  bool NumbersArePlaces() const;
  bool NoneHidden() const;
  void ForgetVisibility(TItemHeader* item);
  auto IsVisible() {
    return [this](TItemHeader* item) { return !OmitItem(item); };
  }
  bool CheckItem(TItemHeader* item);
  bool FiltersAccept(uint8_t* record);
  uint8_t* Expand(uint8_t* record, TBytes& scratch);
  int NumberItems(TItemHeader* item, int number, bool forward);
  bool CountVisibilityChange(TItemHeader* item, bool was_visible);

  std::vector<TSortColumn> ParseIndexFieldNames(std::string_view text);
  int CompareFromColumn(uint8_t* first, uint8_t* second, size_t start);
  void SortByColumns(std::vector<TItemHeader*>& items);
  template <class ReadKey, class CompareKeys>
  void SortByLeadingKey(std::vector<TItemHeader*>& items, ReadKey read_key, CompareKeys compare);
  bool MoveSortedItem(TItemHeader* item);
  bool StepSortedItem(TItemHeader* item);
  // Says whether the list is now known to be in the order of the sort columns. The array of it is
  // made again when it is next needed. Most stores have no columns, and the array is empty.
  void SetInOrder(bool in_order) {
    if (!store_->SortColumns.empty() || !store_->Ordered.empty()) return SetOrderState(in_order);
    store_->InOrder = false;
    store_->OrderedStale = true;
  }
  void SetOrderState(bool in_order);
  void ResortAfterComparisonChange();
  TItemSequence& OrderedItems();
  size_t OrderedIndex(TItemHeader* item) const;
  size_t GuessOrderedIndex(TItemHeader* item) const;

  TItemHeader& RequireCurrentItem() const;
  void LinkNewRecord(TRecordRefs&& record, bool cache);
  void CheckFilterable(uint8_t* record);
  void PlaceChangedItem(TItemHeader* item, bool was_visible);
  void RemoveAndRenumber(TItemHeader* item);
  void MarkUpdated(TItemHeader* item);
  void MarkDeleted(TItemHeader* item);
  void DetachOldBlobs(TItemHeader* item);

  TCacheItem* FindCacheItem(TItemHeader* item) const;
  void AddCacheItem(TItemHeader* item);
  void RemoveCacheItem(TItemHeader* item);
  TItemHeader* CopyItem(TItemHeader* source);
  void FreeCopy(TItemHeader* copy);
  bool RevertItem(TItemHeader* item);
  void CancelItem(TItemHeader* item);
  void ApplyEntries(TUpdateRecKinds kinds);
  void ApplyItem(TItemHeader* item, TUpdateRecAction& action, bool last_item);
  void RecordResult(TItemHeader* item, TUpdateRecAction action);

  std::shared_ptr<TStore> store_;
  TBytes scratch_[2];  // Records with their calculated areas, for filters and comparisons.
  uint8_t* new_cache_rec_buf_ = nullptr;
  uint8_t* old_cache_rec_buf_ = nullptr;
};

}  // namespace xelvantis
