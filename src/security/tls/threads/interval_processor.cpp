/*
 * Runs a timer whose settings live in a state object shared by the processor and its thread, all
 * under one mutex. Setters go through Set, which wakes the thread. The thread waits in
 * WaitForExpiry and then calls a copy of the handler with the mutex released, so a handler may
 * itself use the setters.
 */
#include "security/tls/threads/interval_processor.h"

#include <chrono>
#include <condition_variable>
#include <mutex>

#include "security/tls/threads/report.h"

namespace xelvantis {

// What the thread needs, which it keeps alive should OnTimer destroy the processor.
class TScIntervalProcessor::TScIntervalThread {
 public:
  bool enabled = true;
  int interval = 1000;
  TTimerEvent on_timer;
  bool terminated = false;

  template <class T>
  T Get(const T& setting) {
    const std::lock_guard lock(mutex_);
    return setting;
  }

  template <class T>
  void Set(T& setting, T value) {
    const std::lock_guard lock(mutex_);
    // A std::function has no such comparison, so setting a handler counts as a change each time.
    // An equal number or flag does not restart the period.
    if constexpr (std::equality_comparable<T>) {
      if (setting == value) return;
    }
    // The old value ends up in the parameter, which outlives the lock, so an old handler is
    // destroyed with the mutex free.
    std::swap(setting, value);
    changed_ = true;
    wake_.notify_one();
  }

  void Run(TScIntervalProcessor& sender) {
    while (const TTimerEvent handler = WaitForExpiry()) {
      if (!RunAndReport([&] { handler(sender); })) return;
    }
  }

 private:
  // The handler to call, or none when the thread is to end.
  TTimerEvent WaitForExpiry() {
    std::unique_lock lock(mutex_);
    const auto changed = [&] { return changed_; };
    while (!terminated) {
      // Cleared under the lock before each wait: an interval of 1000 set again to 900 after 400 ms
      // runs out at 1300.
      changed_ = false;
      if (!enabled || interval <= 0 || !on_timer) {
        wake_.wait(lock, changed);
      } else if (!wake_.wait_for(lock, std::chrono::milliseconds(interval), changed)) {
        return on_timer;
      }
    }
    return nullptr;
  }

  std::mutex mutex_;
  std::condition_variable wake_;
  bool changed_ = false;
};

TScIntervalProcessor::TScIntervalProcessor()
    : state_(std::make_shared<TScIntervalThread>()),
      thread_([this, state = state_] { state->Run(*this); }) {}

TScIntervalProcessor::~TScIntervalProcessor() {
  state_->Set(state_->terminated, /*value=*/true);
  // The jthread destructor joins, and a thread cannot join itself.
  if (thread_.get_id() == std::this_thread::get_id()) thread_.detach();
}

bool TScIntervalProcessor::Enabled() const { return state_->Get(state_->enabled); }

void TScIntervalProcessor::SetEnabled(bool enabled) { state_->Set(state_->enabled, enabled); }

int TScIntervalProcessor::Interval() const { return state_->Get(state_->interval); }

void TScIntervalProcessor::SetInterval(int milliseconds) {
  state_->Set(state_->interval, milliseconds);
}

TScIntervalProcessor::TTimerEvent TScIntervalProcessor::OnTimer() const {
  return state_->Get(state_->on_timer);
}

void TScIntervalProcessor::SetOnTimer(TTimerEvent handler) {
  state_->Set(state_->on_timer, std::move(handler));
}

}  // namespace xelvantis
