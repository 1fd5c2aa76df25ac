#include "security/web/connection/secure_connection.h"

#include <sys/socket.h>

#include <algorithm>
#include <cerrno>
#include <exception>
#include <utility>

#include "crypto/error.h"
#include "foundation/base/threads/cancellation_token.h"
#include "runtime/scope_exit.h"
#include "runtime/threads/event.h"
#include "security/tls/connection/ssl_client.h"
#include "security/tls/socket/vio_tcp.h"
#include "security/web/connection/connection_pool.h"
#include "security/web/connection/messages.h"

namespace xelvantis {
namespace {

// A transport's event that calls `handler`; empty when that is.
template <class Sender>
std::function<void(Sender&)> EventOf(const TScSecureConnection::TNotification& handler) {
  if (!handler) return nullptr;
  return [handler](Sender&) { handler(); };
}

}  // namespace

TScSecureConnection::TScSecureConnection() = default;

TScSecureConnection::~TScSecureConnection() {
  Abort();
  if (pool_) pool_->ReleaseSlot();
}

void TScSecureConnection::Init(const TScSecureConnectionParameters& parameters) {
  RefuseSecondTransport();
  if (parameters.IsSecure) {
    CreateSSLClient(parameters);
  } else {
    vio_ = std::make_unique<TCRVioTcp>(&parameters.ProxyOptions, parameters.UserAgent,
                                       parameters.HostName, parameters.Port, parameters.IPVersion);
    vio_->UseSystemBufferSizes();
  }
  closed_ = false;
  SetTimeout(parameters.Timeout);
  SetBindAddress(parameters.BindAddress);
}

void TScSecureConnection::InitWithVio(const TScSecureConnectionParameters& parameters,
                                      std::unique_ptr<TCRVioTcp> vio) {
  if (!vio) throw EScError(seInvalidInputArgs);
  RefuseSecondTransport();
  if (parameters.IsSecure) {
    CreateSSLClient(parameters);
    TScSSLClientUtils::AttachVio(*ssl_client_, std::move(vio));
  } else {
    vio_ = std::move(vio);
  }
  closed_ = false;
  SetTimeout(parameters.Timeout);
}

void TScSecureConnection::RefuseSecondTransport() const {
  if (vio_ || ssl_client_) throw Exception(kConnectionAlreadyCreated);
}

void TScSecureConnection::CreateSSLClient(const TScSecureConnectionParameters& parameters) {
  ssl_client_ = std::make_unique<TScSSLClient>();
  ssl_client_->HostName = parameters.HostName;
  ssl_client_->Port = parameters.Port;
  ssl_client_->IPVersion = parameters.IPVersion;
  ssl_client_->UserAgent = parameters.UserAgent;
  ssl_client_->EventsCallMode = ecDirectly;
  ssl_client_->SetSynchronous(parameters.Synchronous);
  ssl_client_->SetDisableCloseSocketOnShutdownAlert(keep_open_on_shutdown_alert_);
  ssl_client_->ProxyOptions.Assign(parameters.ProxyOptions);
  TScSSLClientOptions options = parameters.SSLOptions;
  if (!parameters.OriginHost.empty()) options.ServerName = parameters.OriginHost;
  ssl_client_->AssignOptions(options);
}

TCRVioTcp& TScSecureConnection::Vio() const {
  if (!vio_) throw SocketException(kConnectionNotCreated);
  return *vio_;
}

TScSSLClient& TScSecureConnection::SSLClient() const {
  if (!ssl_client_) throw EScError(seConnectionNotSecure);
  return *ssl_client_;
}

void TScSecureConnection::Connect(TScCancellationToken* token) {
  connect_tick_ = GetTickCount();
  closed_ = false;
  if (ssl_client_) {
    ssl_client_->Connect(token);
  } else {
    TCRVioTcp& vio = Vio();
    const auto close = [](void* data) { static_cast<TCRVioTcp*>(data)->Close(); };
    if (token) token->Register(close, &vio);
    const TScopeExit unregister([&] {
      if (token) token->Unregister(close, &vio);
    });
    if (token) token->ThrowIfCancellationRequested();
    vio.Connect();
  }
  // Again, lest an Abort that came too early to reach the transport make the next one do nothing.
  closed_ = false;
  connected_ = true;
}

void TScSecureConnection::Close() {
  Abort();
  if (const auto pool = TakePool()) {
    pool->IncVersion();
    pool->ReleaseSlot();
  }
}

void TScSecureConnection::Abort() {
  if (closed_.exchange(true)) return;
  connected_ = false;
  try {
    if (ssl_client_) ssl_client_->Disconnect();
    if (vio_) vio_->Close();
  } catch (const Exception&) {
    // The connection is given up whether or not the peer could be told.
  }
}

void TScSecureConnection::ReleaseToPool() {
  const auto pool = [&] {
    const std::lock_guard lock(pool_mutex_);
    return pool_;
  }();
  if (pool) pool->ReturnConnection(shared_from_this());
}

bool TScSecureConnection::IsLent() const {
  const std::lock_guard lock(pool_mutex_);
  return pool_ != nullptr;
}

std::shared_ptr<TScConnectionPool> TScSecureConnection::TakePool() {
  const std::lock_guard lock(pool_mutex_);
  return std::exchange(pool_, nullptr);
}

bool TScSecureConnection::IsConnected() { return !closed_ && (vio_ || ssl_client_); }

bool TScSecureConnection::IsValid() {
  try {
    // Only a look at the socket reveals that the peer has gone: it is readable, but empty. Bytes
    // that came while nothing was asked belong to no request, and would answer the next one.
    const bool readable = IsConnected() && WaitForData(0);
    const bool open = ssl_client_ ? ssl_client_->GetConnected() : Vio().GetConnected();
    return connected_ = !closed_ && open && !readable;
  } catch (const Exception&) {
    return connected_ = false;
  }
}

void TScSecureConnection::SetIsSecure(bool secure) {
  if (ssl_client_) ssl_client_->SetIsSecure(secure);
}

bool TScSecureConnection::GetIsSecure() const { return ssl_client_ && ssl_client_->GetIsSecure(); }

void TScSecureConnection::SetSessionInfo(const TScSSLSessionInfo* info) {
  if (!info) throw EScError(seInvalidInputArgs);
  SSLClient().SetSessionInfo(*info);
}

std::optional<TScSSLSessionInfo> TScSecureConnection::GetSessionInfo() const {
  return ssl_client_ ? ssl_client_->GetSessionInfo() : std::nullopt;
}

void TScSecureConnection::CopySessionInfo(const TScSecureConnection* source) {
  if (!source) throw EScError(seInvalidInputArgs);
  TScSSLClient& client = SSLClient();
  if (!source->ssl_client_) throw EScError(seSourceConnectionNotSecure);
  const auto session = source->GetSessionInfo();
  if (!session) return;
  if (!session->Tickets.empty() || (session->Protocol != spTls13 && !session->SessionId.empty())) {
    client.SetSessionInfo(*session);
  }
}

void TScSecureConnection::Renegotiate() {
  if (ssl_client_) ssl_client_->Renegotiate();
}

void TScSecureConnection::SetTimeout(int seconds) {
  if (ssl_client_) ssl_client_->SetTimeout(seconds);
  if (vio_) {
    vio_->SetTimeout(seconds);
    vio_->SetSendTimeout(seconds);
  }
}

void TScSecureConnection::SetBindAddress(const std::string& address) {
  if (address.empty()) return;
  if (ssl_client_) {
    ssl_client_->BindAddress = address;
  } else {
    Vio().SetBindAddress(address);
    vio_->Bind();
  }
}

void TScSecureConnection::SetSocketOption(int level, int name, int value) {
  if (ssl_client_) ssl_client_->SetSocketOption(level, name, value);
  if (vio_) vio_->SetSocketOption(level, name, value);
}

void TScSecureConnection::SetDisableCloseSocketOnShutdownAlert(bool keep_open) {
  keep_open_on_shutdown_alert_ = keep_open;
  if (ssl_client_) ssl_client_->SetDisableCloseSocketOnShutdownAlert(keep_open);
}

std::string TScSecureConnection::GetLocalIP() const {
  return ssl_client_ ? ssl_client_->GetLocalIP() : vio_ ? vio_->GetLocalIP() : "";
}

int TScSecureConnection::GetLocalPort() const {
  return ssl_client_ ? ssl_client_->GetLocalPort() : vio_ ? vio_->GetLocalPort() : 0;
}

std::string TScSecureConnection::GetRemoteIP() const {
  return ssl_client_ ? ssl_client_->GetRemoteIP() : vio_ ? vio_->GetRemoteIP() : "";
}

int TScSecureConnection::GetRemotePort() const {
  return ssl_client_ ? ssl_client_->GetRemotePort() : vio_ ? vio_->GetRemotePort() : 0;
}

bool TScSecureConnection::GetSystemProxyFound() const {
  if (ssl_client_) return ssl_client_->GetSystemProxyFound();
  return vio_ && vio_->ProxyOptions().SystemProxyFound;
}

void TScSecureConnection::SetOnAsyncReceive(const TNotification& handler) {
  if (ssl_client_) return ssl_client_->SetOnAsyncReceive(EventOf<TScSSLClient>(handler));
  Vio().SetOnAsyncReceive(EventOf<TCRVio>(handler));
  vio_->SetAsyncReceiveEnabled(handler != nullptr);
}

void TScSecureConnection::SetOnClose(const TNotification& handler) {
  on_close_ = handler;
  if (ssl_client_) return ssl_client_->SetAfterDisconnect(EventOf<TScSSLClient>(handler));
  Vio().SetOnClose(EventOf<TCRVio>(handler));
}

bool TScSecureConnection::WaitForData(int milliseconds) {
  if (UnreadCount() > 0) return true;
  if (ssl_client_) return ssl_client_->WaitForData(milliseconds);
  return Vio().GetConnected() && vio_->WaitForData(milliseconds);
}

void TScSecureConnection::RaiseLastError() {
  if (vio_ && !vio_->LastError().empty()) throw vio_->LastException();
  if (const auto error = ssl_client_ ? ssl_client_->GetLastException() : nullptr) {
    std::rethrow_exception(error);
  }
  throw SocketException(kConnectionForciblyClosed);
}

size_t TScSecureConnection::ReadSome(TByteSpan buffer) {
  if (buffer.empty()) return 0;
  if (UnreadCount() > 0) return Read(buffer.first(std::min(buffer.size(), UnreadCount())));
  const size_t count = closed_ ? 0 : Read(buffer);
  if (count == 0 && (closed_ || (vio_ && vio_->LastErrorCode() != 0))) RaiseLastError();
  return count;
}

size_t TScSecureConnection::WaitAndReadSome(TByteSpan buffer) {
  if (ssl_client_ || UnreadCount() > 0) {
    WaitForData(-1);
    return ReadSome(buffer);
  }
  for (;;) {
    std::exception_ptr failure;
    size_t count = 0;
    try {
      count = ReadSome(buffer);
    } catch (const SocketException& error) {
      // A time-out, or a connection that failed in time.
      if (closed_ || error.ErrorCode() != ETIMEDOUT) throw;
      failure = std::current_exception();
    }
    if (count > 0 || closed_) return count;
    // Nothing came: the stream ended or failed, or the read timed out, which is only silence. A
    // write on another thread may have cleared what the read recorded, so the socket tells which.
    if (!IsStillOpen()) {
      if (failure) std::rethrow_exception(failure);
      return 0;
    }
    WaitForData(-1);
  }
}

bool TScSecureConnection::IsStillOpen() const {
  const auto socket = Vio().GetSocket();
  uint8_t byte = 0;
  const ssize_t count = socket ? recv(socket->Handle(), &byte, 1, MSG_PEEK | MSG_DONTWAIT) : 0;
  return count > 0 || (count < 0 && (errno == EAGAIN || errno == EWOULDBLOCK));
}

size_t TScSecureConnection::WriteData(TByteView data) {
  if (ssl_client_) return ssl_client_->Write(data);
  if (Vio().Write(data) < data.size()) RaiseLastError();
  return data.size();
}

TIoCount TScSecureConnection::ReadData(TByteSpan buffer) {
  if (ssl_client_) return static_cast<TIoCount>(ssl_client_->ReadNoWait(buffer));
  return Vio().ReadNoWait(buffer);
}

}  // namespace xelvantis
