/*
 * Hands a table of named first uses, each a function that returns whether it worked, to a check
 * that runs them in forked processes.
 */
#include <gtest/gtest.h>

#include "foundation/base/text/encoding.h"
#include "foundation/record/field_desc.h"
#include "support/first_use_forks.h"

namespace xelvantis {
namespace {

bool UseCodePages() {
  // Alternating between two code pages makes the first request for each follow closely on the
  // other.
  for (int i = 0; i < 2000; ++i) {
    if (Encoding::GetEncoding(i % 2 == 0 ? 1251 : 1252).CodePage() != (i % 2 == 0 ? 1251 : 1252)) {
      return false;
    }
  }
  return Encoding::GetEncoding(1251).GetBytesOfString("\u0416") == TBytes{0xC6};
}

const test::TFirstUseRow kFirstUses[] = {
    {"the default record set class",
     [] { return TRecordSetClass::Default().CreateFieldDesc() != nullptr; }},
    {"the encodings of code pages", UseCodePages},
};

TEST(FirstUse, ServesTheForksOfAProcessMakingItsRecordTables) {
  test::ExpectForksServeFirstUses(kFirstUses);
}

}  // namespace
}  // namespace xelvantis
