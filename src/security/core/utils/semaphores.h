#pragma once

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>

#include "runtime/threads/event.h"

namespace xelvantis {

// For a lock that is held beyond one scope. Within one, use std::lock_guard.
template <class Lock>
void AcquireLock(Lock& lock) {
  lock.lock();
}
template <class Lock>
void ReleaseLock(Lock& lock) {
  lock.unlock();
}

// A re-entrant lock with a time-out, which any thread may release.
class TSimpleSemaphore {
 public:
  // True when the caller now holds the lock. 0 tries once; kInfinite waits for ever.
  bool WaitFor(uint32_t milliseconds);

  // Undoes one successful WaitFor; does nothing when the lock is free.
  void Release();

 private:
  std::mutex mutex_;
  std::condition_variable freed_;
  std::thread::id owner_;
  int depth_ = 0;
};

// A count of users, for which other threads can wait to fall to zero. Destroying it wakes them.
class TScSemaphore {
 public:
  TScSemaphore() = default;
  TScSemaphore(const TScSemaphore&) = delete;
  TScSemaphore& operator=(const TScSemaphore&) = delete;
  ~TScSemaphore() { unused_->SetEvent(); }

  void Acquire();
  void Release();

  // Returns at once for the thread that raised the count from zero.
  void WaitFor();

 private:
  std::mutex mutex_;
  std::thread::id first_user_;
  int use_count_ = 0;
  std::shared_ptr<TEvent> unused_ = std::make_shared<TEvent>(true);  // Waiters keep it alive.
};

using IScSemaphore = TScSemaphore;

}  // namespace xelvantis
