// No real tunnel script can be had, so relay.py plays it.

#include "security/web/tunnel/vio_http.h"

#include <future>

#include "runtime/text/text.h"
#include "security/tls/connection/ssl_client.h"
#include "security/tls/proxy_server.h"
#include "security/web/web_server.h"
#include "support/ports.h"
#include "support/raises.h"
#include "support/wait.h"

namespace xelvantis::test {
namespace {

using testing::ContainsRegex;
using testing::HasSubstr;

class TunnelThreads : public testing::Test {
 protected:
  void StartRelay(std::vector<std::string> arguments = {"60"}) {
    const int port = relay_port_ = FreePort();
    arguments.insert(arguments.begin(), std::to_string(port));
    relay_.emplace(Python(ReadFile(SourceDir() / "tests/security/web/tunnel/relay.py"), arguments));
    relay_->WaitForPort(port);
    http_.Enabled = true;
    http_.Url = Format(" http://127.0.0.1:%d/relay ", port);
    http_.AuthenticationType = atBearerToken;
    http_.Token = "t";
    vio_.emplace(http_, nullptr, echo_.Host(), echo_.Port());
  }

  size_t Requests(char action) const {
    const std::string log = relay_->Output();
    return log.size() - ReplaceAll(log, Format("?a=%s", action), "?a=").size();
  }

