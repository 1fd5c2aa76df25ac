#pragma once

#include <deque>
#include <string>
#include <string_view>

#include "foundation/filter/expression.h"
#include "foundation/record/field_desc.h"

namespace xelvantis {

// An expression over a record set's fields, such as «[Last Name] LIKE 'S%' AND Year(Hired) >=
// 2020», and the tree parsed from it. The tree points at the descriptors: Clear it before they go.
class TCondition {
 public:
  TCondition(const TFieldDescs& fields, std::string_view text) : Text(text), fields_(fields) {}
  virtual ~TCondition() = default;
  TCondition(const TCondition&) = delete;
  TCondition& operator=(const TCondition&) = delete;

  // A blank text gives no tree, and neither does one that throws.
  virtual void Parse();
  virtual void Clear();
  const TExpressionNode* Root() const { return root_; }

  // Throws this kind of condition's syntax error.
  [[noreturn]] void RaiseError() const;
  // The field that a name in the text stands for, or null.
  virtual const TFieldDesc* GetFieldDesc(std::string_view name) { return fields_.FindField(name); }

  std::string Text;

 private:
  virtual std::string_view SyntaxErrorMessage() const = 0;

  const TFieldDescs& fields_;
  std::deque<TExpressionNode> nodes_;
  TExpressionNode* root_ = nullptr;
};

// A record set's local filter.
class TFilter : public TCondition {
 public:
  using TCondition::TCondition;

 private:
  std::string_view SyntaxErrorMessage() const override;
};

// The argument of an aggregate.
class TAggregateExpression : public TCondition {
 public:
  using TCondition::TCondition;

 private:
  std::string_view SyntaxErrorMessage() const override;
};

// The formula of an internally calculated field.
class TInternalCalcExpression : public TCondition {
 public:
  using TCondition::TCondition;

 private:
  std::string_view SyntaxErrorMessage() const override;
};

// A condition that records must meet, and the message for those that do not.
class TConstraint : public TCondition {
 public:
  TConstraint(const TFieldDescs& fields, std::string_view text, std::string_view error_message,
              bool parse_now);

  void Clear() override;
  [[noreturn]] void RaiseConstraintError() const;

  const std::string& AliasName() const { return alias_name_; }
  // Such a field constraint cannot be judged one field at a time, so PutField passes it by.
  bool ReferencesOtherFields() const { return references_other_fields_; }

  std::string ErrorMessage;

 protected:
  std::string alias_name_;
  bool references_other_fields_ = false;

 private:
  std::string_view SyntaxErrorMessage() const override;
};

// A constraint on one field. The first unknown name in it, as in «VALUE > 0», means that field.
class TFieldConstraint : public TConstraint {
 public:
  TFieldConstraint(const TFieldDescs& fields, std::string_view text, std::string_view error_message,
                   const TFieldDesc& field, bool parse_now);

  const TFieldDesc* GetFieldDesc(std::string_view name) override;
  const TFieldDesc& FieldDesc() const { return field_; }

 private:
  const TFieldDesc& field_;
};

}  // namespace xelvantis
