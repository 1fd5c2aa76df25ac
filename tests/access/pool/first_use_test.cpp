/*
 * Passes two first uses of process-wide objects, the default SQL dialect and the pool managers, to
 * a helper that has forked processes make them.
 */
#include <gtest/gtest.h>

#include "access/pool/pool_manager.h"
#include "access/sql/sql_info.h"
#include "support/first_use_forks.h"

namespace xelvantis {
namespace {

bool UseThePoolManagers() {
  // Creates what Clear works on, so it has to come first.
  InitConnectionPools();
  for (int i = 0; i < 2000; ++i)
    TCRConnectionPoolManager::Clear(ClassOf<TCROverflowConnectionPoolManager>);
  return true;
}

const test::TFirstUseRow kFirstUses[] = {
    {"the default SQL dialect", [] { return TSQLInfo::Default().QuotesNeeded("two words"); }},
    {"the pool managers of the process", UseThePoolManagers},
};

TEST(FirstUse, ServesTheForksOfAProcessMakingItsPools) {
  test::ExpectForksServeFirstUses(kFirstUses);
}

}  // namespace
}  // namespace xelvantis
