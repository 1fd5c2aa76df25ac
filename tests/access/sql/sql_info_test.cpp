/*
 * Pins down how an info object built on TSQLParser turns names into identifiers and back, and what
 * it reads out of a query's select list and FROM clause. The name and query tests share one info
 * object, which returns text, fills a TCRTablesInfo or hands back column records. The last test
 * works on TCRTablesInfo alone and checks that lookups by name follow changes to its entries.
 */
#include "access/sql/sql_info.h"

#include "access/fake_driver.h"
#include "runtime/text/text.h"
#include "support/raises.h"

namespace xelvantis::test {
namespace {

using ::testing::ElementsAre;

// Built on the first call and shared from then on, so a test must not count on a fresh object.
const TFakeSQLInfo& Info() {
  static const TFakeSQLInfo info(CreateParser<TSQLParser>);
  return info;
}

TEST(Identifiers, AreNormalisedPartByPart) {
  // Unquoted parts go to upper case and quoted ones keep theirs: `1a` becomes `"1A"`, since its
  // leading digit calls for quotes though it came without them. When all names are quoted, the
  // case stays as written, as in `"1a"`.
  const struct {
    std::string name, plain, unquoted, all_quoted;
  } cases[] = {
      {"abc_1$", "ABC_1$", "ABC_1$", R"("abc_1$")"},
      {"1a", R"("1A")", "1A", R"("1a")"},
      {R"("a.b".c)", R"("a.b".C)", "a.b.C", R"("a.b"."c")"},
      {R"(s."x"".y")", R"(S."x"".y")", R"(S.x".y)", R"("s"."x"".y")"},
      {R"(a"b)", R"("A""B")", R"(A"B)", R"("a""b")"},
      {R"("t" or "1")", R"("""T"" OR ""1""")", R"("T" OR "1")", R"("""t"" or ""1""")"},
      {"", "", "", ""},
  };
  for (const auto& test : cases) {
    EXPECT_EQ(Info().NormalizeName(test.name), test.plain);
    EXPECT_EQ(Info().NormalizeName(test.name, false, true), test.unquoted);
    EXPECT_EQ(Info().NormalizeName(test.name, true), test.all_quoted);
  }
  EXPECT_EQ(TSQLInfo::Default().NormalizeName("aBc"), "aBc");
  // The closing bracket inside the name is doubled, as a double quote would be, so that it does
  // not end the identifier early.
  EXPECT_EQ(Info().NormalizeName("a]b", '[', ']', false, false), "[A]]B]");
}

// Every name of up to six of these characters.
TEST(Identifiers, NeverReadAsAnythingButIdentifiers) {
  constexpr std::string_view kAlphabet = "a\".;'";
  std::vector<std::string> names = {""};
  // The list grows while it is walked: each name shorter than six appends five longer ones, and
  // the loop stops at the first of length 6. That leaves 1 + 5 + 25 + 125 + 625 + 3125 + 15625 =
  // 19531 names.
  for (size_t index = 0; names[index].size() < 6; ++index) {
    for (const char ch : kAlphabet) names.push_back(names[index] + ch);
  }
  for (const std::string& name : names) {
    ASSERT_EQ(Info().UnQuote(Info().Escape(name)), name);
    for (const std::string& sql :
         {Info().NormalizeName(name), Info().NormalizeName(name, /*quote_names=*/true),
          Info().QuoteIfNeeded(name), Info().EscapeIfNeeded(name)}) {
      TSQLParser parser(sql + " FROM");
      // A quote left open would swallow the FROM, and a stray `;` or `'` would stop the loop on
      // another code. The empty name yields no identifier, so the loop ends on FROM at once.
      while (parser.GetNextCode() == lcIdent || parser.Code() == lxPoint) {
      }
      ASSERT_EQ(parser.Code(), lxFROM) << name << " became " << sql;
    }
  }
}

TEST(Identifiers, AreSplitOutsideQuotesAndListed) {
  // Of four parts the last three are kept, as written: the quotes stay on and `n` is not raised to
  // upper case.
  const TSQLObjectInfo info = Info().SplitObjectName(R"(dropped.c."s.1".n)");
  EXPECT_THAT((std::vector{info.Catalog, info.Schema, info.Name}),
              ElementsAre("c", R"("s.1")", "n"));
  EXPECT_THAT(Info().NamesToList(R"( a, "b c";;d )"), ElementsAre("A", "b c", "D"));
  EXPECT_EQ(Info().NamesFromList({"a", "b c"}), R"(A;"B C")");
}

TEST(Queries, NameTheTablesOfTheirMainFromClause) {
  // Subqueries and procedure calls add no table, and a table named twice without an alias is
  // listed once. An empty alias leaves a trailing blank, as in "W ".
  const std::pair<std::string, std::string> cases[] = {
      {"SELECT * FROM t1 a JOIN t2 AS b ON a.x = b.y, (SELECT 1 FROM t3) d WHERE x = 1",
       "T1 A|T2 B"},
      {"WITH w AS (SELECT 1 FROM no) SELECT (SELECT 1 FROM no) FROM w ORDER BY a, b", "W "},
      {"SELECT * FROM ((a LEFT OUTER JOIN s.b ON LEFT(x, 1) = y) JOIN c z ON 1 = 1), d;",
       "A |S.B |C Z|D "},
      {R"(SELECT * FROM proc(1, 2) p, /* c */ "x""y" "q", t, t)", R"("x""y" "q"|T )"},
      {"SELECT 1", ""},
      {"SELECT * FROM " + std::string(100'000, '('), ""},
  };
  for (const auto& [sql, expected] : cases) {
    TCRTablesInfo tables;
    Info().ParseTablesInfo(sql, tables);
    std::vector<std::string> found;
    for (int index = 0; index < tables.Count(); ++index) {
      const TCRTableInfo& table = tables.GetItem(index);
      found.push_back(table.GetTableName() + " " + table.TableAlias());
      EXPECT_EQ(tables.FindByName(LowerCase(table.GetTableName())), &table);
    }
    EXPECT_EQ(Join(found, "|"), expected);
  }
}

TEST(Queries, TellColumnsFromExpressions) {
  std::vector<std::string> found;
  for (const TCRColumnInfo& column : Info().ParseColumnsInfo(
           R"(SELECT DISTINCT a, s.t.b x, t.*, "c d" AS "e", f(1, 2) g, a + b, a IS NULL,
                     NULL AS first, (SELECT 1 FROM u) FROM t)")) {
    found.push_back(Join({column.Table, column.Name, column.Expr, column.Alias}, "|"));
  }
  EXPECT_THAT(found, ElementsAre("|A||", "S.T|B||X", "T|*||", "|c d||e", "||f(1, 2)|G", "||a + b|",
                                 "||a IS NULL|", "||NULL|FIRST", "||(SELECT 1 FROM u)|"));
}

TEST(Tables, AreFoundDuringAndAfterAnUpdate) {
  TCRTablesInfo tables;
  tables.BeginUpdate();
  for (const char* name : {"Z", "a", "A"}) tables.Add().SetTableName(name);
  // Case is ignored at first, so "a" at index 1 is found before "A" at index 2.
  EXPECT_EQ(tables.IndexByName("A"), 1);
  tables.EndUpdate();
  EXPECT_EQ(tables.IndexByName("A"), 1);
  tables.SetCaseSensitive(true);
  EXPECT_EQ(tables.IndexByName("A"), 2);
  EXPECT_EQ(tables.FindByNameAndAlias("Z", "X", /*require_alias=*/true), nullptr);
  auto other = std::make_unique<TCRTableInfo>();
  other->SetTableName("B");
  // Replacing an entry must also drop its old name from the lookup, or "Z" would still be found.
  tables.SetItem(0, std::move(other));
  EXPECT_EQ(tables.IndexOf(tables.FindByName("B")), 0);
  EXPECT_EQ(tables.IndexByName("Z"), -1);
  EXPECT_RAISES(tables.GetItem(3), EListError, "List index (3) out of bounds");
}

}  // namespace
}  // namespace xelvantis::test
