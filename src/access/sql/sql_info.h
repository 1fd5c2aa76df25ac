#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "access/class_ref.h"
#include "access/sql/tables_info.h"
#include "foundation/lexer/sql_parser.h"

namespace xelvantis {

// What a dialect does with the letters of an unquoted name.
enum TIdentCase { icUpper, icLower, icMixed, icMixedCaseSensitive };

struct TSQLObjectInfo {
  std::string Name;
  std::string Schema;
  std::string Catalog;
  std::string DBLink;
};

// The identifier rules of a SQL dialect. Whatever a name holds, its quoted and its normalised form
// read as identifiers and nothing else.
class TSQLInfo {
 public:
  // `parser_class` may be null when no query will be parsed.
  explicit TSQLInfo(TSQLParserClass parser_class) : parser_class_(parser_class) {}
  virtual ~TSQLInfo() = default;

  // The rules for whoever has no command to ask.
  static const TSQLInfo& Default();

  virtual char LeftQuote() const { return '"'; }
  virtual char RightQuote() const { return '"'; }
  virtual TIdentCase IdentCase() const { return icMixed; }
  virtual bool BlanksInParamNamesAllowed() const { return true; }
  virtual char ParamMarker() const { return ':'; }
  virtual bool IsCursorSQLType(int /*code*/) const { return false; }
  virtual bool IsReturningDetected() const { return false; }

  // True for exactly one well-formed quoted identifier.
  bool IsQuoted(std::string_view value) const;
  virtual bool QuotesNeeded(std::string_view value) const;

  // Quotes a name that may already be in SQL form: a well-formed quoted identifier passes.
  std::string Quote(std::string_view value) const;
  std::string Quote(std::string_view value, char left, char right) const;
  std::string QuoteIfNeeded(std::string_view value) const;
  // Quotes a name as the server stores it, where quote characters are part of the name.
  std::string Escape(std::string_view actual_name) const;
  std::string EscapeIfNeeded(std::string_view actual_name) const;
  std::string UnQuote(std::string_view value) const;
  // `value` as a string literal.
  static std::string QuoteString(std::string_view value);

  // Brings each part of a dotted name to the dialect's case and quotes it where needed.
  // `quote_names` keeps the case and always quotes; `unquoted` drops the quotes.
  std::string NormalizeName(std::string_view value, bool quote_names = false,
                            bool unquoted = false) const;
  std::string NormalizeName(std::string_view value, char left, char right, bool quote_names,
                            bool unquoted) const;
  virtual TSQLObjectInfo SplitObjectName(std::string_view name) const;

  // The lexeme that `parser` has just read from `sql`, as written. The lexer ends a quoted name at
  // a doubled quote; this reads on to the end of the name.
  std::string_view WholeLexeme(TSQLParser& parser, std::string_view sql) const;
  // Adds the tables of the main FROM clause of `sql` to `tables`.
  virtual void ParseTablesInfo(std::string_view sql, TCRTablesInfo& tables) const;
  // The items of the main select list of `sql`.
  virtual TCRColumnsInfo ParseColumnsInfo(std::string_view sql) const;

  virtual std::string NamesFromList(const std::vector<std::string>& names, bool normalize = true,
                                    std::string_view delimiter = ";") const;
  // Cuts `value` at every comma and semicolon; empty pieces are dropped.
  virtual std::vector<std::string> NamesToList(std::string_view value, bool normalize = true) const;

 protected:
  virtual bool FirstCharQuotesNeed(char ch, TIdentCase ident_case) const;
  virtual bool NextCharQuotesNeed(char ch, TIdentCase ident_case) const;
  virtual bool AliasKeywordAllowed() const { return true; }
  virtual bool TablePrefixKeywordAllowed() const { return false; }

  // Called after the name of a table or a column, with the lexeme that follows it as the parser's
  // current one. A dialect reads its own suffixes here.
  virtual void ParseTableItem(TSQLParser& /*parser*/, std::string& /*name*/) const {}
  virtual void ParseColumnItem(TSQLParser& /*parser*/, TCRColumnInfo& /*column*/) const {}

 private:
  class TQueryReader;

  std::string NormalizePart(std::string_view part, char left, char right, bool quote_names,
                            bool unquoted) const;

  TSQLParserClass parser_class_;
};

using TSQLInfoClass = TClassRef<TSQLInfo, TSQLParserClass>;

// The trimmed text from the 0-based `pos` up to the next semicolon outside a quoted name; moves
// `pos` past that.
std::string ExtractFieldName(std::string_view text, size_t& pos);

}  // namespace xelvantis
