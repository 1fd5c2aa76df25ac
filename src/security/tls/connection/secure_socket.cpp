#include "security/tls/connection/secure_socket.h"

#include "foundation/base/threads/cancellation_token.h"
#include "runtime/scope_exit.h"
#include "security/tls/socket/vio_tcp.h"

namespace xelvantis {
namespace {

std::unique_ptr<TCRVio> CreateVio(const THttpOptions* http, const TProxyOptions* proxy,
                                  const std::string& user_agent, const std::string& host, int port,
                                  TIPVersion ip_version, const TTunnelFactory& create_tunnel) {
  if (http == nullptr || !http->Enabled) {
    auto tcp = std::make_unique<TCRVioTcp>(proxy, user_agent, host, port, ip_version);
    tcp->UseSystemBufferSizes();
    return tcp;
  }
  if (!create_tunnel) throw EScError(seEventHandlerNotDefined, "CreateTunnel");
  return create_tunnel(*http, proxy, user_agent, host, port, ip_version);
}

TCRVio& Existing(TCRVio* vio) {
  if (vio == nullptr) throw EScError(seInternalError);
  return *vio;
}

void CloseVio(void* vio) { static_cast<TCRVio*>(vio)->Close(); }

}  // namespace

TSecureSocket::TSecureSocket(const THttpOptions* http, const TProxyOptions* proxy,
                             const std::string& user_agent, const std::string& host, int port,
                             TIPVersion ip_version, bool async_receive,
                             const TTunnelFactory& create_tunnel)
    : TSecureSocket(CreateVio(http, proxy, user_agent, host, port, ip_version, create_tunnel)) {
  host_ = host;
  Options().AsyncRead = Options().AsyncReceive = async_receive;
}

TSecureSocket::TSecureSocket(std::unique_ptr<TCRVio> vio)
    : TSecureSocket(nullptr, std::move(vio)) {}

TSecureSocket::TSecureSocket(TCRVio& vio) : TSecureSocket(&vio, nullptr) {}

TSecureSocket::TSecureSocket(TCRVio* borrowed, std::unique_ptr<TCRVio> owned)
    : owned_vio_(std::move(owned)), vio_(Existing(owned_vio_ ? owned_vio_.get() : borrowed)) {
  if (Tcp() != nullptr) host_ = Tcp()->GetHostname();
  if (const TVioEvent handler = vio_.GetOnClose()) SetOnClose([this, handler] { handler(vio_); });
  HookClose();
}

TSecureSocket::~TSecureSocket() {
  DisconnectOnDestroy();
  vio_.SetOnClose(nullptr);
  vio_.SetOnAsyncReceive(nullptr);
}

// Whoever closes the transport, the threads that wait on the controller must learn of it.
void TSecureSocket::HookClose() {
  vio_.SetOnClose([this, on_close = on_close_](TCRVio&) {
    if (const auto controller = Controller()) controller->Close();
    const std::lock_guard lock(on_close->Mutex);
    if (const TEvent handler = on_close->Handler) handler();
  });
}

TSecureSocket::TEvent TSecureSocket::GetOnClose() const {
  const std::lock_guard lock(on_close_->Mutex);
  return on_close_->Handler;
}

void TSecureSocket::SetOnClose(TEvent handler) {
  const std::lock_guard lock(on_close_->Mutex);
  on_close_->Handler = std::move(handler);
}

void TSecureSocket::SetTimeout(int seconds) {
  TCustomSecureConnection::SetTimeout(seconds);
  vio_.SetTimeout(seconds);
  vio_.SetSendTimeout(seconds);
}

void TSecureSocket::SetOnAsyncReceive(TEvent handler) {
  TCustomSecureConnection::SetOnAsyncReceive(std::move(handler));
  HookPlainReceive();
}

void TSecureSocket::HookPlainReceive() {
  if (GetIsSecure() || !GetConnected()) return;
  const TEvent handler = OnAsyncReceive();
  vio_.SetAsyncReceiveEnabled(false);
  if (!handler) return;
  vio_.SetOnAsyncReceive([handler](TCRVio&) { handler(); });
  vio_.SetAsyncReceiveEnabled(true);
}

void TSecureSocket::OpenTransport(TScCancellationToken* token) {
  HookClose();
  if (token != nullptr) {
    token->ThrowIfCancellationRequested();
    token->Register(CloseVio, &vio_);
  }
  const TScopeExit unregister([&] {
    if (token != nullptr) token->Unregister(CloseVio, &vio_);
  });
  try {
    vio_.Connect();
  } catch (const SocketException&) {
    if (token != nullptr) token->ThrowIfCancellationRequested();
    throw;
  }
  HookPlainReceive();
}

void TSecureSocket::StartSecure() {
  if (!SecureController()) vio_.SetAsyncReceiveEnabled(false);
  if (Options().HostName.empty()) Options().HostName = host_;
  TCustomSecureConnection::StartSecure();
}

std::shared_ptr<TSecureController> TSecureSocket::CreateController(THandshakeLayerClass layer_class,
                                                                   TSecureChannel channel) {
  return std::make_shared<TSecureSocketController>(Options(), layer_class, std::move(channel),
                                                   vio_);
}

void TSecureSocket::SendDataToTarget(TByteView data) {
  while (!data.empty()) {
    const TIoCount count = vio_.WriteNoWait(data);
    if (count < 1 && !vio_.LastError().empty()) throw vio_.LastException();
    if (count < 1) throw EScError(seCannotWriteSocketData);
    data = data.subspan(count);
  }
}

// The records' reader asks for no more than the record that it is on needs, so that what follows a
// close_notify stays in the transport; the transport's own buffer spares it a call for each piece.
TIoCount TSecureSocket::ReceiveDataFromSource(TByteSpan buffer) {
  const TIoCount count = vio_.ReadAhead(buffer);
  if (count < 1 && !vio_.LastError().empty()) throw vio_.LastException();
  return count;
}

void TSecureSocket::ShutdownSecure() {
  GetIsSecure() ? TCustomSecureConnection::ShutdownSecure() : vio_.Shutdown();
}

size_t TSecureSocket::GetAvailable() {
  return GetIsSecure() ? TCustomSecureConnection::GetAvailable() : vio_.GetAvailable();
}

bool TSecureSocket::HasData() {
  return GetIsSecure() ? TCustomSecureConnection::HasData() : vio_.HasData();
}

bool TSecureSocket::WaitForData(int milliseconds) {
  return GetIsSecure() ? TCustomSecureConnection::WaitForData(milliseconds)
                       : vio_.WaitForData(milliseconds);
}

std::exception_ptr TSecureSocket::GetLastError() const {
  std::exception_ptr error = TCustomSecureConnection::GetLastError();
  if (error || GetIsSecure() || vio_.LastError().empty()) return error;
  return std::make_exception_ptr(vio_.LastException());
}

TCRVioTcp* TSecureSocket::Tcp() const { return dynamic_cast<TCRVioTcp*>(&vio_); }

void TSecureSocket::SetBindAddress(const std::string& address) {
  if (Tcp() == nullptr) return;
  Tcp()->SetBindAddress(address);
  Tcp()->Bind();
}

void TSecureSocket::SetSocketOption(int level, int name, int value) {
  if (Tcp() != nullptr) Tcp()->SetSocketOption(level, name, value);
}

std::string TSecureSocket::GetLocalIP() const { return Tcp() ? Tcp()->GetLocalIP() : ""; }

int TSecureSocket::GetLocalPort() const { return Tcp() ? Tcp()->GetLocalPort() : 0; }

std::string TSecureSocket::GetRemoteIP() const { return Tcp() ? Tcp()->GetRemoteIP() : ""; }

int TSecureSocket::GetRemotePort() const { return Tcp() ? Tcp()->GetRemotePort() : 0; }

}  // namespace xelvantis
