/*
 * Finds clauses of the main SELECT as token ranges and turns them into byte ranges of the SQL
 * text, which the readers cut out and the editors replace. FindWhere and FindOrderBy locate a
 * clause, or the place where an absent one belongs; LocateWhere and ReplaceClause build the new
 * text around that, and Splice joins the pieces. Offsets refer to the text as it was passed in, so
 * an edit makes those behind it stale.
 */
#include "foundation/lexer/sql_editors.h"

#include <algorithm>

#include "foundation/lexer/select_statement.h"
#include "runtime/text/text.h"

namespace xelvantis {
namespace {

constexpr std::string_view kBlanks = " \t\r\n";

// A clause as token indices: its keywords from First, its body from Body, and End behind it. All
// three are equal for a clause that is absent, and tell where it belongs.
struct TClause {
  size_t First;
  size_t Body;
  size_t End;

  bool Exists() const { return First < End; }
};

// Row limits and locking follow the clauses that a dialect lists.
bool BeginsTail(int code) { return code == lxOFFSET || code == lxFETCH || code == lxWITH; }

size_t FindKeyword(const TSelectStatement& select, int code, std::string_view macro_marker) {
  size_t index = select.Find(1, code);
  while (index < select.Count() && select.Text(index - 1) == macro_marker) {
    index = select.Find(index + 1, code);
  }
  return index;
}

// The end is sought from FROM on, so that keywords in the select list do not count. A WHERE behind
// that end belongs to a later part, such as the next UNION branch, and is treated as absent.
TClause FindWhere(const TSelectStatement& select, std::string_view macro_marker) {
  const size_t end = select.Find(FindKeyword(select, lxFROM, macro_marker), [&](int code) {
    return code != lxWHERE && (select.Parser().IsClauseLexem(code) || BeginsTail(code));
  });
  const size_t keyword = FindKeyword(select, lxWHERE, macro_marker);
  return keyword < end ? TClause{keyword, keyword + 1, end} : TClause{end, end, end};
}

// Needs a statement read without its comments.
TClause FindOrderBy(const TSelectStatement& select) {
  const TSQLParser& parser = select.Parser();
  for (size_t order = select.Find(1, lxORDER); order + 1 < select.Count();
       order = select.Find(order + 1, lxORDER)) {
    // A comment between ORDER and BY would make this test fail, hence the need for a statement
    // read without comments.
    if (select[order + 1].Code != lxBY) continue;
    const size_t end = select.Find(order + 2, [&](int code) {
      return parser.IsClauseLexem(code) || BeginsTail(code) || code == lxSemicolon;
    });
    return {order, order + 2, end};
  }
  // The new clause goes ahead of whatever must follow it: `SELECT a FROM t OFFSET 5 ROWS` gives 4,
  // 4, 4, the index of OFFSET.
  const size_t end = select.Find(
      1, [&](int code) { return parser.CompareClauses(code, lxORDER) == 1 || BeginsTail(code); });
  return {end, end, end};
}

// The offset behind a keyword and the one blank that may follow it.
size_t AfterKeyword(std::string_view sql, const TSelectStatement::TToken& keyword) {
  return keyword.End + (keyword.End < sql.size() && kBlanks.find(sql[keyword.End]) != sql.npos);
}

bool HasTopLevelOr(std::string_view condition, TSQLParserClass parser_class) {
  return parser_class(condition)->ToLexem(lxOR, /*skip_brackets=*/true) == lxOR;
}

// For `SELECT * FROM t WHERE a = 1` and the condition `b = 2` the result is 22, 27 and `) AND b =
// 2 `; with a "(" put in at 22 the text ends in `WHERE (a = 1) AND b = 2 `. `select` must have
// tokens, because the one before where.End is read.
TWherePosition LocateWhere(std::string_view sql, const TSelectStatement& select,
                           std::string_view condition, TSQLParserClass parser_class,
                           std::string_view macro_marker) {
  const TClause where = FindWhere(select, macro_marker);
  const auto& last = select[where.End - 1];
  std::string text = select.CloseComment(condition);
  if (!where.Exists()) return {last.End, last.End, "\nWHERE " + text + " "};

  size_t first = where.Body;
  while (first < where.End && select[first].Code == lcComment) ++first;
  // A WHERE with nothing but comments behind it gets the condition without AND, since empty
  // brackets are not valid SQL.
  if (first == where.End) return {last.End, last.End, " " + text};

  // AND binds tighter than OR: without brackets, `c OR d` would let rows through on `d` alone.
  if (HasTopLevelOr(condition, parser_class)) text = "(" + text + ")";
  // A "--" comment at the end would swallow the closing bracket, so after a comment the bracket
  // starts a new line.
  return {AfterKeyword(sql, select[where.First]), last.End,
          (last.Code == lcComment ? "\n) AND " : ") AND ") + text + " "};
}

std::string ReplaceClause(std::string_view sql, const TSelectStatement& select,
                          const TClause& clause, std::string_view keywords, std::string_view body) {
  const size_t end = select[clause.End - 1].End;
  if (body.empty()) {
    if (!clause.Exists()) return std::string(sql);
    // The blanks before the keyword go too: `FROM t WHERE x ORDER BY a` becomes `FROM t ORDER BY
    // a`.
    return select.Splice(sql.find_last_not_of(kBlanks, select[clause.First].Begin - 1) + 1, end,
                         "");
  }
  const std::string text = select.CloseComment(body);
  if (clause.Exists()) {
    const size_t begin = sql.find_first_not_of(kBlanks, select[clause.Body - 1].End);
    // With no body behind the keyword, `begin` is npos or lies in whatever comes next. The smaller
    // offset then makes this an insertion right after the keyword.
    return select.Splice(std::min(begin, end), end, text);
  }
  const bool has_lines = sql.substr(0, end).find('\r') != sql.npos;
  return select.Splice(end, end, (has_lines ? "\n " : "") + std::string(keywords) + text);
}

}  // namespace

std::string GetClause(std::string_view sql, TSQLParserClass parser_class, bool omit_comments,
                      int clause_code, std::string_view macro_marker) {
  const TSelectStatement select(sql, parser_class, omit_comments);
  const size_t keyword = FindKeyword(select, clause_code, macro_marker);
  const size_t next = select.Find(
      1, [&](int code) { return code != clause_code && select.Parser().IsClauseLexem(code); });
  // Covers a missing keyword, a missing SELECT, where both indices are 0, and a keyword that
  // stands behind another clause.
  if (keyword >= next) return {};
  const size_t end = next < select.Count() ? select[next - 1].End : sql.size();
  // When the next clause follows at once, the skipped blank lies beyond `end`, and end - begin
  // would wrap around without this limit.
  const size_t begin = std::min(AfterKeyword(sql, select[keyword]), end);
  return std::string(sql.substr(begin, end - begin));
}

std::string GetFromClause(std::string_view sql, TSQLParserClass parser_class, bool omit_comments,
                          std::string_view macro_marker) {
  return GetClause(sql, parser_class, omit_comments, lxFROM, macro_marker);
}

std::string GetWhereClause(std::string_view sql, TSQLParserClass parser_class, bool omit_comments,
                           std::string_view macro_marker) {
  return GetClause(sql, parser_class, omit_comments, lxWHERE, macro_marker);
}

std::string GetOrderBy(std::string_view sql, TSQLParserClass parser_class) {
  const TSelectStatement select(sql, parser_class, /*omit_comments=*/true);
  const TClause order = FindOrderBy(select);
  if (!order.Exists()) return {};
  const size_t begin = select[order.Body - 1].End;
  return std::string(Trim(sql.substr(begin, select[order.End - 1].End - begin)));
}

std::optional<TWherePosition> FindWherePosition(std::string_view sql, std::string_view condition,
                                                TSQLParserClass parser_class, bool omit_comments,
                                                std::string_view macro_marker) {
  const TSelectStatement select(sql, parser_class, omit_comments);
  if (!select) return std::nullopt;
  return LocateWhere(sql, select, condition, parser_class, macro_marker);
}

std::string AddWhere(std::string_view sql, std::string_view condition, TSQLParserClass parser_class,
                     bool omit_comments, std::string_view macro_marker) {
  const TSelectStatement select(sql, parser_class, omit_comments);
  if (!select || Trim(condition).empty()) return std::string(sql);
  const TWherePosition where = LocateWhere(sql, select, condition, parser_class, macro_marker);
  // EndPos is served first, because the bracket inserted at StartPos shifts everything behind it
  // by one.
  std::string result = select.Splice(where.EndPos, where.EndPos, where.Condition);
  if (where.StartPos < where.EndPos) result.insert(where.StartPos, "(");
  return result;
}

std::string SetWhere(std::string_view sql, std::string_view condition, TSQLParserClass parser_class,
                     bool omit_comments, std::string_view macro_marker) {
  const TSelectStatement select(sql, parser_class, omit_comments);
  if (!select || Trim(condition).empty()) return std::string(sql);
  const TWherePosition where = LocateWhere(sql, select, condition, parser_class, macro_marker);
  // After an old condition where.Condition starts with a closing bracket and AND, so it fits only
  // a pure insertion; a replacement takes the plain condition.
  return select.Splice(
      where.StartPos, where.EndPos,
      where.StartPos < where.EndPos ? " " + select.CloseComment(condition) : where.Condition);
}

std::string ReplaceWhere(std::string_view sql, std::string_view condition,
                         TSQLParserClass parser_class, bool omit_comments) {
  const TSelectStatement select(sql, parser_class, omit_comments);
  if (!select) return std::string(sql);
  return ReplaceClause(sql, select, FindWhere(select, ""), " WHERE ", condition);
}

std::string SetOrderBy(std::string_view sql, std::string_view fields,
                       TSQLParserClass parser_class) {
  const TSelectStatement select(sql, parser_class, /*omit_comments=*/true);
  if (!select) return std::string(sql);
  // A list may separate its fields by ";"; one inside a quoted name or a string stays.
  std::string list(fields);
  const auto parser = parser_class(fields);
  while (parser->GetNextCode() != lcEnd) {
    // One byte replaces one byte, so offsets from the parser, which reads `fields`, stay right for
    // `list`: `a;b` becomes `a,b`.
    if (parser->Code() == lxSemicolon) list[parser->LexemStart()] = ',';
  }
  return ReplaceClause(sql, select, FindOrderBy(select), " ORDER BY ", list);
}

}  // namespace xelvantis
