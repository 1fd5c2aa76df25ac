// What a proxy answers to a tunnel request. The first byte chooses the kind of proxy and whether
// a login is offered.

#include <sys/socket.h>

#include "security/tls/socket/proxy.h"
#include "security/tls/socket/socket.h"

using namespace xelvantis;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  int ends[2];
  if (socketpair(AF_UNIX, SOCK_STREAM, 0, ends) != 0) return 0;
  const TSocket ours(ends[0]);
  const TSocket proxy(ends[1]);
  // Whatever fits in the socket's buffer, and then the end of the stream. The proxy's side stays
  // open to take the requests.
  send(proxy.Handle(), data + 1, size - 1, MSG_DONTWAIT);
  shutdown(proxy.Handle(), SHUT_WR);
  TProxyOptions options;
  options.SocksVersion = static_cast<TCRSocksVersion>(data[0] % 3);
  if (data[0] & 4) {
    options.Username = "ann";
    options.Password = "secret";
  }
  TProxyTarget target;
  target.Host = data[0] & 8 ? "127.0.0.1" : "server.test";
  target.Port = 443;
  try {
    OpenProxyTunnel(ours, options, target, TSocketDeadline::InMilliseconds(-1));
  } catch (const SocketException&) {
    // Most inputs are no answer.
  }
  return 0;
}
