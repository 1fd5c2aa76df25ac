#include "security/tls/socket/proxy.h"

#include <algorithm>
#include <array>
#include <cerrno>

#include "crypto/base64.h"
#include "runtime/text/text.h"
#include "security/tls/socket/messages.h"

namespace xelvantis {
namespace {

constexpr uint8_t kSocksConnect = 1;

constexpr uint8_t kSocks4 = 4;
constexpr uint8_t kSocks4Granted = 90;
constexpr std::array<uint8_t, 4> kSocks4NameFollows = {0, 0, 0, 1};

constexpr uint8_t kSocks5 = 5;
constexpr uint8_t kNoAuthentication = 0;
constexpr uint8_t kPasswordAuthentication = 2;
constexpr uint8_t kPasswordExchangeVersion = 1;
enum TSocks5AddressType : uint8_t { kAddressIPv4 = 1, kAddressName = 3, kAddressIPv6 = 4 };
constexpr std::array<std::string_view, 9> kSocks5Replies = {"succeeded",
                                                            "general failure",
                                                            "not allowed by its rules",
                                                            "network unreachable",
                                                            "host unreachable",
                                                            "refused by the host",
                                                            "time to live expired",
                                                            "command not supported",
                                                            "address type not supported"};

constexpr size_t kMaxHttpReply = 65536;

[[noreturn]] void RaiseRefused(std::string_view reason) {
  throw SocketException(Format(kProxyRefused, reason), ECONNREFUSED);
}

void CheckReply(bool valid) {
  if (!valid) throw SocketException(kProxyReplyInvalid, EPROTO);
}

// A control character could end the field and smuggle in another request.
void CheckField(std::string_view text, std::string_view name) {
  if (std::any_of(text.begin(), text.end(), [](uint8_t c) { return c < ' '; })) {
    throw SocketException(Format(kProxyFieldInvalid, name), EINVAL);
  }
}

void AppendTerminated(TBytes& request, std::string_view text) {
  Append(request, AsBytes(text));
  request.push_back(0);
}

void AppendCounted(TBytes& request, std::string_view text, std::string_view name) {
  if (text.size() > UINT8_MAX) throw SocketException(Format(kProxyFieldInvalid, name), EINVAL);
  request.push_back(static_cast<uint8_t>(text.size()));
  Append(request, AsBytes(text));
}

class TProxyExchange {
 public:
  TProxyExchange(const TSocket& socket, const TProxyOptions& proxy, const TProxyTarget& target,
                 const TSocketDeadline& deadline)
      : socket_(socket), proxy_(proxy), target_(target), deadline_(deadline) {}

  void Socks4() const {
    CheckField(proxy_.Username, "user name");
    const auto address = TargetAddress(ivIPv4);
    TBytes request = {kSocks4, kSocksConnect};
    AppendBE<uint16_t>(request, CheckedPort(target_.Port));
    Append(request, address ? address->Bytes() : TByteView(kSocks4NameFollows));
    AppendTerminated(request, proxy_.Username);
    if (!address) AppendTerminated(request, target_.Host);
    Send(request);

    const TBytes reply = Receive(8);
    CheckReply(reply[0] == 0);
    if (reply[1] != kSocks4Granted) RaiseRefused(Format("SOCKS 4 code %d", reply[1]));
  }

  void Socks5() const {
    Socks5Authenticate();
    TBytes request = {kSocks5, kSocksConnect, 0};
    if (const auto address = TargetAddress(ivIPBoth)) {
      request.push_back(address->Family() == AF_INET6 ? kAddressIPv6 : kAddressIPv4);
      Append(request, address->Bytes());
    } else {
      request.push_back(kAddressName);
      AppendCounted(request, target_.Host, "host name");
    }
    AppendBE<uint16_t>(request, CheckedPort(target_.Port));
    Send(request);

    const TBytes reply = Receive(4);
    CheckReply(reply[0] == kSocks5 && reply[1] < kSocks5Replies.size());
    if (reply[1] != 0) RaiseRefused(kSocks5Replies[reply[1]]);
    const uint8_t type = reply[3];
    CheckReply(type == kAddressIPv4 || type == kAddressIPv6 || type == kAddressName);
    const size_t address_size = type == kAddressName   ? Receive(1)[0]
                                : type == kAddressIPv6 ? sizeof(in6_addr)
                                                       : sizeof(in_addr);
    Receive(address_size + sizeof(uint16_t));
  }

