#include "security/web/connection/parameters.h"

#include <array>
#include <tuple>
#include <utility>

#include "runtime/errors/exception.h"
#include "runtime/text/text.h"
#include "security/web/connection/messages.h"

namespace xelvantis {
namespace {

constexpr int kMaxVersionNumber = 0x7FFFFFF;

auto ExactPart(const TScSecureConnectionParameters& key) {
  const TProxyOptions& proxy = key.ProxyOptions;
  return std::tie(key.MinPoolSize, key.MaxPoolSize, key.ConnectionLifetime, key.Port,
                  key.OriginPort, key.IPVersion, key.Synchronous, key.IsSecure, key.SSLOptions,
                  proxy.Port, proxy.Username, proxy.Password, proxy.SocksVersion,
                  proxy.UseSystemSettings, proxy.CallerHandlesHttpProxy);
}

}  // namespace

TScVersion TScVersion::Parse(std::string_view text) {
  std::array<int, 4> numbers = {0, -1, -1, -1};
  size_t last = 0;
  for (const char c : text) {
    if (IsDigit(c)) {
      numbers[last] = numbers[last] * 10 + (c - '0');
      if (numbers[last] > kMaxVersionNumber) throw EConvertError(kInvalidVersionFormat);
    } else if (c == '.' && last + 1 < numbers.size()) {
      numbers[++last] = 0;
    } else {
      throw EConvertError(kInvalidVersionFormat);
    }
  }
  if (last == 0) throw EConvertError(kInvalidVersionFormat);
  return {numbers[0], numbers[1], numbers[2], numbers[3]};
}

std::string TScVersion::AsString() const {
  std::string text = std::to_string(Major) + '.' + std::to_string(Minor);
  for (const int number : {Build, Revision}) {
    if (number >= 0) text += '.' + std::to_string(number);
  }
  return text;
}

void TScWebProxy::Assign(const TScWebProxy& source) {
  const bool found = SystemProxyFound;
  *this = source;
  SystemProxyFound = found;
}

bool TScSecureConnectionParameters::IsEqual(const TScSecureConnectionParameters* other) const {
  return other && ExactPart(*this) == ExactPart(*other) && SameText(HostName, other->HostName) &&
         SameText(OriginHost, other->OriginHost) &&
         SameText(ConnectionGroupName, other->ConnectionGroupName) &&
         SameText(BindAddress, other->BindAddress) && SameText(UserAgent, other->UserAgent) &&
         SameText(ProxyOptions.Hostname, other->ProxyOptions.Hostname);
}

}  // namespace xelvantis
