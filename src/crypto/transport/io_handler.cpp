/*
 * Carries a connection's operations to a handler that the application supplies. TCRVioHandler
 * fetches its current handle for each operation and passes it on; without one, most operations
 * return an empty result. The handle is shared and guarded by a mutex, so one thread can shut down
 * or reconnect while another is still using it.
 */
#include "crypto/transport/io_handler.h"

#include <algorithm>

#include "crypto/transport/messages.h"
#include "runtime/errors/not_overridden.h"

namespace xelvantis {

void TCRIOHandler::Disconnect(TCRIOHandle&) {
  RaiseProcedureNotOverridden("TCRIOHandler.Disconnect");
}

void TCRIOHandler::Renegotiate(TCRIOHandle&) const {
  RaiseProcedureNotOverridden("TCRIOHandler.Renegotiate");
}

TIoCount TCRIOHandler::ReadNoWait(TCRIOHandle&, TByteSpan) const {
  // No return follows, so the raising function must never come back.
  RaiseFunctionNotOverridden("TCRIOHandler.ReadNoWait");
}

TIoCount TCRIOHandler::Read(TCRIOHandle&, TByteSpan) const {
  RaiseFunctionNotOverridden("TCRIOHandler.Read");
}

TIoCount TCRIOHandler::Write(TCRIOHandle&, TByteView) const {
  RaiseFunctionNotOverridden("TCRIOHandler.Write");
}

bool TCRIOHandler::WaitForData(TCRIOHandle&, int) const {
  RaiseFunctionNotOverridden("TCRIOHandler.WaitForData");
}

int TCRIOHandler::GetTimeout(TCRIOHandle&) const {
  RaiseFunctionNotOverridden("TCRIOHandler.GetTimeout");
}

void TCRIOHandler::SetTimeout(TCRIOHandle&, int) const {
  RaiseProcedureNotOverridden("TCRIOHandler.SetTimeout");
}

void TCRIOHandler::AddClient(const void* client) {
  const std::lock_guard lock(clients_mutex_);
  // A set keeps no count: after two additions of the same client, one removal is enough to drop
  // it.
  clients_.insert(client);
}

void TCRIOHandler::RemoveClient(const void* client) {
  const std::lock_guard lock(clients_mutex_);
  clients_.erase(client);
}

bool TCRIOHandler::HasClient(const void* client) const {
  const std::lock_guard lock(clients_mutex_);
  return clients_.contains(client);
}

TCRVioHandler::TCRVioHandler(std::string host, int port, TCRIOHandler& handler,
                             const THttpOptions* http, const TProxyOptions* proxy,
                             const TSSLOptions* ssl, const TSSHOptions* ssh, TIPVersion ip_version)
    : handler_(handler), host_(std::move(host)), port_(port), ip_version_(ip_version) {
  if (http) http_.Assign(*http);
  if (proxy) proxy_.Assign(*proxy);
  if (ssl) ssl_.Assign(*ssl);
  if (ssh) ssh_.Assign(*ssh);
}

// Closing has to happen here, while the handle and this class's overrides still exist; a virtual
// call from the base destructor would no longer reach them.
TCRVioHandler::~TCRVioHandler() { CloseOnDestroy(); }

int TCRVioHandler::GetReceiveTimeout() const {
  const auto handle = Handle();
  return handle ? handler_.GetTimeout(*handle) : timeout_;
}

void TCRVioHandler::SetReceiveTimeout(int seconds) {
  if (const auto handle = Handle()) {
    handler_.SetTimeout(*handle, seconds);
  } else {
    // Kept for Connect, which applies it to the handle that it obtains.
    timeout_ = seconds;
  }
}

void TCRVioHandler::Connect() {
  TryConnect();
  // Dropped before the handler connects, so that a failed attempt leaves no handle rather than the
  // old one.
  SetHandle(nullptr);
  SetHandle(handler_.Connect(host_, port_, http_, proxy_, ssl_, ssh_, ip_version_));
  disconnected_ = false;
  // Zero means that no time-out was chosen, and the handler's own stays in force.
  if (timeout_ > 0) SetReceiveTimeout(timeout_);
}

void TCRVioHandler::Shutdown() {
  // The exchange lets one caller through per connection, even if several threads shut down at
  // once. The handle is tested first, so a call without one leaves the flag alone.
  if (const auto handle = Handle(); handle && !disconnected_.exchange(true)) {
    handler_.Disconnect(*handle);
  }
}

TIoCount TCRVioHandler::ReadNoWait(TByteSpan buffer) {
  const TBlockingCall call(*this);
  // Buffered bytes arrived earlier and must go out first. They are returned at once, even if they
  // fill only part of the buffer.
  if (const std::size_t count = TakeBuffered(buffer)) return static_cast<TIoCount>(count);
  const auto handle = Handle();
  return handle ? handler_.ReadNoWait(*handle, buffer) : 0;
}

TIoCount TCRVioHandler::WriteNoWait(TByteView data) {
  const TBlockingCall call(*this);
  const auto handle = Handle();
  return handle ? handler_.Write(*handle, data) : 0;
}

std::size_t TCRVioHandler::Write(TByteView data) {
  // A negative result becomes 0, so this caller cannot tell a failure from a write of nothing;
  // WriteNoWait keeps the difference.
  return std::max<TIoCount>(WriteNoWait(data), 0);
}

bool TCRVioHandler::WaitForData(int milliseconds) {
  const TBlockingCall call(*this);
  const auto handle = Handle();
  // Buffered bytes answer without waiting on the handler, but only while there is a handle.
  return handle && (BufferedCount() > 0 || handler_.WaitForData(*handle, milliseconds));
}

void TCRVioHandler::BeginRead(TByteSpan, std::function<void()>) { throw Exception(kVioError); }

TIoCount TCRVioHandler::EndRead() { throw Exception(kVioError); }

void TCRVioHandler::Renegotiate() {
  if (const auto handle = Handle()) handler_.Renegotiate(*handle);
}

void TCRVioHandler::SetHandleOption(bool value) {
  if (const auto handle = Handle()) handler_.SetHandleOption(*handle, value);
}

bool TCRVioHandler::GetHandleOption() const {
  const auto handle = Handle();
  return handle && handler_.GetHandleOption(*handle);
}

void TCRVioHandler::NotifyHandle() {
  if (const auto handle = Handle()) handler_.NotifyHandle(*handle);
}

std::shared_ptr<TCRIOHandle> TCRVioHandler::Handle() const {
  const std::lock_guard lock(handle_mutex_);
  // The copy keeps the handle alive for the caller after the lock is released, even if Connect
  // replaces it meanwhile.
  return handle_;
}

void TCRVioHandler::SetHandle(std::shared_ptr<TCRIOHandle> handle) {
  const std::lock_guard lock(handle_mutex_);
  // After the swap the parameter owns the old handle, which is released only once the mutex is
  // unlocked, so its destructor cannot hold up other threads.
  handle_.swap(handle);
}

}  // namespace xelvantis
