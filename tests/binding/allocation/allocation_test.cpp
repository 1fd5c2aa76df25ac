// This program counts its calls of operator new, and can fail one of them. The engine has an
// allocator of its own.

#include <cstdlib>
#include <new>

#include "binding/database_test_base.h"

namespace {
thread_local size_t allocations = 0;
thread_local size_t failing_allocation = 0;  // the count at which operator new fails; 0 for none
}  // namespace

// Not inlined: the compiler would take malloc and operator delete for a mismatched pair.
[[gnu::noinline]] void* operator new(size_t size, const std::nothrow_t&) noexcept {
  if (++allocations == failing_allocation) return nullptr;
  return std::malloc(size);
}
[[gnu::noinline]] void* operator new(size_t size) {
  if (void* memory = operator new(size, std::nothrow)) return memory;
  throw std::bad_alloc();
}
[[gnu::noinline]] void operator delete(void* memory) noexcept { std::free(memory); }
[[gnu::noinline]] void operator delete(void* memory, size_t) noexcept { std::free(memory); }

namespace xelvantis {
namespace {

using Allocations = test::TEachClientTest;
FOR_EACH_CLIENT(Allocations);

TEST_P(Allocations, RowsOfFixedSizeCostNone) {
  constexpr int kRows = 2000;
  Define(
      {"CREATE TABLE T (A INTEGER, B NUMERIC(18,2), C FLOAT, D TIMESTAMP, E BOOLEAN, F "
       "VARCHAR(9))"});
  connection_->EnableFMTBCD = true;
  Reconnect(prUseUnicode, true);
  const auto insert = NewCommand("INSERT INTO T VALUES (?, ?, ?, ?, ?, ?)");
  Bind(*insert, {{dtInt32, 1},
                 {dtInt64, 2},
                 {dtDouble, 3.0},
                 {dtDateTime, Variant::FromDateTime(4)},
                 {dtBoolean, true},
                 {dtString, "text"}});
  insert->Prepare();
  insert->Execute();
  allocations = 0;
  for (int row = 1; row < kRows; ++row) insert->Execute();
  EXPECT_EQ(allocations, 0U);

  const auto rows = NewRecordSet("SELECT * FROM T");
  rows->SetProp(prFetchRows, kRows);
  rows->Open();
  allocations = 0;
  rows->FetchAll();
  EXPECT_LT(allocations, 20U);  // The blocks, and the plan for reading a row.
  EXPECT_EQ(rows->GetRecordCount(), kRows);
}

// A statement run on `record_set` as a cursor runs it: prepared anew, executed once for each of
// `rows` (its parameters numbered from each) and, when it is a query, its result fetched whole.
void RunOn(TGDSRecordSet& record_set, std::string_view sql, const std::vector<int>& rows,
           bool query) {
  record_set.Unprepare();
  record_set.Close();
  record_set.SetSQL(sql);
  record_set.Prepare();
  TParamDescs& params = record_set.GetCommand().Params;
  for (int index = 0; index < params.Count(); ++index) {
    params[index].SetDataType(dtInt32);
    params[index].SetArraySize(static_cast<int>(rows.size()));
    for (size_t row = 0; row < rows.size(); ++row) {
      params[index].SetItemValue(static_cast<int>(row), rows[row] + index);
    }
  }
  record_set.ExecCommand(static_cast<int>(rows.size()), 0);
  if (query) record_set.Open();
}

// A failed allocation anywhere in a statement leaves its record set fit for the next statement and
// for the same one again: on a new record set, whose areas grow, and on one that has run the next
// statement before, whose scan of it is kept.
TEST_P(Allocations, AStatementThatRunsOutOfMemoryLeavesItsRecordSetUsable) {
  Define({"CREATE TABLE T (ID INTEGER NOT NULL PRIMARY KEY, A INTEGER, B VARCHAR(40))"});
  struct TCase {
    const char* Name;
    std::string_view SQL;
    std::vector<int> Rows;
    bool Query;
    int Stored;  // the rows in T after it
  };
  const auto fill = [&](bool rows) {
    Execute("DELETE FROM T");
    if (rows) {
      Execute(
          "INSERT INTO T WITH RECURSIVE R (I) AS (SELECT 1 FROM RDB$DATABASE UNION ALL SELECT "
          "I + 1 FROM R WHERE I < 50) SELECT I, I, LPAD(I, 40, 'b') FROM R");
    }
  };
  const std::vector<TCase> cases = {
      {"execute", "INSERT INTO T (ID, A) VALUES (?, ?)", {1}, false, 1},
      {"executemany", "INSERT INTO T (ID, A) VALUES (?, ?)", {10, 20, 30}, false, 3},
      {"fetch", "SELECT ID, A, B, ID + CAST(? AS INTEGER) FROM T WHERE ID > ?", {0}, true, 50},
  };
  const auto count = [](TGDSRecordSet& record_set) {
    RunOn(record_set, "SELECT COUNT(*), MAX(ID) + CAST(? AS INTEGER) FROM T", {0}, /*query=*/true);
    return record_set.ReadRows().at(0).at(0).AsInteger();
  };
  for (const bool used : {false, true}) {
    for (const TCase& each : cases) {
      bool failed = true;
      for (size_t allocation = 1; failed; ++allocation) {
        SCOPED_TRACE(testing::Message()
                     << each.Name << (used ? ", used" : ", new") << ", allocation " << allocation);
        const auto record_set = NewRecordSet("");
        record_set->SetProp(prFetchAll, true);
        if (used) count(*record_set);
        fill(each.Query);
        allocations = 0;
        failing_allocation = allocation;
        try {
          RunOn(*record_set, each.SQL, each.Rows, each.Query);
          failed = false;
        } catch (const std::bad_alloc&) {
        }
        failing_allocation = 0;
        try {
          EXPECT_THAT(count(*record_set), testing::AnyOf(0, each.Stored));
          fill(each.Query);
          RunOn(*record_set, each.SQL, each.Rows, each.Query);
          EXPECT_EQ(count(*record_set), each.Stored);
        } catch (const std::exception& error) {
          FAIL() << error.what();
        }
      }
    }
  }
}

}  // namespace
}  // namespace xelvantis
