#include "access/command/command.h"

#include "access/fake_driver.h"
#include "support/raises.h"

namespace xelvantis::test {
namespace {

using ::testing::ElementsAre;

TEST(CommandText, TurnsEveryMarkerIntoAQuestionMark) {
  const struct {
    std::string sql, sent;
    std::vector<std::string> names;
  } cases[] = {
      {"SELECT * FROM t WHERE a = :a AND b = ?",
       "SELECT * FROM t WHERE a = ? AND b = ?",
       {"a", "p1"}},
      {"VALUES (?, ?)", "VALUES (?, ?)", {"p0", "p1"}},
      {"?+?||?='x' AND :last<?;", "?+?||?='x' AND ?<?;", {"p0", "p1", "p2", "last", "p4"}},
      {"?/* c */x ?--d\n?'s' ??", "?/* c */x ?--d\n?'s' ??", {"p0", "p1", "p2", "p3", "p4"}},
      {":@x, :\"My \"\"Name\", :1st, :2), :order",
       "?, ?, ?, ?), ?",
       {"@x", "My \"Name", "1st", "2", "order"}},
      {"a := x::int", "a := x::int", {}},
      {"':a ?' \":b\" /* :c */ -- ?", "':a ?' \":b\" /* :c */ -- ?", {}},
  };
  TFakeCommand command;
  for (const auto& test : cases) {
    command.SetSQL(test.sql);
    EXPECT_EQ(command.FinalSQL(), test.sent);
    std::vector<std::string> names;
    for (const auto& param : command.Params) names.push_back(param->GetName());
    EXPECT_EQ(names, test.names) << test.sql;
    ASSERT_EQ(command.ParamsInfo.size(), names.size());
    for (const TDAParamInfo& info : command.ParamsInfo) {
      EXPECT_EQ(test.sent.substr(info.StartPosition - 1, info.EndPosition - info.StartPosition),
                "?");
    }
  }
  EXPECT_EQ(command.ParseSQL("a = :a OR b = ?", nullptr, "@"), "a = @a OR b = @p1");
}

TEST(CommandText, WithoutScanningBindsExistingDescriptorsInOrder) {
  TFakeCommand command;
  command.SetProp(prScanParams, false);
  const TParamDesc& own = command.AddParam();
  command.SetSQL("VALUES (:a, :b)");
  EXPECT_EQ(command.ParamsInfo[0].ParamRef, &own);
  EXPECT_EQ(command.ParamsInfo[1].ParamRef, nullptr);

  command.SetProp(prScanParams, true);
  EXPECT_EQ(command.Params.IndexOf("B"), 1);
  EXPECT_RAISES(command.Params.ParamByName("c"), EAssertionFailed, "c");
}

TEST(CommandText, TellsTheKindOfStatement) {
  const std::pair<std::string, TParsedSQLType> cases[] = {
      {"/* c */ select a from t", qtSelect},
      {"SELECT (SELECT 1 FROM t)", qtSelectProc},
      {"SELECT :a", qtSelect},
      {"SELECT a FROM t INTO x", qtSelectInto},
      {"WITH x AS (SELECT 1) SELECT * FROM x", qtSelect},
      {"WITH x AS (:a) DELETE FROM x", qtSelect},
      {"INSERT INTO t VALUES (1)", qtInsert},
      {"INSERT INTO t VALUES (?) RETURNING id", qtInsertReturning},
      {"UPDATE t SET a = 1 RETURNING a", qtUpdateReturning},
      {"DELETE FROM t", qtDelete},
      {"MERGE INTO t WHEN MATCHED THEN DELETE", qtUnknown},
      {"MERGE INTO t ON :a WHEN MATCHED THEN DELETE", qtDelete},
  };
  TFakeCommand command;
  for (const auto& [sql, type] : cases) {
    command.SetSQL(sql);
    command.IsDML();
    EXPECT_EQ(command.SQLType, type) << sql;
  }
}

class Batch : public ::testing::Test {
 protected:
  Batch() {
    command_.SetConnection(&connection_);
    command_.SetSQL("INSERT INTO t VALUES (?)");
    command_.Params[0].SetArraySize(12);
    command_.AfterExecute = [this](bool ok) { connection_.Log.emplace_back(ok ? "ok" : "failed"); };
  }

  TFakeConnection connection_;
  TFakeCommand command_;
};

TEST_F(Batch, RefusesMissingRowsAndQueries) {
  EXPECT_RAISES(command_.ExecuteBatch(10, 5), Exception, "Invalid batch parameters count");
  EXPECT_RAISES(command_.ExecuteBatch(INT32_MAX, 5), Exception, "Invalid batch parameters count");
  command_.SetSQL("SELECT ? FROM t");
  EXPECT_RAISES(command_.ExecuteBatch(1, 0), Exception, "not allowable for a bulk operation");
  EXPECT_THAT(connection_.Log, ElementsAre());
}

TEST_F(Batch, TakesATransactionOnlyForSeveralCalls) {
  command_.ExecuteBatch(10, 2);
  command_.MaxBatchIters = 4;
  command_.ExecuteBatch(10, 0);
  EXPECT_THAT(connection_.Log,
              ElementsAre("batch 10 from 2", "ok", "start", "batch 10 from 0", "commit", "ok"));
}

TEST_F(Batch, UndoesExactlyWhatItStarted) {
  command_.MaxBatchIters = 4;
  connection_.FailOn = "batch";
  EXPECT_RAISES(command_.ExecuteBatch(10, 0), Exception, "Failed: batch");
  EXPECT_THAT(connection_.Log, ElementsAre("start", "batch 10 from 0", "rollback", "failed"));

  connection_.GetInternalTransaction().StartTransaction();
  connection_.Log.clear();
  EXPECT_RAISES(command_.ExecuteBatch(10, 0), Exception, "Failed: batch");
  EXPECT_RAISES(command_.ExecuteBatch(3, 0), Exception, "Failed: batch");
  EXPECT_THAT(connection_.Log, ElementsAre("savepoint", "batch 10 from 0", "rollback to savepoint",
                                           "failed", "batch 3 from 0", "failed"));
  EXPECT_TRUE(connection_.GetInternalTransaction().GetActive());
}

TEST_F(Batch, FollowsItsCommandToAnotherConnection) {
  command_.ExecuteBatch(2, 0);
  TFakeConnection other;
  command_.SetConnection(&other);
  command_.ExecuteBatch(3, 0);
  EXPECT_THAT(other.Log, ElementsAre("batch 3 from 0"));
}

}  // namespace
}  // namespace xelvantis::test
