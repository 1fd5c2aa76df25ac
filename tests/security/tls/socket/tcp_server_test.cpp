/*
 * Drives the accepting thread over loopback through its whole life: binding, accepting, failing
 * handlers, its connection limit, stopping and restarting on the same port. The server binds when
 * constructed but accepts only after StartAccepting, so tests can read the port that the system
 * chose in between. The last test leaves the server and checks how connection wrappers share one
 * transport's close handler.
 */
#include "security/tls/socket/tcp_server.h"

#include <gtest/gtest.h>

#include "crypto/error.h"
#include "security/tls/loopback.h"
#include "security/tls/socket/tcp_connection.h"
#include "support/raises.h"
#include "support/wait.h"

namespace xelvantis::test {
namespace {

using testing::ElementsAre;

TEST(TcpServerThread, SurvivesAFailingHandlerAndStopsAtItsLimit) {
  std::vector<std::string> log;
  TScTCPServerThreadEvents events;
  events.OnBeforeBind = [&](auto&) { log.push_back("bind"); };
  events.OnStart = [&](auto&) { log.push_back("start"); };
  events.OnStop = [&](auto&) { log.push_back("stop"); };
  events.OnError = [&](auto&, const std::exception& error) { log.push_back(error.what()); };
  events.OnAfterAccept = [](auto&, std::unique_ptr<TCRVioTcp> vio) {
    EXPECT_EQ(vio->GetSocket()->GetOption(SOL_SOCKET, SO_KEEPALIVE), 1);
    // The handler owns the connection, so throwing destroys it and the client reads 0 bytes, the
    // end of the stream. The text thrown is what OnError logs.
    throw Exception(vio->GetRemoteIP());
  };
  TScTCPServerThread server(events, "127.0.0.1", 0, ivIPv4, 5, /*keep_alive=*/true, 5, 2);
  const int port = server.Listener().GetLocalPort();
  // The port is already taken before StartAccepting, and the empty events keep this second server
  // out of the log.
  EXPECT_RAISES(TScTCPServerThread({}, "127.0.0.1", port, ivIPv4, 5, true, 5, 0), SocketException,
                "Address already in use");
  server.StartAccepting();

  TScTCPConnection client;
  client.SetHostname("127.0.0.1");
  client.SetPort(port);
  for (int i = 0; i < 2; ++i) {
    client.Connect();
    TBytes buffer(1);
    EXPECT_EQ(client.Read(buffer), 0u);
  }
  // The log has no lock, so it is read only once the server reports that it has stopped.
  ASSERT_TRUE(Eventually([&] { return server.Stopped(); }));
  EXPECT_THAT(log, ElementsAre("bind", "start", "127.0.0.1", "127.0.0.1", "stop"));
  EXPECT_THROW(client.Connect(), SocketException);
}

TEST(TcpServerThread, EndsWhenAskedOrWhenDestroyedInEitherWait) {
  std::atomic<int> checks = 0, stops = 0;
  bool stop = false;
  TScTCPServerThreadEvents events;
  events.OnCheckIfStopListen = [&](auto&, bool& need_stop) {
    need_stop = stop;
    ++checks;
  };
  events.OnStop = [&](auto&) { ++stops; };
  const auto make = [&] {
    return std::make_unique<TScTCPServerThread>(events, "127.0.0.1", 0, ivIPv4, 0, false, 1, 0);
  };

  // This server never starts accepting, yet its destruction must still run OnStop: it gives the
  // first of the two stops counted below.
  make().reset();
  auto server = make();
  server->StartAccepting();
  // A check shows that the thread is in its accepting loop, so the reset ends it there.
  ASSERT_TRUE(Eventually([&] { return checks == 1; }));
  server.reset();
  EXPECT_EQ(stops, 2);

  // A plain bool is enough because it changes only while no server exists.
  stop = true;
  server = make();
  server->StartAccepting();
  EXPECT_TRUE(Eventually([&] { return server->Stopped(); }));
}

TEST(TcpServerThread, WithoutAHandlerClosesEachConnectionAtOnce) {
  TScTCPServerThread server({}, "127.0.0.1", 0, ivIPv4, 5, /*keep_alive=*/false, 5, 2);
  server.StartAccepting();
  TScTCPConnection client;
  client.SetHostname("127.0.0.1");
  client.SetPort(server.Listener().GetLocalPort());
  for (int i = 0; i < 2; ++i) {
    client.Connect();
    // The end of the stream also counts as data to wait for; the read then returns 0.
    ASSERT_TRUE(client.WaitForData(5000));
    TBytes buffer(1);
    EXPECT_EQ(client.Read(buffer), 0u);
  }
  EXPECT_TRUE(Eventually([&] { return server.Stopped(); }));
  EXPECT_EQ(server.AcceptedCount(), 2);
}

// Without a handler the server closes first, so its ends of the connections wait in TIME_WAIT
// after it has gone.
TEST(TcpServerThread, RestartsOnItsPortWhileItsOldConnectionsLinger) {
  auto server = std::make_unique<TScTCPServerThread>(TScTCPServerThreadEvents{}, "127.0.0.1", 0,
                                                     ivIPv4, 5, false, 5, 0);
  server->StartAccepting();
  const int port = server->Listener().GetLocalPort();
  TScTCPConnection client;
  client.SetHostname("127.0.0.1");
  client.SetPort(port);
  client.Connect();
  TBytes buffer(1);
  ASSERT_TRUE(client.WaitForData(5000));
  EXPECT_EQ(client.Read(buffer), 0u);
  // The server has closed first, and this completes the exchange that leaves its end in TIME_WAIT.
  // The new server must bind to the port in spite of that.
  client.Close();
  server.reset();

  server = std::make_unique<TScTCPServerThread>(TScTCPServerThreadEvents{}, "127.0.0.1", port,
                                                ivIPv4, 5, false, 5, 0);
  EXPECT_EQ(server->Listener().GetLocalPort(), port);
}

TEST(TcpConnection, ChainsCloseHandlersAndUnhooksInAnyOrder) {
  EXPECT_THROW(TScTCPConnection(static_cast<TCRVioTcp*>(nullptr)), EScError);

  std::string log;
  TCRVioTcp vio;
  vio.SetOnClose([&](TCRVio&) { log += "transport"; });
  // Each wrapper puts itself in front of the close handler it finds on the transport. The handler
  // throws after logging, which must neither stop the chain nor escape from Close.
  const auto wrap = [&](std::string name) {
    auto connection = std::make_unique<TScTCPConnection>(&vio);
    connection->SetOnClose([&log, name](TScTCPConnection&) {
      log += name;
      throw Exception();
    });
    return connection;
  };
  auto first = wrap("first,");
  const auto second = wrap("second,");
  // Removes the newest link, and the next line the oldest, so the second must still reach the
  // transport's handler past the gap.
  wrap("third,").reset();
  first.reset();
  vio.Close();
  EXPECT_EQ(log, "second,transport");
}

}  // namespace
}  // namespace xelvantis::test
