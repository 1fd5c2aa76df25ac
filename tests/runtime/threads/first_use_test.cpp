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

// Another thread looks for the first time while the process forks; the child's look must answer.
bool LookAtTheProcessors() {
  static_cast<void>(HasProcessorsToSpare());
  return true;
}

const test::TFirstUseRow kFirstUses[] = {
    {"the main thread's queue", QueueForTheMainThread},
    {"whether processors are to spare", LookAtTheProcessors},
};

TEST(FirstUse, ServesTheForksOfAProcessQueueingForItsMainThreadOrLookingAtItsProcessors) {
  test::ExpectForksServeFirstUses(kFirstUses);
}

}  // namespace
}  // namespace xelvantis
