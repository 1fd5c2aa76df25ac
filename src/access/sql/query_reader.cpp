// How the identifier rules read the FROM clause and the select list of a query.

#include <span>
#include <utility>

#include "access/sql/sql_info.h"
#include "runtime/errors/exception.h"
#include "runtime/scope_exit.h"
#include "runtime/text/text.h"

namespace xelvantis {
namespace {

// A column with its catalog, schema and table.
constexpr size_t kMaxNameParts = 4;

bool IsKeyword(int code) { return code >= lxFirstSQLKeyword; }
bool IsWord(int code) { return code == lcIdent || IsKeyword(code); }

// Whether a word after this lexeme is an alias rather than an operand.
bool EndsOperand(int code) {
  // These four are keywords and would pass the IsWord test below, but what follows them is still
  // an operand: in "NOT active" the last word is no alias.
  if (code == lxAND || code == lxOR || code == lxNOT || code == lxIS) return false;
  return IsWord(code) || code == lcNumber || code == lcString || code == lxRightBracket;
}

}  // namespace

// Reads forward from the start of the text, so one reader serves one call of ReadTables or
// ReadColumns. The lexemes it hands around are views into `sql`, which must outlive it, as must
// `info`.
class TSQLInfo::TQueryReader {
 public:
  TQueryReader(const TSQLInfo& info, std::string_view sql) : info_(info), sql_(sql) {
    Require(info.parser_class_ != nullptr, "The SQL info has no parser class");
    parser_ = info.parser_class_(sql);
    parser_->OmitComment = true;
  }

  // `item_expected` is true where a table may begin: after FROM, a comma, JOIN or an opening join
  // bracket. In "a, (b JOIN c ON b.x = c.x)" it lets a, b and c through, while the names in the
  // condition find it false and are passed over.
  void ReadTables(TCRTablesInfo& tables) {
    if (!ToMainSelect() || parser_->ToLexem(lxFROM, /*skip_brackets=*/true) == lcEnd) return;
    int join_depth = 0;
    bool item_expected = true;
    Next();
    // Inside a join bracket the closing bracket must not end the clause, so the clause test counts
    // only at depth 0; the end of the statement counts at any depth.
    while (!AtStatementEnd() && (join_depth > 0 || !AtFromClauseEnd())) {
      if (item_expected && Code() == lxLeftBracket) {
        Next();
        // A bracket that opens a subquery is skipped whole: its tables are not those of the main
        // query, and its alias falls through to the last branch.
        item_expected = Code() != lxSELECT && Code() != lxWITH;
        if (item_expected) {
          ++join_depth;
        } else {
          SkipPastClosingBracket();
        }
      } else if (item_expected && IsWord(Code())) {
        ReadTable(tables);
        item_expected = false;
      } else if (Code() == lxLeftBracket) {
        SkipPastClosingBracket();
      } else {
        if (Code() == lxRightBracket) --join_depth;
        item_expected = Code() == lxComma || Code() == lxJOIN;
        Next();
      }
    }
  }

  TCRColumnsInfo ReadColumns() {
    TCRColumnsInfo columns;
    if (!ToMainSelect()) return columns;
    do {
      Next();
    } while (TSQLParser::IsSelectModifier(Code()));
    while (!AtStatementEnd() && Code() != lxFROM) {
      if (Code() == lxComma) {
        Next();
      } else {
        // ReadColumn is entered on neither a comma nor FROM, so it takes at least one lexeme and
        // the loop moves on.
        columns.push_back(ReadColumn());
      }
    }
    return columns;
  }

 private:
  struct TLexeme {
    int code;
    std::string_view text;
  };

  int Code() const { return parser_->Code(); }
  void Next() { parser_->GetNextCode(); }
  bool AtStatementEnd() const { return Code() == lcEnd || Code() == lxSemicolon; }
  bool AtFromClauseEnd() const {
    return Code() == lxRightBracket || parser_->IsClauseLexem(Code());
  }

  TLexeme Take() {
    // The code is taken first, since WholeLexeme may step the parser on.
    const TLexeme lexeme{Code(), info_.WholeLexeme(*parser_, sql_)};
    Next();
    return lexeme;
  }

  bool ToMainSelect() { return parser_->ToLexem(lxSELECT, /*skip_brackets=*/true) != lcEnd; }

  void SkipPastClosingBracket() {
    parser_->ToLexemOneOf({}, /*stop_at_close=*/true);
    Next();
  }

