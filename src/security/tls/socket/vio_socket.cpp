#include "security/tls/socket/vio_socket.h"

#include <cerrno>

#include "security/tls/socket/messages.h"

namespace xelvantis {

TCRVioSocket::TCRVioSocket(std::string hostname, int port, TIPVersion ip_version)
    : hostname_(std::move(hostname)), port_(port), ip_version_(ip_version) {}

TCRVioSocket::~TCRVioSocket() { CloseOnDestroy(); }

void TCRVioSocket::SetHostname(std::string hostname) {
  RefuseWhileConnected(kCannotChangeHost);
  hostname_ = std::move(hostname);
}

void TCRVioSocket::SetPort(int port) {
  RefuseWhileConnected(kCannotChangePort);
  port_ = port;
}

void TCRVioSocket::SetIPVersion(TIPVersion ip_version) {
  RefuseWhileConnected(kCannotChangeIPVersion);
  ip_version_ = ip_version;
}

void TCRVioSocket::SetBindAddress(std::string address) {
  RefuseWhileConnected(kCannotChangeHost);
  bind_address_ = std::move(address);
}

void TCRVioSocket::SetBindPort(int port) {
  RefuseWhileConnected(kCannotChangePort);
  bind_port_ = port;
}

void TCRVioSocket::RefuseWhileConnected(std::string_view message) {
  if (GetConnected()) Raise(SocketException(message));
}

void TCRVioSocket::SetSendTimeout(int seconds) {
  Change(send_timeout_, seconds, &TSocket::SetSendTimeoutOption);
}

void TCRVioSocket::SetReceiveTimeout(int seconds) {
  Change(receive_timeout_, seconds, &TSocket::SetReceiveTimeoutOption);
}

void TCRVioSocket::SetSendBufferSize(int size) {
  Change(send_buffer_size_, size, &TSocket::SetSendBufferOption);
}

void TCRVioSocket::SetReceiveBufferSize(int size) {
  Change(receive_buffer_size_, size, &TSocket::SetReceiveBufferOption);
}

void TCRVioSocket::Change(std::atomic<int>& setting, int value, void (TSocket::*apply)(int) const) {
  if (setting.exchange(value) == value) return;
  if (const auto socket = GetSocket()) (*socket.*apply)(value);
}

void TCRVioSocket::Shutdown() {
  if (const auto socket = GetSocket()) socket->Shutdown();
}

void TCRVioSocket::CloseSocket() {
  std::shared_ptr<const TSocket> socket;
  {
    const std::lock_guard lock(socket_mutex_);
    socket.swap(socket_);
  }
  if (socket) socket->Shutdown();
}

bool TCRVioSocket::WaitForData(int milliseconds) {
  const TBlockingCall call(*this);
  const auto socket = NeedSocket();
  ClearLastError();
  if (BufferedCount() > 0) return true;
  const bool readable = socket->WaitForReadable(TSocketDeadline::InMilliseconds(milliseconds));
  const int code = SocketErrorCode();
  if (IsClosed() || !GetConnected()) return false;
  if (!readable && code != ETIMEDOUT) Raise(SocketFailure(kErrorOnWaiting, code));
  return readable;
}

size_t TCRVioSocket::GetAvailable() {
  const auto socket = GetSocket();
  return BufferedCount() + (socket ? socket->Available() : 0);
}

std::shared_ptr<const TSocket> TCRVioSocket::GetSocket() const {
  const std::lock_guard lock(socket_mutex_);
  return socket_;
}

std::shared_ptr<const TSocket> TCRVioSocket::AdoptSocket(TSocket socket) {
  socket.SetSendTimeoutOption(send_timeout_);
  socket.SetReceiveTimeoutOption(receive_timeout_);
  socket.SetSendBufferOption(send_buffer_size_);
  socket.SetReceiveBufferOption(receive_buffer_size_);
  socket.SetNoDelayOption();
  const std::lock_guard lock(socket_mutex_);
  return socket_ = std::make_shared<const TSocket>(std::move(socket));
}

std::shared_ptr<const TSocket> TCRVioSocket::NeedSocket() {
  auto socket = GetSocket();
  if (!socket) Raise(SocketException(kSocketNotConnected, ENOTCONN));
  return socket;
}

void TCRVioSocket::Raise(const SocketException& error) {
  RecordError(error);
  throw error;
}

}  // namespace xelvantis
