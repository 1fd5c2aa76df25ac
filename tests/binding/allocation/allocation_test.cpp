// This program counts its calls of operator new. The engine has an allocator of its own.

#include <cstdlib>
#include <new>

#include "binding/database_test_base.h"

namespace {
thread_local size_t allocations = 0;
}

// Not inlined: the compiler would take malloc and operator delete for a mismatched pair.
[[gnu::noinline]] void* operator new(size_t size, const std::nothrow_t&) noexcept {
  ++allocations;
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

}  // namespace
}  // namespace xelvantis
