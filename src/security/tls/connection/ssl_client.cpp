/*
 * Runs a client connection on top of one TSecureSocket held in a shared pointer. Calls take their
 * own copy of that pointer under the mutex and work on it unlocked, so another thread can
 * disconnect or install a new socket without destroying the one in use. Connect builds a socket
 * and Adopt configures and publishes it; SetIsSecure then copies the client's options into it and
 * starts the handshake. Socket events travel the other way, through Deliver, which picks the
 * thread or queue, to Fire, which calls the user's handler.
 */
#include "security/tls/connection/ssl_client.h"

#include <cerrno>

#include "runtime/scope_exit.h"
#include "security/pki/storage.h"
#include "security/tls/connection/secure_socket.h"
#include "security/tls/socket/messages.h"
#include "security/tls/socket/vio_tcp.h"

namespace xelvantis {
namespace {

// Null for an empty name.
TScCertificatePtr NamedCertificate(const TScSSLClientOptions& options, const std::string& name) {
  // Tested before the storage, so options that name no certificate need no storage.
  if (name.empty()) return nullptr;
  if (!options.Storage) throw EScError(seStorageNoSet);
  TScCertificatePtr certificate = options.Storage->Certificates().FindCertificate(name);
  if (!certificate) throw EScError(seCannotFindCertificate);
  return certificate;
}

[[noreturn]] void RaiseNotConnected() { throw SocketException(kSocketNotConnected, ENOTCONN); }

// What `get` says of a connected socket, or else nothing.
template <class TValue>
TValue Ask(const std::shared_ptr<TSecureSocket>& socket, TValue (TSecureSocket::*get)() const) {
  // Without a connection the result is a value-initialized TValue: an empty string, 0 or false.
  return socket && socket->GetConnected() ? (*socket.*get)() : TValue();
}

}  // namespace

TScSSLClient::TScSSLClient() = default;

TScSSLClient::~TScSSLClient() {
  // Cleared first, so that the Disconnect below cannot call back into a client that is being
  // destroyed.
  if (const auto socket = Socket()) socket->SetOnClose(nullptr);
  try {
    Disconnect();
  } catch (...) {
    // A destructor has nobody to tell.
  }
  // Handlers queued by Deliver carry a bare pointer to this client and must not outlive it.
  RemoveAsyncEventsOf(this);
}

void TScSSLClient::SetTimeout(int seconds) {
  timeout_ = seconds;
  if (const auto socket = Socket()) socket->SetTimeout(seconds);
}

void TScSSLClient::SetDisableCloseSocketOnShutdownAlert(bool keep_open) {
  keep_open_ = keep_open;
  if (const auto socket = Socket()) socket->SetDisableCloseSocketOnShutdownAlert(keep_open);
}

TScSSLClient::TEvent TScSSLClient::AfterDisconnect() const {
  const std::lock_guard lock(mutex_);
  return after_disconnect_;
}

void TScSSLClient::SetAfterDisconnect(TEvent handler) {
  const std::lock_guard lock(mutex_);
  after_disconnect_ = std::move(handler);
}

void TScSSLClient::SetOnAsyncReceive(TEvent handler) {
  {
    const std::lock_guard lock(mutex_);
    on_async_receive_ = std::move(handler);
  }
  // Outside the lock, because HookAsyncReceive takes the same non-recursive mutex.
  if (const auto socket = Socket()) HookAsyncReceive(*socket);
}

void TScSSLClient::HookAsyncReceive(TSecureSocket& socket) {
  TSecureSocket::TEvent hook;
  // The lock ends with this if statement. SetOnAsyncReceive below may wait for a running callback,
  // and that callback needs the mutex in Fire, so holding it there would deadlock.
  if (const std::lock_guard lock(mutex_); on_async_receive_) {
    hook = [this] { Deliver(TScEventHandler::Of<&TScSSLClient::FireAsyncReceive>(this)); };
  }
  socket.SetOnAsyncReceive(std::move(hook));
}

void TScSSLClient::Deliver(TScEventHandler handler) {
  if (EventsCallMode == ecAsynchronous) return AddAsyncEventHandler(handler);
  const auto call = [handler] { handler.Function(handler.Owner); };
  TScAsyncEvent::Notify(std::make_unique<TScExecMethodAsyncEvent>(this, call), EventsCallMode);
}

// `event` refers to a member, so it is copied under the lock and called after it. The handler may
// therefore replace itself or call back into the client, and an event whose handler was removed
// meanwhile does nothing.
void TScSSLClient::Fire(const TEvent& event) {
  TEvent handler;
  {
    const std::lock_guard lock(mutex_);
    handler = event;
  }
  if (handler) handler(*this);
}

void TScSSLClient::Connect(TScCancellationToken* token) {
  if (GetConnected()) return;
  const auto socket = std::make_shared<TSecureSocket>(
      &HttpOptions, &ProxyOptions, UserAgent, HostName, Port, IPVersion, false, CreateTunnel);
  // Published before the blocking Connect, so that Disconnect on another thread can reach this
  // socket.
  Adopt(socket);
  if (!BindAddress.empty()) socket->SetBindAddress(BindAddress);
  socket->Connect(token);
  HookAsyncReceive(*socket);
}

void TScSSLClient::Adopt(const std::shared_ptr<TSecureSocket>& socket) {
  if (EventsCallMode == ecAsynchronous) InitAsyncEventProcessor();
  socket->SetTimeout(timeout_);
  socket->SetDisableCloseSocketOnShutdownAlert(keep_open_);
  socket->SetOnClose(
      [this] { Deliver(TScEventHandler::Of<&TScSSLClient::FireAfterDisconnect>(this)); });
  std::shared_ptr<TSecureSocket> previous = socket;  // Is destroyed outside the lock.
  // Locals are destroyed in reverse order, so the lock is released before `previous` lets go of
  // the old socket. Were that to fire OnClose under the lock, Fire would deadlock.
  const std::lock_guard lock(mutex_);
  socket_.swap(previous);
}

void TScSSLClient::Disconnect() {
  const auto socket = Socket();
  if (!socket) return;
  // Behind a writer that is stuck, close_notify would be stuck too.
  if (writers_ == 0 && socket->GetIsSecure()) socket->ShutdownSecure();
  // The socket stays in socket_, which keeps unread data, the session and the last error
  // available.
  socket->Disconnect();
}

bool TScSSLClient::GetConnected() const { return Ask(Socket(), &TSecureSocket::GetConnected); }

void TScSSLClient::SetIsSecure(bool secure) {
  if (secure && !GetConnected()) RaiseNotConnected();
  const auto socket = Socket();
  if (!socket) return;
  try {
    // A socket that is already secure keeps the options of its handshake.
    if (secure && !socket->GetIsSecure()) PrepareHandshake(*socket);
    socket->SetIsSecure(secure);
  } catch (...) {
    if (socket->GetConnected()) socket->Disconnect();
    throw;
  }
}

void TScSSLClient::PrepareHandshake(TSecureSocket& socket) const {
  TScSecurityOptions& options = socket.Options();
  // The cast assigns only the policy base that both option types share; the other fields are set
  // one by one below.
  static_cast<TScSSLPolicy&>(options) = options_;
  options.HostName = options_.ServerName.empty() ? HostName : options_.ServerName;
  options.ClientHelloExtensions = HelloExtensions;
  options.SavedSession = saved_session_;
  options.AsyncRead = options.AsyncReceive = !synchronous_;
  // Certificates can be looked up by name in a storage that is not itself a source of trust
  // anchors.
  options.Storage = options_.TrustStorageCertificates ? options_.Storage : nullptr;
  options.CACertificate = NamedCertificate(options_, options_.CACertificateName);
  // The lookup runs now, not when the server asks, so an unknown name throws before the handshake
  // and SetIsSecure closes the connection.
  options.OnCertificateRequest = [own = NamedCertificate(options_, options_.ClientCertificateName)](
                                     const TScDistinguishedNameList&, TScCertificates& chain) {
    if (own) chain = {own};
  };
}

bool TScSSLClient::GetIsSecure() const {
  const auto socket = Socket();
  return socket && socket->GetIsSecure();
}

std::optional<TScSSLSessionInfo> TScSSLClient::GetSessionInfo() const {
  const auto socket = Socket();
  return socket ? socket->GetSessionInfo() : std::nullopt;
}

void TScSSLClient::Renegotiate() {
  const auto socket = Socket();
  if (!socket) throw EScError(seConnectionNotSecure);
  socket->Renegotiate();
}

size_t TScSSLClient::Write(TByteView data) {
  ++writers_;
  // Also runs when NeedSocket or Write throws; a count left above 0 would stop Disconnect from
  // ever sending close_notify.
  const TScopeExit done([this] { --writers_; });
  return NeedSocket()->Write(data);
}

size_t TScSSLClient::ReadNoWait(TByteSpan buffer) { return NeedSocket()->Read(buffer); }

bool TScSSLClient::WaitForData(int milliseconds) {
  const auto socket = Socket();
  // A secure socket is asked even after its transport has closed, since received data may still be
  // unread.
  return socket && (socket->GetIsSecure() || socket->GetConnected()) &&
         socket->WaitForData(milliseconds);
}

std::exception_ptr TScSSLClient::GetLastException() const {
  const auto socket = Socket();
  return socket ? socket->GetLastError() : nullptr;
}

void TScSSLClient::SetSocketOption(int level, int name, int value) {
  if (GetConnected()) NeedSocket()->SetSocketOption(level, name, value);
}

std::string TScSSLClient::GetLocalIP() const { return Ask(Socket(), &TSecureSocket::GetLocalIP); }

int TScSSLClient::GetLocalPort() const { return Ask(Socket(), &TSecureSocket::GetLocalPort); }

std::string TScSSLClient::GetRemoteIP() const { return Ask(Socket(), &TSecureSocket::GetRemoteIP); }

int TScSSLClient::GetRemotePort() const { return Ask(Socket(), &TSecureSocket::GetRemotePort); }

bool TScSSLClient::GetSystemProxyFound() const {
  const auto socket = Socket();
  return socket && socket->Tcp() != nullptr && socket->Tcp()->ProxyOptions().SystemProxyFound;
}

std::shared_ptr<TSecureSocket> TScSSLClient::Socket() const {
  const std::lock_guard lock(mutex_);
  return socket_;
}

std::shared_ptr<TSecureSocket> TScSSLClient::NeedSocket() const {
  auto socket = Socket();
  if (!socket) RaiseNotConnected();
  return socket;
}

void TScSSLClientUtils::AttachVio(TScSSLClient& client, std::unique_ptr<TCRVioTcp> vio) {
  // Checked before Disconnect, so a null argument leaves the current connection untouched.
  if (!vio) throw EScError(seInvalidInputArgs);
  client.Disconnect();
  const auto socket = std::make_shared<TSecureSocket>(std::move(vio));
  client.Adopt(socket);
  client.HookAsyncReceive(*socket);
}

}  // namespace xelvantis
