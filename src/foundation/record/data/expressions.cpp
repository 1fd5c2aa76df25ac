// TData: the filter text and constraints.

#include <algorithm>

#include "foundation/filter/condition.h"
#include "foundation/filter/evaluator.h"
#include "foundation/record/data.h"
#include "runtime/errors/exception.h"
#include "runtime/scope_exit.h"

namespace xelvantis {

// Evaluates filter and constraint expressions against one record, and holds the filter text.
// Fields are read from `eval_rec_buf_`, which EvalCondition sets, so it must point to a live
// record before EvalNode or Eval runs. A constraint on a field is tried on a copy of the record
// that already has the new value. The filter sits in the shared state, where a clone can read but
// not replace it.
Variant TData::Eval(const TExpressionNode& node, bool& uses_calc_field) {
  return Evaluate(node, [&](const TFieldDesc& field) {
    uses_calc_field |= IsComputedLocally(field);
    Require(eval_rec_buf_ != nullptr);
    return GetFieldValueAsVariant(field, eval_rec_buf_, /*use_rollback=*/updating_,
                                  /*inline_heap_value=*/false);
  });
}

Variant TData::EvalNode(const TExpressionNode& node) {
  bool uses_calc_field = false;
  return Eval(node, uses_calc_field);
}

bool TData::EvalCondition(const TExpressionNode& node, uint8_t* record) {
  // The pointer stays set after the call, so the buffer must outlive any later evaluation that
  // does not set its own.
  eval_rec_buf_ = record;
  return IsTrue(EvalNode(node));
}

void TData::CheckConstraint(uint8_t* record, const TConstraint& constraint) {
  if (constraint.Root() != nullptr && !EvalCondition(*constraint.Root(), record)) {
    constraint.RaiseConstraintError();
  }
}

void TData::CheckFieldConstraint(const TFieldDesc& field, uint8_t* record, const void* value,
                                 uint16_t len, bool need_convert, const TConstraint& constraint) {
  // A structured value has no copy to try the write on.
  if (field.HasParent()) return CheckConstraint(record, constraint);

  TBytes trial = AllocRecBuf();
  // A calculated field lies beyond RecordSize, so the whole buffer is copied for it.
  std::copy_n(record, field.IsCalculated() ? trial.size() : RecordSize(), trial.begin());
  // The copy must leave alone whatever the record's own slot refers to.
  if (field.IsComplex()) Store<void*>(field.ValuePtr(trial.data()), nullptr);
  const bool owns_value = field.IsComplex() && !field.IsSharedObject();
  if (owns_value) CreateComplexField(trial.data(), field);
  // Also runs when the write or the constraint raises, and before `trial` is destroyed, so
  // `eval_rec_buf_` never dangles.
  const TScopeExit release([&] {
    if (owns_value) FreeComplexField(trial.data(), field);
    eval_rec_buf_ = record;
  });
  WriteField(field, trial.data(), value, len, {.NeedConvert = need_convert, .ExactValue = true});
  CheckConstraint(trial.data(), constraint);
}

void TData::CheckRecordConstraints(uint8_t* record, const TConstraints& constraints) {
  for (const auto& constraint : constraints) CheckConstraint(record, *constraint);
}

void TData::SetFilterText(std::string_view text) {
  if (IsCloned()) return;
  auto filter = std::make_unique<TFilter>(Fields(), text);
  // Parsing comes before the swap: a faulty text raises and the previous filter stays.
  if (active_) filter->Parse();
  shared_->FilterExpression = std::move(filter);
}

std::string TData::GetFilterText() const {
  return shared_->FilterExpression ? shared_->FilterExpression->Text : std::string();
}

const TExpressionNode* TData::GetFilterExpressionRoot() const {
  return shared_->FilterExpression ? shared_->FilterExpression->Root() : nullptr;
}

bool TData::IsFiltered() const {
  return CachedUpdates() || FilterFunc || FilterRecFunc || GetFilterExpressionRoot() != nullptr;
}

}  // namespace xelvantis
