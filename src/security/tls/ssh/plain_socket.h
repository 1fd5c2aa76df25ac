#pragma once

#include <atomic>
#include <mutex>
#include <optional>
#include <string>

#include "crypto/transport/vio.h"
#include "security/tls/socket/close_listener.h"
#include "security/tls/socket/socket_address.h"
#include "security/tls/ssh/data_handler.h"

namespace xelvantis {

// Feeds a handler with what a transport receives, and closes the transport when the peer leaves or
// anything fails. Use either BeginReceive or Read at any one time.
class TPlainSocket {
 public:
  // Both must outlive the socket. The handler, which may be null, may close the socket but not
  // destroy it.
  TPlainSocket(TCRVio& vio, TDataHandler* handler);
  ~TPlainSocket();

  // Starts calling the handler on the transport's receive thread. A failure other than the
  // transport's own goes to HandleError, once.
  void BeginReceive();

  // Writes everything or throws SocketException.
  void Write(TByteView data);

  // Adds exactly `count` bytes to the buffer. With less than 1, makes sure that it holds any.
  TDataPacket& Read(int count);

  bool IsDisconnected() const { return !vio_.GetConnected(); }

  // Tells the handler and closes the transport, once. Any thread may call it.
  void Close();

 private:
  void OnReceived();
  // False when the socket is to be closed.
  bool ProcessReceived();
  // Reads once, at most `limit` bytes, into the buffer. False when nothing came.
  bool ReadSome(size_t limit);
  bool ReadExactly(size_t count);

  TCRVio& vio_;
  TDataHandler* const handler_;
  TDataPacket buffer_;
  // Where a pending read lands; unlike the buffer it never moves.
  TBytes incoming_;
  // Held while the handler works on received data.
  std::recursive_mutex mutex_;
  std::atomic<bool> closed_ = false;
  TCloseListener close_listener_;
};

// A copy of one socket address, or of none.
class TIPEndPoint {
 public:
  explicit TIPEndPoint(const sockaddr* address = nullptr);

  const sockaddr* SockAddr() const { return address_ ? address_->Get() : nullptr; }
  // Empty without an address.
  std::string Address() const { return address_ ? address_->IP() : std::string(); }
  // In network byte order, as it is stored: port 22 reads 5632. 0 without an address.
  int Port() const { return address_ ? htons(address_->Port()) : 0; }

 private:
  std::optional<TSocketAddress> address_;
};

}  // namespace xelvantis
