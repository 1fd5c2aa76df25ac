#include "security/tls/connection/secure_connection.h"

#include "foundation/base/threads/cancellation_token.h"
#include "runtime/threads/event.h"
#include "security/tls/handshake/client_handshake.h"
#include "security/tls/handshake/server_handshake.h"

namespace xelvantis {

auto TCustomSecureConnection::Recorded(const auto& work) {
  SetLastError(nullptr);
  try {
    return work();
  } catch (...) {
    SetLastError(CloneException());
    throw;
  }
}

void TCustomSecureConnection::SetTimeout(int seconds) {
  constexpr int kNoTimeout = TScSecurityOptions::kNoTimeout;
  options_.Timeout = seconds <= 0 || seconds > kNoTimeout / 1000 ? kNoTimeout : seconds * 1000;
  if (const auto controller = Controller()) controller->SetTimeout(options_.Timeout);
}

void TCustomSecureConnection::SetDisableCloseSocketOnShutdownAlert(bool keep_open) {
  options_.DisableCloseSocketOnShutdownAlert = keep_open;
  if (const auto controller = Controller()) {
    controller->SetDisableCloseSocketOnShutdownAlert(keep_open);
  }
}

void TCustomSecureConnection::SetOnAsyncReceive(TEvent handler) {
  {
    const std::lock_guard lock(mutex_);
    on_async_receive_ = handler;
  }
  if (const auto controller = Controller()) controller->SetOnAsyncReceive(std::move(handler));
}

void TCustomSecureConnection::Connect(TScCancellationToken* token) {
  if (Controller()) Disconnect();
  SetController(nullptr);
  Recorded([&] {
    OpenTransport(token);
    if (token != nullptr) token->ThrowIfCancellationRequested();
    if (is_secure_) StartSecure();
  });
}

void TCustomSecureConnection::Disconnect() {
  Recorded([&] {
    if (const auto controller = Controller()) controller->Close();
    CloseTransport();
  });
}

void TCustomSecureConnection::DisconnectOnDestroy() noexcept {
  try {
    Disconnect();
  } catch (...) {
    // A destructor has nobody to tell.
  }
}

void TCustomSecureConnection::SetIsSecure(bool secure) {
  if (secure && !is_secure_ && GetConnected()) Recorded([&] { StartSecure(); });
  is_secure_ = secure;
}

void TCustomSecureConnection::StartSecure() {
  if (const auto controller = Controller()) {
    if (controller->ShutdownReceived()) controller->Reconnect(options_);
    return;
  }
  try {
    const auto controller =
        CreateController(options_.IsServer ? HandshakeLayerClassOf<TServerHandshakeLayer>
                                           : HandshakeLayerClassOf<TClientHandshakeLayer>,
                         {[this](TByteView data) { SendDataToTarget(data); },
                          [this](TByteSpan buffer) { return ReceiveDataFromSource(buffer); },
                          [this] { CloseTransport(); }});
    controller->SetOnAsyncReceive(OnAsyncReceive());
    // Set first, so that another thread can abort the handshake and a handler can read.
    SetController(controller);
    controller->Connect();
  } catch (...) {
    SetController(nullptr);
    CloseTransport();
    throw;
  }
}

void TCustomSecureConnection::ShutdownSecure() {
  try {
    if (const auto controller = Controller(); controller && GetConnected()) controller->Shutdown();
  } catch (const Exception&) {
    // The peer may be gone already, and then there is nobody to take leave of.
  }
}

void TCustomSecureConnection::Renegotiate() {
  const auto controller = SecureController();
  if (!controller || !GetConnected()) throw EScError(seConnectionNotSecure);
  controller->Renegotiate();
}

std::optional<TScSSLSessionInfo> TCustomSecureConnection::GetSessionInfo() const {
  const auto controller = Controller();
  return controller ? controller->GetSessionInfo() : std::nullopt;
}

size_t TCustomSecureConnection::Write(TByteView data) {
  return Recorded([&] {
    const auto controller = SecureController();
    if (controller && (GetConnected() || controller->GetPendingError())) {
      return controller->Write(data);
    }
    // After a failed handshake, what was meant to be protected must not go out in the clear.
    if (GetIsSecure() || !GetConnected()) throw SocketException(scconsts::ssocketerr);
    SendDataToTarget(data);
    return data.size();
  });
}

size_t TCustomSecureConnection::Read(TByteSpan buffer) {
  return Recorded([&]() -> size_t {
    if (const auto controller = SecureController()) return controller->Read(buffer);
    return is_secure_ ? 0 : std::max<TIoCount>(ReceiveDataFromSource(buffer), 0);
  });
}

size_t TCustomSecureConnection::ReadWithTimeout(TByteSpan buffer) {
  const uint64_t start = GetTickCount();
  size_t total = 0;
  while (total < buffer.size()) {
    const size_t count = Read(buffer.subspan(total));
    total += count;
    if (count == 0 || GetTickCount() - start > static_cast<uint64_t>(options_.Timeout)) break;
  }
  return total;
}

size_t TCustomSecureConnection::GetAvailable() {
  const auto controller = Controller();
  return controller ? controller->Available() : 0;
}

bool TCustomSecureConnection::WaitForData(int milliseconds) {
  const auto controller = Controller();
  return controller && controller->WaitForData(1, milliseconds);
}

std::exception_ptr TCustomSecureConnection::GetLastError() const {
  const std::lock_guard lock(mutex_);
  return last_error_ || !controller_ ? last_error_ : controller_->GetPendingError();
}

std::shared_ptr<TSecureController> TCustomSecureConnection::Controller() const {
  const std::lock_guard lock(mutex_);
  return controller_;
}

std::shared_ptr<TSecureController> TCustomSecureConnection::SecureController() const {
  auto controller = Controller();
  const bool over = controller && !is_secure_ && controller->ShutdownReceived() &&
                    controller->Available() == 0 && GetConnected();
  return over ? nullptr : controller;
}

TCustomSecureConnection::TEvent TCustomSecureConnection::OnAsyncReceive() const {
  const std::lock_guard lock(mutex_);
  return on_async_receive_;
}

void TCustomSecureConnection::SetController(std::shared_ptr<TSecureController> controller) {
  const std::lock_guard lock(mutex_);
  controller_.swap(controller);
}

void TCustomSecureConnection::SetLastError(std::exception_ptr error) {
  const std::lock_guard lock(mutex_);
  last_error_ = std::move(error);
}

void TSecureConnection::OpenTransport(TScCancellationToken*) {
  if (OnConnect) OnConnect();
  connected_ = true;
}

void TSecureConnection::CloseTransport() {
  if (connected_.exchange(false) && OnClose) OnClose();
}

void TSecureConnection::SendDataToTarget(TByteView data) {
  RequireSender();
  OnSendDataToTarget(data);
}

TIoCount TSecureConnection::ReceiveDataFromSource(TByteSpan buffer) {
  RequireReceiver();
  const TIoCount count = OnReceiveDataFromSource(buffer);
  if (count > std::ssize(buffer)) throw EScError(seInvalidInputArgs);
  return count;
}

std::shared_ptr<TSecureController> TSecureConnection::CreateController(
    THandshakeLayerClass layer_class, TSecureChannel channel) {
  RequireSender();
  RequireReceiver();
  return std::make_shared<TSecureController>(Options(), layer_class, std::move(channel));
}

void TSecureConnection::RequireSender() const {
  if (!OnSendDataToTarget) throw EScError(seEventHandlerNotDefined, "OnSendDataToTarget");
}

void TSecureConnection::RequireReceiver() const {
  if (!OnReceiveDataFromSource) throw EScError(seEventHandlerNotDefined, "OnReceiveDataFromSource");
}

}  // namespace xelvantis
