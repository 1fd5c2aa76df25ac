/*
 * Owns the tree parsed from an expression's text. Parse clears the old tree, lets ParseExpression
 * fill nodes_, and marks the root if a computed field occurs; names are resolved through the
 * virtual GetFieldDesc. The derived classes differ in their error text, and constraints also in
 * what they note about names.
 */
#include "foundation/filter/condition.h"

#include <algorithm>

#include "foundation/filter/expression_parser.h"
#include "foundation/filter/messages.h"
#include "runtime/errors/exception.h"
#include "runtime/text/text.h"

namespace xelvantis {

void TCondition::Parse() {
  Clear();
  if (Trim(Text).empty()) return;
  try {
    root_ = ParseExpression(*this, nodes_);
  } catch (...) {
    // Nodes built before the throw must not be left behind without a root.
    Clear();
    throw;
  }
  root_->UsesCalcFields = std::any_of(nodes_.begin(), nodes_.end(), [](const auto& node) {
    return node.NodeType == ntField && IsComputedLocally(*node.FieldDesc);
  });
}

void TCondition::Clear() {
  root_ = nullptr;
  nodes_.clear();
}

void TCondition::RaiseError() const { throw Exception(SyntaxErrorMessage()); }

std::string_view TFilter::SyntaxErrorMessage() const { return kIllegalFilter; }
std::string_view TAggregateExpression::SyntaxErrorMessage() const { return kIllegalAggregate; }
std::string_view TInternalCalcExpression::SyntaxErrorMessage() const {
  return kIllegalInternalCalc;
}
std::string_view TConstraint::SyntaxErrorMessage() const { return kIllegalConstraint; }

TConstraint::TConstraint(const TFieldDescs& fields, std::string_view text,
                         std::string_view error_message, bool parse_now)
    : TCondition(fields, text), ErrorMessage(error_message) {
  if (parse_now) TCondition::Parse();
}

void TConstraint::Clear() {
  TCondition::Clear();
  // Both were set by lookups during the last parse; a kept alias would stop a new text from
  // choosing its own.
  references_other_fields_ = false;
  alias_name_.clear();
}

void TConstraint::RaiseConstraintError() const { throw Exception(ErrorMessage); }

// The base must not parse: it would look names up without this class's GetFieldDesc.
TFieldConstraint::TFieldConstraint(const TFieldDescs& fields, std::string_view text,
                                   std::string_view error_message, const TFieldDesc& field,
                                   bool parse_now)
    : TConstraint(fields, text, error_message, /*parse_now=*/false), field_(field) {
  // The object is a TFieldConstraint by now, so the lookup reaches the override below.
  if (parse_now) TCondition::Parse();
}

const TFieldDesc* TFieldConstraint::GetFieldDesc(std::string_view name) {
  if (const TFieldDesc* field = TConstraint::GetFieldDesc(name)) {
    references_other_fields_ |= field != &field_;
    return field;
  }
  // Real fields win over the alias. In «VALUE > 0 AND X < 9» with both names unknown, VALUE
  // becomes the alias and X gives null.
  if (alias_name_.empty()) alias_name_ = name;
  return SameText(name, alias_name_) ? &field_ : nullptr;
}

}  // namespace xelvantis
