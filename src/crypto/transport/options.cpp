#include "crypto/transport/options.h"

#include <charconv>
#include <cstdlib>
#include <optional>
#include <tuple>

#include "crypto/transport/messages.h"
#include "crypto/transport/vio.h"
#include "foundation/base/errors.h"
#include "runtime/text/text.h"

namespace xelvantis {
namespace {

constexpr std::array<std::string_view, 5> kSchemes = {"all", "http", "https", "ftp", "socks"};

std::string_view EnvironmentProxy(std::string_view scheme) {
  const std::string name = std::string(scheme) + "_proxy";
  const char* value = std::getenv(name.c_str());
  if (!value || !*value) value = std::getenv(UpperCase(name).c_str());
  return value ? value : "";
}

constexpr int kMaxPort = 65535;

// The port that a proxy URL's scheme implies; 0 for none or one unknown, which leaves the choice to
// the transport.
int DefaultPortOf(std::string_view scheme) {
  if (SameText(scheme, "http")) return 80;
  if (SameText(scheme, "https")) return 443;
  if (StartsText(scheme, "socks")) return 1080;
  return 0;
}

// Only digits that make 1 to 65535.
std::optional<int> PortFromText(std::string_view text) {
  int port = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), port);
  if (error != std::errc() || end != text.data() + text.size() || text.starts_with('-') ||
      port < 1 || port > kMaxPort) {
    return std::nullopt;
  }
  return port;
}

// Takes "[scheme://][credentials@]host[:port][/path]" as RFC 3986, section 3.2 reads it: the
// authority ends at the first "/", "?" or "#", and the credentials at its last "@", so nothing
// after the host can move the proxy. An IPv6 host stands in brackets, and an empty port is the
// scheme's (section 3.2.3). A URL without a host is refused, as one with a bad port is, rather than
// read as no proxy. No message quotes the URL, for it may hold a password.
TProxyAddress ParseProxyUrl(std::string_view url) {
  std::string_view scheme;
  if (const auto end = url.find("://"); end != url.npos) {
    scheme = url.substr(0, end);
    url.remove_prefix(end + 3);
  }
  url = url.substr(0, url.find_first_of("/?#"));
  if (const auto at = url.rfind('@'); at != url.npos) url.remove_prefix(at + 1);

  const auto bracket = url.starts_with('[') ? url.find(']') : url.npos;
  const bool bracketed = bracket != url.npos;
  const auto colon = url.find(':', bracketed ? bracket : 0);
  const std::string_view host = bracketed ? url.substr(1, bracket - 1) : url.substr(0, colon);
  if (host.empty()) throw SocketException(std::string(kProxyUrlHostMissing));
  const std::string_view port = colon == url.npos ? "" : url.substr(colon + 1);
  const std::optional<int> number = port.empty() ? DefaultPortOf(scheme) : PortFromText(port);
  if (!number) throw SocketException(std::string(kProxyUrlPortInvalid));
  return {std::string(host), *number};
}

}  // namespace

void TProxyOptions::Assign(const TProxyOptions& source) {
  const bool found = SystemProxyFound;
  *this = source;
  SystemProxyFound = found;
}

bool TProxyOptions::Equals(const TProxyOptions* other) const {
  const auto key = [](const TProxyOptions& o) {
    return std::tie(o.Hostname, o.Port, o.Username, o.Password, o.SocksVersion,
                    o.CallerHandlesHttpProxy, o.UseSystemSettings);
  };
  return other && key(*this) == key(*other);
}

std::vector<std::string> TProxyOptions::GetEnvironmentProxies() {
  std::vector<std::string> proxies;
  for (const auto scheme : kSchemes) {
    const auto value = EnvironmentProxy(scheme);
    if (!value.empty()) proxies.push_back(Format("%s=%s", scheme, value));
  }
  return proxies;
}

std::optional<TProxyAddress> TProxyOptions::GetSystemProxy() {
  auto url = EnvironmentProxy(kSchemes.at(OnGetProxyScheme ? OnGetProxyScheme() : pxSocks));
  if (url.empty()) url = EnvironmentProxy(kSchemes[pxAll]);
  SystemProxyFound = false;
  if (url.empty()) return std::nullopt;
  TProxyAddress address = ParseProxyUrl(url);
  SystemProxyFound = true;
  return address;
}

THttpOptions& THttpOptions::operator=(const THttpOptions& source) {
  if (this != &source) Assign(source);
  return *this;
}

void THttpOptions::Assign(const THttpOptions& source) {
  Enabled = source.Enabled;
  Url = source.Url;
  Username = source.Username;
  Password = source.Password;
  Token = source.Token;
  AuthenticationType = source.AuthenticationType;
  TrustServerCertificate = source.TrustServerCertificate;
  if (proxy_options_ && source.proxy_options_) proxy_options_->Assign(*source.proxy_options_);
}

bool THttpOptions::Equals(const THttpOptions* other) const {
  const auto key = [](const THttpOptions& o) {
    return std::tie(o.Url, o.Username, o.Password, o.Token, o.AuthenticationType,
                    o.TrustServerCertificate);
  };
  return other && key(*this) == key(*other);
}

TProxyOptions& THttpOptions::ProxyOptions() const {
  if (!proxy_options_) throw ArgumentException("ProxyOptions");
  return *proxy_options_;
}

bool THttpOptions::ReadLegacyProperty(std::string_view name, std::string_view value) {
  TProxyOptions dropped;
  TProxyOptions& proxy = proxy_options_ ? *proxy_options_ : dropped;
  if (name == "HttpOptions.ProxyOptions.Hostname") {
    proxy.Hostname = value;
  } else if (name == "HttpOptions.ProxyOptions.Port") {
    const std::optional<int> port = PortFromText(value);
    if (!port) throw SocketException(Format(kProxyPortInvalid, value));
    proxy.Port = *port;
  } else if (name == "HttpOptions.ProxyOptions.Username") {
    proxy.Username = value;
  } else if (name == "HttpOptions.ProxyOptions.Password") {
    proxy.Password = value;
  } else {
    return false;
  }
  return true;
}

}  // namespace xelvantis
