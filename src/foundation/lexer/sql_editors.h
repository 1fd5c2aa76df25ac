#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "foundation/lexer/sql_parser.h"

// Read and rewrite the clauses of a statement's main SELECT; WHERE means that of the first UNION
// branch. Without a SELECT the readers give empty text and the editors return the statement as it
// is. A keyword directly after `macro_marker` is a macro's name and begins no clause.

namespace xelvantis {

// The text after the keyword `clause_code`, up to the next clause or the very end.
std::string GetClause(std::string_view sql, TSQLParserClass parser_class, bool omit_comments,
                      int clause_code, std::string_view macro_marker);
std::string GetFromClause(std::string_view sql, TSQLParserClass parser_class, bool omit_comments,
                          std::string_view macro_marker);
std::string GetWhereClause(std::string_view sql, TSQLParserClass parser_class, bool omit_comments,
                           std::string_view macro_marker);
std::string GetOrderBy(std::string_view sql, TSQLParserClass parser_class);

struct TWherePosition {
  // The old condition, as byte offsets from 0, the end excluded. Equal when there is none.
  size_t StartPos;
  size_t EndPos;
  // What to insert at EndPos. After an old condition it closes a bracket to be opened at StartPos.
  std::string Condition;
};

std::optional<TWherePosition> FindWherePosition(std::string_view sql, std::string_view condition,
                                                TSQLParserClass parser_class, bool omit_comments,
                                                std::string_view macro_marker);

// Join `condition` to the old one by AND, or put it in its place. A blank one changes nothing.
std::string AddWhere(std::string_view sql, std::string_view condition, TSQLParserClass parser_class,
                     bool omit_comments, std::string_view macro_marker);
std::string SetWhere(std::string_view sql, std::string_view condition, TSQLParserClass parser_class,
                     bool omit_comments, std::string_view macro_marker);

// Replace or add the clause; empty text removes it. ";" in `fields` stands for ",", except inside
// a quoted name, a string or a comment.
std::string ReplaceWhere(std::string_view sql, std::string_view condition,
                         TSQLParserClass parser_class, bool omit_comments);
std::string SetOrderBy(std::string_view sql, std::string_view fields, TSQLParserClass parser_class);

}  // namespace xelvantis
