/*
 * Computes the value of an expression tree, reading fields through a callback. Evaluate starts
 * TEvaluator::Value, which recurses by node type: logical nodes go through Holds, fields and
 * constants through Operand, and the other operators through Binary, which aligns dates and hands
 * both values to Combine. A null is a possible result, and IsTrue counts it as false.
 */
#include "foundation/filter/evaluator.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "runtime/errors/exception.h"
#include "runtime/text/text.h"
#include "runtime/time/date_time_text.h"

namespace xelvantis {
namespace {

bool IsDate(const Variant& value) { return value.VarType() == varDate; }

TDateTime DateOf(const Variant& value) {
  return value.IsString() ? StrToDate(value.AsString()) : std::trunc(value.AsDateTime());
}

TDateTime TimeOf(const Variant& value) {
  if (value.IsString()) return StrToTime(value.AsString());
  const TDateTime date_time = value.AsDateTime();
  // trunc rounds toward zero, so the time part of -1.25 is 0.25.
  return std::abs(date_time - std::trunc(date_time));
}

// Text that is compared with a date field is a date.
void AdoptDate(const TExpressionNode& node, const Variant& value, Variant& other) {
  if (node.NodeType != ntField || !IsDateTimeType(node.FieldDesc->GetDataType())) return;
  if (IsDate(value) && other.IsString()) other = Variant::FromDateTime(other.AsDateTime());
}

// `type` is that of the comparison, and `left_node` the source of its left value.
bool Matches(TExpressionType type, const TExpressionNode& left_node, const Variant& left,
             const Variant& right) {
  // Null equals null and nothing else, and LIKE with a null fails. Combine negates this for
  // ntNoEqual and ntNotLike, so a null is unequal to 5, and NOT LIKE with a null gives true.
  if (left.IsNull() || right.IsNull()) {
    return left.IsNull() && right.IsNull() && type != ntLike && type != ntNotLike;
  }
  // Text on the left is matched as a pattern even for ntEqual, so Name = 'S%' finds Smith. A
  // number compared with '12' by ntEqual falls through to the plain comparison below.
  if ((left.IsString() && !IsDate(right)) || (right.IsString() && type != ntEqual)) {
    return MatchesLike(left.AsString(), right.AsString());
  }
  if (left_node.NodeType == ntField && left.VarType() == varBoolean) {
    return left.AsBoolean() == right.AsBoolean();
  }
  if (IsDate(left) && IsDate(right)) {
    return TimeStampToMSecs(DateTimeToTimeStamp(left.AsDateTime())) ==
           TimeStampToMSecs(DateTimeToTimeStamp(right.AsDateTime()));
  }
  return left == right;
}

bool InOrder(TExpressionType type, const Variant& left, const Variant& right) {
  if (left.IsNull() || right.IsNull()) return false;
  const int order = VarCompare(left, right);
  if (order == 0) return type == ntMoreEqual || type == ntLessEqual;
  // For 3 < 5 the order is negative and the type is not a "more" one, so false == false gives
  // true.
  return (order > 0) == (type == ntMore || type == ntMoreEqual);
}

Variant Divide(const Variant& left, const Variant& right) {
  // A zero divisor is handled apart unless left is null: 5 / 0 gives infinity, -5 / 0 minus
  // infinity and 0 / 0 NaN.
  if (left.IsNull() || right != Variant(0)) return left / right;
  const int sign = VarCompare(left, 0);
  if (sign == 0) return std::numeric_limits<float>::quiet_NaN();
  return static_cast<float>(sign) * std::numeric_limits<float>::infinity();
}

Variant Combine(const TExpressionNode& node, const Variant& left, const Variant& right) {
  const TExpressionType type = node.NodeType;
  const auto matches = [&](const Variant& value) {
    return Matches(type, *node.LeftOperand, left, value);
  };
  switch (type) {
    case ntEqual:
    case ntLike: return matches(right);
    case ntNoEqual:
    case ntNotLike: return !matches(right);
    case ntIn:
    case ntNotIn: {
      const auto items = right.Array().Items();
      // An empty list makes ntIn false and ntNotIn true. The type passed on is not ntEqual, so
      // text items act as patterns even for a number on the left.
      return std::any_of(items.begin(), items.end(), matches) == (type == ntIn);
    }
    case ntPlus: return left + right;
    case ntMinus: return left - right;
    case ntMul: return left * right;
    case ntDiv: return Divide(left, right);
    default: return InOrder(type, left, right);
  }
}

class TEvaluator {
 public:
  explicit TEvaluator(const TFieldReader& read_field) : read_field_(read_field) {}

  Variant Value(const TExpressionNode& node) const {
    switch (node.NodeType) {
      case ntField:
      case ntValue: return Operand(node);
      case ntTrue:
      case ntFalse: return node.NodeType == ntTrue;
      case ntAnd: return Holds(*node.LeftOperand) && Holds(*node.RightOperand);
      case ntOr: return Holds(*node.LeftOperand) || Holds(*node.RightOperand);
      // A null operand does not hold, so NOT of a null is true.
      case ntNot: return !Holds(*node.LeftOperand);
      default: return Binary(node);
    }
  }

 private:
  bool Holds(const TExpressionNode& node) const { return IsTrue(Value(node)); }

