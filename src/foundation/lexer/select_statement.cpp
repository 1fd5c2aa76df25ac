/*
 * Turns SQL text into lexemes with byte ranges and nesting depths, then lets callers search the
 * top level and splice the text by those ranges. Construction runs in a fixed order: the parser
 * skips to the main SELECT, the lexemes are gathered, and only then are keywords demoted, since
 * that needs both neighbours of a token. The ranges index the borrowed text, which must outlive
 * the object.
 */
#include "foundation/lexer/select_statement.h"

#include <algorithm>

#include "runtime/text/text.h"

namespace xelvantis {

TSelectStatement::TSelectStatement(std::string_view sql, TSQLParserClass parser_class,
                                   bool omit_comments)
    : sql_(sql), parser_class_(parser_class), parser_(parser_class(sql)) {
  parser_->OmitComment = omit_comments;
  if (parser_->ToLexem(lxSELECT, /*skip_brackets=*/true) == lcEnd) return;
  ReadTokens();
  DemoteKeywords();
}

void TSelectStatement::ReadTokens() {
  int brackets = 0;
  int cases = 0;
  for (int code = lxSELECT; code != lcEnd; code = parser_->GetNextCode()) {
    // Depth goes up before the token is stored and down after it, so brackets and CASE ... END
    // carry the inner depth themselves: in `f(a)` the depths are 0, 1, 1, 1.
    if (code == lxLeftBracket) ++brackets;
    if (code == lxCASE) ++cases;
    tokens_.push_back({code, parser_->LexemStart(), parser_->CurrPos(), brackets + cases});
    if (code == lxRightBracket && brackets > 0) --brackets;
    if (code == lxEND && cases > 0) --cases;
  }
  // The stored SELECT guarantees a hit, even when the rest is comments.
  const auto last = std::find_if(tokens_.rbegin(), tokens_.rend(),
                                 [](const TToken& token) { return token.Code != lcComment; });
  if (last->Code == lxSemicolon) tokens_.erase(last.base() - 1, tokens_.end());
}

// Some clause keywords also serve inside expressions and as names.
void TSelectStatement::DemoteKeywords() {
  for (size_t index = 1; index < Count(); ++index) {
    int& code = tokens_[index].Code;
    if (code < lxFirstSQLKeyword) continue;
    // Token 0 is SELECT, which stops the walk back over comments.
    size_t previous = index - 1;
    while (tokens_[previous].Code == lcComment) --previous;
    const int before = tokens_[previous].Code;
    const int after = index + 1 < Count() ? tokens_[index + 1].Code : lcEnd;
    // `:from` is a parameter, `: from` is not: the two lexemes have to touch.
    const bool is_parameter = before == lxColon && tokens_[previous].End == tokens_[index].Begin;
    // `OFFSET 10` begins a clause, while in `ORDER BY offset` nothing follows and the word is a
    // name.
    const bool count_follows = after == lcNumber || after == lxColon || after == lxQuestion ||
                               after == lxLeftBracket || after == lcComment;
    if (is_parameter || (code == lxFROM && before == lxDISTINCT) ||
        (code == lxFOR && SameText(Text(previous), "VALUE")) ||
        (code == lxWITH && SameText(Text(previous), "STARTING")) ||
        (code == lxOFFSET && !count_follows)) {
      code = lcIdent;
    }
  }
}

std::string_view TSelectStatement::Text(size_t index) const {
  return sql_.substr(tokens_[index].Begin, tokens_[index].End - tokens_[index].Begin);
}

size_t TSelectStatement::Find(size_t from, const std::function<bool(int)>& fits) const {
  for (size_t index = from; index < Count(); ++index) {
    if (tokens_[index].Depth == 0 && fits(tokens_[index].Code)) return index;
  }
  return Count();
}

size_t TSelectStatement::Find(size_t from, int code) const {
  return Find(from, [code](int candidate) { return candidate == code; });
}

std::string TSelectStatement::Splice(size_t begin, size_t end, std::string_view text) const {
  std::string result(sql_.substr(0, begin));
  Append(result, text);
  Append(result, sql_.substr(end));
  return result;
}

std::string TSelectStatement::CloseComment(std::string_view text) const {
  return std::string(text) + (EndsInLineComment(text) ? "\n" : "");
}

bool TSelectStatement::EndsInLineComment(std::string_view text) const {
  // Lexing from the start tells a "--" comment from the same characters inside a string. The
  // lexeme that reaches the end of the text decides.
  const auto parser = parser_class_(text);
  while (parser->GetNextCode() != lcEnd) {
    if (parser->CurrPos() == text.size()) {
      return parser->Code() == lcComment && !parser->Lexeme().starts_with(parser->CommentBegin);
    }
  }
  return false;
}

void TSelectStatement::Append(std::string& text, std::string_view more) const {
  if (more.empty()) return;
  const auto separates = [](char ch) {
    return std::string_view(" \t\r\n();").find(ch) != std::string_view::npos;
  };
  if (more.front() != '\n' && more.front() != '\r' && EndsInLineComment(text)) text += '\n';
  // `a` and `b` become `a b`, but `(` and `b` become `(b`. A line break added above already
  // separates, so no blank follows it.
  if (!text.empty() && !separates(text.back()) && !separates(more.front())) text += ' ';
  text += more;
}

}  // namespace xelvantis
