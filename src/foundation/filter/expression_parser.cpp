/*
 * Turns a condition's text into a tree of nodes, reading one lexeme ahead. Parse loads the first
 * lexeme and descends from Or through And, Not, Comparison, Additive and Multiplicative to
 * Primary, which goes back to Or for a bracketed part. Each of these methods starts with its first
 * lexeme current and returns with the one behind its text current. Nodes are appended to the
 * caller's deque and linked by plain pointers, while TTree carries the height and cost that
 * Operation checks. A misplaced lexeme ends in RaiseError, an unknown field in an Exception.
 */
#include "foundation/filter/expression_parser.h"

#include <algorithm>
#include <initializer_list>
#include <utility>

#include "foundation/filter/bool_parser.h"
#include "foundation/record/messages.h"
#include "runtime/errors/exception.h"
#include "runtime/scope_exit.h"
#include "runtime/text/text.h"

namespace xelvantis {
namespace {

// Limits the parser's own recursion, which grows with brackets, signs and NOT in Primary.
constexpr int kMaxNesting = 200;
// Limits the tree, which long chains deepen without any nesting: each further term of a + b + c
// adds a level.
constexpr int kMaxHeight = 2000;
// Bounds repeated work, since BETWEEN uses its operand twice. With single-constant bounds, an
// operand of 1 step makes 7, and that result as the next operand makes 19.
constexpr int kMaxEvaluationSteps = 100'000;

struct TOperator {
  int Code;
  TExpressionType Type;
};

constexpr TOperator kComparisons[] = {{bxEqual, ntEqual},         {bxMore, ntMore},
                                      {bxLess, ntLess},           {bxMoreEqual, ntMoreEqual},
                                      {bxLessEqual, ntLessEqual}, {bxNoEqual, ntNoEqual}};
constexpr TOperator kFunctions[] = {{bxLOWER, ntLower},
                                    {bxUPPER, ntUpper},
                                    {bxYEAR, ntYear},
                                    {bxMONTH, ntMonth},
                                    {bxDAY, ntDay},
                                    {bxHOUR, ntHour},
                                    {bxMINUTE, ntMinute},
                                    {bxSECOND, ntSecond},
                                    {bxDATE, ntDate},
                                    {bxTIME, ntTime},
                                    {bxTRIM, ntTrim},
                                    {bxTRIMLEFT, ntTrimLeft},
                                    {bxTRIMRIGHT, ntTrimRight},
                                    {bxSUBSTRING, ntSubstring}};
constexpr TOperator kOr[] = {{bxOR, ntOr}};
constexpr TOperator kAnd[] = {{bxAND, ntAnd}};
constexpr TOperator kAdditive[] = {{bxPlus, ntPlus}, {bxMinus, ntMinus}};
constexpr TOperator kMultiplicative[] = {{bxAsterisk, ntMul}, {bxSlash, ntDiv}};

Variant NumberValue(std::string_view text) {
  if (const auto integer = TryStrToInt64(text)) return *integer;
  return StrToFloat(text);
}

std::string StringValue(std::string_view text) { return ReplaceAll(text, "''", "'"); }

// A parsed part of the expression, with what it costs to evaluate.
struct TTree {
  TExpressionNode* Node = nullptr;
  int Height = 1;
  int Steps = 1;
};

// Recursive descent, one function for each level of binding, from the loosest to the tightest.
class TExpressionParser {
 public:
  TExpressionParser(TCondition& condition, std::deque<TExpressionNode>& nodes)
      : condition_(condition), nodes_(nodes), lexer_(condition.Text) {}

  TExpressionNode* Parse() {
    Next();
    const TTree tree = Or();
    // Rejects leftovers: after a = 1 b the tree is complete, but b is still current.
    Expect({lcEnd});
    return tree.Node;
  }

 private:
  void Next() { code_ = lexer_.GetNext(lexeme_); }

  bool Accept(int code) {
    if (code_ != code) return false;
    Next();
    return true;
  }

  void Expect(std::initializer_list<int> codes) const {
    if (std::find(codes.begin(), codes.end(), code_) == codes.end()) condition_.RaiseError();
  }

  bool AtSymbol(std::string_view text) const { return code_ == lcSymbol && lexeme_ == text; }

  // The node type of the current lexeme among `operators`, or ntUnknown.
  TExpressionType Lookup(std::span<const TOperator> operators) const {
    for (const TOperator& entry : operators) {
      if (entry.Code == code_) return entry.Type;
    }
    return ntUnknown;
  }