  Variant Binary(const TExpressionNode& node) const {
    const TExpressionType type = node.NodeType;
    // Relies on the order of the enumerators: a new type placed inside one of these ranges would
    // be let through to Combine.
    Require((type >= ntEqual && type <= ntNoEqual) || (type >= ntLike && type <= ntNotIn) ||
            (type >= ntPlus && type <= ntDiv));
    // «(NOT a) LIKE b» negates the match, not the text.
    const bool negated =
        (type == ntLike || type == ntNotLike) && node.LeftOperand->NodeType == ntNot;
    const TExpressionNode& left_node = negated ? *node.LeftOperand->LeftOperand : *node.LeftOperand;

    Variant left = Value(left_node);
    Variant right = Value(*node.RightOperand);
    // Run both ways because the date field may stand on either side.
    AdoptDate(left_node, left, right);
    AdoptDate(*node.RightOperand, right, left);
    Variant result = Combine(node, left, right);
    return negated ? Variant(!IsTrue(result)) : result;
  }

  // A field or a constant, passed through the function that it carries.
  Variant Operand(const TExpressionNode& node) const {
    Variant value = Plain(node);
    // LeftOperand holds the function here, not an operand. A null skips it, so Call is not given
    // one.
    return node.LeftOperand == nullptr || value.IsNull() ? value : Call(node, value);
  }

  Variant Plain(const TExpressionNode& node) const {
    if (node.NodeType == ntField) return read_field_(*node.FieldDesc);
    // The nested node's result replaces the constant, so in UPPER over TRIM the inner TRIM runs
    // first.
    return node.NestedFunction != nullptr ? Operand(*node.NestedFunction) : node.Value;
  }

  Variant Call(const TExpressionNode& node, const Variant& value) const {
    switch (node.LeftOperand->NodeType) {
      case ntLower: return UnicodeLowerCase(value.AsString());
      case ntUpper: return UnicodeUpperCase(value.AsString());
      case ntYear: return DecodeDateTime(DateOf(value)).Year;
      case ntMonth: return DecodeDateTime(DateOf(value)).Month;
      case ntDay: return DecodeDateTime(DateOf(value)).Day;
      case ntHour: return DecodeDateTime(TimeOf(value)).Hour;
      case ntMinute: return DecodeDateTime(TimeOf(value)).Minute;
      case ntSecond: return DecodeDateTime(TimeOf(value)).Second;
      case ntDate: return Variant::FromDateTime(DateOf(value));
      case ntTime: return Variant::FromDateTime(TimeOf(value));
      case ntTrim: return Trim(value.AsWideString());
      case ntTrimLeft: return TrimLeft(value.AsWideString());
      case ntTrimRight: return TrimRight(value.AsWideString());
      default:
        Require(node.LeftOperand->NodeType == ntSubstring);
        return Substring(value, node.RightOperand);
    }
  }

  Variant Substring(const Variant& value, const TExpressionNode* start_node) const {
    if (start_node == nullptr) return value;
    const std::u16string text = value.AsWideString();
    const Variant start = Plain(*start_node);
    const Variant count = start_node->RightOperand ? Plain(*start_node->RightOperand) : text.size();
    if (start.IsNull() || count.IsNull()) return Variant::Null();
    const auto size = static_cast<int64_t>(text.size());
    // Positions count from 1 in UTF-16 units: start 2 and count 3 take "ell" from "Hello". A start
    // of 9 is clamped to 6, which gives an empty text where substr would throw.
    return text.substr(std::clamp<int64_t>(start.AsInt64(), 1, size + 1) - 1,
                       std::max<int64_t>(count.AsInt64(), 0));
  }

  const TFieldReader& read_field_;
};

bool IsAnyRun(char c) { return c == '%' || c == '*'; }

// If the first character of `pattern` matches the start of `text`, removes both.
bool TakeMatch(std::string_view& text, std::string_view& pattern) {
  if (text.empty() || pattern.empty()) return false;
  if (pattern[0] == '_') {
    // Takes a whole code point, since a character may be several bytes long.
    TakeCodePoint(text);
  } else {
    // A backslash before other characters is literal, as in C:\dir.
    const bool escapes = pattern.size() > 1 && pattern[0] == '\\' &&
                         (IsAnyRun(pattern[1]) || pattern[1] == '_' || pattern[1] == '\\');
    if (escapes) pattern.remove_prefix(1);
    // On a mismatch `pattern` may have lost its backslash already; MatchesLike restores both views
    // or gives up.
    if (text[0] != pattern[0]) return false;
    text.remove_prefix(1);
  }
  pattern.remove_prefix(1);
  return true;
}

}  // namespace

Variant Evaluate(const TExpressionNode& node, const TFieldReader& read_field) {
  return TEvaluator(read_field).Value(node);
}

bool IsTrue(const Variant& value) { return !value.IsNull() && value.AsBoolean(); }

bool MatchesLike(std::string_view text, std::string_view pattern) {
  // Only the latest wildcard ever needs to take more, so that is all there is to go back to.
  std::string_view text_after_run;
  std::string_view pattern_after_run;
  while (!text.empty() || !pattern.empty()) {
    if (!pattern.empty() && IsAnyRun(pattern[0])) {
      pattern.remove_prefix(1);
      if (pattern.empty()) return true;
      pattern_after_run = pattern;
      text_after_run = text;
    } else if (!TakeMatch(text, pattern)) {
      // Empty when no wildcard came yet or its run has nothing left to take.
      if (text_after_run.empty()) return false;
      // The run takes one more character and the match restarts after it. For "abab" and "%ab",
      // the leftover "ab" fails against the empty pattern, the run grows to "a", then "ab", and
      // the rest matches.
      TakeCodePoint(text_after_run);
      text = text_after_run;
      pattern = pattern_after_run;
    }
  }
  return true;
}

}  // namespace xelvantis
