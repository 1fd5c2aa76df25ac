// TData: opening and closing, and clones.

#include <algorithm>

#include "foundation/filter/condition.h"
#include "foundation/record/data.h"
#include "runtime/errors/exception.h"
#include "runtime/scope_exit.h"

namespace xelvantis {

TData::TShared::TShared() = default;
TData::TShared::~TShared() = default;

TData::TData() : shared_(std::make_shared<TShared>()) {}

void TData::CloseOnDestruction() noexcept {
  OnFieldsChanged = nullptr;
  try {
    Close();
  } catch (...) {
    // Close has dropped the data all the same, and there is nobody left to tell.
  }
  while (!clones_.empty()) clones_.back()->DetachFromSource();
  DetachFromSource();
}

void TData::CreateInternalObjects() { shared_ = std::make_shared<TShared>(); }

void TData::InitData() {
  bof_ = eof_ = true;
  eval_rec_buf_ = nullptr;
  if (IsCloned()) return;
  SetRecordCount(0);
  SetRecordNoOffset(0);
}

void TData::Prepare() {
  InternalPrepare();
  prepared_ = true;
}

void TData::Unprepare() {
  if (!prepared_) return;
  prepared_ = false;
  // Only the fields can release what an open set's records hold; Close drops them.
  if (AutoInitFields && !active_) ClearFields();
  InternalUnprepare();
}

void TData::Open() {
  if (active_) return;
  InitData();
  try {
    OpenAndParseFilter();
  } catch (...) {
    FreeData();
    if (shared_->FilterExpression) shared_->FilterExpression->Clear();
    throw;
  }
  active_ = true;
}

void TData::OpenAndParseFilter() {
  opening_ = true;
  const TScopeExit opened([this] { opening_ = false; });
  InternalOpen(/*disable_init_fields=*/false);
  if (!shared_->FilterExpression) return;
  try {
    shared_->FilterExpression->Parse();
    // Records that arrived during InternalOpen were counted without the filter.
    if (GetFilterExpressionRoot() != nullptr) FilterUpdated();
  } catch (...) {
    InternalClose();
    throw;
  }
}

void TData::Close() {
  RunThenFinish(
      [this] {
        if (active_) CloseClones();
        if (IsCloned()) {
          DetachFromSource();
        } else if (active_) {
          InternalClose();
        }
      },
      [this] { DropData(); });
}

void TData::DropData() {
  active_ = false;
  FreeData();
  if (IsCloned()) return;
  if (shared_->FilterExpression) shared_->FilterExpression->Clear();
  if (AutoInitFields && !prepared_) ClearFields();
}

void TData::Reopen() {
  Close();
  Open();
}

void TData::CloneFrom(TData* source) {
  Require(source != this);
  Close();
  if (source == nullptr) return;
  // Nothing after this line can fail, so a failure leaves no half-made clone.
  source->clones_.push_back(this);
  source_ = source;
  FreeInternalObjects();
  shared_ = source->shared_;
  prepared_ = source->prepared_;
  bof_ = source->bof_;
  eof_ = source->eof_;
}

void TData::ForgetSource() {
  if (source_ != nullptr) std::erase(source_->clones_, this);
  source_ = nullptr;
}

void TData::DetachFromSource() {
  if (!IsCloned()) return;
  ForgetSource();
  CreateInternalObjects();
}

// A clone's objects are its source's, which would then have two owners that each free them.
void TData::HandOverToClone(TData& clone) {
  Require(!IsCloned());
  clone.CloneFrom(this);
  clone.ForgetSource();
  CreateInternalObjects();
  shared_->CachedUpdates = clone.CachedUpdates();
  shared_->FilterItemTypes = clone.FilterItemTypes();
  InitData();
}

void TData::SyncWithSource() {
  bof_ = source_->bof_;
  eof_ = source_->eof_;
  SyncClones();
}

// The handlers that the next two reach may detach clones, so both go by index.
void TData::NotifyClones() {
  for (size_t i = 0; i < clones_.size(); ++i) clones_[i]->SourceChanged();
}

void TData::CloseClones() {
  const auto lock = LockClones();
  for (size_t i = clones_.size(); i > 0; i = std::min(i - 1, clones_.size())) {
    TData& clone = *clones_[i - 1];
    if (clone.OnSourceClosing) {
      clone.OnSourceClosing();
    } else {
      clone.Close();
    }
  }
}

}  // namespace xelvantis
