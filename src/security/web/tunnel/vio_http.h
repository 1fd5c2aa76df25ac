#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "crypto/transport/vio.h"
#include "security/tls/threads/interval_processor.h"
#include "security/web/tunnel/tunnel_script.h"

namespace xelvantis {

// A transport that reaches a TCP server through a script on a web server, with one HTTP request for
// each operation. Connect throws HttpException; reads and writes report through LastError.
class TCRVioHttp final : public TCRVio {
 public:
  // `hostname` and `port` name the server that the script connects to. `proxy` may be null.
  TCRVioHttp(const THttpOptions& http, const TProxyOptions* proxy, const std::string& hostname,
             int port, TIPVersion ip_version = ivIPv4, std::string user_agent = {});
  ~TCRVioHttp() override;

  // The value for TScSSLClient::CreateTunnel.
  static std::unique_ptr<TCRVio> Create(const THttpOptions& http, const TProxyOptions* proxy,
                                        const std::string& user_agent, const std::string& hostname,
                                        int port, TIPVersion ip_version);

  // Throws SocketException while connected.
  void SetIPVersion(TIPVersion ip_version);
  // The connection time-out holds for each of three attempts. The send time-out is only stored.
  int GetConnectionTimeout() const override { return connection_timeout_; }
  void SetConnectionTimeout(int seconds) override { connection_timeout_ = seconds; }
  int GetSendTimeout() const override { return send_timeout_; }
  void SetSendTimeout(int seconds) override { send_timeout_ = seconds; }
  int GetReceiveTimeout() const override { return receive_timeout_; }
  void SetReceiveTimeout(int seconds) override { receive_timeout_ = seconds; }
  // The milliseconds of silence after which the script is told to keep the connection.
  int PingInterval() const { return ping_interval_; }

  bool GetConnected() const override { return connected_; }
  void Connect() override;
  void Shutdown() override;

  TIoCount ReadNoWait(TByteSpan buffer) override;
  TIoCount WriteNoWait(TByteView data) override;
  size_t Write(TByteView data) override { return WriteNoWait(data); }
  // 0 asks nothing of the script. Any other limit is kept to within a second. True when the
  // transport is closed, so that the next read finds out.
  bool WaitForData(int milliseconds) override;

 protected:
  void CloseSocket() override;

 private:
  bool TryToOpen();
  bool Test();
  void StartKeepAlive();
  void KeepAlive();
  TTunnelCall Exchange(TTunnelCall call);
  void RaisePendingError();
  void RecordError(const Exception& error);
  bool HasKeptData(bool wait);

  TTunnelScript script_;
  std::atomic<bool> connected_ = false;
  std::atomic<int> connection_timeout_ = 30;
  std::atomic<int> send_timeout_ = 0;
  std::atomic<int> receive_timeout_ = 30;
  std::atomic<int> ping_interval_ = 0;
  std::atomic<uint64_t> last_exchange_ = 0;

  std::mutex read_mutex_;
  std::optional<TTunnelCall> kept_read_;  // A read whose reply has not been taken to its end.

  std::mutex mutex_;                              // Guards the members below.
  std::optional<SocketException> pending_error_;  // Of the keep-alive, for the next operation.
  std::unique_ptr<TScIntervalProcessor> timer_;
};

}  // namespace xelvantis
