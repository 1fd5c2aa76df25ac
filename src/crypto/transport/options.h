#pragma once

// The settings that say how a connection reaches its server. All are plain values that validate
// nothing; an empty string means "not set".

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace xelvantis {

enum TIPVersion : std::uint8_t { ivIPv4, ivIPv6, ivIPBoth };
enum TCRSocksVersion : std::uint8_t { svNoSocks, svSocks4, svSocks5 };
enum THttpAuthenticationType : std::uint8_t { atBasic, atBearerToken };

// Picks the environment variable, "<scheme>_proxy", that names the system's proxy.
enum TProxyScheme : std::uint8_t { pxAll, pxHttp, pxHttps, pxFtp, pxSocks };

struct TProxyAddress {
  std::string Host;
  int Port = 0;

  bool operator==(const TProxyAddress&) const = default;
};

// A SOCKS or HTTP proxy, named here or taken from the environment.
struct TProxyOptions {
  std::string Hostname;
  int Port = 0;
  std::string Username;
  std::string Password;
  TCRSocksVersion SocksVersion = svNoSocks;
  // Whether a SOCKS proxy, rather than this machine, looks up the server's name.
  bool ResolveDNS = true;
  // The user of the transport speaks to an HTTP proxy itself, so the transport sends no CONNECT.
  bool CallerHandlesHttpProxy = false;
  bool UseSystemSettings = false;
  // The outcome of the last GetSystemProxy.
  bool SystemProxyFound = false;
  // Unset means pxSocks.
  std::function<TProxyScheme()> OnGetProxyScheme;

  // Copies everything but SystemProxyFound.
  void Assign(const TProxyOptions& source);

  // False for null. Ignores ResolveDNS, SystemProxyFound and the callback.
  bool Equals(const TProxyOptions* other) const;

  // "<scheme>=<value>" for each scheme whose variable is set, in lower or else in upper case.
  static std::vector<std::string> GetEnvironmentProxies();

  // The bare host and the port of the environment's proxy for the chosen scheme, or else for "all".
  // Without a port it is the default of the URL's scheme, or 0 when that is unknown or missing.
  // Throws SocketException for a port that is not a number from 1 to 65535.
  std::optional<TProxyAddress> GetSystemProxy();
};

// A tunnel through a script on a web server.
class THttpOptions {
 public:
  bool Enabled = false;
  std::string Url;
  std::string Username;
  std::string Password;
  std::string Token;
  THttpAuthenticationType AuthenticationType = atBasic;
  bool TrustServerCertificate = false;

  THttpOptions() = default;
  // A copy is not attached to the source's proxy options, which belong to someone else.
  THttpOptions(const THttpOptions& source) { Assign(source); }
  THttpOptions& operator=(const THttpOptions& source);

  // Copies the settings, and the proxy settings too when both objects have some attached.
  void Assign(const THttpOptions& source);

  // False for null. Ignores Enabled and the attached proxy options.
  bool Equals(const THttpOptions* other) const;

  // Throws ArgumentException when none are attached.
  TProxyOptions& ProxyOptions() const;
  // Attaches `options`, which stay the caller's; null detaches.
  void SetProxyOptions(TProxyOptions* options) { proxy_options_ = options; }

  // Loads one of the "HttpOptions.ProxyOptions.*" settings that older versions saved into the
  // attached proxy options, or drops it when there are none. False for any other name.
  bool ReadLegacyProperty(std::string_view name, std::string_view value);

 private:
  TProxyOptions* proxy_options_ = nullptr;
};

// TLS between the client and its server.
struct TSSLOptions {
  bool Enabled = false;
  std::string CA;
  std::string Cert;
  std::string Key;
  std::string KeyPassword;
  std::string Cipher;
  bool IgnoreServerCertificateValidity = false;
  bool IgnoreServerCertificateConstraints = false;
  bool IgnoreServerCertificateInsecurity = false;
  bool TrustServerCertificate = false;
  // Carried and compared for an I/O handler, which gives them their meaning.
  bool HandlerFlag = false;
  std::array<std::string, 3> HandlerTexts;

  void Assign(const TSSLOptions& source) { *this = source; }
  bool Equals(const TSSLOptions* other) const { return other && *this == *other; }
  bool operator==(const TSSLOptions&) const = default;
};

// A tunnel through an SSH server.
struct TSSHOptions {
  bool Enabled = false;
  std::string Hostname;
  int Port = 0;
  std::string Username;
  std::string Password;
  std::string ClientKey;
  std::string ClientKeyPassword;
  std::string ServerKey;
  std::string Path;

  void Assign(const TSSHOptions& source) { *this = source; }
};

}  // namespace xelvantis
