/*
 * Checks, without a database, the text analysis that the binding does on SQL. The statement
 * scanner swaps parameter markers for question marks, tells the kind of statement and names
 * returned columns; the table scanner collects what FROM clauses mention; the SQL info decides
 * which names need quotes. Each test is a table of inputs with the exact result, so a new syntax
 * case is usually one more row.
 */
#include <gmock/gmock.h>

#include "binding/sql/statement_scanner.h"
#include "binding/sql/table_scanner.h"
#include "binding/sql/xvc_parser.h"
#include "binding/sql/xvc_sql_info.h"
#include "runtime/text/text.h"

namespace xelvantis {
namespace {

TEST(StatementScanner, ReplacesEachMarkerAndNothingElse) {
  // Unnamed markers are numbered among themselves: in the second case :type and :1 do not advance
  // the count, so the question marks are p0 to p3. Literals, comments and array bounds keep their
  // colons, and so does the body of EXECUTE BLOCK, where :a is a variable and only the one in the
  // header is a parameter.
  const struct {
    const char* SQL;
    const char* Sent;
    const char* Markers;  // Each as its name, "=" and its text.
  } cases[] = {
      {"a = :A AND b = ? OR c = :A", "a = ? AND b = ? OR c = ?", "A=:A p0=? A=:A"},
      {"(:type,?+1,:1,?/**/,?);?", "(?,?+1,?,?/**/,?);?", "type=:type p0=? 1=:1 p1=? p2=? p3=?"},
      {"?AND ? x ?x", "?AND ? x ?x", "p0=? p1=? p2=?"},
      {"q'(it's :x)', :y", "q'(it's :x)', ?", "y=:y"},
      {":\"a \"\"b\"\" c\"||':x' -- :y\n\":z\"", "?||':x' -- :y\n\":z\"",
       "a \"b\" c=:\"a \"\"b\"\" c\""},
      {"x = :begin + :b", "x = ? + ?", "begin=:begin b=:b"},
      {"EXECUTE BLOCK (a INT = :a) AS DECLARE x INT; BEGIN x = :a; END",
       "EXECUTE BLOCK (a INT = ?) AS DECLARE x INT; BEGIN x = :a; END", "a=:a"},
      {"create table t (a int[1:5])", "create table t (a int[1:5])", ""},
  };
  for (const auto& c : cases) {
    const TScannedStatement scanned = ScanStatement(c.SQL, /*detect_returning=*/true);
    std::vector<std::string> markers;
    for (const TMarker& marker : scanned.Markers) {
      // Begin and End are offsets into the original SQL, not into the rewritten text.
      markers.push_back(marker.Name + '=' + std::string(c.SQL + marker.Begin, c.SQL + marker.End));
    }
    EXPECT_EQ(scanned.Text, c.Sent);
    EXPECT_EQ(Join(markers, " "), c.Markers);
  }
}

TEST(StatementScanner, TellsTheKindOfStatement) {
  // Leading comments are skipped, and statements inside a block or trigger do not decide the kind.
  const std::pair<const char*, TParsedSQLType> cases[] = {
      {" /* c */ with x as (select 1 from t) select * from x", qtSelect},
      {"insert into t select * from u", qtInsert},
      {"update t set a = 1", qtUpdate},
      {"update /* c */ or insert into t values (1)", qtUpdateOrInsert},
      {"delete from t returning a", qtInsertReturning},
      {"execute procedure p", qtCallProc},
      {"execute block as begin execute procedure p; insert into t default values returning a into "
       "b; end",
       qtExecuteBlock},
      {"create trigger g for t before insert as begin execute procedure p; end", qtUnknown}};
  for (const auto& [sql, type] : cases) EXPECT_EQ(ScanStatement(sql, true).Type, type) << sql;
  // Without detect_returning the same delete counts as a plain delete, not as a statement that
  // returns values.
  EXPECT_EQ(ScanStatement("delete from t returning a", false).Type, qtDelete);
}

TEST(StatementScanner, NamesOneOutputForEachReturnedColumn) {
  const TScannedStatement scanned =
      ScanStatement("UPDATE T SET A = :a RETURNING T.ID, type, COALESCE(A, :b) AS \"n\", 'x';",
                    /*detect_returning=*/true);
  // An alias wins over the expression, a dot becomes an underscore, and 'x', which has no name,
  // keeps its place with an empty one.
  EXPECT_THAT(scanned.ReturnNames, testing::ElementsAre("RET_T_ID", "RET_type", "RET_n", ""));
  // One marker stands in SET and the other in RETURNING, and both must be found.
  EXPECT_EQ(scanned.Markers.size(), 2U);
}

TEST(TableScanner, FindsTablesAndPassesOverWhatIsNone) {
  // Expected entries are a name, a blank and the alias, so "T3 " has no alias and ON was not taken
  // for one. Subqueries and the inside of a WITH clause add nothing, but the name C that it
  // defines does, as does the procedure P without its arguments.
  const std::pair<const char*, const char*> cases[] = {
      {"SELECT (SELECT 1 FROM N) FROM t1 x, \"t\"\"2\" AS Y LEFT JOIN T3 ON F(a, b) WHERE a IN (1, "
       "2)",
       "T1 X,\"t\"\"2\" Y,T3 "},
      {"WITH C AS (SELECT 1 FROM N) SELECT * FROM C ORDER BY 1, 2 UNION SELECT * FROM D d",
       "C ,D D"},
      {"SELECT * FROM (SELECT 1 FROM N) q, P(1, 2), T", "P ,T "},
      {"SELECT * FROM", ""},
      {"SELECT * FROM T,", "T "}};
  const TXVCSQLInfo info(CreateParser<TXVCParser>);
  for (const auto& [sql, expected] : cases) {
    TCRTablesInfo tables;
    AddFromTables(ReadFromClauses(sql, info), info, tables);
    std::vector<std::string> found;
    for (int i = 0; i < tables.Count(); ++i) {
      found.push_back(tables.GetItem(i).GetTableName() + ' ' + tables.GetItem(i).TableAlias());
    }
    EXPECT_EQ(Join(found, ","), expected);
  }
}

TEST(SQLInfo, QuotesAReservedWordAndNoOtherPlainName) {
  // Quoting needs no parser, so none is given.
  const TXVCSQLInfo info(nullptr);
  // Names become upper case before they are checked, hence "user" is quoted as "USER". In ORDER.T
  // only the reserved half gets quotes, and a name already quoted is not quoted twice.
  const std::pair<const char*, const char*> cases[] = {
      {"USER", R"("USER")"},
      {"RDB$DB_KEY", R"("RDB$DB_KEY")"},
      {"NULL", R"("NULL")"},
      {"KEY", "KEY"},
      {"USERS", "USERS"},
      {"NAME_1", "NAME_1"},
      {"user", R"("USER")"},
      {"a b", R"("A B")"},
      {R"("USER")", R"("USER")"},
      {"ORDER.T", R"("ORDER".T)"},
      {"record_version", R"("RECORD_VERSION")"},
      {"Comment", R"("COMMENT")"},
  };
  for (const auto& [name, expected] : cases) {
    EXPECT_EQ(info.NormalizeName(name, /*quote_names=*/false, /*unquoted=*/false), expected);
  }
  // The whole word decides: TRANSACTION is not reserved merely because CURRENT_TRANSACTION is.
  EXPECT_EQ(info.QuoteIfNeeded("CURRENT_TRANSACTION"), R"("CURRENT_TRANSACTION")");
  EXPECT_EQ(info.QuoteIfNeeded("TRANSACTION"), "TRANSACTION");
}

}  // namespace
}  // namespace xelvantis