  const TLoopbackServer echo_{
      [](TScriptPeer& peer) { peer.Send(peer.ReceiveUntil("\n")), peer.Echo(); }};
  int relay_port_ = 0;
  std::optional<TChildProcess> relay_;
  THttpOptions http_;
  std::optional<TCRVioHttp> vio_;
};

TEST_F(TunnelThreads, CarriesBytesBothWaysAndClosesOnce) {
  StartRelay({"60", "c=1:ER:busy", "t=2:OK:17"});
  int closes = 0;
  vio_->SetOnClose([&](TCRVio&) { ++closes; });
  vio_->SetTimeout(20);
  vio_->SetSendTimeout(3);
  EXPECT_EQ(std::vector({vio_->GetTimeout(), vio_->GetReceiveTimeout(),
                         vio_->GetConnectionTimeout(), vio_->GetSendTimeout()}),
            std::vector({20, 20, 20, 3}));
  vio_->Connect();
  EXPECT_EQ(vio_->PingInterval(), 40000);
  EXPECT_THAT(
      relay_->Output(),
      ContainsRegex("GET /relay/\\?a=c&s=127.0.0.1&p=[0-9]+&id=[0-9]+_[0-9]+&port=0 Bearer t"));
  EXPECT_RAISES(vio_->SetIPVersion(ivIPv6), SocketException,
                "Cannot change TCP/IP version for the active connection");
  EXPECT_FALSE(vio_->WaitForData(100));

  const std::string text = "\n" + NumberedText(2200000);
  auto written = std::async(std::launch::async, [&] { return vio_->Write(AsBytes(text)); });
  EXPECT_TRUE(vio_->WaitForData(-1));
  TBytes echo(text.size());
  EXPECT_EQ(vio_->Read(TByteSpan(echo).first(1)) + vio_->Read(TByteSpan(echo).subspan(1)),
            text.size());
  EXPECT_EQ(written.get(), text.size());
  EXPECT_TRUE(AsText(echo) == text);
  EXPECT_EQ(Requests('w'), 2);

  auto blocked = std::async(std::launch::async, [&] { return vio_->ReadNoWait(echo); });
  vio_->Close();
  EXPECT_EQ(blocked.get(), 0);
  vio_.reset();
  EXPECT_EQ(closes, 1);
  EXPECT_EQ(Requests('x'), 1);
}

TEST_F(TunnelThreads, CarriesATlsSession) {
  StartRelay();
  const TWebServer server;
  TScSSLClient client;
  client.HostName = "127.0.0.1";
  client.Port = TScHttpParser::ParseURL(server.Url("", /*secure=*/true)).PortNumber();
  client.HttpOptions = http_;
  client.CreateTunnel = TCRVioHttp::Create;
  client.AssignOptions(server.Trust());
  client.Connect();
  client.SetIsSecure(true);
  client.Write(AsBytes("GET /hello.txt HTTP/1.1\r\nHost: localhost\r\n\r\n"));
  std::string reply;
  TBytes block(4096);
  while (const size_t count = reply.ends_with("hello") ? 0 : client.ReadNoWait(block)) {
    reply += AsText(block).substr(0, count);
  }
  EXPECT_THAT(reply, AllOf(HasSubstr("200 OK"), testing::EndsWith("hello")));
}

TEST_F(TunnelThreads, GivesUpAfterThreeAttempts) {
  StartRelay({"60", "c=3:403"});
  TCRVioHttp vio(http_, nullptr, "a&b", 1);
  EXPECT_RAISES(vio.Connect(), HttpException, "Cannot establish HTTP connection: Forbidden");
  EXPECT_EQ(Requests('c'), 3);
  EXPECT_THAT(relay_->Output(), HasSubstr("&s=a%26b&"));
}

TEST_F(TunnelThreads, NeverRepeatsAWriteAndClosesOnABadReply) {
  StartRelay({"60", "w=1:502", "r=1:what?"});
  vio_->Connect();
  EXPECT_EQ(vio_->Write(AsBytes("x")), 0);
  EXPECT_EQ(vio_->LastError(), "Bad Gateway");
  EXPECT_EQ(Requests('w'), 1);
  TBytes buffer(1);
  EXPECT_EQ(vio_->Read(buffer), 0);
  EXPECT_EQ(vio_->LastError(), "HTTP script unknown error: what?");
  EXPECT_FALSE(vio_->GetConnected());
}

TEST_F(TunnelThreads, ClosesOnAReplyThatIsNotASuccess) {
  const std::pair<std::string, std::string> cases[] = {
      {"ER:", "HTTP script reported error"},
      {"ER:no such port", "no such port"},
      {"OK", "Invalid script response. Failed to read success flag"},
  };
  for (const auto& [reply, error] : cases) {
    StartRelay({"60", "r=1:" + reply});
    vio_->Connect();
    TBytes buffer(1);
    EXPECT_EQ(vio_->ReadNoWait(buffer), 0);
    EXPECT_EQ(vio_->LastError(), error) << reply;
    EXPECT_FALSE(vio_->GetConnected()) << reply;
    vio_.reset();
  }
}

TEST_F(TunnelThreads, GoesThroughAProxyWithBothLogins) {
  StartRelay();
  const TProxyServer proxy(kTinyproxy, "bob", "secret");
  http_.AuthenticationType = atBasic;
  http_.Username = "ann";
  http_.Password = "p@ss";
  TProxyOptions through = proxy.Options();
  TCRVioHttp vio(http_, &through, echo_.Host(), echo_.Port());
  vio.Connect();
  EXPECT_EQ(vio.Write(AsBytes("hi\n")), 3);
  TBytes echo(3);
  EXPECT_EQ(vio.Read(echo), 3);
  EXPECT_EQ(AsText(echo), "hi\n");
  vio.Close();
  EXPECT_THAT(relay_->Output(),
              HasSubstr("?a=c&s=127.0.0.1&p=" + std::to_string(echo_.Port()) + "&id="));
  EXPECT_THAT(relay_->Output(), HasSubstr("Basic YW5uOnBAc3M="));
  EXPECT_THAT(proxy.Log(), HasSubstr(Format("CONNECT 127.0.0.1:%d ", relay_port_)));

  through.Password = "SECRET";
  TCRVioHttp refused(http_, &through, echo_.Host(), echo_.Port());
  refused.SetConnectionTimeout(1);
  EXPECT_RAISES(refused.Connect(), HttpException, "Cannot establish HTTP connection: ");
}

TEST(TunnelScript, AddressesTheScriptByItsExactName) {
  const std::pair<std::string_view, std::string_view> cases[] = {
      {" http://h/relay ", "http://h/relay/"},
      {"http://h/relay/", "http://h/relay/"},
      {"http://h/relay.php", "http://h/relay.php"},
      {"http://h/relay.PHP", "http://h/relay.PHP/"},
  };
  for (const auto& [url, script] : cases) EXPECT_EQ(ScriptUrlOf(url), script) << url;
}

TEST(TunnelScript, ReadsTheTestReply) {
  EXPECT_EQ(ParseTestReply("17\n60\n").ConnectionId, 17);
  EXPECT_EQ(ParseTestReply("17\n60\n").KeepAliveSeconds, 60);
  EXPECT_EQ(ParseTestReply("\n5\r\n 9 \nrest").ConnectionId, 5);
  EXPECT_EQ(ParseTestReply("\n5\r\n 9 \nrest").KeepAliveSeconds, 9);
  for (const std::string_view reply : {"", "1\n2", "17\n60", "\n\n60\n", "17\nsixty\n"}) {
    EXPECT_RAISES(ParseTestReply(reply), HttpException,
                  "Invalid HTTP script response on connection");
  }
}

TEST(TunnelScript, PingsEarlyEnoughForTheScript) {
  // The keep-alive time, the receive time-out and the ping interval in milliseconds.
  const std::tuple<int, int, int> cases[] = {
      {60, 30, 30000}, {60, 10, 50000}, {60, 0, 53000}, {1, 30, 1000}, {3000000, 1, 2147483647},
  };
  for (const auto& [keep_alive, timeout, interval] : cases) {
    EXPECT_EQ(PingIntervalFor(keep_alive, timeout), interval) << keep_alive << " " << timeout;
  }
}

TEST_F(TunnelThreads, KeepsTheErrorOfABadKeepAliveReply) {
  StartRelay({"1", "l=1:ER:gone"});
  vio_->Connect();
  ASSERT_TRUE(Eventually([&] { return !vio_->GetConnected(); }));
  EXPECT_EQ(vio_->Write(AsBytes("x")), 0);
  EXPECT_EQ(vio_->LastError(), "gone");
}

}  // namespace
}  // namespace xelvantis::test
