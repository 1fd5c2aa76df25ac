// How a record set's rows arrive, block by block, and how moving through it asks for them.

#include <cstring>

#include "access/messages.h"
#include "access/record_set/record_set.h"
#include "runtime/scope_exit.h"

namespace xelvantis {

bool TCRRecordSet::IsFetchComplete() const {
  const TCursorState state = command_->GetCursorState();
  return state == csInactive || state == csFetched;
}

bool TCRRecordSet::Fetch(bool fetch_back) {
  const auto guard = LockClones();
  if (IsCloned()) {
    auto* source = dynamic_cast<TCRRecordSet*>(Source());
    return source && source->Fetch(fetch_back);
  }
  bool fetched = false;
  if (!IsFetchComplete()) {
    if (!DoBeforeFetch()) return false;
    fetched = FetchOneBlock(fetch_back);
  }
  if (command_->GetCursorState() == csFetched && GetAutoUnprepare()) AutoUnprepare();
  return fetched;
}

bool TCRRecordSet::DoBeforeFetch() {
  if (fetch_canceled_) throw Exception(kOpeningWasCanceled);
  return true;
}

bool TCRRecordSet::FetchOneBlock(bool fetch_back) {
  bool fetched = false;
  try {
    fetched = InternalFetch(fetch_back);
  } catch (...) {
    (fetch_back ? bof_ : eof_) = true;
    DoAfterFetch();
    throw;
  }
  DoAfterFetch();
  return fetched;
}

void TCRRecordSet::AutoUnprepare() {
  const TCommandType command_type = command_->CommandType;
  InternalUnprepare();
  command_->CommandType = command_type;
  prepared_ = false;
}

void TCRRecordSet::FetchAll() {
  while (Fetch()) {
  }
}

bool TCRRecordSet::InternalFetch(bool fetch_back) {
  if (command_->GetCursorState() < csFetching) command_->SetCursorState(csFetching);
  if (!CanFetch(fetch_back)) return false;
  try {
    return FillBlock(fetch_back);
  } catch (const std::exception& error) {
    if (!ProcessFetchedException(error)) throw;
    return false;
  }
}

bool TCRRecordSet::FillBlock(bool fetch_back) {
  TBlockHeader* block = BlockManager().FirstBlock();
  if (!block) reuses_block_ = uni_directional_ || IsServerCursor();
  // Cached changes, and rows inserted into a second block, would not survive a refill.
  if (CachedUpdates() || (block && block->Next)) reuses_block_ = false;
  const bool reused = block && reuses_block_;
  if (reused) {
    ReleaseListedRecords();
  } else {
    block = BlockManager().AllocBlock(fetch_rows_);
  }
  if (LeavesUnfilledRecordsEmpty()) {
    emptied_rows_ = 0;
  } else {
    ResetRecords(block);
    emptied_rows_ = block->ItemCount;
  }

  int rows = 0;
  try {
    if (block_rows_ != block->ItemCount) FreeFetchBuffer();
    block_rows_ = block->ItemCount;
    if (fetch_buffer_.empty()) AllocFetchBuffer();
    InitFetchBlock(block);
    in_fetch_block_ = true;
    const TScopeExit done([this] { in_fetch_block_ = false; });
    rows = FetchBlock(block, fetch_back);
  } catch (...) {
    DiscardBlock(block, reused);
    throw;
  }

  if (rows > 0) {
    AcceptBlock(block, rows, fetch_back, reused);
    return true;
  }
  DiscardBlock(block, reused);
  FreeFetchBuffer();
  ProcessNoResult(fetch_back);
  // A forward-only set that has merely run out of rows keeps its count.
  if (!reused && !BlockManager().FirstBlock()) InitData();
  return false;
}

void TCRRecordSet::AcceptBlock(TBlockHeader* block, int rows, bool fetch_back, bool reused) {
  if (!LeavesUnfilledRecordsEmpty()) ReleaseRecords(block, rows, block->ItemCount);
  LinkFetchedItems(block, static_cast<uint16_t>(rows), fetch_back, /*replace=*/reused);
  CalcItemsRange(BlockManager().ItemAt(block, 0), BlockManager().ItemAt(block, rows - 1));
  CountFetchedRows(block, rows, fetch_back);
  if (!fetch_back) {
    if (!all_rows_fetched_) AddToFetchedCount(rows);
    if (rows < block->ItemCount) all_rows_fetched_ = true;
  }
  ProcessFetchedBlock(block, fetch_back);
  if (IsFetchComplete()) FreeFetchBuffer();
}

void TCRRecordSet::CountFetchedRows(TBlockHeader* block, int rows, bool fetch_back) {
  if (IsFiltered() && !fetch_all_) {
    TItemHeader* nearest = BlockManager().ItemAt(block, fetch_back ? rows - 1 : 0);
    RenumberItems(nearest, /*no_count=*/all_rows_fetched_, /*backward=*/fetch_back);
  } else if (!fetch_back && !all_rows_fetched_) {
    AddToRecordCount(rows);
  }
}

// A reused block held all the listed items, so the list goes with it.
void TCRRecordSet::DiscardBlock(TBlockHeader* block, bool reused) {
  ReleaseRecords(block, 0, emptied_rows_);
  if (reused) ForgetItems();
  BlockManager().FreeBlock(block);
}

// Empties what a driver need not write: the references and the field states.
void TCRRecordSet::ResetRecords(TBlockHeader* block) {
  if (!HasFieldStates() && !HasComplexFields()) return;
  for (int row = 0; row < block->ItemCount; ++row) {
    ResetRecord(BlockManager().ItemAt(block, row)->Record());
  }
}

void TCRRecordSet::ResetRecord(uint8_t* record) {
  if (HasFieldStates()) std::memset(record + FieldStatesOffset(), 0, FieldStatesSize());
  if (!HasComplexFields()) return;
  for (const int offset : ComplexSlots()) std::memset(record + offset, 0, kHandleSize);
}

// Read from the fields once for each list and layout rather than for every record.
const std::vector<int>& TCRRecordSet::ComplexSlots() {
  if (complex_slots_at_ == Fields().Changes()) return complex_slots_;
  complex_slots_.clear();
  for (const auto& field : Fields()) {
    if (field->IsComplex() && field->IsStored()) complex_slots_.push_back(field->DataOffset);
  }
  complex_slots_at_ = Fields().Changes();
  return complex_slots_;
}

uint8_t* TCRRecordSet::RecordToFill(TBlockHeader* block, int row) {
  uint8_t* record = BlockManager().ItemAt(block, row)->Record();
  if (row == emptied_rows_) {
    ResetRecord(record);
    ++emptied_rows_;
  }
  return record;
}

void TCRRecordSet::ReleaseRecords(TBlockHeader* block, int from, int to) {
  if (!HasComplexFields()) return;
  for (int row = from; row < to; ++row) {
    FreeStoredValues(BlockManager().ItemAt(block, row)->Record(), /*with_blobs=*/true);
  }
}

void TCRRecordSet::ReleaseListedRecords() {
  if (!HasComplexFields()) return;
  for (TItemHeader* item = GetFirstItem(); item; item = item->Next) {
    FreeStoredValues(item->Record(), /*with_blobs=*/true);
  }
}

void TCRRecordSet::GetNextRecord(uint8_t* record) {
  if (GetEof()) return;
  TItemHeader* item = current_item_ ? current_item_->Next : GetFirstItem();
  while (!item || OmitItem(item)) {
    if (item) {
      item = item->Next;
    } else if (item = FetchNextItem(); !item) {
      return;
    }
  }
  current_item_ = item;
  bof_ = false;
  eof_ = false;
  if (record) GetRecord(record);
}

// The first item of the next block. Without one, the position is past the end.
TItemHeader* TCRRecordSet::FetchNextItem() {
  const TItemHeader* last = GetLastItem();
  current_item_ = nullptr;
  // Also when the fetch throws, or the next step would start again from the first row.
  const TScopeExit past_end([this] { eof_ = true; });
  if (!Fetch()) return nullptr;
  return last && !Fetcher().reuses_block_ ? last->Next : GetFirstItem();
}

// The record set whose command brings the rows: this one, or the source of a clone.
TCRRecordSet& TCRRecordSet::Fetcher() {
  auto* source = dynamic_cast<TCRRecordSet*>(Source());
  return source ? source->Fetcher() : *this;
}

void TCRRecordSet::DeleteRecord() {
  // Deleting the last row fetches first, which must not overwrite that row.
  if (current_item_ && current_item_ == GetLastItem()) Fetcher().reuses_block_ = false;
  TMemData::DeleteRecord();
}

void TCRRecordSet::GetPriorRecord(uint8_t* record) {
  if (uni_directional_) {
    bof_ = true;
    current_item_ = nullptr;
  } else {
    TMemData::GetPriorRecord(record);
  }
}

void TCRRecordSet::FilterUpdated() {
  TMemData::FilterUpdated();
  eof_ = eof_ && IsFetchComplete();
}

void TCRRecordSet::SortItems() {
  if (NaturalOrderSaved() || GetSortColumnCount() > 0) FetchAll();
  TMemData::SortItems();
}

void TCRRecordSet::CheckIndexFieldNames() {
  if (uni_directional_) throw Exception(kIndexFieldNamesWithUniDirectional);
}

void TCRRecordSet::InitSortColumn(TSortColumn& column) {
  TMemData::InitSortColumn(column);
  if (const TCRConnection* connection = command_->GetConnection()) {
    column.SortType = connection->DefaultSortType;
  }
}

}  // namespace xelvantis
