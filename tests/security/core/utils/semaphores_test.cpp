/*
 * Tests two semaphores and the lock helpers with real threads. Ownership depends on the calling
 * thread, so attempts that should be blocked run through std::async. A lost wakeup shows up as a
 * hang, not as a failed check.
 */
#include "security/core/utils/semaphores.h"

#include <gtest/gtest.h>

#include <future>

namespace xelvantis::test {
namespace {

TEST(SemaphoreThreads, TheSimpleOneIsReentrantAndKeepsOthersOut) {
  TSimpleSemaphore semaphore;
  const auto try_elsewhere = [&](uint32_t milliseconds) {
    return std::async(std::launch::async, &TSimpleSemaphore::WaitFor, &semaphore, milliseconds);
  };
  semaphore.Release();  // Not held: must not make room for a second holder.
  EXPECT_TRUE(semaphore.WaitFor(0));
  EXPECT_TRUE(semaphore.WaitFor(0));
  EXPECT_FALSE(try_elsewhere(0).get());
  semaphore.Release();
  // Two waits need two releases, so after the first one the semaphore is still held.
  EXPECT_FALSE(try_elsewhere(10).get());
  auto waiter = try_elsewhere(kInfinite);
  semaphore.Release();
  EXPECT_TRUE(waiter.get());
}

TEST(SemaphoreThreads, OthersWaitForTheLastUserButTheFirstUserDoesNot) {
  TScSemaphore semaphore;
  semaphore.Release();
  semaphore.Acquire();
  semaphore.Acquire();
  // The thread that acquired it passes at once, while the waiter below needs both releases.
  semaphore.WaitFor();
  auto waiter = std::async(std::launch::async, &TScSemaphore::WaitFor, &semaphore);
  semaphore.Release();
  EXPECT_EQ(waiter.wait_for(std::chrono::milliseconds(20)), std::future_status::timeout);
  semaphore.Release();
  waiter.get();
}

TEST(SemaphoreThreads, AnAcquiredLockIsHeldUntilReleased) {
  std::mutex mutex;
  // Trying a std::mutex that the same thread already holds is undefined, so this runs on another
  // thread until the release.
  const auto is_free = [&] { return std::unique_lock(mutex, std::try_to_lock).owns_lock(); };
  AcquireLock(mutex);
  EXPECT_FALSE(std::async(std::launch::async, is_free).get());
  ReleaseLock(mutex);
  EXPECT_TRUE(is_free());
}

}  // namespace
}  // namespace xelvantis::test
