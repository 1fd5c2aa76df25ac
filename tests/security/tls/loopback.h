#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "security/tls/socket/tcp_server.h"

namespace xelvantis::test {

// One end of a connection, for a test to script. Its reads throw when the stream ends first.
class TScriptPeer {
 public:
  explicit TScriptPeer(TCRVioTcp& vio) : vio_(vio) {}

  void Send(std::string_view text);
  std::string Receive(size_t count);
  // Up to and including `end`.
  std::string ReceiveUntil(std::string_view end);
  // These return when the other end closes.
  std::string ReceiveToEnd();
  void Echo();

  TCRVioTcp& Vio() { return vio_; }

 private:
  TCRVioTcp& vio_;
};

// Listens on a free loopback port and runs `script` for each connection on a thread of its own,
// closing the connection afterwards. An exception merely ends that script. Destruction shuts the
// connections down and waits for the scripts.
class TLoopbackServer {
 public:
  using TScript = std::function<void(TScriptPeer&)>;

  explicit TLoopbackServer(TScript script, TIPVersion ip_version = ivIPv4);
  ~TLoopbackServer();

  // "127.0.0.1" or "::1"
  const std::string& Host() const { return host_; }
  int Port() const { return port_; }
  // How many connections have come so far.
  int Connections() const { return connections_; }

  // A transport that is connected to this server.
  std::unique_ptr<TCRVioTcp> Connect() const;

 private:
  void Serve(std::unique_ptr<TCRVioTcp> vio);

  const TScript script_;
  const std::string host_;
  int port_ = 0;
  std::atomic<int> connections_ = 0;
  std::vector<std::unique_ptr<TCRVioTcp>> vios_;
  std::vector<std::jthread> threads_;
  std::unique_ptr<TScTCPServerThread> listener_;
};

// Whether this machine has an IPv6 loopback address.
bool HasIPv6();

}  // namespace xelvantis::test