  // The caller must hold the returned guard in a named variable; dropped at once, it would lower
  // the count before the nested part is read.
  auto Nest() {
    if (++nesting_ > kMaxNesting) condition_.RaiseError();
    return TScopeExit([this] { --nesting_; });
  }

  TTree Leaf(TExpressionType type, Variant value = {}) {
    // A deque keeps its elements in place when it grows at the end, so pointers to earlier nodes
    // stay valid.
    TExpressionNode& node = nodes_.emplace_back();
    node.NodeType = type;
    node.Value = std::move(value);
    return {&node};
  }

  TTree Operation(TExpressionType type, TTree left, TTree right = {}) {
    const TTree tree{Leaf(type).Node, 1 + std::max(left.Height, right.Height),
                     1 + left.Steps + right.Steps};
    if (tree.Height > kMaxHeight || tree.Steps > kMaxEvaluationSteps) condition_.RaiseError();
    tree.Node->LeftOperand = left.Node;
    tree.Node->RightOperand = right.Node;
    return tree;
  }

  TTree LeftAssociative(std::span<const TOperator> operators,
                        TTree (TExpressionParser::*operand)()) {
    TTree tree = (this->*operand)();
    // ntUnknown is zero and ends the loop. For a - b - c the first pass makes a - b, and the
    // second takes that as its left operand.
    while (const TExpressionType type = Lookup(operators)) {
      Next();
      tree = Operation(type, tree, (this->*operand)());
    }
    return tree;
  }

  TTree Or() { return LeftAssociative(kOr, &TExpressionParser::And); }
  TTree And() { return LeftAssociative(kAnd, &TExpressionParser::Not); }
  TTree Not() { return Accept(bxNOT) ? Operation(ntNot, Comparison()) : Comparison(); }

  TTree Comparison() {
    const TTree left = Additive();
    if (const TExpressionType type = Lookup(kComparisons)) {
      Next();
      return Operation(type, left, Additive());
    }
    if (Accept(bxIS)) {
      const TExpressionType type = Accept(bxNOT) ? ntNoEqual : ntEqual;
      // NULL is checked but not consumed, because Additive reads it as the right operand: a IS NOT
      // NULL becomes a <> Null.
      Expect({bxNULL});
      return Operation(type, left, Additive());
    }
    const bool negated = Accept(bxNOT);
    if (negated) Expect({bxLIKE, bxIN, bxBETWEEN});
    if (Accept(bxLIKE)) return Operation(negated ? ntNotLike : ntLike, left, Additive());
    if (Accept(bxIN)) {
      Expect({bxLeftBracket});
      // Relabelling the bracket sends Primary past its bracketed-expression branch to Constant and
      // so to List.
      code_ = bxListBracket;
      return Operation(negated ? ntNotIn : ntIn, left, Additive());
    }
    return Accept(bxBETWEEN) ? Between(left, negated) : left;
  }

  // Both comparisons point to the same operand node. x BETWEEN 1 AND 5 becomes x >= 1 AND x <= 5;
  // negated, it becomes x < 1 OR x > 5. Additive stops at AND, so the AND between the bounds never
  // reaches the And method.
  TTree Between(TTree operand, bool negated) {
    if (negated) Expect({lcString, lcNumber, bxMinus});
    const TTree low = Operation(negated ? ntLess : ntMoreEqual, operand, Additive());
    Expect({bxAND});
    Next();
    Expect({lcString, lcNumber, bxMinus});
    const TTree high = Operation(negated ? ntMore : ntLessEqual, operand, Additive());
    return Operation(negated ? ntOr : ntAnd, low, high);
  }

  TTree Additive() { return LeftAssociative(kAdditive, &TExpressionParser::Multiplicative); }
  TTree Multiplicative() { return LeftAssociative(kMultiplicative, &TExpressionParser::Primary); }

  TTree Primary() {
    const auto nested = Nest();
    if (Lookup(kFunctions) != ntUnknown) return FunctionCall();
    if (code_ == lcIdent) return Field(DottedName());
    if (Accept(bxNOT)) return Operation(ntNot, Primary());
    if (Accept(bxMinus)) {
      Expect({lcIdent, lcNumber, bxLeftBracket, bxPlus});
      // There is no negation node: -a becomes -1 * a. A second minus directly behind the first is
      // refused.
      const TTree minus_one = Leaf(ntValue, -1);
      return Operation(ntMul, minus_one, Primary());
    }
    if (Accept(bxPlus)) {
      Expect({lcIdent, lcNumber, bxLeftBracket, bxPlus, bxMinus});
      return Primary();
    }

    // The branches below stop on their last lexeme, and the shared Next steps past it; the returns
    // above have already done so.
    TTree tree;
    if (Accept(bxLeftBracket)) {
      tree = Or();
      Expect({bxRightBracket});
    } else if (code_ == bxLeftSquareBracket) {
      tree = Field(lexer_.ReadBracketedName());
    } else {
      tree = Leaf(ntValue, Constant());
    }
    Next();
    return tree;
  }

