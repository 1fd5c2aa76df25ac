#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "security/tls/socket/vio_socket.h"

namespace xelvantis {

struct TAcceptedSocket {
  TSocket Socket;
  TSocketAddress Address;
};

// A TCP connection, direct or through a SOCKS 4, SOCKS 5 or HTTP proxy; or a listening socket.
// Every failure is kept as the last error, and thrown as SocketException unless stated otherwise.
class TCRVioTcp final : public TCRVioSocket {
 public:
  TCRVioTcp() = default;
  // Copies the proxy options, which may be null. `user_agent` goes into CONNECT requests.
  TCRVioTcp(const TProxyOptions* proxy, std::string user_agent, std::string hostname, int port,
            TIPVersion ip_version = ivIPv4);
  ~TCRVioTcp() override;

  // After Connect, SystemProxyFound tells whether the environment named the proxy.
  const TProxyOptions& ProxyOptions() const { return proxy_; }

  // The connection time-out covers connecting and the exchange with a proxy, and Close from
  // another thread ends both. Uses the socket that Bind made, if any.
  //
  // A proxy's Hostname wins over UseSystemSettings. With CallerHandlesHttpProxy and no SOCKS, a
  // named proxy is ignored, and one from the environment is connected to but not spoken to.
  void Connect() override;
  // Like Connect, but reports a failure by its result.
  bool TryConnect() override;

  // One blocking transfer under the time-out. A failure gives 0 and is not thrown; the code of a
  // time-out is ETIMEDOUT.
  TIoCount ReadNoWait(TByteSpan buffer) override;
  TIoCount WriteNoWait(TByteView data) override;

  // Opens a socket on the bind address (every address when empty) and port (a free one when 0).
  void Bind();
  // The same for a socket that is to listen. It may take a port that connections of an earlier
  // listener still hold in TIME_WAIT, so that a server can restart at once; a port that another
  // socket listens on stays refused.
  void BindToListen();
  void Listen(int backlog);
  // Blocks under the receive time-out.
  TAcceptedSocket Accept();
  // The new transport has the listener's IP version, keep-alive setting and receive time-out.
  std::unique_ptr<TCRVioTcp> CreateAcceptedVio(TAcceptedSocket accepted);

  void SetSocketOption(int level, int name, int value);

  // The remote end is the proxy when there is one. Ports are in host byte order.
  TSocketAddress GetLocalSockAddr();
  TSocketAddress GetRemoteSockAddr();
  std::string GetLocalIP() { return GetLocalSockAddr().IP(); }
  int GetLocalPort() { return GetLocalSockAddr().Port(); }
  std::string GetRemoteIP() { return GetRemoteSockAddr().IP(); }
  int GetRemotePort() { return GetRemoteSockAddr().Port(); }

 private:
  void Open();
  std::optional<TProxyAddress> ChooseProxy();
  std::shared_ptr<const TSocket> ConnectSocket(const std::string& host, int port,
                                               const TSocketDeadline& deadline);
  void BindSocket(bool reuse_address);
  // Runs `open`, leaving no socket behind when it fails.
  void OpenOrRaise(const std::function<void()>& open);
  template <class Transfer>
  TIoCount TransferOnce(std::string_view what, const Transfer& transfer);

  TProxyOptions proxy_;
  std::string user_agent_;
  std::optional<TSocketAddress> remote_;
};

}  // namespace xelvantis
