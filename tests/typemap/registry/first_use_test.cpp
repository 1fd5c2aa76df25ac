/*
 * Hands a table of first uses to a fork helper; its one row holds when DBTypeInfos() comes up
 * empty.
 */
#include <gtest/gtest.h>

#include "support/first_use_forks.h"
#include "typemap/db_type_infos.h"

namespace xelvantis {
namespace {

const test::TFirstUseRow kFirstUses[] = {
    {"the table of database types", [] { return DBTypeInfos().Count() == 0; }},
};

TEST(FirstUse, ServesTheForksOfAProcessMakingItsTypeTable) {
  test::ExpectForksServeFirstUses(kFirstUses);
}

}  // namespace
}  // namespace xelvantis
