#pragma once

#include <cstdint>
#include <functional>
#include <memory>

namespace xelvantis {

class TScWebSocketClient;
struct TScWebSocketSession;

// The watchdog's wait after a failed attempt, when the first was drawn at random: half as long
// again each time, until it has reached two minutes.
uint32_t NextWatchDogDelay(uint32_t delay);

// The work of a WebSocket client's second thread: the heartbeat while a connection lasts, and the
// watchdog once it is lost. It ends, wherever it waits, when the client ends its watch.
class TScWSConnectionIntervalThread {
 public:
  using TSessionPtr = std::shared_ptr<TScWebSocketSession>;

  TScWSConnectionIntervalThread(TScWebSocketClient& client, uint64_t watch)
      : client_(client), watch_(watch) {}

  void Run(TSessionPtr session) const;

 private:
  void KeepAlive(TScWebSocketSession& session) const;
  // Null when it gives up.
  TSessionPtr Reconnect() const;
  // Waits up to the time for `ready`, which is asked under the client's lock. False when the watch
  // is over.
  bool Wait(uint32_t milliseconds, const std::function<bool()>& ready) const;
  bool IsWatching() const;

  TScWebSocketClient& client_;
  const uint64_t watch_;
};

}  // namespace xelvantis
