#pragma once

#include <memory>
#include <string>

#include "security/tls/connection/secure_connection.h"
#include "security/tls/connection/tunnel_factory.h"

namespace xelvantis {

class TCRVioTcp;

// A secure connection over a transport. A server is one of these over each accepted transport:
//
//   TSecureSocket socket(std::move(accepted));
//   socket.Options().IsServer = true;
//   socket.Options().Certificates = chain;
//   socket.SetIsSecure(true);
//
// A client whose options name no host checks the certificate against the one it connected to.
class TSecureSocket final : public TCustomSecureConnection {
 public:
  // Over a new transport: TCP, or a tunnel when `http` is enabled. Both options may be null.
  TSecureSocket(const THttpOptions* http, const TProxyOptions* proxy, const std::string& user_agent,
                const std::string& host, int port, TIPVersion ip_version = ivIPv4,
                bool async_receive = false, const TTunnelFactory& create_tunnel = {});
  // Over a connected transport, owned or borrowed. Its close notification becomes OnClose.
  explicit TSecureSocket(std::unique_ptr<TCRVio> vio);
  explicit TSecureSocket(TCRVio& vio);
  ~TSecureSocket() override;

  // Called when the transport closes, whoever closes it. Setting it waits for a call that is
  // running on another thread.
  TEvent GetOnClose() const;
  void SetOnClose(TEvent handler);

  void SetTimeout(int seconds) override;
  void SetOnAsyncReceive(TEvent handler) override;
  bool GetConnected() const override { return vio_.GetConnected(); }
  // In the clear, shuts the transport down in both directions.
  void ShutdownSecure() override;
  size_t GetAvailable() override;
  bool HasData() override;
  bool WaitForData(int milliseconds) override;
  std::exception_ptr GetLastError() const override;

  // Null for another kind of transport. The calls below then do nothing, or give nothing.
  TCRVioTcp* Tcp() const;
  // Binds at once.
  void SetBindAddress(const std::string& address);
  void SetSocketOption(int level, int name, int value);
  std::string GetLocalIP() const;
  int GetLocalPort() const;
  std::string GetRemoteIP() const;
  int GetRemotePort() const;

 private:
  TSecureSocket(TCRVio* borrowed, std::unique_ptr<TCRVio> owned);

  void OpenTransport(TScCancellationToken* token) override;
  void CloseTransport() override { vio_.Close(); }
  void SendDataToTarget(TByteView data) override;
  TIoCount ReceiveDataFromSource(TByteSpan buffer) override;
  std::shared_ptr<TSecureController> CreateController(THandshakeLayerClass layer_class,
                                                      TSecureChannel channel) override;
  void StartSecure() override;
  void HookClose();
  void HookPlainReceive();

  const std::unique_ptr<TCRVio> owned_vio_;
  TCRVio& vio_;
  std::string host_;

  struct TCloseHandler {
    std::recursive_mutex Mutex;
    TEvent Handler;
  };
  // Shared, because the handler may destroy this object.
  const std::shared_ptr<TCloseHandler> on_close_ = std::make_shared<TCloseHandler>();
};

}  // namespace xelvantis
