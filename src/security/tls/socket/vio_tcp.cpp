#include "security/tls/socket/vio_tcp.h"

#include <sys/socket.h>

#include <cerrno>

#include "runtime/format/format.h"
#include "security/tls/socket/messages.h"
#include "security/tls/socket/proxy.h"

namespace xelvantis {
namespace {

constexpr int kLingerSeconds = 5;
constexpr int kSocksPort = 1080;
constexpr int kHttpProxyPort = 80;

}  // namespace

TCRVioTcp::TCRVioTcp(const TProxyOptions* proxy, std::string user_agent, std::string hostname,
                     int port, TIPVersion ip_version)
    : TCRVioSocket(std::move(hostname), port, ip_version), user_agent_(std::move(user_agent)) {
  if (proxy) proxy_.Assign(*proxy);
}

TCRVioTcp::~TCRVioTcp() { CloseOnDestroy(); }

void TCRVioTcp::Connect() {
  OpenOrRaise([this] { Open(); });
}

bool TCRVioTcp::TryConnect() {
  try {
    Connect();
    return true;
  } catch (const SocketException&) {
    return false;
  }
}

void TCRVioTcp::Bind() {
  OpenOrRaise([this] { BindSocket(/*reuse_address=*/false); });
}

void TCRVioTcp::BindToListen() {
  OpenOrRaise([this] { BindSocket(/*reuse_address=*/true); });
}

void TCRVioTcp::OpenOrRaise(const std::function<void()>& open) {
  if (remote_ && GetConnected()) Close();
  const TBlockingCall call(*this);
  remote_.reset();
  TCRVio::TryConnect();
  ClearLastError();
  try {
    open();
  } catch (const SocketException& error) {
    CloseSocket();
    Raise(error);
  }
}

void TCRVioTcp::Open() {
  const auto deadline = TSocketDeadline::InSeconds(GetConnectionTimeout());
  const auto proxy = ChooseProxy();
  if (!proxy) {
    ConnectSocket(GetHostname(), GetPort(), deadline);
    return;
  }

  const bool socks = proxy_.SocksVersion != svNoSocks;
  const int default_port = socks ? kSocksPort : kHttpProxyPort;
  const auto socket =
      ConnectSocket(proxy->Host, proxy->Port ? proxy->Port : default_port, deadline);
  if (!socks && proxy_.CallerHandlesHttpProxy) return;

  const auto reply_deadline =
      GetConnectionTimeout() > 0 ? deadline : TSocketDeadline::InSeconds(GetReceiveTimeout());
  OpenProxyTunnel(*socket, proxy_, {GetHostname(), GetPort(), GetIPVersion(), user_agent_},
                  reply_deadline);
}

std::optional<TProxyAddress> TCRVioTcp::ChooseProxy() {
  if (proxy_.Hostname.empty()) {
    return proxy_.UseSystemSettings ? proxy_.GetSystemProxy() : std::nullopt;
  }
  if (proxy_.CallerHandlesHttpProxy && proxy_.SocksVersion == svNoSocks) return std::nullopt;
  return TProxyAddress{proxy_.Hostname, proxy_.Port};
}

std::shared_ptr<const TSocket> TCRVioTcp::ConnectSocket(const std::string& host, int port,
                                                        const TSocketDeadline& deadline) {
  if (!GetConnected() && (!GetBindAddress().empty() || GetBindPort() != 0)) {
    BindSocket(/*reuse_address=*/false);
  }
  auto socket = GetSocket();
  TIPVersion ip_version = GetIPVersion();
  if (socket) ip_version = socket->LocalAddress().Family() == AF_INET6 ? ivIPv6 : ivIPv4;

  const TSocketAddress address = ResolveEndPoint(host, port, ip_version);
  if (!socket) socket = AdoptSocket(TSocket::Create(address.Family()));

  int code = IsClosed() || socket->Connect(address, deadline) ? 0 : SocketErrorCode();
  if (IsClosed()) code = ECANCELED;
  if (code != 0) throw SocketFailure(Format(kErrorOnConnecting, host, port), code);
  remote_ = address;
  return socket;
}

void TCRVioTcp::BindSocket(bool reuse_address) {
  std::string host = GetBindAddress();
  if (host.empty()) host = GetIPVersion() == ivIPv6 ? "::" : "0.0.0.0";
  const TSocketAddress address = ResolveEndPoint(host, GetBindPort(), GetIPVersion());
  const auto socket = AdoptSocket(TSocket::Create(address.Family()));
  // Only before bind does the option count.
  if (reuse_address && !socket->SetOption(SOL_SOCKET, SO_REUSEADDR, 1)) {
    throw SocketFailure(kSocketError, SocketErrorCode());
  }
  if (bind(socket->Handle(), address.Get(), address.Size()) != 0) {
    const int code = SocketErrorCode();
    throw SocketFailure(Format(kErrorOnBinding, host, GetBindPort()), code);
  }
}

template <class Transfer>
TIoCount TCRVioTcp::TransferOnce(std::string_view what, const Transfer& transfer) {
  const TBlockingCall call(*this);
  const auto socket = GetSocket();
  if (!socket) {
    RecordError(SocketException(kSocketNotConnected, ENOTCONN));
    return 0;
  }
  ClearLastError();
  const TIoCount count = transfer(*socket);
  if (count >= 0) return count;
  RecordError(SocketFailure(what, SocketErrorCode()));
  return 0;
}

TIoCount TCRVioTcp::ReadNoWait(TByteSpan buffer) {
  if (const size_t count = TakeBuffered(buffer); count > 0 || buffer.empty()) {
    return static_cast<TIoCount>(count);
  }
  return TransferOnce(kErrorOnReading,
                      [&](const TSocket& socket) { return socket.Receive(buffer); });
}

TIoCount TCRVioTcp::WriteNoWait(TByteView data) {
  return TransferOnce(kErrorOnWriting, [&](const TSocket& socket) { return socket.Send(data); });
}

void TCRVioTcp::Listen(int backlog) {
  const auto socket = NeedSocket();
  socket->SetLingerOption(kLingerSeconds);
  if (listen(socket->Handle(), backlog) != 0) {
    Raise(SocketFailure(kErrorOnListening, SocketErrorCode()));
  }
}

TAcceptedSocket TCRVioTcp::Accept() {
  const TBlockingCall call(*this);
  const auto listener = NeedSocket();
  TSocketAddress peer;
  TSocket socket = listener->Accept(peer);
  if (!socket.Valid()) Raise(SocketFailure(kErrorOnAccepting, SocketErrorCode()));
  return {std::move(socket), peer};
}

std::unique_ptr<TCRVioTcp> TCRVioTcp::CreateAcceptedVio(TAcceptedSocket accepted) {
  if (const auto listener = GetSocket()) {
    accepted.Socket.SetKeepAliveOption(listener->GetOption(SOL_SOCKET, SO_KEEPALIVE) != 0);
  }
  auto vio = std::make_unique<TCRVioTcp>();
  vio->SetIPVersion(GetIPVersion());
  vio->SetReceiveTimeout(GetReceiveTimeout());
  vio->AdoptSocket(std::move(accepted.Socket));
  vio->remote_ = accepted.Address;
  return vio;
}

void TCRVioTcp::SetSocketOption(int level, int name, int value) {
  const auto socket = NeedSocket();
  if (!socket->SetOption(level, name, value)) Raise(SocketFailure(kSocketError, SocketErrorCode()));
}

TSocketAddress TCRVioTcp::GetLocalSockAddr() { return NeedSocket()->LocalAddress(); }

TSocketAddress TCRVioTcp::GetRemoteSockAddr() {
  if (!remote_) Raise(SocketException(kSocketNotConnected, ENOTCONN));
  return *remote_;
}

}  // namespace xelvantis
