#include "security/tls/ssh/plain_socket.h"

#include "crypto/error.h"

namespace xelvantis {
namespace {

constexpr size_t kIncomingSize = 65536;
constexpr size_t kMinReadRoom = 4096;

}  // namespace

TPlainSocket::TPlainSocket(TCRVio& vio, TDataHandler* handler)
    : vio_(vio),
      handler_(handler),
      incoming_(kIncomingSize),
      close_listener_(vio, [this] { Close(); }) {}

TPlainSocket::~TPlainSocket() {
  try {
    Close();
  } catch (...) {
    // A destructor has nobody to tell.
  }
  // The receive thread may have been the one to close, and still be at it.
  vio_.TerminateReceiveThread();
  vio_.WaitForEvent();
}

void TPlainSocket::BeginReceive() {
  vio_.BeginRead(incoming_, [this] { OnReceived(); });
}

void TPlainSocket::OnReceived() {
  const std::lock_guard lock(mutex_);
  try {
    if (ProcessReceived()) return BeginReceive();
  } catch (const SocketException&) {
    // The handler hears of it as a disconnection.
  } catch (const std::exception& error) {
    // Should this throw, the receive thread closes the transport and, through it, the socket.
    if (!closed_ && handler_ && !handler_->Failed()) handler_->HandleError(error);
  }
  Close();
}

bool TPlainSocket::ProcessReceived() {
  const TIoCount count = vio_.EndRead();
  if (count < 1 || !handler_ || closed_) return false;
  buffer_.Append(TByteView(incoming_).first(count));
  for (;;) {
    const int needed = handler_->ProcessData(buffer_);
    if (handler_->Failed() || closed_) return false;
    if (needed <= 0) return vio_.GetConnected();
    if (needed > kMaxSshPacketSize) throw EScError(seInvalidPacketSize, needed);
    if (!ReadExactly(needed)) return false;
  }
}

bool TPlainSocket::ReadSome(size_t limit) {
  const TIoCount count = vio_.ReadNoWait(buffer_.EnsureSpace(limit).first(limit));
  if (count > 0) buffer_.WriteOffset += count;
  return count > 0;
}

bool TPlainSocket::ReadExactly(size_t count) {
  for (const size_t end = buffer_.WriteOffset + count; buffer_.WriteOffset < end;) {
    if (!ReadSome(end - buffer_.WriteOffset)) return false;
  }
  return true;
}

TDataPacket& TPlainSocket::Read(int count) {
  const bool filled = count >= 1
                          ? ReadExactly(count)
                          : buffer_.HasData() || ReadSome(buffer_.EnsureSpace(kMinReadRoom).size());
  if (filled) return buffer_;
  if (vio_.LastError().empty()) throw EScError(seSocketClosed);
  throw vio_.LastException();
}

void TPlainSocket::Write(TByteView data) {
  if (vio_.Write(data) < data.size()) throw vio_.LastException();
}

void TPlainSocket::Close() {
  if (closed_.exchange(true)) return;
  try {
    // The receive thread may be blocked in a read with the lock held.
    vio_.Shutdown();
    const std::lock_guard lock(mutex_);
    if (handler_) handler_->Disconnected();
  } catch (...) {
    // Nothing may keep the transport open.
  }
  vio_.Close();
}

TIPEndPoint::TIPEndPoint(const sockaddr* address) {
  if (address) address_.emplace(*address);
}

}  // namespace xelvantis
