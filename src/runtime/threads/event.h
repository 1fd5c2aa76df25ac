#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>

namespace xelvantis {

// The time-out, in milliseconds, that never ends.
inline constexpr uint32_t kInfinite = UINT32_MAX;

// Waits on `changed` for up to `milliseconds` until `ready()` holds, and says whether it does.
bool WaitUntilReady(std::condition_variable& changed, std::unique_lock<std::mutex>& lock,
                    uint32_t milliseconds, auto ready) {
  if (milliseconds == 0) return ready();
  if (milliseconds != kInfinite) {
    return changed.wait_for(lock, std::chrono::milliseconds(milliseconds), ready);
  }
  changed.wait(lock, ready);
  return true;
}

// A manual-reset event: once set, it lets every waiter through until it is reset.
class TEvent {
 public:
  explicit TEvent(bool initial_state = false) : is_set_(initial_state) {}

  void SetEvent();
  void ResetEvent();
  // True when the event is set, or was set at any moment of the wait.
  bool WaitFor(uint32_t milliseconds = kInfinite);

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  bool is_set_;
  uint64_t times_set_ = 0;
};

inline std::unique_ptr<TEvent> CreateEvent(bool initial_state = false) {
  return std::make_unique<TEvent>(initial_state);
}

// Milliseconds of the steady clock.
uint64_t GetTickCount();
// The time between two tick counts, right across a wrap of the counter.
constexpr uint32_t GetTickInterval(uint32_t start, uint32_t finish) { return finish - start; }
constexpr uint64_t GetTickInterval64(uint64_t start, uint64_t finish) { return finish - start; }

}  // namespace xelvantis
