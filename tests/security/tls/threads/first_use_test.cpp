#include <atomic>

#include <gtest/gtest.h>

#include "runtime/threads/process.h"
#include "security/tls/threads/async_events.h"
#include "support/first_use_forks.h"

namespace xelvantis {
namespace {

constinit std::atomic<int> handled = 0;
constinit int owners[2] = {};

void Handle(void* /*owner*/) { ++handled; }

// Another thread queues a handler while the process forks; the child queues and runs its own.
bool QueueHandlers() {
  InitAsyncEventProcessor();
  for (int i = 0; i < 2000; ++i) AddAsyncEventHandler({&owners[0], Handle});
  if (!IsMainThread()) return true;
  handled = 0;
  AddAsyncEventHandler({&owners[1], Handle});
  TScAsyncEventProcessor::ProcessEvents();
  return handled > 0;
}

const test::TFirstUseRow kFirstUses[] = {
    {"the queue of events", QueueHandlers},
};

TEST(FirstUse, ServesTheForksOfAProcessQueueingEvents) {
  test::ExpectForksServeFirstUses(kFirstUses);
}

}  // namespace
}  // namespace xelvantis
