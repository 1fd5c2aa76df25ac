#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "security/web/connection/parameters.h"
#include "security/web/http/headers.h"

namespace xelvantis {

class TScWebSocketClient;

// Options that belong to one client. Unless it is closed or aborted, a setter that would change a
// value throws WebSocketException.
class TScWebSocketOptionGroup {
 public:
  explicit TScWebSocketOptionGroup(TScWebSocketClient& client) : client_(client) {}
  TScWebSocketOptionGroup(const TScWebSocketOptionGroup&) = delete;
  TScWebSocketOptionGroup& operator=(const TScWebSocketOptionGroup&) = delete;

  TScWebSocketClient& GetClient() const { return client_; }

 protected:
  template <class T>
  void Change(T& option, const T& value) {
    if (option != value) WhileClosed([&] { option = value; });
  }
  void WhileClosed(const std::function<void()>& change);

 private:
  TScWebSocketClient& client_;
};

// The opening handshake, the time-out and the size of frames.
class TScWebSocketClientOptions : public TScWebSocketOptionGroup {
 public:
  using TScWebSocketOptionGroup::TScWebSocketOptionGroup;
  void Assign(const TScWebSocketClientOptions& source);

  TIPVersion IPVersion() const { return ip_version_; }
  void SetIPVersion(TIPVersion value) { Change(ip_version_, value); }
  const TScNetworkCredential& Credentials() const { return credentials_; }
  TScNetworkCredential& Credentials() { return credentials_; }
  void SetCredentials(const TScNetworkCredential& value) { Change(credentials_, value); }
  const std::string& Origin() const { return origin_; }
  void SetOrigin(const std::string& value) { Change(origin_, value); }
  const std::string& UserAgent() const { return user_agent_; }
  void SetUserAgent(const std::string& value) { Change(user_agent_, value); }
  // Two lists separated by ",", and one by ";".
  const std::string& SubProtocols() const { return sub_protocols_; }
  void SetSubProtocols(const std::string& value) { Change(sub_protocols_, value); }
  const std::string& Extensions() const { return extensions_; }
  void SetExtensions(const std::string& value) { Change(extensions_, value); }
  const std::string& Cookies() const { return cookies_; }
  void SetCookies(const std::string& value) { Change(cookies_, value); }
  const TScWebHeaderCollection& RequestHeaders() const { return request_headers_; }
  TScWebHeaderCollection& RequestHeaders() { return request_headers_; }
  void SetRequestHeaders(const TScWebHeaderCollection& value);
  std::vector<TStoredProperty> DefineProperties() {
    return {request_headers_.StoredAs("RequestHeadersText")};
  }

  // The rest may change at any time.

  // Seconds, for the connection and for the waits of Ping, Close and Receive; negative means none.
  int ReadWriteTimeout() const { return read_write_timeout_; }
  void SetReadWriteTimeout(int seconds);
  // The same in milliseconds, or -1.
  int TimeoutMilliseconds() const;
  // The most that one outgoing frame carries; 0 means no limit.
  std::atomic<uint32_t> MaxFragmentSize = 0;

 private:
  TIPVersion ip_version_ = ivIPv4;
  TScNetworkCredential credentials_;
  std::string origin_;
  std::string user_agent_;
  std::string sub_protocols_;
  std::string extensions_;
  std::string cookies_;
  TScWebHeaderCollection request_headers_;
  std::atomic<int> read_write_timeout_ = 30;
};

// Leads from the options back to their client.
struct TScWebSocketClientUtils {
  static TScWebSocketClient& GetClient(const TScWebSocketClientOptions& options) {
    return options.GetClient();
  }
};

// A ping every Interval seconds. One that goes unanswered for over Timeout drops the connection.
class TScHeartBeatOptions : public TScWebSocketOptionGroup {
 public:
  using TScWebSocketOptionGroup::TScWebSocketOptionGroup;
  void Assign(const TScHeartBeatOptions& source);

  bool Enabled() const { return enabled_; }
  void SetEnabled(bool value) { Change(enabled_, value); }
  int Interval() const { return interval_; }
  void SetInterval(int value) { Change(interval_, value); }
  int Timeout() const { return timeout_; }
  void SetTimeout(int value) { Change(timeout_, value); }

 private:
  bool enabled_ = false;
  int interval_ = 15;
  int timeout_ = 120;
};

// Reconnection after a connection is lost, as opposed to closed by either side.
class TScWatchDogOptions : public TScWebSocketOptionGroup {
 public:
  using TScWebSocketOptionGroup::TScWebSocketOptionGroup;
  void Assign(const TScWatchDogOptions& source);

  bool Enabled() const { return enabled_; }
  void SetEnabled(bool value) { Change(enabled_, value); }
  // For each loss; 0 or less means no limit.
  int Attempts() const { return attempts_; }
  void SetAttempts(int value) { Change(attempts_, value); }
  // Seconds before each attempt. When negative, a random delay of up to five that grows by half
  // with each failure, until it passes two minutes.
  int Interval() const { return interval_; }
  void SetInterval(int value) { Change(interval_, value); }

 private:
  bool enabled_ = false;
  int attempts_ = 0;
  int interval_ = -1;
};

}  // namespace xelvantis
