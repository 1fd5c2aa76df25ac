#pragma once

#include <atomic>
#include <exception>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "security/tls/connection/tunnel_factory.h"
#include "security/tls/options/client_options.h"
#include "security/tls/options/session_info.h"
#include "security/tls/threads/async_events.h"
#include "security/tls/wire/hello_extensions.h"

namespace xelvantis {

class TCRVioTcp;
class TScCancellationToken;
class TSecureSocket;

// A client connection that starts in the clear and switches to TLS when asked:
//
//   client.HostName = "example.org";
//   client.Port = 443;
//   client.Connect();
//   client.SetIsSecure(true);
//
// One thread may read while another writes, and any thread may disconnect. Transports fail with
// SocketException and TLS with EScError.
class TScSSLClient {
 public:
  using TEvent = std::function<void(TScSSLClient& sender)>;

  TScSSLClient();
  // Disconnects without firing AfterDisconnect.
  ~TScSSLClient();

  // These take effect at the next Connect.
  std::string HostName;
  int Port = 0;
  TIPVersion IPVersion = ivIPv4;
  std::string BindAddress;
  std::string UserAgent;  // For a proxy or a tunnel.
  TProxyOptions ProxyOptions;
  THttpOptions HttpOptions;
  TTunnelFactory CreateTunnel;  // Needed when HttpOptions are enabled.
  TScEventCallMode EventsCallMode = ecDirectly;

  // These take effect at the next handshake.
  TTLSHelloExtensions HelloExtensions = TTLSHelloExtensions::ClientDefaults();
  void AssignOptions(const TScSSLClientOptions& options) { options_ = options; }
  // True, the default, decrypts on the thread that reads. False has a thread of the transport's own
  // do it, which fires OnAsyncReceive; reads then wait for what it delivers.
  void SetSynchronous(bool synchronous) { synchronous_ = synchronous; }
  // A session to resume. One of another host, or that the options rule out, is not offered.
  void SetSessionInfo(const TScSSLSessionInfo& info) { saved_session_ = info; }

  // These take effect at once.
  int Timeout() const { return timeout_; }
  void SetTimeout(int seconds);  // 0 means none.
  void SetDisableCloseSocketOnShutdownAlert(bool keep_open);
  // Fires once for each connection, whoever ends it.
  TEvent AfterDisconnect() const;
  void SetAfterDisconnect(TEvent handler);
  // Fires when data has arrived; what was waiting before is not announced. Replacing it waits for a
  // call that is running on another thread.
  void SetOnAsyncReceive(TEvent handler);

  // Opens the transport only. Does nothing when connected.
  void Connect(TScCancellationToken* token = nullptr);
  // Says close_notify, unless a write is under way, and closes the transport.
  void Disconnect();
  // What arrived before the connection ended can still be read.
  bool GetConnected() const;

  // True runs the handshake; a failure closes the connection. False leaves TLS on until the peer's
  // close_notify.
  void SetIsSecure(bool secure);
  bool GetIsSecure() const;
  // Nothing until a handshake has succeeded. TLS 1.3 tickets arrive later, with the first reads.
  std::optional<TScSSLSessionInfo> GetSessionInfo() const;
  // Changes the keys: a new handshake below TLS 1.3, otherwise a KeyUpdate.
  void Renegotiate();

  // Writes everything or throws.
  size_t Write(TByteView data);
  // Blocks for the first byte, under the time-out, and returns 0 at the end of the stream. When
  // synchronous, an end without close_notify raises seConnectionClosed instead.
  size_t ReadNoWait(TByteSpan buffer);
  // Whether there is something to read within the time, which is unlimited when negative. Under
  // TLS the end of the stream gives false at once.
  bool WaitForData(int milliseconds);
  // The failure of the last call, or one met in the background that no call has raised yet.
  std::exception_ptr GetLastException() const;

  // These do nothing, or give nothing, without a TCP connection.
  void SetSocketOption(int level, int name, int value);
  std::string GetLocalIP() const;
  int GetLocalPort() const;
  std::string GetRemoteIP() const;
  int GetRemotePort() const;
  bool GetSystemProxyFound() const;

 private:
  friend struct TScSSLClientUtils;

  std::shared_ptr<TSecureSocket> Socket() const;
  // Throws SocketException before the first connection.
  std::shared_ptr<TSecureSocket> NeedSocket() const;
  void Adopt(const std::shared_ptr<TSecureSocket>& socket);
  void HookAsyncReceive(TSecureSocket& socket);
  void PrepareHandshake(TSecureSocket& socket) const;
  void Deliver(TScEventHandler handler);
  void Fire(const TEvent& event);
  void FireAfterDisconnect() { Fire(after_disconnect_); }
  void FireAsyncReceive() { Fire(on_async_receive_); }

  TScSSLClientOptions options_;
  TScSSLSessionInfo saved_session_;
  bool synchronous_ = true;
  bool keep_open_ = false;
  int timeout_ = 30;
  std::atomic<int> writers_ = 0;

  mutable std::mutex mutex_;  // Guards the members below.
  std::shared_ptr<TSecureSocket> socket_;
  TEvent after_disconnect_;
  TEvent on_async_receive_;
};

struct TScSSLClientUtils {
  // Puts `client` on a connected transport, in the clear until SetIsSecure.
  static void AttachVio(TScSSLClient& client, std::unique_ptr<TCRVioTcp> vio);
};

}  // namespace xelvantis
