#pragma once

#include <cstdint>

#include "foundation/record/field_desc.h"
#include "runtime/variant/variant.h"

namespace xelvantis {

// The parser rewrites BETWEEN and IS NULL as comparisons, and TRUE and FALSE as values; it never
// makes the kinds from ntMatch on.
enum TExpressionType : uint8_t {
  ntUnknown,
  ntEqual,
  ntMore,
  ntLess,
  ntMoreEqual,
  ntLessEqual,
  ntNoEqual,
  ntAnd,
  ntOr,
  ntNot,
  ntField,
  ntValue,
  ntTrue,
  ntFalse,
  ntLike,
  ntNotLike,
  ntIn,
  ntNotIn,
  ntLower,
  ntUpper,
  ntBetween,
  ntNotBetween,
  ntYear,
  ntMonth,
  ntDay,
  ntHour,
  ntMinute,
  ntSecond,
  ntDate,
  ntTime,
  ntTrim,
  ntTrimLeft,
  ntTrimRight,
  ntSubstring,
  ntPlus,
  ntMinus,
  ntMul,
  ntDiv,
  ntMatch,
  ntGlob,
  ntRegExp,
  ntIsNull,
  ntIsNotNull,
};

// A node of an expression. Its condition owns it, and it may have more than one parent.
//
// A function call is the node of its first argument, a field or a value: that node's LeftOperand
// names the function, and further arguments follow through RightOperand. A first argument that is
// itself a call is a value node with NestedFunction set.
struct TExpressionNode {
  TExpressionType NodeType = ntUnknown;
  TExpressionNode* LeftOperand = nullptr;
  TExpressionNode* RightOperand = nullptr;
  TExpressionNode* NestedFunction = nullptr;
  const TFieldDesc* FieldDesc = nullptr;
  Variant Value;                // A constant, an IN list as an array, or a field's name.
  bool UsesCalcFields = false;  // Set on the root only.
};

inline bool IsComputedLocally(const TFieldDesc& field) {
  return field.FieldDescKind == fdkCalculated || field.FieldDescKind == fdkInternalCalc;
}

}  // namespace xelvantis
