#include "binding/sql/table_scanner.h"

#include <string>

#include "binding/sql/xvc_parser.h"

namespace xelvantis {
namespace {

// The name that begins with the next lexeme: its parts, quoted or not, and the points between.
std::string ReadName(std::string_view sql, TXVCParser& parser, bool allow_keyword) {
  const auto is_word = [&](int code) {
    return code == lcIdent || (allow_keyword && TXVCParser::IsKeywordCode(code));
  };
  if (!is_word(parser.GetNextCode())) {
    parser.Back();
    return {};
  }
  const size_t begin = parser.LexemStart();
  for (int code = parser.GetNextCode();
       parser.LexemStart() == parser.PrevPos() && (is_word(code) || code == lxPoint);) {
    code = parser.GetNextCode();
  }
  parser.Back();
  return std::string(sql.substr(begin, parser.CurrPos() - begin));
}

void AddTable(const std::string& name, const std::string& alias, const TSQLInfo& info,
              TCRTablesInfo& tables) {
  const auto find = [&](std::string_view table) {
    return alias.empty() ? tables.FindByName(table)
                         : tables.FindByNameAndAlias(table, alias, /*require_alias=*/false);
  };
  TCRTableInfo* table = find(name);
  if (!table) {
    table = find(info.UnQuote(name));
    if (!table) table = &tables.Add();
    table->SetTableName(name);
  }
  if (!alias.empty()) table->SetTableAlias(alias);
}

// Moves to just before the next table; false when there is none.
bool ToNextTable(TXVCParser& parser) {
  int code = parser.ToLexemOneOf({lxComma, lxJOIN, lxWHERE, lxHAVING, lxGROUP, lxORDER, lxUNION});
  if (code == lxComma || code == lxJOIN) return true;
  if (code != lxUNION) code = parser.ToLexem(lxUNION, /*skip_brackets=*/true);
  return code == lxUNION && parser.ToLexem(lxFROM, /*skip_brackets=*/true) == lxFROM;
}

}  // namespace

std::vector<TFromTable> ReadFromClauses(std::string_view sql, const TSQLInfo& info) {
  std::vector<TFromTable> from;
  TXVCParser parser(sql);
  parser.OmitComment = true;
  if (parser.ToLexem(lxSELECT, /*skip_brackets=*/true) == lcEnd ||
      parser.ToLexem(lxFROM, /*skip_brackets=*/true) == lcEnd)
    return from;
  do {
    std::string name = ReadName(sql, parser, /*allow_keyword=*/true);
    if (name.empty()) continue;
    if (parser.GetNextCode() != lxAS) parser.Back();
    from.push_back({info.NormalizeName(name),
                    info.NormalizeName(ReadName(sql, parser, /*allow_keyword=*/false))});
  } while (ToNextTable(parser));
  return from;
}

void AddFromTables(const std::vector<TFromTable>& from, const TSQLInfo& info,
                   TCRTablesInfo& tables) {
  for (const TFromTable& table : from) AddTable(table.Name, table.Alias, info, tables);
}

}  // namespace xelvantis
