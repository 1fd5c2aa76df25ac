/*
 * Connects through proxies of two kinds: real ones, which show that whole connections work, and
 * scripted peers, which check the exact bytes sent and the errors for bad replies. Most successful
 * paths end in ExpectGreeter, which talks through the tunnel to a server that speaks first. The
 * scripted proxies run their side in a callback while the test body makes the connection.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include "security/tls/loopback.h"
#include "security/tls/proxy_server.h"
#include "support/ports.h"
#include "support/raises.h"

namespace xelvantis::test {
namespace {

using namespace std::string_literals;

// Speaks first, so that a handshake that reads too far loses the greeting.
void Greeter(TScriptPeer& peer) {
  peer.Send("hello");
  peer.Echo();
}

void ExpectGreeter(const TProxyOptions& proxy, const std::string& host, int port) {
  TCRVioTcp vio(&proxy, "agent", host, port);
  vio.Connect();
  // The peer must be the proxy, whose port differs from the target's; a direct connection would
  // fail here.
  EXPECT_NE(vio.GetRemotePort(), port);
  TScriptPeer peer(vio);
  peer.Send("ping");
  // Five bytes of greeting and four of echo. A byte lost from the greeting, or left over from the
  // proxy's reply, would spoil the match.
  EXPECT_EQ(peer.Receive(9), "helloping") << host;
}

TProxyOptions OptionsOf(const TLoopbackServer& server, TCRSocksVersion version) {
  TProxyOptions options;
  options.Hostname = server.Host();
  options.Port = server.Port();
  options.SocksVersion = version;
  return options;
}

TEST(Proxy, RealProxiesCarryTheConnectionWithAndWithoutALogin) {
  const TLoopbackServer server(Greeter);
  for (const TProxyProgram program : {kMicrosocks, kTinyproxy}) {
    for (const std::string user : {"", "ann"}) {
      const TProxyServer proxy(program, user, user.empty() ? "" : "secret");
      ExpectGreeter(proxy.Options(), "127.0.0.1", server.Port());
      TProxyOptions resolving_here = proxy.Options();
      // The client now looks up localhost itself and gives the proxy an address.
      resolving_here.ResolveDNS = false;
      ExpectGreeter(resolving_here, "localhost", server.Port());
      // The temporary server lives until the end of the full expression, so it serves the whole
      // call.
      if (HasIPv6()) ExpectGreeter(proxy.Options(), "::1", TLoopbackServer(Greeter, ivIPv6).Port());
    }
  }
}

TEST(Proxy, RealProxiesThatSayNoGiveTheirReason) {
  const struct {
    TProxyProgram program;
    const char *unreachable, *wrong_password, *no_login;
  } cases[] = {
      {kMicrosocks, "refused by the host", "authentication failed", "authentication failed"},
      {kTinyproxy, " 500 ", " 401 ", " 407 "},
  };
  for (const auto& expected : cases) {
    const TProxyServer proxy(expected.program, "ann", "secret");
    TProxyOptions options = proxy.Options();
    // Captures the options by reference, so each change below applies to the next call. The login
    // is still right in the first call, where only the unused target port can fail.
    const auto connect = [&] { TCRVioTcp(&options, "", "127.0.0.1", FreePort()).Connect(); };
    EXPECT_RAISES(connect(), SocketException, expected.unreachable);
    options.Password = "wrong";
    EXPECT_RAISES(connect(), SocketException, expected.wrong_password);
    options.Username = "";
    EXPECT_RAISES(connect(), SocketException, expected.no_login);
  }
}

// Neither real proxy speaks SOCKS 4, and neither shows who resolved a name.
TEST(Proxy, SocksRequestsCarryANameOnlyWhenTheProxyResolvesIt) {
  // The s suffix keeps the zero bytes; a plain literal would end at the first one.
  const std::string granted = "\0\x5a\0\0\0\0\0\0"s;
  const struct {
    TCRSocksVersion version;
    bool resolve_dns;
    std::string request, reply;
  } cases[] = {
      {svSocks4, false, "\4\1\1\2\x7f\0\0\1ann\0"s, granted},
      {svSocks4, true, "\4\1\1\2\0\0\0\1ann\0localhost\0"s, granted},
      {svSocks5, true, "\5\2\0\2\5\1\0\3\x09localhost\1\2"s, "\5\0\5\0\0\3\2gw\0\0"s},
  };
  for (const auto& exchange : cases) {
    const TLoopbackServer proxy([&](TScriptPeer& peer) {
      // The whole reply is sent before the request is read, so a client that takes more than its
      // due at one stage loses bytes of the next.
      peer.Send(exchange.reply);
      EXPECT_EQ(peer.Receive(exchange.request.size()), exchange.request);
      Greeter(peer);
    });
    TProxyOptions options = OptionsOf(proxy, exchange.version);
    options.Username = "ann";
    options.ResolveDNS = exchange.resolve_dns;
    ExpectGreeter(options, "localhost", 0x0102);
  }
}

TEST(Proxy, ABrokenProxyGivesAClearError) {
  const struct {
    TCRSocksVersion version;
    std::string reply;
    const char* error;
  } cases[] = {
      {svSocks4, "\0\x5b\0\0\0\0\0\0"s, "SOCKS 4 code 91"},
      {svSocks4, "\0\x5a"s, "closed the connection"},
      {svSocks5, "HTTP/1.1 400", "invalid reply"},
      {svSocks5, "\5\0\5\0\0\x09"s, "invalid reply"},
      {svSocks5, "\5\0\5\x09\0\1"s, "invalid reply"},
      {svSocks5, "\5\2"s, "Proxy authentication failed"},
      {svSocks5, "\5\xff"s, "Proxy authentication failed"},
      {svSocks5, "\5\0\5\2\0\1"s, "The proxy refused the connection: not allowed by its rules"},
      {svNoSocks, "SSH-2.0\r\n\r\n", "invalid reply"},
      {svNoSocks, std::string(70000, 'x'), "invalid reply"},
      {svNoSocks, "", "Error on negotiating with the proxy:\r\nConnection timed out"},
  };
  for (const auto& broken : cases) {
    const TLoopbackServer proxy([&](TScriptPeer& peer) {
      // Waits until the client has begun its request, then answers whatever it says.
      peer.Receive(1);
      peer.Send(broken.reply);
      // The SOCKS 4 peer hangs up, which is how the two-byte reply becomes a closed connection.
      // The others stay open, so the error must come from the reply itself; the 70000 bytes
      // without a line end must hit a limit.
      if (broken.version != svSocks4) peer.ReceiveToEnd();
    });
    const TProxyOptions options = OptionsOf(proxy, broken.version);
    TCRVioTcp vio(&options, "", "server", 80);
    // Only the silent proxy needs a time limit, since nothing else would end that wait.
    vio.SetConnectionTimeout(broken.reply.empty() ? 1 : 0);
    EXPECT_RAISES(vio.Connect(), SocketException, broken.error);
    EXPECT_FALSE(vio.GetConnected());
  }
}

TEST(Proxy, AHostNameCannotAddToTheRequest) {
  const TLoopbackServer proxy(Greeter);
  const TProxyOptions options = OptionsOf(proxy, svNoSocks);
  // Sent as it stands, this name would end the CONNECT line early and add a header of its own.
  EXPECT_RAISES(TCRVioTcp(&options, "", "a:1 HTTP/1.1\r\nX: y", 80).Connect(), SocketException,
                "host name cannot be sent");
}

TEST(Proxy, ACallerThatHandlesHttpProxiesGetsABareConnection) {
  const TLoopbackServer server(Greeter);
  TProxyOptions options;
  options.CallerHandlesHttpProxy = true;
  options.Hostname = "ignored";
  TCRVioTcp named(&options, "", server.Host(), server.Port());
  EXPECT_TRUE(named.TryConnect());

  options.Hostname = "";
  options.UseSystemSettings = true;
  options.OnGetProxyScheme = [] { return pxHttps; };
  // The variable names the greeter itself as the proxy. A CONNECT request would be echoed back
  // ahead of the ping, so the match shows that none was sent.
  setenv("https_proxy", ("http://127.0.0.1:" + std::to_string(server.Port()) + "/").c_str(), 1);
  ExpectGreeter(options, "behind.the.proxy", 443);

  // A port of the environment that cannot be meant fails the connection, not just the proxy.
  setenv("https_proxy", "http://127.0.0.1:99999/", 1);
  TCRVioTcp refused(&options, "", server.Host(), server.Port());
  EXPECT_RAISES(refused.Connect(), SocketException, "The port of the proxy's URL is invalid");
  EXPECT_FALSE(refused.GetConnected());
}

}  // namespace
}  // namespace xelvantis::test
