/*
 * Adapts the general lexer to SQL by pointing it at the SQL symbol and keyword tables and
 * overriding its character tests, and ranks clauses by their place in a list.
 */
#include "foundation/lexer/sql_parser.h"

namespace xelvantis {

TSQLParser::TSQLParser(std::string_view text) : TParser(text) { InitParser(); }

TSQLParser::TSQLParser(TStream& stream, int64_t size, const Encoding* encoding)
    : TParser(stream, size, encoding) {
  InitParser();
}

void TSQLParser::InitParser() {
  symbols_ = &SQLSymbolLexems();
  keywords_ = &SQLKeywordLexems();
}

bool TSQLParser::IsJoinLexem(int code) {
  return code == lxFULL || code == lxINNER || code == lxJOIN || code == lxLEFT || code == lxOUTER ||
         code == lxRIGHT;
}

int TSQLParser::CompareClauses(int a, int b) const {
  const int place_a = clauses_->IndexOf(a);
  const int place_b = clauses_->IndexOf(b);
  // The -2 keeps "no clause" apart from the three orderings, so callers should compare with 1 or
  // -1 and not by sign.
  if (place_a < 0 || place_b < 0) return -2;
  return (place_a > place_b) - (place_a < place_b);
}

bool TSQLParser::IsAlpha(char ch) const { return ch == '#' || ch == '$' || TParser::IsAlpha(ch); }

bool TSQLParser::IsInlineComment(char ch, size_t pos) {
  return ch == '-' && GetChar(pos + 1) == '-';
}

}  // namespace xelvantis
