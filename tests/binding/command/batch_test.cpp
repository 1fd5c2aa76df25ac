/*
 * Checks that running a statement over arrays of parameter values has the effect of running it
 * once for each row. Fill gives a parameter its type, its array size and its values, and
 * ExecuteBatch takes the number of rows and the offset of the first. On Firebird rows can travel
 * together in an EXECUTE BLOCK, while other clients or unsuitable statements go row by row. The
 * tests compare tables, counts, failures and outputs so that the caller cannot tell the two ways
 * apart.
 */
#include <functional>

#include "binding/database_test_base.h"
#include "runtime/text/text.h"

namespace xelvantis {
namespace {

class Batch : public test::TEachClientTest {
 protected:
  // The array must have its size before the items are set, and each item comes from its row
  // number.
  static void Fill(TParamDesc& param, TDataType type, int rows,
                   const std::function<Variant(int)>& value) {
    param.SetDataType(type);
    param.SetArraySize(rows);
    for (int row = 0; row < rows; ++row) param.SetItemValue(row, value(row));
  }
  static Variant Number(int row) { return row; }
};
FOR_EACH_CLIENT(Batch);

TEST_P(Batch, LeavesTheSameTableAsSingleExecutions) {
  Define(
      {"CREATE TABLE T (N INTEGER, D DATE, S VARCHAR(5) CHARACTER SET WIN1251, C CHAR(3), "
       "X VARCHAR(4) CHARACTER SET OCTETS, B BLOB, M BLOB SUB_TYPE TEXT, P NUMERIC(18,3), F "
       "BOOLEAN)"});
  constexpr int kRows = 103;
  // The quoted name, the parameter called type, the semicolon and the closing comment must all
  // survive being copied into a block, where a comment left in place would swallow the text after
  // it.
  const auto insert =
      NewCommand("INSERT INTO T VALUES (?,?,:\"s s\",:type,?,?,?,?,?); -- the end;");
  Fill(insert->Params[0], dtInt64, kRows, Number);
  Fill(insert->Params[1], dtString, kRows, [](int row) { return Format("%d-01-02", 1900 + row); });
  Fill(insert->Params[2], dtString, kRows,
       [](int row) { return row % 3 ? Variant("Жуки!") : Variant(); });
  // Two emoji are two characters but four UTF-16 units, and the column holds three characters.
  Fill(insert->Params[3], dtWideString, kRows, [](int) { return u"😀😀"; });
  // Lengths run from 0 to 4, so empty values are covered as well as full ones.
  Fill(insert->Params[4], dtVarBytes, kRows, [](int row) { return TBytes(row % 5, 0xFF); });
  Fill(insert->Params[5], dtVarBytes, kRows, [](int row) { return TBytes(row * 10, 0xFE); });
  Fill(insert->Params[6], dtTextBlob, kRows, [](int row) { return std::string(row, 'm') + "é"; });
  Fill(insert->Params[7], dtDouble, kRows, [](int row) { return row / 8.0; });
  Fill(insert->Params[8], dtBoolean, kRows, [](int row) { return row % 2 == 0; });

  insert->ExecuteBatch(kRows, 0);
  EXPECT_EQ(insert->GetProp(prAffectedRows), kRows);
  EXPECT_EQ(insert->BatchProcessed > 0, OnFirebird());
  const TQueryRows batched = Query("SELECT * FROM T ORDER BY N");
  Execute("DELETE FROM T");
  // BatchOffset picks the array item that a single Execute sends, so this loop replays the same
  // rows one at a time.
  for (insert->BatchOffset = 0; insert->BatchOffset < kRows; ++insert->BatchOffset)
    insert->Execute();
  EXPECT_EQ(batched, Query("SELECT * FROM T ORDER BY N"));
}

TEST_P(Batch, SendsEachRowOnceWhateverTheirNumber) {
  Define({"CREATE TABLE T (N INTEGER PRIMARY KEY)"});
  const auto insert = NewCommand("INSERT INTO T VALUES (:n)");
  insert->Prepare();
  for (const int rows : {0, 1, 2, 257, 258, 300, 1000}) {
    Execute("DELETE FROM T");
    // The first three items lie before the offset and must not be sent. For 2 rows the array holds
    // 0 to 4, and the values 3 and 4 arrive.
    Fill(insert->Params[0], dtInt32, rows + 3, Number);
    insert->ExecuteBatch(rows, 3);
    EXPECT_EQ(insert->RowsAffected, rows);
    EXPECT_EQ(QueryValue("SELECT COUNT(*) FROM T WHERE N >= 3"), rows);
  }
  // After 1000 rows this holds 250, so it does not count the whole batch.
  EXPECT_EQ(insert->BatchProcessed, OnFirebird() ? 250 : 0);

  // The same number of rows for another statement must not run the block of the last one.
  insert->SetSQL("DELETE FROM T WHERE N = ?AND N >= 0");
  insert->Prepare();
  Fill(insert->Params[0], dtInt32, 1000, Number);
  insert->ExecuteBatch(1000, 0);
  // The table holds 3 to 1002 and the values are 0 to 999, so 3 to 999 match: 997 rows.
  EXPECT_EQ(insert->RowCounts().Deleted, 997);

  // An offset of 1 and 1000 rows would need 1001 items.
  EXPECT_RAISES(insert->ExecuteBatch(1000, 1), Exception, "Invalid batch parameters count");
  EXPECT_RAISES(NewCommand("SELECT * FROM T")->ExecuteBatch(2, 0), Exception,
                "not allowable for a bulk");
}

TEST_P(Batch, AFailureUndoesTheBatchAndNothingElse) {
  Define({"CREATE TABLE T (N INTEGER PRIMARY KEY)"});
  const auto insert = NewCommand("INSERT INTO T VALUES (:n)");
  std::vector<bool> outcomes;
  insert->AfterExecute = [&](bool succeeded) { outcomes.push_back(succeeded); };
  Execute("INSERT INTO T VALUES (-1)");
  for (const int rows : {10, 600}) {
    // Only the last row breaks the key, by repeating -1, so the rows sent before it have to be
    // undone. The row stored outside the batch stays.
    Fill(insert->Params[0], dtInt32, rows, [&](int row) { return row + 1 < rows ? row : -1; });
    EXPECT_RAISES(insert->ExecuteBatch(rows, 0), EXVCError, "violation of PRIMARY");
    EXPECT_EQ(QueryValue("SELECT COUNT(*) FROM T"), 1);
  }
  // Leaving out the last item avoids the duplicate, and the rest succeeds only if nothing of the
  // failed batches remained. AfterExecute reports once for each batch.
  insert->ExecuteBatch(599, 0);
  EXPECT_THAT(outcomes, testing::ElementsAre(false, false, true));
}

TEST_P(Batch, GoesRowByRowWhenNoBlockCanHoldTheStatement) {
  Define({"CREATE TABLE T (N INTEGER)"});
  for (const char* sql :
       {"INSERT INTO T SELECT :n + (SELECT COUNT(*) FROM RDB$DATABASE) FROM RDB$DATABASE",
        "INSERT INTO T SELECT 1 FROM RDB$DATABASE WHERE :n IS NOT NULL"}) {
    const auto insert = NewCommand(sql);
    Fill(insert->Params[0], dtInt32, 256, Number);
    insert->ExecuteBatch(256, 0);
    // RDB$DATABASE has one row, so each of the 256 values inserts one.
    EXPECT_EQ(insert->RowCounts().Inserted, 256);
  }
}

TEST_P(Batch, ReadsOutputsForEachRow) {
  Define({"CREATE PROCEDURE P (A INTEGER) RETURNS (B INTEGER) AS BEGIN B = NULLIF(A, 1) * 2; END"});
  const auto call = NewCommand("EXECUTE PROCEDURE P(:a)");
  Fill(call->Params[0], dtInt32, 3, Number);
  TParamDesc& result = call->AddParam();
  result.SetParamType(pdOutput);
  // The output needs an item for each row too. The -1 values must be overwritten: inputs 0, 1 and
  // 2 give 0, null and 4.
  Fill(result, dtInt32, 3, [](int) { return -1; });
  call->ExecuteBatch(3, 0);
  EXPECT_EQ(result.GetItemValue(0), 0);
  EXPECT_TRUE(result.GetItemNull(1));
  EXPECT_EQ(result.GetItemValue(2), 4);
}

TEST_P(Batch, DeclaresBlockParametersAsTheServerDescribesThem) {
  Define({"CREATE TABLE T (A NUMERIC(9,2), B VARCHAR(3))"});
  const auto insert = NewCommand("INSERT INTO T VALUES (:A, :B)");
  insert->Prepare();
  // Names are numbered through the rows, so the second row of two parameters begins at p2. The
  // types come from the description that Prepare fetched.
  EXPECT_EQ(insert->BuildExecuteBlock(2),
            "EXECUTE BLOCK (p0 NUMERIC(9,2) = ?,p1 VARCHAR(3) CHARACTER SET UTF8 = ?,"
            "p2 NUMERIC(9,2) = ?,p3 VARCHAR(3) CHARACTER SET UTF8 = ?) AS BEGIN "
            "INSERT INTO T VALUES (:p0, :p1);INSERT INTO T VALUES (:p2, :p3); END");
}

}  // namespace
}  // namespace xelvantis
