#include <gtest/gtest.h>

#include "runtime/threads/process.h"
#include "support/first_use_forks.h"

namespace xelvantis {
namespace {

// Another thread queues while the process forks; the child's main thread runs its own method.
bool QueueForTheMainThread() {
  for (int i = 0; i < 20000; ++i) QueueMethod([] {});
  if (!IsMainThread()) return true;
  bool ran = false;
  QueueMethod([&ran] { ran = true; });
  CheckSynchronize();
  return ran;
}

const test::TFirstUseRow kFirstUses[] = {
    {"the main thread's queue", QueueForTheMainThread},
};

TEST(FirstUse, ServesTheForksOfAProcessQueueingForItsMainThread) {
  test::ExpectForksServeFirstUses(kFirstUses);
}

}  // namespace
}  // namespace xelvantis
