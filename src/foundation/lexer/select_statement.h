#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/lexer/sql_parser.h"

namespace xelvantis {

// The lexemes of a statement from its main SELECT on, for code that edits SQL text. The main SELECT
// is the first outside brackets, which passes over a WITH list. Borrows the text.
class TSelectStatement {
 public:
  struct TToken {
    int Code;  // lcIdent for a keyword that cannot begin a clause where it stands
    size_t Begin;
    size_t End;
    int Depth;  // of round brackets and CASE ... END
  };

  TSelectStatement(std::string_view sql, TSQLParserClass parser_class, bool omit_comments);

  // False when the statement has no main SELECT, and so no tokens.
  explicit operator bool() const { return !tokens_.empty(); }

  // Token 0 is SELECT. A final ";" and what follows it are left out.
  size_t Count() const { return tokens_.size(); }
  const TToken& operator[](size_t index) const { return tokens_[index]; }
  std::string_view Text(size_t index) const;
  const TSQLParser& Parser() const { return *parser_; }

  // The first token at depth 0 from `from` on whose code fits, or Count().
  size_t Find(size_t from, const std::function<bool(int code)>& fits) const;
  size_t Find(size_t from, int code) const;

  // The statement with the bytes from `begin` to `end` replaced. Adds a line break or a blank where
  // text would otherwise run into a "--" comment or two words would join.
  std::string Splice(size_t begin, size_t end, std::string_view text) const;

  // `text`, with a line break added when it ends inside a "--" comment.
  std::string CloseComment(std::string_view text) const;

 private:
  void ReadTokens();
  void DemoteKeywords();
  bool EndsInLineComment(std::string_view text) const;
  void Append(std::string& text, std::string_view more) const;

  std::string_view sql_;
  TSQLParserClass parser_class_;
  std::unique_ptr<TSQLParser> parser_;
  std::vector<TToken> tokens_;
};

}  // namespace xelvantis
