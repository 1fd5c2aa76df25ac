// TMemData: which items are visible, and the numbers that they get.

#include <algorithm>
#include <utility>

#include "foundation/filter/expression.h"
#include "foundation/record/mem_data.h"

namespace xelvantis {

bool TMemData::CheckItem(TItemHeader* item) {
  if (item == nullptr) return true;
  bool omit = CachedUpdates() && !FilterItemTypes().Has(item->Status);
  if (!omit) {
    // Without a filter every record passes, and the record that filters read is all that changes.
    if (HasRecordFilters()) {
      omit = !FiltersAccept(item->Record());
    } else {
      eval_rec_buf_ = item->Record();
    }
  }
  if (!NoFilterCache()) item->FilterResult = omit ? fsOmitted : fsNotOmitted;
  return omit;
}

bool TMemData::FiltersAccept(uint8_t* record) {
  const TExpressionNode* root = GetFilterExpressionRoot();
  if (CalcRecordSize() > 0 &&
      (FilterFunc || FilterRecFunc || (root != nullptr && root->UsesCalcFields))) {
    record = Expand(record, scratch_[0]);
  }
  eval_rec_buf_ = record;
  return (!FilterFunc || FilterFunc(record)) && (!FilterRecFunc || FilterRecFunc(record)) &&
         (root == nullptr || EvalCondition(*root, record)) &&
         (!ExtraFilterFunc || ExtraFilterFunc(record));
}

// A copy of the record that has its calculated fields too.
uint8_t* TMemData::Expand(uint8_t* record, TBytes& scratch) {
  scratch.resize(RecordSize() + CalcRecordSize());
  if (OnGetCachedBuffer) {
    OnGetCachedBuffer(scratch.data(), record);
  } else {
    CopyBytes({record, static_cast<size_t>(RecordSize())}, scratch.data());
  }
  return scratch.data();
}

void TMemData::FilterUpdated() {
  store_->Ordered.ForgetCounts();
  // Every item is examined before any is changed, so a filter that fails changes nothing.
  std::vector<TItemFilterState> remembered;
  try {
    for (TItemHeader* item = GetFirstItem(); item != nullptr; item = item->Next) {
      remembered.push_back(TItemFilterState{item->FilterResult});
      item->FilterResult = fsNotChecked;
      OmitItem(item);
    }
  } catch (...) {
    TItemHeader* item = GetFirstItem();
    for (const TItemFilterState state : remembered) {
      item->FilterResult = state;
      item = item->Next;
    }
    throw;
  }
  ReorderItems(nullptr, roFull);
  eof_ = GetRecordCount() == 0;
}

void TMemData::SetFilterItemTypes(TItemTypes value) {
  if (value == FilterItemTypes()) return;
  TData::SetFilterItemTypes(value);
  if (active_) FilterUpdated();
}

void TMemData::SetEvalRecBuf(uint8_t* record) {
  eval_rec_buf_ = record != nullptr ? record : CurrentRecord();
}

// Numbers the items from `item` to one end of the list, and returns how many are visible.
int TMemData::NumberItems(TItemHeader* item, int number, bool forward) {
  int count = 0;
  const auto give_number = [&](TItemHeader* item) {
    if (OmitItem(item)) {
      item->Order = 0;
    } else {
      item->Order = forward ? number + count : number - count;
      ++count;
    }
  };
  // Over the array when there is one: the list would make every step wait for the one before.
  if (item != nullptr && store_->InOrder && !store_->OrderedStale) {
    const size_t at = OrderedIndex(item);
    if (at < store_->Ordered.size()) {
      store_->Ordered.ForEachFrom(at, forward, give_number);
      return count;
    }
  }
  for (; item != nullptr; item = forward ? item->Next : item->Prev) give_number(item);
  return count;
}

void TMemData::RenumberItems(TItemHeader* item, bool no_count, bool backward) {
  if (item == nullptr) return;
  RefreshNumbers();
  if (backward) {
    NumberItems(item, item->Order, /*forward=*/false);
    return;
  }
  const TItemHeader* before = VisibleFrom(item->Prev, /*forward=*/false);
  if (before == nullptr) SetRecordNoOffset(0);
  const int count = NumberItems(item, before != nullptr ? before->Order + 1 : 1, /*forward=*/true);
  if (!no_count) AddToRecordCount(count);
}

void TMemData::ReorderItems(TItemHeader* item, TReorderOption option) {
  store_->RecordNoCache.clear();
  if (option == roFull) {
    store_->Ordered.ForgetCounts();
    SetRecordCount(NumberItems(GetFirstItem(), 1, /*forward=*/true));
    SetRecordNoOffset(0);
    store_->NumbersStale = false;
  } else if (item != nullptr && !store_->NumbersStale) {
    // The shorter side of the change is numbered now when it is short, and else the whole list
    // when a number is next read, so that many changes in a row cost one numbering.
    constexpr int kNumberNow = 16;
    const TItemHeader* after = VisibleFrom(item->Next, /*forward=*/true);
    const int after_no = after != nullptr ? after->Order + RecordNoOffset() : 0;
    const bool tail_is_shorter = after == nullptr || after_no > GetRecordCount() / 2;
    if (std::min(after_no, GetRecordCount() - after_no) > kNumberNow) {
      store_->NumbersStale = true;
    } else if (tail_is_shorter) {
      RenumberItems(item, /*no_count=*/true, /*backward=*/false);
    } else {
      // The longer side keeps its orders, and the offset changes its numbers.
      NumberItems(item, after->Order - 1, /*forward=*/false);
      SetRecordNoOffset(RecordNoOffset() + (option == roDelete ? -1 : 1));
    }
  }
  SyncClones();
}

void TMemData::RefreshNumbers() {
  if (!std::exchange(store_->NumbersStale, false)) return;
  NumberItems(GetFirstItem(), 1, /*forward=*/true);
  SetRecordNoOffset(0);
}

// Examines a changed item again. Returns whether it appeared or vanished, and counts that.
bool TMemData::CountVisibilityChange(TItemHeader* item, bool was_visible) {
  ForgetVisibility(item);
  if (OmitItem(item) != was_visible) return false;
  AddToRecordCount(was_visible ? -1 : 1);
  return true;
}

}  // namespace xelvantis