  // Leaves the constant's last lexeme current.
  Variant Constant() {
    switch (code_) {
      case lcString: return StringValue(lexeme_);
      case lcNumber: return NumberValue(lexeme_);
      case bxTRUE:
      case bxFALSE: return code_ == bxTRUE;
      case bxNULL: return Variant::Null();
      // The clock is read once, while parsing, so later evaluations of this tree use the same
      // moment.
      case bxGETDATE: return Variant::FromDateTime(Now());
      case bxListBracket: return List();
      default: condition_.RaiseError();
    }
  }

  Variant List() {
    std::vector<Variant> items;
    // An empty list fails, because a ")" that comes first is let into the body, where Expect
    // refuses it. Text that ends too soon fails there too, so the loop cannot run on.
    for (Next(); items.empty() || code_ != bxRightBracket; Next()) {
      if (AtSymbol(",")) continue;
      std::string sign;
      if (code_ == bxMinus || code_ == bxPlus) {
        sign = lexeme_;
        Next();
      }
      Expect({lcNumber, lcString});
      items.push_back(code_ == lcNumber ? NumberValue(sign + lexeme_)
                                        : Variant(sign + StringValue(lexeme_)));
    }
    return TVariantArray(std::move(items));
  }

  std::string DottedName() {
    std::string name = lexeme_;
    for (Next(); AtSymbol("."); Next()) {
      Next();
      Expect({lcIdent});
      name += '.' + lexeme_;
    }
    return name;
  }

  TTree Field(const std::string& name) {
    const TTree tree = Leaf(ntField, name);
    tree.Node->FieldDesc = condition_.GetFieldDesc(name);
    if (tree.Node->FieldDesc == nullptr) throw Exception(Format(kFieldNotFound, name));
    return tree;
  }

  TTree FunctionCall() {
    const TExpressionType function = Lookup(kFunctions);
    const std::string keyword = lexeme_;
    Next();
    size_t brackets = 0;
    while (Accept(bxLeftBracket)) ++brackets;
    if (brackets == 0) {
      // A column may be named like a function.
      if (condition_.GetFieldDesc(keyword) == nullptr) condition_.RaiseError();
      return Field(keyword);
    }

    // SUBSTRING(a, 2, 3) comes back as the node of a, with ntSubstring on its left and 2 on its
    // right, and 3 on the right of 2.
    const TTree call = FirstArgument();
    call.Node->LeftOperand = Leaf(function).Node;
    if (function == ntSubstring) {
      TExpressionNode* start = call.Node->RightOperand = FurtherArgument();
      if (code_ != bxRightBracket) start->RightOperand = FurtherArgument();
    }
    for (; brackets > 0; --brackets) {
      if (!Accept(bxRightBracket)) condition_.RaiseError();
    }
    return call;
  }

  TTree FirstArgument() {
    // Apart from a nested call, only a plain string or name may stand here: it gives a fresh leaf
    // with both operand links free for the function and further arguments. A nested call has its
    // left link taken, hence the wrapper node.
    if (Lookup(kFunctions) == ntUnknown) {
      Expect({lcString, lcIdent});
      return Primary();
    }
    const TTree argument = Leaf(ntValue);
    argument.Node->NestedFunction = Primary().Node;
    return argument;
  }

  // Any lexeme serves as the separator, so «SUBSTRING(a FROM 1 FOR 2)» reads too.
  TExpressionNode* FurtherArgument() {
    Next();
    Expect({lcNumber, lcString, lcIdent});
    return Primary().Node;
  }

  TCondition& condition_;
  std::deque<TExpressionNode>& nodes_;
  TBoolParser lexer_;
  int code_ = lcEnd;
  std::string lexeme_;
  int nesting_ = 0;
};

}  // namespace

// The tree outlives the parser object, because `nodes` holds it.
TExpressionNode* ParseExpression(TCondition& condition, std::deque<TExpressionNode>& nodes) {
  return TExpressionParser(condition, nodes).Parse();
}

}  // namespace xelvantis
