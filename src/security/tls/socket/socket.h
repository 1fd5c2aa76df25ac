#pragma once

#include <chrono>
#include <optional>
#include <string_view>
#include <utility>

#include "crypto/transport/vio.h"
#include "security/tls/socket/socket_address.h"

namespace xelvantis {

// The moment at which a wait gives up.
class TSocketDeadline {
 public:
  // Negative means never.
  static TSocketDeadline InMilliseconds(int64_t milliseconds);
  // 0 or less means never.
  static TSocketDeadline InSeconds(int64_t seconds) {
    return InMilliseconds(seconds > 0 ? seconds * 1000 : -1);
  }

  // Milliseconds, as poll takes them.
  int Remaining() const;

 private:
  std::optional<std::chrono::steady_clock::time_point> moment_;
};

// The calling thread's last error code.
int SocketErrorCode();

// An error that names what failed, the system's text for `code`, and the code.
SocketException SocketFailure(std::string_view what, int code);

// Owns a stream socket, which child processes do not inherit. No operation raises a signal or is
// cut short by one. An operation that fails leaves the reason in SocketErrorCode; ETIMEDOUT stands
// for every time-out.
class TSocket {
 public:
  // Throws SocketException.
  static TSocket Create(int family);

  explicit TSocket(int handle) : handle_(handle) {}
  TSocket(TSocket&& other) noexcept : handle_(std::exchange(other.handle_, -1)) {}
  ~TSocket();

  int Handle() const { return handle_; }
  bool Valid() const { return handle_ >= 0; }

  bool Connect(const TSocketAddress& address, const TSocketDeadline& deadline) const;
  // Blocks under the receive time-out; the result is not Valid after a failure.
  TSocket Accept(TSocketAddress& peer) const;
  void Shutdown() const;
  TSocketAddress LocalAddress() const;

  // One transfer under the socket's time-out: the count, or -1.
  TIoCount Receive(TByteSpan buffer) const;
  TIoCount Send(TByteView data) const;

  bool WaitForReadable(const TSocketDeadline& deadline) const;
  size_t Available() const;

  int GetOption(int level, int name) const;
  bool SetOption(int level, int name, int value) const;
  // Ignores a time-out below one second.
  void SetSendTimeoutOption(int seconds) const;
  // 0 clears the time-out.
  void SetReceiveTimeoutOption(int seconds) const;
  // Ignores a size below 1.
  void SetSendBufferOption(int size) const;
  void SetReceiveBufferOption(int size) const;
  void SetKeepAliveOption(bool on) const;
  void SetBroadcastOption(bool on) const;
  bool SetNoDelayOption() const;
  void SetLingerOption(int seconds) const;

 private:
  int handle_;
};

}  // namespace xelvantis