  void HttpConnect() const {
    CheckField(target_.UserAgent, "user agent");
    const bool ipv6 = target_.Host.find(':') != std::string::npos;
    const std::string authority =
        Format(ipv6 ? "[%s]:%d" : "%s:%d", target_.Host, CheckedPort(target_.Port));
    std::string request = Format("CONNECT %s HTTP/1.1\r\nHost: %s\r\n", authority, authority);
    if (!target_.UserAgent.empty()) request += Format("User-Agent: %s\r\n", target_.UserAgent);
    if (!proxy_.Username.empty()) {
      request += Format("Proxy-Authorization: Basic %s\r\n",
                        TBase64::Encode(AsBytes(proxy_.Username + ':' + proxy_.Password)));
    }
    Send(AsBytes(request + "\r\n"));

    std::string head;
    while (!head.ends_with("\n\r\n") && !head.ends_with("\n\n")) {
      CheckReply(head.size() < kMaxHttpReply);
      head += AsText(Receive(1));
    }
    const std::string_view status_line = SplitLines(head).front();
    const auto words = Split(status_line, ' ');
    CheckReply(status_line.starts_with("HTTP/") && words.size() > 1 && words[1].size() == 3);
    if (words[1][0] != '2') RaiseRefused(status_line);
  }

 private:
  void Socks5Authenticate() const {
    const bool has_user = !proxy_.Username.empty();
    Send(has_user ? TBytes{kSocks5, 2, kNoAuthentication, kPasswordAuthentication}
                  : TBytes{kSocks5, 1, kNoAuthentication});
    const TBytes choice = Receive(2);
    CheckReply(choice[0] == kSocks5);
    if (choice[1] == kNoAuthentication) return;

    if (choice[1] == kPasswordAuthentication && has_user) {
      TBytes request = {kPasswordExchangeVersion};
      AppendCounted(request, proxy_.Username, "user name");
      AppendCounted(request, proxy_.Password, "password");
      Send(request);
      Wipe(request);
      if (Receive(2)[1] == 0) return;
    }
    throw SocketException(kProxyAuthenticationFailed, EACCES);
  }

  // Nothing when the target has a name that the proxy is to resolve. `carried` is what the
  // protocol can carry.
  std::optional<TSocketAddress> TargetAddress(TIPVersion carried) const {
    if (const auto address = ParseAddress(target_.Host, carried); address || proxy_.ResolveDNS) {
      return address;
    }
    return ResolveEndPoint(target_.Host, 0, carried == ivIPv4 ? ivIPv4 : target_.IPVersion);
  }

  void Send(TByteView data) const {
    while (!data.empty()) {
      const TIoCount count = socket_.Send(data);
      if (count < 0) throw SocketFailure(kErrorOnProxy, SocketErrorCode());
      data = data.subspan(count);
    }
  }

  TBytes Receive(size_t size) const {
    TBytes reply(size);
    for (TByteSpan rest = reply; !rest.empty();) {
      const TIoCount count = socket_.WaitForReadable(deadline_) ? socket_.Receive(rest) : -1;
      if (count < 0) throw SocketFailure(kErrorOnProxy, SocketErrorCode());
      if (count == 0) throw SocketException(kProxyClosed, ECONNRESET);
      rest = rest.subspan(count);
    }
    return reply;
  }

  const TSocket& socket_;
  const TProxyOptions& proxy_;
  const TProxyTarget& target_;
  const TSocketDeadline& deadline_;
};

}  // namespace

void OpenProxyTunnel(const TSocket& socket, const TProxyOptions& proxy, const TProxyTarget& target,
                     const TSocketDeadline& deadline) {
  CheckField(target.Host, "host name");
  const TProxyExchange exchange(socket, proxy, target, deadline);
  switch (proxy.SocksVersion) {
    case svSocks4: return exchange.Socks4();
    case svSocks5: return exchange.Socks5();
    case svNoSocks: return exchange.HttpConnect();
  }
  throw SocketException(Format(kProxyFieldInvalid, "SOCKS version"), EINVAL);
}

}  // namespace xelvantis
