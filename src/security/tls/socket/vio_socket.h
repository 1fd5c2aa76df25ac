#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <string>

#include "crypto/transport/options.h"
#include "crypto/transport/vio.h"
#include "security/tls/socket/socket.h"

namespace xelvantis {

// What all socket transports share: the addresses, the time-outs, the buffer sizes and the socket.
// It counts as connected while it has a socket.
class TCRVioSocket : public TCRVio {
 public:
  explicit TCRVioSocket(std::string hostname = {}, int port = 0, TIPVersion ip_version = ivIPv4);
  ~TCRVioSocket() override;

  // Each setter throws SocketException while the transport is connected.
  const std::string& GetHostname() const { return hostname_; }
  void SetHostname(std::string hostname);
  int GetPort() const { return port_; }
  void SetPort(int port);
  TIPVersion GetIPVersion() const { return ip_version_; }
  void SetIPVersion(TIPVersion ip_version);
  const std::string& GetBindAddress() const { return bind_address_; }
  void SetBindAddress(std::string address);
  int GetBindPort() const { return bind_port_; }
  void SetBindPort(int port);

  // A change applies at once to an open socket, except that a send time-out or a send buffer size
  // of 0 leaves it as it is.
  int GetConnectionTimeout() const override { return connection_timeout_; }
  void SetConnectionTimeout(int seconds) override { connection_timeout_ = seconds; }
  int GetSendTimeout() const override { return send_timeout_; }
  void SetSendTimeout(int seconds) override;
  int GetReceiveTimeout() const override { return receive_timeout_; }
  void SetReceiveTimeout(int seconds) override;
  int GetSendBufferSize() const { return send_buffer_size_; }
  void SetSendBufferSize(int size);
  int GetReceiveBufferSize() const { return receive_buffer_size_; }
  void SetReceiveBufferSize(int size);
  // Leaves the sizes of the sockets opened from now on to the system, which fits them to the link.
  void UseSystemBufferSizes() { send_buffer_size_ = receive_buffer_size_ = -1; }

  bool GetConnected() const override { return GetSocket() != nullptr; }
  void Shutdown() override;

  // Throws SocketException when there is no socket or the wait fails. False when another thread
  // closes the transport meanwhile.
  bool WaitForData(int milliseconds) override;
  size_t GetAvailable() override;

  // Null when not connected. The descriptor stays open for as long as it is held, so a thread that
  // is using it never finds its number given to another file.
  std::shared_ptr<const TSocket> GetSocket() const;

 protected:
  void CloseSocket() override;

  // Takes over a new socket and gives it the stored time-outs and buffer sizes.
  std::shared_ptr<const TSocket> AdoptSocket(TSocket socket);
  // Like GetSocket, but throws SocketException when there is none.
  std::shared_ptr<const TSocket> NeedSocket();

  void RecordError(const SocketException& error) {
    SetLastError(error.Message(), error.ErrorCode());
  }
  [[noreturn]] void Raise(const SocketException& error);

 private:
  void RefuseWhileConnected(std::string_view message);
  void Change(std::atomic<int>& setting, int value, void (TSocket::*apply)(int) const);

  std::string hostname_;
  int port_;
  TIPVersion ip_version_;
  std::string bind_address_;
  int bind_port_ = 0;
  std::atomic<int> connection_timeout_ = 0;
  std::atomic<int> send_timeout_ = 0;
  std::atomic<int> receive_timeout_ = 30;
  std::atomic<int> send_buffer_size_ = 8192;
  std::atomic<int> receive_buffer_size_ = 8192;

  mutable std::mutex socket_mutex_;
  std::shared_ptr<const TSocket> socket_;
};

}  // namespace xelvantis
