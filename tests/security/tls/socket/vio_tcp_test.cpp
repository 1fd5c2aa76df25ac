/*
 * Checks address parsing and the TCP transport on real loopback sockets. The far end is a script
 * run by TLoopbackServer, a child Python process, or a second transport that is merely bound or
 * listening. Failures are looked at twice, as a raised SocketException and as the text and code
 * that stay behind in LastError and LastErrorCode. Where threads meet, a test first waits for a
 * visible state, such as no bytes left to read, and then closes or destroys, so the order of those
 * steps carries the test.
 */
#include "security/tls/socket/vio_tcp.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/tcp.h>

#include <csignal>
#include <future>

#include "runtime/format/format.h"
#include "runtime/threads/event.h"
#include "security/tls/loopback.h"
#include "support/ports.h"
#include "support/process.h"
#include "support/raises.h"
#include "support/wait.h"

namespace xelvantis::test {
namespace {

using testing::HasSubstr;

// Sends nothing and returns at the end of the incoming stream, so the client sees an open but
// quiet connection until it closes its own side.
void Silent(TScriptPeer& peer) { peer.ReceiveToEnd(); }

TEST(SocketAddress, ParsesOnlyFourPartsInRange) {
  EXPECT_EQ(IPv4AddressToText(*ParseIPv4Address("10.0.255.1")), "10.0.255.1");
  // In turn: too few parts, letters, a part above 255, a sign, a fifth part, an empty part, and no
  // text.
  for (const char* text :
       {"10.0.0", "a.b.c.d", "10.0.0.257", "10.0.0.-1", "1.2.3.4.5", "1..3.4", ""}) {
    EXPECT_FALSE(ParseIPv4Address(text)) << text;
  }
  EXPECT_TRUE(IsIPv6Text("fe80::1%eth0"));
  EXPECT_FALSE(IsIPv6Text("host"));
}

TEST(SocketAddress, ResolvesWithinTheChosenFamily) {
  // The address is printed in capitals with the zeros written out: "::" stands for the five zero
  // groups between DB8 and A.
  EXPECT_EQ(ResolveHost("2001:db8::a", ivIPBoth).value().IP(), "2001:DB8:0:0:0:0:0:A");
  // 16 bytes is the size of sockaddr_in, so with both families allowed an IPv4 literal stays IPv4
  // and is not mapped into IPv6.
  EXPECT_EQ(ResolveHost("127.0.0.1", ivIPBoth).value().Size(), 16u);
  const std::optional<TSocketAddress> local = ResolveHost("localhost", ivIPv4);
  ASSERT_TRUE(local) << "this test needs an /etc/hosts that names localhost";
  EXPECT_EQ(local->IP(), "127.0.0.1");
  EXPECT_FALSE(ResolveHost("::1", ivIPv4));
  EXPECT_FALSE(ResolveHost("127.0.0.1", ivIPv6));
  // 65536 + 80 cut to 16 bits would quietly become port 80. The message has to carry the uncut
  // 65616.
  EXPECT_RAISES(ResolveEndPoint("127.0.0.1", 65536 + 80, ivIPv4), SocketException, "65616");
}

TEST(VioTcp, TalksToAnotherImplementationOverEachIPVersion) {
  std::vector<std::string> hosts = {"127.0.0.1"};
  if (HasIPv6()) hosts.emplace_back("::1");
  for (const std::string& host : hosts) {
    const int port = FreePort();
    TChildProcess server(Python(R"(
import socket, sys
family = socket.AF_INET6 if ':' in sys.argv[1] else socket.AF_INET
peer, address = socket.create_server((sys.argv[1], int(sys.argv[2])), family=family).accept()
peer.sendall(peer.recv(300000, socket.MSG_WAITALL).upper() + b'%d' % address[1])
)",
                                {host, std::to_string(port)}));
    // The child needs time to start; connecting before it listens would be refused.
    server.WaitForPort(port);

    TCRVioTcp vio(nullptr, "", host, port, host == "::1" ? ivIPv6 : ivIPv4);
    // No bind port is set, so the system picks one and GetLocalPort can tell it before Connect.
    // The server appends the client port it saw to its reply, which shows that Connect went on
    // with the bound socket.
    vio.SetBindAddress(host);
    vio.Bind();
    const int local_port = vio.GetLocalPort();
    vio.Connect();
    EXPECT_EQ(vio.GetRemotePort(), port);
    EXPECT_EQ(vio.GetRemoteIP(), vio.GetLocalIP());
    TScriptPeer peer(vio);
    peer.Send(std::string(300000, 'a'));
    // The peer answers after exactly 300000 bytes, so the equality also covers sends and receives
    // that the kernel splits. EXPECT_TRUE keeps a mismatch from printing both texts.
    EXPECT_TRUE(peer.ReceiveToEnd() == std::string(300000, 'A') + std::to_string(local_port));
    EXPECT_EQ(vio.LastError(), "");
  }
}

TEST(VioTcp, ARefusedConnectionNamesTheHostAndLeavesNoSocket) {
  TCRVioTcp vio(nullptr, "", "127.0.0.1", FreePort());
  EXPECT_RAISES(vio.Connect(), SocketException, "Cannot connect to host \"127.0.0.1\"");
  // Connect raises, while TryConnect returns false for the same refusal and leaves the reason in
  // LastErrorCode.
  EXPECT_FALSE(vio.TryConnect());
  EXPECT_EQ(vio.LastErrorCode(), ECONNREFUSED);
  EXPECT_FALSE(vio.GetConnected());
  EXPECT_RAISES(vio.WaitForData(0), SocketException, "Socket not connected");
  EXPECT_RAISES(vio.GetRemoteIP(), SocketException, "Socket not connected");
}

TEST(VioTcp, EachFailedCallNamesWhatFailedWithTheSystemsReason) {
  TCRVioTcp listener;
  listener.SetBindAddress("127.0.0.1");
  listener.Bind();
  const int port = listener.GetLocalPort();
  // Bound but not listening, which is why accept gives EINVAL: 22, or 16 in hexadecimal after the
  // "$".
  TCRVioTcp unlistened;
  unlistened.Bind();
  const TLoopbackServer server(Silent);
  const auto connected = server.Connect();

  const struct {
    std::function<void()> call;
    std::string message;
  } cases[] = {
      {[&] { unlistened.Accept(); },
       "Error on accepting incoming connection:\r\nInvalid argument.\r\nSocket Error Code: "
       "22($16)"},
      {[&] { connected->Listen(1); },
       "Error on listening for incoming connection:\r\nInvalid argument."},
      {[&] {
         // On Linux two sockets that both reuse addresses may share a port while neither listens.
         // Once the first listens, the second bind fails either way.
         listener.Listen(1);
         TCRVioTcp second;
         second.SetBindAddress("127.0.0.1");
         second.SetBindPort(port);
         second.Bind();
       },
       Format("Cannot bind to address \"127.0.0.1\", port %d:\r\nAddress already in use", port)},
      {[] { ResolveEndPoint("::1", 80, ivIPv4); }, "Cannot resolve host name \"::1\""},
  };
  for (const auto& failing : cases) {
    EXPECT_RAISES(failing.call(), SocketException, failing.message);
  }
  // The later failures happened on other transports, so this one still holds its own error.
  EXPECT_THAT(unlistened.LastError(), HasSubstr("accepting incoming connection"));
  EXPECT_EQ(unlistened.LastErrorCode(), EINVAL);
}

TEST(VioTcp, ConnectingEndsAtItsTimeoutOrWhenAnotherThreadCloses) {
  // With its backlog full a listener answers nothing.
  TCRVioTcp listener;
  listener.Bind();
  // On Linux a backlog of 0 still admits one finished connection, and `first` takes that place.
  listener.Listen(0);
  TCRVioTcp first(nullptr, "", "127.0.0.1", listener.GetLocalPort());
  first.Connect();
  // Waits until `first` sits in the queue; before that the next connection might still find room.
  ASSERT_TRUE(listener.WaitForData(-1));

  TCRVioTcp vio(nullptr, "", "127.0.0.1", listener.GetLocalPort());
  vio.SetConnectionTimeout(1);
  EXPECT_RAISES(vio.Connect(), SocketException, "timed out");

  vio.SetConnectionTimeout(0);
  auto connecting = std::async(std::launch::async, [&] { return vio.TryConnect(); });
  // GetConnected is already true while the attempt is under way. Closing before that would find no
  // socket to interrupt.
  ASSERT_TRUE(Eventually([&] { return vio.GetConnected(); }));
  vio.Close();
  EXPECT_FALSE(connecting.get());
  EXPECT_EQ(vio.LastErrorCode(), ECANCELED);
}

TEST(VioTcp, SettingsReachAnOpenSocketButItsAddressIsFixed) {
  const TLoopbackServer server(Silent);
  const auto vio = server.Connect();
  const auto socket = vio->GetSocket();
  const auto seconds = [&](int option) {
    timeval value{};
    socklen_t size = sizeof(value);
    getsockopt(socket->Handle(), SOL_SOCKET, option, &value, &size);
    return value.tv_sec;
  };
  EXPECT_EQ(socket->GetOption(IPPROTO_TCP, TCP_NODELAY), 1);
  // Close-on-exec keeps the descriptor out of programs that the process starts.
  EXPECT_EQ(fcntl(socket->Handle(), F_GETFD), FD_CLOEXEC);
  EXPECT_EQ(seconds(SO_RCVTIMEO), 30);
  for (const int timeout : {5, 0}) {
    vio->SetSendTimeout(timeout);
    vio->SetTimeout(timeout);
    // In the second pass a send timeout of 0 leaves the 5 in place, whereas a receive timeout of 0
    // reaches the kernel, where it means no limit.
    EXPECT_EQ(seconds(SO_SNDTIMEO), 5);
    EXPECT_EQ(seconds(SO_RCVTIMEO), timeout);
  }
  // The kernel doubles what it is given, for its own bookkeeping.
  vio->SetSendBufferSize(20000);
  vio->SetReceiveBufferSize(30000);
  EXPECT_EQ(socket->GetOption(SOL_SOCKET, SO_SNDBUF), 40000);
  EXPECT_EQ(socket->GetOption(SOL_SOCKET, SO_RCVBUF), 60000);
  socket->SetBroadcastOption(true);
  EXPECT_EQ(socket->GetOption(SOL_SOCKET, SO_BROADCAST), 1);

  EXPECT_RAISES(vio->SetBindAddress("x"), SocketException, "Cannot change host");
  EXPECT_RAISES(vio->SetIPVersion(ivIPv6), SocketException, "Cannot change TCP/IP version");
  EXPECT_THROW(vio->SetPort(1), SocketException);
  // The refused setter leaves its message in LastError and the port as it was.
  EXPECT_EQ(vio->LastError(), "Cannot change port for the active connection");
  EXPECT_EQ(vio->GetPort(), server.Port());
}

TEST(VioTcp, ASilentPeerTimesOutEvenUnderAStreamOfSignals) {
  TEvent done;
  const TLoopbackServer server([&](TScriptPeer&) { done.WaitFor(); });
  const auto vio = server.Connect();
  struct sigaction action {};
  // No SA_RESTART flag is set, so each signal makes a blocked call return EINTR. They come about
  // every 20 ms, and a call that began its whole second anew after each would not time out.
  action.sa_handler = [](int) {};
  sigaction(SIGUSR1, &action, nullptr);
  // pthread_self is evaluated here, on the test's thread, so the signals hit the thread that reads
  // and writes.
  const std::jthread signaller([&, target = pthread_self()] {
    while (!done.WaitFor(20)) pthread_kill(target, SIGUSR1);
  });

  vio->SetTimeout(1);
  vio->SetSendTimeout(1);
  // 4 MiB is meant to exceed what the socket buffers take while the peer reads nothing, so Write
  // has to block and return a partial count.
  TBytes buffer(1 << 22);
  EXPECT_FALSE(vio->WaitForData(100));
  EXPECT_EQ(vio->Read(buffer), 0u);
  EXPECT_THAT(vio->LastError(), HasSubstr("reading from the connection:\r\nConnection timed out"));
  EXPECT_LT(vio->Write(buffer), buffer.size());
  EXPECT_EQ(vio->LastErrorCode(), ETIMEDOUT);
  // Frees the server's script and the signaller; without it the jthread's destructor would wait
  // forever.
  done.SetEvent();
}

TEST(VioTcp, APeerThatLeavesEndsReadsAndFailsWritesWithoutASignal) {
  // By default SIGPIPE ends the process, so a write that raised it would stop the whole test run.
  std::signal(SIGPIPE, SIG_DFL);
  const TLoopbackServer server([](TScriptPeer& peer) { peer.Send("half"); });
  const auto vio = server.Connect();
  TBytes buffer(8);
  EXPECT_EQ(vio->Read(buffer), 4u);
  // The first write after the peer has gone can still succeed. The reset it provokes makes later
  // ones fail, hence the polling.
  EXPECT_TRUE(Eventually([&] { return vio->Write(buffer) == 0 && vio->LastErrorCode() == EPIPE; }));
  EXPECT_THAT(vio->LastError(),
              HasSubstr("Error on data writing to the connection:\r\nBroken pipe"));
}

TEST(VioTcpThreads, CloseWakesEveryBlockedThreadAndNotifiesOnce) {
  const TLoopbackServer server(Silent);
  for (int round = 0; round < 50; ++round) {
    const auto vio = server.Connect();
    // Without a timeout nothing but the close can wake the blocked reads.
    vio->SetTimeout(0);
    std::atomic<int> closes = 0;
    vio->SetOnClose([&](TCRVio&) { ++closes; });
    TBytes pending(1), blocked(1);
    vio->BeginRead(pending, [] { ADD_FAILURE() << "no data came"; });
    EXPECT_RAISES(vio->BeginRead(pending, [] {}), Exception, "Input/Output error");
    {
      const std::jthread reader([&] { EXPECT_EQ(vio->ReadNoWait(blocked), 0); });
      // Two closes race while one thread is blocked in a read and a background read is pending.
      // The block joins both threads before the count is checked.
      const std::jthread closer([&] { vio->Close(); });
      vio->Close();
    }
    EXPECT_EQ(closes, 1);
    EXPECT_FALSE(vio->GetConnected());
  }
}

TEST(VioTcpThreads, DestructionReleasesABlockedReader) {
  const TLoopbackServer server([](TScriptPeer& peer) { peer.Echo(); });
  auto vio = server.Connect();
  vio->Write(AsBytes("part"));
  vio->WaitForData(-1);
  // Takes a reference to the transport, not to `vio`, because the test's thread changes that
  // pointer in reset().
  auto reading = std::async(std::launch::async, [&transport = *vio] {
    TBytes buffer(8);
    return transport.Read(buffer);
  });
  // Zero available bytes show that the reader has taken "part" and still wants four more of its
  // eight.
  ASSERT_TRUE(Eventually([&] { return vio->GetSocket()->Available() == 0; }));
  vio.reset();
  EXPECT_EQ(reading.get(), 4u);
}

TEST(VioTcpThreads, BackgroundReadsRunToTheEndCloseAndCanStartAgain) {
  const std::string text(100000, 'x');
  const TLoopbackServer server([&](TScriptPeer& peer) { peer.Send(text); });
  TCRVioTcp vio(nullptr, "", server.Host(), server.Port());
  for (int round = 0; round < 2; ++round) {
    vio.Connect();
    TEvent closed;
    vio.SetOnClose([&](TCRVio&) { closed.SetEvent(); });
    TBytes buffer(3000);
    size_t received = 0;
    // Each callback collects its count with EndRead and then starts the next read with itself,
    // until a count of 0 marks the end of the stream. It is a named std::function so that it can
    // refer to itself.
    std::function<void()> on_data = [&] {
      const TIoCount count = vio.EndRead();
      received += count;
      if (count > 0) vio.BeginRead(buffer, on_data);
    };
    vio.BeginRead(buffer, on_data);
    closed.WaitFor();
    vio.WaitForEvent();
    EXPECT_EQ(received, text.size());
    EXPECT_RAISES(vio.EndRead(), Exception, "Input/Output error");
  }
}

TEST(VioTcpThreads, ParkingLeavesTheDataAndACallbackMayDestroyTheTransport) {
  const TLoopbackServer server([](TScriptPeer& peer) { peer.Echo(); });
  auto vio = server.Connect();
  TCRVioTcp& transport = *vio;
  std::atomic<int> notifications = 0;
  vio->SetOnAsyncReceive([&](TCRVio&) { ++notifications; });
  vio->SetAsyncReceiveEnabled(true);
  vio->Write(AsBytes("data"));
  ASSERT_TRUE(Eventually([&] { return notifications > 0; }));
  vio->SetAsyncReceiveEnabled(false);
  // The notification announced the data without consuming it, so the four echoed bytes are still
  // there.
  EXPECT_EQ(vio->GetAvailable(), 4u);

  std::atomic<bool> destroyed = false, armed = false;
  // Called through `transport` because the callback resets `vio`. The callback waits for `armed`,
  // which is set after BeginRead has returned; otherwise the object could vanish under that call.
  transport.BeginRead({}, [&] {
    armed.wait(false);
    vio.reset();
    destroyed = true;
  });
  armed = true;
  armed.notify_all();
  EXPECT_TRUE(Eventually([&] { return destroyed.load(); }));
}

}  // namespace
}  // namespace xelvantis::test
