#include "runtime/threads/event.h"

#include <chrono>

namespace xelvantis {

void TEvent::SetEvent() {
  // Notifying under the lock lets a waiter destroy the event as soon as it wakes.
  const std::lock_guard lock(mutex_);
  is_set_ = true;
  ++times_set_;
  changed_.notify_all();
}

void TEvent::ResetEvent() {
  const std::lock_guard lock(mutex_);
  is_set_ = false;
}

bool TEvent::WaitFor(uint32_t milliseconds) {
  std::unique_lock lock(mutex_);
  const uint64_t times_set = times_set_;
  return WaitUntilReady(changed_, lock, milliseconds,
                        [&] { return is_set_ || times_set_ != times_set; });
}

uint64_t GetTickCount() {
  const auto elapsed = std::chrono::steady_clock::now().time_since_epoch();
  return std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count();
}

}  // namespace xelvantis
