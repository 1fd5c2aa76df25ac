#pragma once

#include <memory>
#include <string_view>

#include "foundation/lexer/parser.h"

namespace xelvantis {

// The lexer for SQL: its keywords and symbols, "--" comments, 'strings' and "names". A doubled
// quote gives two adjacent lexemes and "<=" two symbols; callers join them where it matters.
class TSQLParser : public TParser {
 public:
  explicit TSQLParser(std::string_view text);
  explicit TSQLParser(TStream& stream, int64_t size = -1, const Encoding* encoding = nullptr);

  static bool IsJoinLexem(int code);
  static bool IsNotStringLexem(int code) { return code != lcString; }
  static bool IsSelectModifier(int code) { return code == lxALL || code == lxDISTINCT; }
  static bool IsNullText(std::string_view text) { return text == "NULL"; }

  bool IsClauseLexem(int code) const { return clauses_->IndexOf(code) >= 0; }

  // 1 when clause `a` comes after `b`, -1 when before, 0 for the same, -2 when either is no clause.
  int CompareClauses(int a, int b) const;

 protected:
  bool IsAlpha(char ch) const override;
  bool IsStringQuote(char ch) const override { return ch == '\''; }
  bool IsIdentQuote(char ch) const override { return ch == '"'; }
  bool IsInlineComment(char ch, size_t pos) override;

  const TClauseList* clauses_ = &SQLClauseLexems();

 private:
  void InitParser();
};

// Names a dialect by the function that makes its lexer: `CreateParser<TSQLParser>`.
using TSQLParserClass = std::unique_ptr<TSQLParser> (*)(std::string_view text);

template <class Parser>
std::unique_ptr<TSQLParser> CreateParser(std::string_view text) {
  return std::make_unique<Parser>(text);
}

}  // namespace xelvantis
