#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "crypto/transport/web_handler.h"
#include "runtime/streams/stream.h"
#include "security/tls/options/session_info.h"
#include "security/web/connection/parameters.h"

namespace xelvantis {

class TCRVioTcp;
class TScConnectionPool;
class TScSSLClient;

// The TCP connection under the web clients. One made with IsSecure can switch to TLS at any time
// after Connect, so that a proxy's tunnel may be opened first.
//
// Hold it in a std::shared_ptr. One thread may read while another writes, and any may close.
class TScSecureConnection final : public TCRWebHandler,
                                  public std::enable_shared_from_this<TScSecureConnection> {
 public:
  using TNotification = std::function<void()>;

  TScSecureConnection();
  ~TScSecureConnection() override;

  // One of these is called once, before anything else. The second adopts a connected transport.
  void Init(const TScSecureConnectionParameters& parameters);
  void InitWithVio(const TScSecureConnectionParameters& parameters, std::unique_ptr<TCRVioTcp> vio);

  void Connect(TScCancellationToken* token = nullptr);
  // A lent connection also goes back to its pool, which drops it.
  void Close();
  // Fails whatever another thread is doing with the connection. Its borrower still returns it.
  void Abort();
  // Gives a lent connection back; its borrower must not touch it again.
  void ReleaseToPool();
  bool IsLent() const;

  bool Connected() const { return connected_; }
  // True until Close or Abort, even when the peer has gone.
  bool IsConnected() override;
  // Whether an idle connection can serve again: it is open, and nothing waits to be read. Asks the
  // transport, and keeps the answer as Connected.
  bool IsValid();

  // True runs the handshake. A plain connection ignores it.
  void SetIsSecure(bool secure);
  bool GetIsSecure() const;
  void SetSessionInfo(const TScSSLSessionInfo* info);
  std::optional<TScSSLSessionInfo> GetSessionInfo() const;
  // Takes over the session of `source`, if it can be resumed.
  void CopySessionInfo(const TScSecureConnection* source);
  void Renegotiate();

  void SetTimeout(int seconds);
  void SetBindAddress(const std::string& address);
  void SetSocketOption(int level, int name, int value);
  void SetDisableCloseSocketOnShutdownAlert(bool keep_open);
  std::string GetLocalIP() const;
  int GetLocalPort() const;
  std::string GetRemoteIP() const;
  int GetRemotePort() const;
  bool GetSystemProxyFound() const;

  // Called on the transport's own thread when data has arrived; null switches that off.
  void SetOnAsyncReceive(const TNotification& handler);
  const TNotification& OnClose() const { return on_close_; }
  void SetOnClose(const TNotification& handler);

  bool WaitForData(int milliseconds) override;
  [[noreturn]] void RaiseLastError() override;
  using TCRWebHandler::UnreadCount;
  // Blocks only while there is nothing to deliver. 0 means that the peer ended the stream in good
  // order; a time-out, a failure or a Close on this side throws.
  size_t ReadSome(TByteSpan buffer);
  // ReadSome after waiting for data without limit, however long the connection stays quiet. A
  // plain connection waits in the read itself, one system call where a wait and a read would be
  // two, and takes its read time-out only as the silence that it is.
  size_t WaitAndReadSome(TByteSpan buffer);

 protected:
  size_t WriteData(TByteView data) override;
  TIoCount ReadData(TByteSpan buffer) override;

 private:
  friend class TScConnectionPool;

  void CreateSSLClient(const TScSecureConnectionParameters& parameters);
  void RefuseSecondTransport() const;
  TCRVioTcp& Vio() const;
  TScSSLClient& SSLClient() const;
  std::shared_ptr<TScConnectionPool> TakePool();
  // Whether the plain socket is open, with bytes to read or none yet, which a read that brought
  // nothing leaves it in only when it timed out.
  bool IsStillOpen() const;

  // One of the two exists.
  std::unique_ptr<TCRVioTcp> vio_;
  std::unique_ptr<TScSSLClient> ssl_client_;
  bool keep_open_on_shutdown_alert_ = false;
  TNotification on_close_;
  std::atomic<bool> connected_ = false;
  std::atomic<bool> closed_ = false;

  uint64_t connect_tick_ = 0;
  uint64_t pool_version_ = 0;
  mutable std::mutex pool_mutex_;
  std::shared_ptr<TScConnectionPool> pool_;  // While it is lent.
};

// A connection seen as a stream, whose position and size are always 0.
class TScSecureConnectionStream final : public TStream {
 public:
  explicit TScSecureConnectionStream(std::shared_ptr<TScSecureConnection> connection)
      : connection_(std::move(connection)) {
    Require(connection_ != nullptr);
  }

  size_t Read(TByteSpan buffer) override { return connection_->ReadSome(buffer); }
  size_t Write(TByteView bytes) override { return connection_->Write(bytes); }
  int64_t Seek(int64_t /*offset*/, TSeekOrigin /*origin*/) override { return 0; }
  int64_t Size() override { return 0; }

 private:
  std::shared_ptr<TScSecureConnection> connection_;
};

}  // namespace xelvantis
