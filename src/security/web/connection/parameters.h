#pragma once

// The plain values that describe a web connection.

#include <cstdint>
#include <string>
#include <string_view>

#include "crypto/transport/options.h"
#include "security/tls/options/client_options.h"

namespace xelvantis {

// For seconds that are not negative; INT32_MAX when the result does not fit.
constexpr int32_t SecondsToMilliseconds(int32_t seconds) {
  return seconds > INT32_MAX / 1000 ? INT32_MAX : seconds * 1000;
}

// A version of two to four numbers; -1 marks one that is absent.
struct TScVersion {
  int Major = 0;
  int Minor = 0;
  int Build = -1;
  int Revision = -1;

  // Throws EConvertError.
  static TScVersion Parse(std::string_view text);
  std::string AsString() const;

  bool IsEqual(const TScVersion& other) const { return *this == other; }
  // NOLINTNEXTLINE(modernize-use-nullptr): it sees the 0 that a defaulted comparison implies.
  auto operator<=>(const TScVersion&) const = default;
};

enum TScWebAuthenticationType { watBasic, watDigest, watBearerToken, watOther };

// A login for a server or a proxy.
struct TScNetworkCredential {
  TScWebAuthenticationType AuthenticationType = watBasic;
  std::string Domain;
  std::string UserName;
  std::string Password;
  std::string Token;

  bool operator==(const TScNetworkCredential&) const = default;
};

// The proxy of a request: an HTTP one unless it has a SocksVersion.
struct TScWebProxy {
  std::string Address;
  TScNetworkCredential Credentials;
  int Port = 8080;
  TCRSocksVersion SocksVersion = svNoSocks;
  // Without an Address, takes the proxy from the environment.
  bool UseSystemSettings = false;
  // Set by the request: its connection goes through the environment's proxy.
  bool SystemProxyFound = false;

  // Copies everything but SystemProxyFound.
  void Assign(const TScWebProxy& source);
  bool IsHttpProxy() const {
    return (!Address.empty() || SystemProxyFound) && SocksVersion == svNoSocks;
  }
};

// How to open a connection; also the key under which idle ones are pooled.
struct TScSecureConnectionParameters {
  TProxyOptions ProxyOptions;
  TScSSLClientOptions SSLOptions;
  int MinPoolSize = 0;
  int MaxPoolSize = 100;
  int ConnectionLifetime = 0;  // Milliseconds; 0 means no limit.
  std::string ConnectionGroupName;
  std::string UserAgent;
  std::string BindAddress;
  std::string HostName;
  int Port = 0;
  // The server at the far end, when HostName is an HTTP proxy. Its certificate must be this host's.
  std::string OriginHost;
  int OriginPort = 0;
  TIPVersion IPVersion = ivIPv4;
  int Timeout = 0;  // Seconds.
  bool IsSecure = false;
  // See TScSSLClient::SetSynchronous.
  bool Synchronous = true;

  // Whether a connection made for one may serve the other. False for null.
  bool IsEqual(const TScSecureConnectionParameters* other) const;
};

}  // namespace xelvantis
