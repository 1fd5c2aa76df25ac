#include "security/tls/socket/socket.h"

#include <fcntl.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <system_error>

#include "runtime/format/format.h"
#include "security/tls/socket/messages.h"

namespace xelvantis {
namespace {

using TClock = std::chrono::steady_clock;

template <class T>
T ReadOption(int handle, int level, int name) {
  T value{};
  socklen_t size = sizeof(value);
  getsockopt(handle, level, name, &value, &size);
  return value;
}

template <class T>
bool WriteOption(int handle, int level, int name, const T& value) {
  return setsockopt(handle, level, name, &value, sizeof(value)) == 0;
}

bool Poll(int handle, short events, const TSocketDeadline& deadline) {
  for (;;) {
    pollfd watched{handle, events, 0};
    const int ready = poll(&watched, 1, deadline.Remaining());
    if (ready == 0) errno = ETIMEDOUT;
    if (ready >= 0 || errno != EINTR) return ready > 0;
  }
}

// Makes a blocking call. The kernel would start the socket's time-out afresh after a signal, so
// the rest of the wait is spent in poll.
template <class Call>
auto CallBlocking(int handle, short events, const Call& call) -> decltype(call()) {
  const auto start = TClock::now();
  for (;;) {
    const auto result = call();
    if (result >= 0) return result;
    if (errno == EAGAIN) errno = ETIMEDOUT;
    if (errno != EINTR) return -1;

    const std::chrono::seconds limit(
        ReadOption<timeval>(handle, SOL_SOCKET, events == POLLIN ? SO_RCVTIMEO : SO_SNDTIMEO)
            .tv_sec);
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(start + limit - TClock::now());
    const int64_t wait = limit.count() == 0 ? -1 : std::max<int64_t>(left.count(), 0);
    if (!Poll(handle, events, TSocketDeadline::InMilliseconds(wait))) return -1;
  }
}

}  // namespace

TSocketDeadline TSocketDeadline::InMilliseconds(int64_t milliseconds) {
  TSocketDeadline deadline;
  if (milliseconds >= 0) deadline.moment_ = TClock::now() + std::chrono::milliseconds(milliseconds);
  return deadline;
}

int TSocketDeadline::Remaining() const {
  if (!moment_) return -1;
  const auto left = std::chrono::ceil<std::chrono::milliseconds>(*moment_ - TClock::now());
  return static_cast<int>(std::clamp<int64_t>(left.count(), 0, INT_MAX));
}

int SocketErrorCode() { return errno; }

SocketException SocketFailure(std::string_view what, int code) {
  if (code == 0) return SocketException(kUnknownSocketError);
  const std::string reason = std::generic_category().message(code);
  return SocketException(Format(kSocketFailure, what, reason, code, code), code);
}

TSocket TSocket::Create(int family) {
  TSocket created(socket(family, SOCK_STREAM | SOCK_CLOEXEC, IPPROTO_TCP));
  if (!created.Valid()) throw SocketFailure(kSocketError, errno);
  return created;
}

TSocket::~TSocket() {
  if (Valid()) close(handle_);
}

bool TSocket::Connect(const TSocketAddress& address, const TSocketDeadline& deadline) const {
  const int flags = fcntl(handle_, F_GETFL);
  fcntl(handle_, F_SETFL, flags | O_NONBLOCK);
  int error = connect(handle_, address.Get(), address.Size()) == 0 ? 0 : errno;
  if (error == EINPROGRESS) {
    error = Poll(handle_, POLLOUT, deadline) ? GetOption(SOL_SOCKET, SO_ERROR) : errno;
  }
  fcntl(handle_, F_SETFL, flags);
  errno = error;
  return error == 0;
}

TSocket TSocket::Accept(TSocketAddress& peer) const {
  sockaddr_storage storage{};
  auto* address = reinterpret_cast<sockaddr*>(&storage);
  TSocket accepted(CallBlocking(handle_, POLLIN, [&] {
    socklen_t size = sizeof(storage);
    return accept4(handle_, address, &size, SOCK_CLOEXEC);
  }));
  peer = TSocketAddress(*address);
  return accepted;
}

void TSocket::Shutdown() const { shutdown(handle_, SHUT_RDWR); }

TSocketAddress TSocket::LocalAddress() const {
  sockaddr_storage storage{};
  auto* address = reinterpret_cast<sockaddr*>(&storage);
  socklen_t size = sizeof(storage);
  if (getsockname(handle_, address, &size) != 0) throw SocketFailure(kSocketError, errno);
  return TSocketAddress(*address);
}

TIoCount TSocket::Receive(TByteSpan buffer) const {
  return CallBlocking(handle_, POLLIN,
                      [&] { return recv(handle_, buffer.data(), buffer.size(), 0); });
}

TIoCount TSocket::Send(TByteView data) const {
  return CallBlocking(handle_, POLLOUT,
                      [&] { return send(handle_, data.data(), data.size(), MSG_NOSIGNAL); });
}

bool TSocket::WaitForReadable(const TSocketDeadline& deadline) const {
  return Poll(handle_, POLLIN, deadline);
}

size_t TSocket::Available() const {
  int count = 0;
  return ioctl(handle_, FIONREAD, &count) == 0 ? count : 0;
}

int TSocket::GetOption(int level, int name) const { return ReadOption<int>(handle_, level, name); }

bool TSocket::SetOption(int level, int name, int value) const {
  return WriteOption(handle_, level, name, value);
}

void TSocket::SetSendTimeoutOption(int seconds) const {
  if (seconds >= 1) WriteOption(handle_, SOL_SOCKET, SO_SNDTIMEO, timeval{seconds, 0});
}

void TSocket::SetReceiveTimeoutOption(int seconds) const {
  WriteOption(handle_, SOL_SOCKET, SO_RCVTIMEO, timeval{std::max(seconds, 0), 0});
}

void TSocket::SetSendBufferOption(int size) const {
  if (size > 0) SetOption(SOL_SOCKET, SO_SNDBUF, size);
}

void TSocket::SetReceiveBufferOption(int size) const {
  if (size >= 0) SetOption(SOL_SOCKET, SO_RCVBUF, size);
}

void TSocket::SetKeepAliveOption(bool on) const { SetOption(SOL_SOCKET, SO_KEEPALIVE, on); }

void TSocket::SetBroadcastOption(bool on) const { SetOption(SOL_SOCKET, SO_BROADCAST, on); }

bool TSocket::SetNoDelayOption() const { return SetOption(IPPROTO_TCP, TCP_NODELAY, 1); }

void TSocket::SetLingerOption(int seconds) const {
  WriteOption(handle_, SOL_SOCKET, SO_LINGER, linger{1, seconds});
}

}  // namespace xelvantis
