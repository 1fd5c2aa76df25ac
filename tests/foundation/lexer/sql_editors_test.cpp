/*
 * Whole statements go through functions that read or change the WHERE and ORDER BY of the main
 * select, and the results are compared to the last blank and line break. Each function gets
 * kDialect, from which it can make a parser for the statement, so the clauses known are those of
 * TRowsParser. The last case runs edited statements on a Firebird database, since text that looks
 * right may still select the wrong rows.
 */
#include "foundation/lexer/sql_editors.h"

#include <gtest/gtest.h>

#include "runtime/streams/stream.h"
#include "runtime/text/text.h"
#include "support/firebird.h"

namespace xelvantis {
namespace {

// A dialect with clauses behind ORDER BY.
class TRowsParser : public TSQLParser {
 public:
  // Both lists are built once and outlive the parsers that point to them. ROWS has to be a keyword
  // to be recognised at all, and the clause list gives its place: behind lxORDER and before lxFOR.
  explicit TRowsParser(std::string_view text) : TSQLParser(text) {
    constexpr int lxROWS = 1018;
    static const TLexemList keywords(SQLKeywordLexems(), {{"ROWS", lxROWS}});
    static const TClauseList clauses{{lxWHERE, lxGROUP, lxUNION, lxORDER, lxROWS, lxFOR}};
    keywords_ = &keywords;
    clauses_ = &clauses;
  }
};

constexpr TSQLParserClass kDialect = CreateParser<TRowsParser>;

struct TEdit {
  const char* SQL;
  const char* Argument;
  const char* Result;
};

TEST(SQLParser, FindsKeywordsOutsideBracketsInAStream) {
  TMemoryStream stream(ToBytes("(select 1) select distinct 'x' left"));
  TSQLParser parser(stream);
  // The select in brackets is passed over though no flag asks for it: the next lexeme is distinct,
  // not the 1 that follows the inner select.
  EXPECT_EQ(parser.ToLexemOneOf({lxWITH, lxSELECT}), lxSELECT);
  EXPECT_TRUE(TSQLParser::IsSelectModifier(parser.GetNextCode()));
  EXPECT_FALSE(TSQLParser::IsNotStringLexem(parser.GetNextCode()));
  EXPECT_TRUE(TSQLParser::IsJoinLexem(parser.GetNextCode()));
  EXPECT_FALSE(TSQLParser::IsNullText("null"));
}

TEST(SQLEditors, ReadClausesOfTheMainSelect) {
  // For this test the last two members hold the expected FROM and WHERE texts. Clause words count
  // only in the main select, and not inside NEXT VALUE FOR or IS DISTINCT FROM. A WHERE in the
  // second half of a UNION is not returned.
  const TEdit cases[] = {
      {"SELECT * FROM T WHERE A = 1 ORDER BY B", "T", "A = 1"},
      {"WITH C AS (SELECT * FROM U WHERE X) SELECT * FROM C WHERE(A=1); ", "C", "(A=1); "},
      {"SELECT * FROM (SELECT * FROM U WHERE X = 1) T", "(SELECT * FROM U WHERE X = 1) T", ""},
      {"SELECT A FROM T UNION SELECT A FROM U WHERE X = 1", "T", ""},
      {"SELECT * FROM T &WHERE", "T &", ""},
      {"SELECT NEXT VALUE FOR G FROM T WHERE A IS DISTINCT FROM B", "T", "A IS DISTINCT FROM B"},
      {"DELETE FROM T WHERE A = 1", "", ""},
  };
  for (const auto& [sql, from, where] : cases) {
    EXPECT_EQ(GetFromClause(sql, kDialect, false, "&"), from) << sql;
    EXPECT_EQ(GetWhereClause(sql, kDialect, false, "&"), where) << sql;
  }
  EXPECT_EQ(GetOrderBy("SELECT * FROM T ORDER BY(A), B DESC OFFSET 1", kDialect), "(A), B DESC");
  EXPECT_EQ(GetOrderBy("SELECT * FROM (SELECT * FROM T ORDER BY A)", kDialect), "");
}

TEST(SQLEditors, AddToTheCondition) {
  // The old condition is put in brackets, and so is a new one with an OR, because AND binds
  // tighter. After a comment a line break comes before the closing bracket, or "-- c" would
  // swallow it. A statement other than a select, or a blank condition, changes nothing.
  const TEdit cases[] = {
      {"SELECT * FROM T WHERE A = 1 ORDER BY B", "X = 2",
       "SELECT * FROM T WHERE (A = 1) AND X = 2  ORDER BY B"},
      {"SELECT * FROM T", "X = 2", "SELECT * FROM T\nWHERE X = 2 "},
      {"SELECT * FROM T; -- end", "X", "SELECT * FROM T\nWHERE X ; -- end"},
      {"SELECT * FROM T WHERE", "A = 1", "SELECT * FROM T WHERE A = 1"},
      {"SELECT * FROM T WHERE -- c", "A", "SELECT * FROM T WHERE -- c\n A"},
      {"SELECT * FROM T WHERE(A) -- c", "X OR Y",
       "SELECT * FROM T WHERE((A) -- c\n) AND (X OR Y) "},
      {"SELECT * FROM T WHERE A STARTING/**/WITH B", "X",
       "SELECT * FROM T WHERE (A STARTING/**/WITH B) AND X "},
      {"SELECT * FROM T WHERE A = 'ORDER BY' /* UNION */ ORDER BY \"WHERE\"", "X",
       "SELECT * FROM T WHERE (A = 'ORDER BY' /* UNION */\n) AND X  ORDER BY \"WHERE\""},
      {"SELECT * FROM T", " ", "SELECT * FROM T"},
      {"UPDATE T SET A = 1", "X", "UPDATE T SET A = 1"},
  };
  for (const auto& [sql, condition, result] : cases) {
    EXPECT_EQ(AddWhere(sql, condition, kDialect, false, "&"), result);
  }
  const auto where =
      FindWherePosition("SELECT * FROM T WHERE A;", "X", kDialect, /*omit_comments=*/false, "&");
  // StartPos is the offset of A and EndPos the one behind it. Condition holds only the text for
  // EndPos; the opening bracket that it closes belongs at StartPos.
  EXPECT_EQ(std::tie(where->StartPos, where->EndPos, where->Condition),
            std::tuple(22, 23, ") AND X "));
}

TEST(SQLEditors, ReplaceTheCondition) {
  EXPECT_EQ(SetWhere("SELECT * FROM T WHERE (A)ORDER BY B", "X", kDialect, false, "&"),
            "SELECT * FROM T WHERE  X ORDER BY B");
  EXPECT_EQ(SetWhere("SELECT * FROM T", "X", kDialect, false, "&"), "SELECT * FROM T\nWHERE X ");

  // An empty condition removes the clause together with its WHERE. A condition ending in a comment
  // gets a line break, which keeps the ORDER BY out of that comment.
  const TEdit cases[] = {
      {"SELECT * FROM T WHERE A = 1 ORDER BY B", "X", "SELECT * FROM T WHERE X ORDER BY B"},
      {"SELECT * FROM T WHERE A = 1 GROUP BY B;", "", "SELECT * FROM T GROUP BY B;"},
      {"SELECT * FROM T ORDER BY B", "X -- c", "SELECT * FROM T WHERE X -- c\n ORDER BY B"},
      {"SELECT *\r\nFROM T;", "X", "SELECT *\r\nFROM T\n  WHERE X;"},
      {"SELECT * FROM T -- c\nWHERE A ROWS 1", "", "SELECT * FROM T -- c\n ROWS 1"},
  };
  for (const auto& [sql, condition, result] : cases) {
    EXPECT_EQ(ReplaceWhere(sql, condition, kDialect, false), result);
  }
}

TEST(SQLEditors, ReplaceTheOrder) {
  // Semicolons between fields become commas, but those inside a quoted name or a string stay. The
  // LEFT and END within an expression do not end the old order.
  const TEdit cases[] = {
      {"SELECT * FROM T ORDER BY B DESC", "", "SELECT * FROM T"},
      {"SELECT * FROM T ORDER BY LEFT(A,1) ROWS 5", "P;Q", "SELECT * FROM T ORDER BY P,Q ROWS 5"},
      {"SELECT * FROM T ORDER BY CASE WHEN X THEN 1 END;", "P", "SELECT * FROM T ORDER BY P;"},
      {"SELECT * FROM T ORDER BY(A)", "P", "SELECT * FROM T ORDER BY P"},
      {"SELECT * FROM T FOR UPDATE", "P", "SELECT * FROM T ORDER BY P FOR UPDATE"},
      {"SELECT * FROM T -- c", "P", "SELECT * FROM T ORDER BY P -- c"},
      {"SELECT * FROM T", "\"P;Q\";R || ';'", "SELECT * FROM T ORDER BY \"P;Q\",R || ';'"},
      {"SELECT * FROM T /* ORDER BY A */ WHERE B = 'ORDER BY C' ORDER BY \"ROWS\" ROWS 1", "P",
       "SELECT * FROM T /* ORDER BY A */ WHERE B = 'ORDER BY C' ORDER BY P ROWS 1"},
  };
  for (const auto& [sql, fields, result] : cases) {
    EXPECT_EQ(SetOrderBy(sql, fields, kDialect), result);
  }
}

TEST(SQLEditors, EditedStatementsGiveTheRightRowsOnARealEngine) {
  const test::TFirebirdDatabase database;
  database.Isql(
      "create table T (A int); commit; insert into T values (1);"
      "insert into T values (2); insert into T values (3); insert into T values (4);");
  for (const char* sql : {"select A from T where(A > 1) -- c", "select A from T where A > 1 rows 9",
                          "select A from T where A > 1 and 'ab' starting with 'a' with lock",
                          "select A from T where A > 1 order by A fetch first 9 rows only",
                          "select A from T where A > 1 offset 0 rows"}) {
    // Rows 2 and 3 must remain of 1 to 4. Without brackets, A > 1 and A = 1 or A < 4 would let row
    // 1 in as well, and without a line break after "-- x" the order would be lost in the comment.
    const std::string edited =
        SetOrderBy(AddWhere(sql, "A = 1 or A < 4 -- x", kDialect, /*omit_comments=*/false, "&"),
                   "A desc", kDialect);
    const std::string rows = database.Isql(edited + "\n;");
    EXPECT_EQ(ReplaceAll(ReplaceAll(rows, " ", ""), "\n", ""), "A3A2") << edited;
  }
}

}  // namespace
}  // namespace xelvantis
