#pragma once

#include <functional>
#include <memory>
#include <thread>

namespace xelvantis {

// A timer on a thread of its own. It calls OnTimer each time Interval milliseconds pass, while it
// is enabled and Interval is above 0. A change to any setting starts a fresh period. An exception
// from OnTimer is reported (see report.h) and silences the timer for good. Thread-safe.
class TScIntervalProcessor {
 public:
  using TTimerEvent = std::function<void(TScIntervalProcessor& sender)>;

  // Enabled, with an interval of 1000 and no handler.
  TScIntervalProcessor();
  // Waits for a running OnTimer, unless that is the caller.
  ~TScIntervalProcessor();

  bool Enabled() const;
  void SetEnabled(bool enabled);
  int Interval() const;
  void SetInterval(int milliseconds);
  TTimerEvent OnTimer() const;
  void SetOnTimer(TTimerEvent handler);

 private:
  class TScIntervalThread;

  const std::shared_ptr<TScIntervalThread> state_;
  std::jthread thread_;
};

}  // namespace xelvantis
