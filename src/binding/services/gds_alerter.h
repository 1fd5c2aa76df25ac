#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <string_view>
#include <thread>
#include <vector>

#include "access/services/alerter.h"

namespace xelvantis {

class TEventWatcher;
class TGDSConnection;

// Receives the events that POST_EVENT sends, once their transaction commits, with one thread for
// each 15 names. The callbacks run on those threads, as they were when Register was called, and may
// unregister or destroy the alerter; one that throws ends its thread, as a failed request or a lost
// connection does, and OnError is told. Listening begins a moment after Register returns.
// Unregister before closing the connection.
class TGDSAlerter : public TCRAlerter {
 public:
  ~TGDSAlerter() override;

  // Posts `name` in the alerter's transaction; Firebird 2 and later only. Events carry no message.
  void SendEvent(std::string_view name, std::string_view message = {}) override;
  // Drops empty and repeated names from EventNames, and throws for one that is too long.
  void Register() override;
  // Waits for running callbacks, unless it is called from one.
  void Unregister() override;

  // Called after OnEvent, with how often the event has happened since it was last reported.
  std::function<void(std::string_view event_name, int count)> OnEventCount;

 private:
  struct TGDSAlerterThread {
    std::shared_ptr<TEventWatcher> Watcher;
    std::thread Thread;
  };

  TGDSConnection& OpenConnection() const;
  void CheckEventNames();
  void StartThread(std::vector<std::string> names);

  std::mutex lock_;
  std::vector<TGDSAlerterThread> threads_;
};

}  // namespace xelvantis