  void ReadTable(TCRTablesInfo& tables) {
    if (info_.TablePrefixKeywordAllowed() && IsKeyword(Code())) Next();
    std::string name;
    while (IsWord(Code())) {
      name += Take().text;
      if (Code() != lxPoint) break;
      while (Code() == lxPoint) name += Take().text;
    }
    info_.ParseTableItem(*parser_, name);

    if (Code() == lxAS && info_.AliasKeywordAllowed()) Next();
    std::string alias;
    // IsWord also accepts keywords, so those that carry on or end the clause are ruled out: in "a
    // JOIN b" the second word is no alias.
    if (IsWord(Code()) && !AtFromClauseEnd() && !TSQLParser::IsJoinLexem(Code()) &&
        Code() != lxON) {
      alias = info_.NormalizeName(Take().text);
    }
    if (name.empty() || Code() == lxLeftBracket) return;  // The bracket makes it a procedure.

    name = info_.NormalizeName(name);
    if (tables.FindByNameAndAlias(name, alias, /*require_alias=*/false)) return;
    TCRTableInfo& table = tables.Add();
    table.SetTableName(std::move(name));
    table.SetTableAlias(std::move(alias));
  }

  TCRColumnInfo ReadColumn() {
    TCRColumnInfo column;
    std::vector<TLexeme> item;
    const auto at_item_end = [&] { return Code() == lxComma || Code() == lxFROM; };
    while (!at_item_end() && (IsWord(Code()) || Code() == lxAsterisk)) {
      item.push_back(Take());
      if (Code() != lxPoint) break;
      item.push_back(Take());
    }
    const size_t name_size = item.size();
    info_.ParseColumnItem(*parser_, column);

    // A comma or FROM within brackets belongs to the item, as in "COALESCE(a, b)" or "EXTRACT(YEAR
    // FROM d)".
    for (int depth = 0; !AtStatementEnd() && (depth > 0 || !at_item_end());) {
      if (Code() == lxLeftBracket) ++depth;
      if (Code() == lxRightBracket) --depth;
      item.push_back(Take());
    }
    column.Alias = Unquoted(TakeAlias(item));

    // Names and points alternate, so a complete name has an odd count: "s.t.c x" leaves 5 lexemes
    // once x is taken off, with Name c and Table s.t. A lexeme beyond the name, a fifth part or
    // NULL makes the item an expression.
    const bool is_name = item.size() == name_size && name_size % 2 == 1 &&
                         name_size < 2 * kMaxNameParts &&
                         !TSQLParser::IsNullText(UpperCase(TextOf(item)));
    if (is_name) {
      column.Name = Unquoted(item.back().text);
      if (name_size > 1) column.Table = Unquoted(TextOf(std::span(item).first(name_size - 2)));
    } else {
      column.Expr = TextOf(item);
    }
    return column;
  }

  // Removes the alias, with its AS, from the end of a select-list item.
  static std::string_view TakeAlias(std::vector<TLexeme>& item) {
    if (item.size() < 2) return {};
    const TLexeme last = item.back();
    const int before = item[item.size() - 2].code;
    // After AS any word will do; a bare alias must be a plain identifier, because an expression
    // may itself end in a keyword.
    if (before == lxAS && IsWord(last.code)) {
      item.resize(item.size() - 2);
    } else if (last.code == lcIdent && EndsOperand(before)) {
      item.pop_back();
    } else {
      return {};
    }
    return last.text;
  }

  // Cuts one stretch out of the query, from the first lexeme to the last, so blanks and comments
  // in between are kept.
  static std::string_view TextOf(std::span<const TLexeme> lexemes) {
    if (lexemes.empty()) return {};
    return {lexemes.front().text.begin(), lexemes.back().text.end()};
  }

  std::string Unquoted(std::string_view name) const {
    return info_.NormalizeName(name, /*quote_names=*/false, /*unquoted=*/true);
  }

  const TSQLInfo& info_;
  const std::string_view sql_;
  std::unique_ptr<TSQLParser> parser_;
};

void TSQLInfo::ParseTablesInfo(std::string_view sql, TCRTablesInfo& tables) const {
  // Made before BeginUpdate, so a missing parser class throws with no update open; after that the
  // scope exit closes the update on an exception too.
  TQueryReader reader(*this, sql);
  tables.BeginUpdate();
  const TScopeExit end_update([&] { tables.EndUpdate(); });
  reader.ReadTables(tables);
}

TCRColumnsInfo TSQLInfo::ParseColumnsInfo(std::string_view sql) const {
  return TQueryReader(*this, sql).ReadColumns();
}

}  // namespace xelvantis
