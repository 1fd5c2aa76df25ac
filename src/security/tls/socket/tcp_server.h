#pragma once

#include <atomic>
#include <functional>
#include <string>
#include <thread>

#include "security/tls/socket/events.h"
#include "security/tls/socket/vio_tcp.h"

namespace xelvantis {

class TScTCPServerThread;

// OnBeforeBind runs on the constructing thread, and the others on the server's own. None may
// destroy the server.
struct TScTCPServerThreadEvents {
  std::function<void(TScTCPServerThread&)> OnBeforeBind;
  std::function<void(TScTCPServerThread&)> OnStart;
  std::function<void(TScTCPServerThread&)> OnStop;
  TScAfterAcceptEvent<TScTCPServerThread> OnAfterAccept;
  TScCheckIfStopListenEvent<TScTCPServerThread> OnCheckIfStopListen;
  // A failure to accept, or one that OnAfterAccept threw. The server goes on listening.
  TScErrorEvent<TScTCPServerThread> OnError;
};

// Listens on a local address and hands each connection to a handler.
class TScTCPServerThread {
 public:
  // Binds and listens at once, or throws SocketException; accepts only after StartAccepting.
  // `receive_timeout` is in seconds. Stops after `max_connections`, if that is above 0.
  TScTCPServerThread(TScTCPServerThreadEvents events, std::string bind_address, int bind_port,
                     TIPVersion ip_version, int receive_timeout, bool keep_alive, int backlog,
                     int max_connections);
  // Wakes the thread wherever it waits, and joins it.
  ~TScTCPServerThread();

  void StartAccepting();

  TCRVioTcp& Listener() { return listener_; }
  int AcceptedCount() const { return accepted_count_; }
  bool Stopped() const { return stopped_; }

 private:
  void Run() noexcept;
  void Serve();
  void AcceptOne();
  bool NeedStop();

  const TScTCPServerThreadEvents events_;
  const int max_connections_;
  TCRVioTcp listener_;
  std::atomic<int> accepted_count_ = 0;
  std::atomic<bool> started_ = false;
  std::atomic<bool> terminated_ = false;
  std::atomic<bool> stopped_ = false;
  std::jthread thread_;
};

}  // namespace xelvantis
