// The statements that the generator derives from a query.

#include "binding/database_test_base.h"
#include "binding/sql/xvc_sql_generator.h"
#include "runtime/format/format.h"

namespace xelvantis {
namespace {

// Hands the generator the texts of the command that Use has just opened. Command is null until
// then, so Use has to come before any statement derived from a query.
struct TQueryService : TSQLGeneratorService {
  std::string GetSQL() override { return Command->SQL(); }
  std::string GetFinalSQL() override { return Command->FinalSQL(); }

  TCRCommand* Command = nullptr;
};

class QueryStatements : public test::TEachClientTest {
 protected:
  void SetUp() override {
    TEachClientTest::SetUp();
    // Gives ten rows with distinct A, while B takes at most the three values 0 to 2, so DISTINCT,
    // GROUP BY and the join on B meet duplicates.
    Define({"CREATE TABLE T (A INTEGER CONSTRAINT K PRIMARY KEY, B INTEGER)",
            "INSERT INTO T SELECT RDB$RELATION_ID, MOD(RDB$RELATION_ID, 3) FROM RDB$RELATIONS ROWS "
            "10"});
  }

  // Makes `sql` the generator's query, and answers its rows. Every parameter is 1.
  size_t Use(std::string_view sql) {
    // This frees the previous record set, so the two lines after it must follow before the
    // generator is used again.
    query_ = Opened(sql);
    generator_.SetRecordSet(query_.get());
    // The cast holds because generator_ is built with TQueryService as its service class.
    static_cast<TQueryService&>(generator_.Service()).Command = &query_->Command();
    return query_->ReadRows().size();
  }

  std::unique_ptr<TGDSRecordSet> Opened(std::string_view sql) {
    auto rows = NewRecordSet(sql);
    // Derived statements are opened through here too. They may keep fewer parameters than the
    // query, so the values are counted from the statement itself.
    Bind(rows->Command(),
         std::vector(rows->Command().Params.Count(), test::TTypedValue{dtInt32, 1}));
    rows->Open();
    return rows;
  }

  std::unique_ptr<TGDSRecordSet> query_;
  TCustomXVCSQLGenerator generator_{ClassOf<TQueryService>};
};
FOR_EACH_CLIENT(QueryStatements);

TEST_P(QueryStatements, CountAndEmptyTheSameRowsAsTheQuery) {
  // Each query has something that breaks a careless rewrite: a closing comment or semicolon, its
  // own row limit, a parameter inside ORDER BY, or a plan that needs the order. The union, for
  // example, yields 20 rows, of which ROWS 2 TO 15 keeps 14, and the count has to say 14.
  for (const char* sql : {
           "SELECT DISTINCT B FROM T -- note",
           "SELECT FIRST (2 + 2) SKIP 1 * FROM T ORDER BY A;",
           "SELECT FIRST :n A FROM T",
           "SELECT MAX(A), 1 + CAST(:x AS INTEGER) FROM T WHERE A > :y",
           "SELECT X.B, Y.B FROM T X, T Y GROUP BY 1, 2 ORDER BY 1",
           "SELECT A FROM T UNION ALL SELECT B FROM T ROWS 2 TO 15",
           "SELECT A FROM T ORDER BY B + CAST(:x AS INTEGER) OFFSET 2 ROWS FETCH FIRST 3 ROWS ONLY",
           "SELECT A FROM T PLAN (T ORDER K) ORDER BY A",
           "SELECT X.A FROM T X JOIN T Y ON X.B = Y.B WHERE X.A > CAST(:x AS INTEGER) ORDER BY 1",
           "WITH C AS (SELECT B FROM T) SELECT COUNT(*) FROM C",
           "SELECT * FROM T WHERE B = 1 FOR UPDATE WITH LOCK; -- note",
       }) {
    SCOPED_TRACE(sql);
    const size_t count = Use(sql);
    const std::string counting = generator_.GenerateRecCountSQL(true);
    // Without derived tables only a query over plain rows is counted, and never wrongly.
    if (OnFirebird() || !counting.empty()) {
      EXPECT_EQ(Opened(counting)->ReadRows(), (TQueryRows{{count}}));
    }
    // A false condition would not do for the MAX query, since an aggregate without groups still
    // returns one row.
    EXPECT_EQ(Opened(generator_.GenerateEmptyResultSQL())->ReadRows(), TQueryRows());
  }
}

TEST_P(QueryStatements, FollowTheServerAndTheDialect) {
  Use("SELECT * FROM T ORDER BY A");
  EXPECT_EQ(generator_.GenerateEmptyResultSQL(), OnFirebird()
                                                     ? "SELECT FIRST 0 * FROM T ORDER BY A"
                                                     : "SELECT * FROM T ORDER BY A ROWS 0");
  // Order does not affect a count, so it is dropped.
  EXPECT_THAT(generator_.GenerateRecCountSQL(true), testing::Not(testing::HasSubstr("ORDER")));
  Use("SELECT A, B FROM T WHERE B = 1 ORDER BY A");
  if (!OnFirebird()) {
    EXPECT_EQ(generator_.GenerateRecCountSQL(true), "SELECT COUNT(*) FROM T WHERE B = 1");
  }
  // The order fields come parted by semicolons and leave parted by commas.
  EXPECT_EQ(generator_.GenerateTableSQL("\"a b\"", "a;b"), "SELECT * FROM \"a b\"\rORDER BY a,b\r");
  EXPECT_EQ(QueryValue(generator_.GenerateSelectValuesSQL("6 * 7")), 42);
  // A name that is no plain word is quoted, so it names a table and nothing more.
  EXPECT_RAISES(Opened(generator_.GenerateTableSQL("T; DELETE FROM T --", "")), EXVCError,
                "Table unknown");
  // All ten rows are still there, so the DELETE inside the name was never run.
  EXPECT_EQ(QueryValue("SELECT COUNT(*) FROM T"), 10);
  // Dialect 1 reads double quotes as string delimiters, so names can only be written bare, here in
  // upper case.
  connection_->SetProp(prSQLDialect, 1);
  EXPECT_EQ(generator_.GenerateTableSQL("abc", ""), "SELECT * FROM ABC\r\r");
  // Without quoted names, a name that needs them is refused rather than written as SQL.
  for (const char* name : {"T; DELETE FROM T", "T --", "\"a b\""}) {
    EXPECT_RAISES(generator_.GenerateTableSQL(name, ""), Exception,
                  Format("The name %s cannot be written without quotes", name));
  }

  // Only the prefix followed by digits gives an index. No digits, other characters or another
  // prefix give -1.
  EXPECT_EQ(generator_.DecodeFieldIndex("XVC$12"), 12);
  for (const char* alias : {"XVC$", "XVC$x", "P_1"})
    EXPECT_EQ(generator_.DecodeFieldIndex(alias), -1);
}

}  // namespace
}  // namespace xelvantis
