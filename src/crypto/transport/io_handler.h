#pragma once

#include <memory>
#include <mutex>
#include <set>
#include <string>

#include "crypto/transport/options.h"
#include "crypto/transport/vio.h"

namespace xelvantis {

// What a handler keeps about one connection.
class TCRIOHandle {
 public:
  virtual ~TCRIOHandle() = default;
};

// A transport that the application supplies, such as a tunnel of its own. An operation that has
// no body here throws unless it is overridden. The const operations work on the handle alone.
class TCRIOHandler {
 public:
  virtual ~TCRIOHandler() = default;

  virtual std::unique_ptr<TCRIOHandle> Connect(const std::string& host, int port,
                                               const THttpOptions& http, const TProxyOptions& proxy,
                                               const TSSLOptions& ssl, const TSSHOptions& ssh,
                                               TIPVersion ip_version) = 0;
  // Must wake a thread that is waiting on the handle.
  virtual void Disconnect(TCRIOHandle& handle);
  virtual void NotifyHandle(TCRIOHandle& /*handle*/) {}

  virtual void SetHandleOption(TCRIOHandle& /*handle*/, bool /*value*/) const {}
  virtual bool GetHandleOption(TCRIOHandle& /*handle*/) const { return false; }
  virtual void Renegotiate(TCRIOHandle& handle) const;
  virtual std::string GetHandlerText() const { return {}; }

  virtual TIoCount ReadNoWait(TCRIOHandle& handle, TByteSpan buffer) const;
  virtual TIoCount Read(TCRIOHandle& handle, TByteSpan buffer) const;
  virtual TIoCount Write(TCRIOHandle& handle, TByteView data) const;
  virtual bool WaitForData(TCRIOHandle& handle, int milliseconds) const;
  virtual int GetTimeout(TCRIOHandle& handle) const;
  virtual void SetTimeout(TCRIOHandle& handle, int seconds) const;

  // Clients are known by address only, each once. Any thread may add or remove one.
  void AddClient(const void* client);
  void RemoveClient(const void* client);
  bool HasClient(const void* client) const;

 private:
  mutable std::mutex clients_mutex_;
  std::set<const void*> clients_;
};

// Links connections to their handler.
struct TCRIOHandlerUtils {
  static void RegisterClient(TCRIOHandler& handler, const void* client) {
    handler.AddClient(client);
  }
  static void UnRegisterClient(TCRIOHandler& handler, const void* client) {
    handler.RemoveClient(client);
  }
};

// A transport that does everything through an I/O handler. Until Connect has succeeded its
// operations do nothing.
class TCRVioHandler final : public TCRVio {
 public:
  // `handler` must outlive the transport. The options are copied; null stands for the defaults.
  TCRVioHandler(std::string host, int port, TCRIOHandler& handler,
                const THttpOptions* http = nullptr, const TProxyOptions* proxy = nullptr,
                const TSSLOptions* ssl = nullptr, const TSSHOptions* ssh = nullptr,
                TIPVersion ip_version = ivIPv4);
  ~TCRVioHandler() override;

  // A time-out set before Connect is applied by it.
  void SetTimeout(int seconds) override { SetReceiveTimeout(seconds); }
  int GetReceiveTimeout() const override;
  void SetReceiveTimeout(int seconds) override;

  void Connect() override;
  void Shutdown() override;

  TIoCount ReadNoWait(TByteSpan buffer) override;
  TIoCount WriteNoWait(TByteView data) override;
  // A single write, which is not retried.
  std::size_t Write(TByteView data) override;
  bool WaitForData(int milliseconds) override;

  // Both throw: a handler offers no asynchronous reads.
  void BeginRead(TByteSpan buffer, std::function<void()> callback) override;
  TIoCount EndRead() override;

  void Renegotiate();
  void SetHandleOption(bool value);
  bool GetHandleOption() const;
  void NotifyHandle();

 private:
  std::shared_ptr<TCRIOHandle> Handle() const;
  void SetHandle(std::shared_ptr<TCRIOHandle> handle);

  TCRIOHandler& handler_;
  const std::string host_;
  const int port_;
  const TIPVersion ip_version_;
  THttpOptions http_;
  TProxyOptions proxy_;
  TSSLOptions ssl_;
  TSSHOptions ssh_;
  int timeout_ = 0;

  mutable std::mutex handle_mutex_;
  std::shared_ptr<TCRIOHandle> handle_;
  std::atomic<bool> disconnected_ = true;
};

}  // namespace xelvantis
