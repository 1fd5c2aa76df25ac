#include "security/core/utils/semaphores.h"

namespace xelvantis {

bool TSimpleSemaphore::WaitFor(uint32_t milliseconds) {
  std::unique_lock lock(mutex_);
  const auto available = [&] { return depth_ == 0 || owner_ == std::this_thread::get_id(); };
  if (!WaitUntilReady(freed_, lock, milliseconds, available)) return false;
  owner_ = std::this_thread::get_id();
  ++depth_;
  return true;
}

void TSimpleSemaphore::Release() {
  const std::lock_guard lock(mutex_);
  if (depth_ > 0 && --depth_ == 0) freed_.notify_all();
}

void TScSemaphore::Acquire() {
  const std::lock_guard lock(mutex_);
  if (use_count_++ > 0) return;
  first_user_ = std::this_thread::get_id();
  // Each busy spell has its own event, so a waiter cannot miss the end of the one that it saw.
  unused_ = std::make_shared<TEvent>(false);
}

void TScSemaphore::Release() {
  const std::lock_guard lock(mutex_);
  if (use_count_ > 0 && --use_count_ == 0) unused_->SetEvent();
}

void TScSemaphore::WaitFor() {
  std::shared_ptr<TEvent> unused;
  {
    const std::lock_guard lock(mutex_);
    if (first_user_ == std::this_thread::get_id()) return;
    unused = unused_;
  }
  unused->WaitFor();
}

}  // namespace xelvantis
