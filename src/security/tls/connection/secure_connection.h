#pragma once

#include <atomic>
#include <memory>
#include <mutex>

#include "security/tls/connection/secure_controller.h"

namespace xelvantis {

class TScCancellationToken;

// A byte stream that is plain at first and can switch to TLS, as the client or as the server. One
// thread may read while another writes, and any thread may disconnect.
class TCustomSecureConnection {
 public:
  using TEvent = std::function<void()>;

  TCustomSecureConnection(const TCustomSecureConnection&) = delete;
  TCustomSecureConnection& operator=(const TCustomSecureConnection&) = delete;
  virtual ~TCustomSecureConnection() = default;

  // The settings of the next handshake.
  TScSecurityOptions& Options() { return options_; }
  void SetSecurityOptions(const TScSecurityOptions& options) { options_ = options; }
  // These also change a running connection. A time-out of 0 means none.
  virtual void SetTimeout(int seconds);
  void SetDisableCloseSocketOnShutdownAlert(bool keep_open);
  // Called on the thread that receives, whenever there is new data to read.
  virtual void SetOnAsyncReceive(TEvent handler);

  // Opens the transport, and then runs the handshake if IsSecure is set.
  void Connect(TScCancellationToken* token = nullptr);
  // Closes the transport, without a close_notify.
  void Disconnect();
  virtual bool GetConnected() const = 0;

  // True runs the handshake, at once when connected. False does not stop TLS: data goes in the
  // clear again only after the peer's close_notify.
  void SetIsSecure(bool secure);
  bool GetIsSecure() const { return SecureController() != nullptr || is_secure_; }
  // Says close_notify. A failure is dropped.
  virtual void ShutdownSecure();
  // Raises seConnectionNotSecure without TLS.
  void Renegotiate();
  std::optional<TScSSLSessionInfo> GetSessionInfo() const;

  // Writes everything or throws.
  size_t Write(TByteView data);
  // Blocks for the first byte, and returns 0 at the end of the stream.
  size_t Read(TByteSpan buffer);
  // Reads until the buffer is full, the stream ends or the time-out has passed.
  size_t ReadWithTimeout(TByteSpan buffer);
  virtual size_t GetAvailable();
  virtual bool HasData() { return GetAvailable() > 0; }
  virtual bool WaitForData(int milliseconds);

  // The failure of the last call, or one met in the background that no call has raised yet.
  virtual std::exception_ptr GetLastError() const;

 protected:
  TCustomSecureConnection() = default;

  virtual void OpenTransport(TScCancellationToken* token) = 0;
  // May be called again, and from any thread.
  virtual void CloseTransport() = 0;
  virtual void SendDataToTarget(TByteView data) = 0;
  virtual TIoCount ReceiveDataFromSource(TByteSpan buffer) = 0;
  virtual std::shared_ptr<TSecureController> CreateController(THandshakeLayerClass layer_class,
                                                              TSecureChannel channel) = 0;
  virtual void StartSecure();

  // Null until TLS has been started.
  std::shared_ptr<TSecureController> Controller() const;
  // Null while data goes in the clear.
  std::shared_ptr<TSecureController> SecureController() const;
  TEvent OnAsyncReceive() const;
  // For the destructor of the most derived class.
  void DisconnectOnDestroy() noexcept;

 private:
  void SetController(std::shared_ptr<TSecureController> controller);
  void SetLastError(std::exception_ptr error);
  // Runs `work`, and keeps what it throws as the last error.
  auto Recorded(const auto& work);

  TScSecurityOptions options_;
  std::atomic<bool> is_secure_ = false;

  mutable std::mutex mutex_;  // Guards the members below.
  std::shared_ptr<TSecureController> controller_;
  std::exception_ptr last_error_;
  TEvent on_async_receive_;
};

// The same over a transport of the application's own.
class TSecureConnection final : public TCustomSecureConnection {
 public:
  TSecureConnection() = default;
  ~TSecureConnection() override { DisconnectOnDestroy(); }

  bool GetConnected() const override { return connected_; }

  TEvent OnConnect;
  TEvent OnClose;  // Once for each Connect.
  // As in TSecureChannel. Using one that is not set raises seEventHandlerNotDefined.
  std::function<void(TByteView data)> OnSendDataToTarget;
  std::function<TIoCount(TByteSpan buffer)> OnReceiveDataFromSource;

 private:
  void OpenTransport(TScCancellationToken* token) override;
  void CloseTransport() override;
  void SendDataToTarget(TByteView data) override;
  TIoCount ReceiveDataFromSource(TByteSpan buffer) override;
  std::shared_ptr<TSecureController> CreateController(THandshakeLayerClass layer_class,
                                                      TSecureChannel channel) override;
  void RequireSender() const;
  void RequireReceiver() const;

  std::atomic<bool> connected_ = false;
};

}  // namespace xelvantis
