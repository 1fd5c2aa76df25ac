/*
 * Reads one text as a whole through the lexer and then through the functions that find and edit
 * its clauses. A lexer error ends the run before the clause functions start, since one try covers
 * them all.
 */
#include "foundation/lexer/sql_editors.h"
#include "runtime/errors/exception.h"

using namespace xelvantis;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view sql = AsText({data, size});
  // The last quarter of the text: 10 bytes give the last 2, and fewer than 4 give none.
  const std::string_view fragment = sql.substr(size - size / 4);
  const TSQLParserClass dialect = CreateParser<TSQLParser>;
  const bool omit_comments = size % 2 == 0;
  try {
    TParser parser(sql);
    parser.QQuoteStrings = parser.DollarQuoteStrings = true;
    parser.ToLexem(lcEnd);

    GetFromClause(sql, dialect, omit_comments, "&");
    GetOrderBy(sql, dialect);
    AddWhere(sql, fragment, dialect, omit_comments, "&");
    SetWhere(sql, fragment, dialect, omit_comments, "&");
    for (const std::string_view text : {fragment, std::string_view()}) {
      ReplaceWhere(sql, text, dialect, omit_comments);
      SetOrderBy(sql, text, dialect);
    }
  } catch (const Exception&) {
  }
  return 0;
}
