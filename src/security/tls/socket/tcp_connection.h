#pragma once

#include <functional>
#include <memory>
#include <string>

#include "security/tls/socket/close_listener.h"
#include "security/tls/socket/vio_tcp.h"

namespace xelvantis {

// The face of a TCP transport that an application is shown. See TCRVioTcp for each operation.
class TScTCPConnection {
 public:
  using TCloseEvent = std::function<void(TScTCPConnection& sender)>;

  // Over a new transport, over one that it takes over, or over one that outlives it. A null
  // transport throws EScError. A close notification that the transport has still fires, after
  // OnClose.
  TScTCPConnection();
  explicit TScTCPConnection(std::unique_ptr<TCRVioTcp> vio);
  explicit TScTCPConnection(TCRVioTcp* vio);
  ~TScTCPConnection();

  void Bind() { vio_.Bind(); }
  void Connect() { vio_.Connect(); }
  void Close() { vio_.Close(); }
  bool GetConnected() const { return vio_.GetConnected(); }
  bool GetClosed() const { return !GetConnected(); }

  // Returns what one read brings, without waiting for the buffer to fill.
  size_t Read(TByteSpan buffer) { return vio_.ReadNoWait(buffer); }
  size_t Write(TByteView data) { return vio_.Write(data); }
  bool WaitForData(int milliseconds) { return vio_.WaitForData(milliseconds); }

  std::string GetLocalIP() { return vio_.GetLocalIP(); }
  int GetLocalPort() { return vio_.GetLocalPort(); }
  std::string GetRemoteIP() { return vio_.GetRemoteIP(); }
  int GetRemotePort() { return vio_.GetRemotePort(); }
  TSocketAddress GetLocalSockAddr() { return vio_.GetLocalSockAddr(); }
  TSocketAddress GetRemoteSockAddr() { return vio_.GetRemoteSockAddr(); }
  std::string GetLastError() const { return vio_.LastError(); }
  int GetLastErrorCode() const { return vio_.LastErrorCode(); }

  const std::string& GetBindAddress() const { return vio_.GetBindAddress(); }
  void SetBindAddress(std::string address) { vio_.SetBindAddress(std::move(address)); }
  const std::string& GetHostname() const { return vio_.GetHostname(); }
  void SetHostname(std::string hostname) { vio_.SetHostname(std::move(hostname)); }
  int GetPort() const { return vio_.GetPort(); }
  void SetPort(int port) { vio_.SetPort(port); }
  TIPVersion GetIPVersion() const { return vio_.GetIPVersion(); }
  void SetIPVersion(TIPVersion ip_version) { vio_.SetIPVersion(ip_version); }
  int GetConnectionTimeout() const { return vio_.GetConnectionTimeout(); }
  void SetConnectionTimeout(int seconds) { vio_.SetConnectionTimeout(seconds); }
  int GetSendTimeout() const { return vio_.GetSendTimeout(); }
  void SetSendTimeout(int seconds) { vio_.SetSendTimeout(seconds); }
  int GetReceiveTimeout() const { return vio_.GetReceiveTimeout(); }
  void SetReceiveTimeout(int seconds) { vio_.SetReceiveTimeout(seconds); }

  TCRVioTcp& GetVio() const { return vio_; }
  const TCloseEvent& GetOnClose() const { return on_close_; }
  void SetOnClose(TCloseEvent handler) { on_close_ = std::move(handler); }

 private:
  std::unique_ptr<TCRVioTcp> owned_vio_;
  TCRVioTcp& vio_;
  TCloseEvent on_close_;
  TCloseListener listener_;
};

// A connection that several users share.
using IScTCPConnection = std::shared_ptr<TScTCPConnection>;

}  // namespace xelvantis
