#pragma once

#include <string>

#include "crypto/transport/options.h"
#include "security/tls/socket/socket.h"

namespace xelvantis {

// The server behind a proxy.
struct TProxyTarget {
  std::string Host;
  int Port = 0;
  TIPVersion IPVersion = ivIPv4;
  std::string UserAgent;
};

// Asks the proxy at the other end of `socket` for a tunnel to `target`: by SOCKS 4 (4a for a name
// that the proxy resolves), by SOCKS 5 (RFC 1928 and 1929) or else by HTTP CONNECT. Reads no byte
// beyond the proxy's reply. Throws SocketException.
void OpenProxyTunnel(const TSocket& socket, const TProxyOptions& proxy, const TProxyTarget& target,
                     const TSocketDeadline& deadline);

}  // namespace xelvantis
