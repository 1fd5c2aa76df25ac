// The client and the secure socket over TCP, against our own server.

#include "security/tls/connection/ssl_client.h"

#include <gmock/gmock.h>

#include <atomic>
#include <future>

#include "runtime/threads/process.h"
#include "security/core/fails_with.h"
#include "security/pki/storage.h"
#include "security/tls/connection/secure_socket.h"
#include "security/tls/loopback.h"
#include "security/tls/test_pki.h"
#include "support/ports.h"
#include "support/process.h"
#include "support/raises.h"
#include "support/wait.h"

namespace xelvantis::test {
namespace {

// Ends when Read gives 0, the orderly end of the stream. Other ends leave by an exception.
void Echo(TSecureSocket& socket) {
  TBytes buffer(5000);
  while (const size_t count = socket.Read(buffer)) socket.Write(TByteView(buffer).first(count));
}

// Makes one read of at most 100 bytes, which waits for data despite the name ReadNoWait. An empty
// string means that the stream has ended.
std::string ReadSome(TScSSLClient& client) {
  TBytes buffer(100);
  return std::string(AsText(TByteView(buffer).first(client.ReadNoWait(buffer))));
}

// Writes `data` in parts, counting what has gone.
void WriteCounting(auto& writer, TByteView data, std::atomic<size_t>& written) {
  // `written` grows only when a Write returns, so a part of up to 64 KiB that is stuck in Write is
  // not yet counted.
  constexpr size_t kPart = 1 << 16;
  for (; !data.empty(); data = data.subspan(std::min(data.size(), kPart))) {
    written += writer.Write(data.first(std::min(data.size(), kPart)));
  }
}

// Waits until `count` no longer moves, and returns it.
size_t WhenStill(const std::atomic<size_t>& count) {
  // Starting from SIZE_MAX keeps the first pass from matching. Counts of 0, 5 and 5 return 5 at
  // the third look, after two sleeps of 300 ms.
  for (size_t before = SIZE_MAX;; std::this_thread::sleep_for(std::chrono::milliseconds(300))) {
    if (const size_t now = count; std::exchange(before, now) == now) return now;
  }
}

// Reads until `buffer` is full or the stream ends.
void ReadAll(const std::function<size_t(TByteSpan)>& read, TByteSpan buffer) {
  // An early end leaves the rest of the buffer as it was, so callers find missing data by
  // comparing the whole buffer.
  while (!buffer.empty()) {
    const size_t count = read(buffer);
    if (count == 0) return;
    buffer = buffer.subspan(count);
  }
}

// Small transport buffers, so that what the kernel holds does not hide what we hold.
constexpr int kTransportBuffer = 1 << 16;

// The parameter says whether the client, and the server with it, receives in the background.
class SslClientThreads : public testing::TestWithParam<bool> {
 protected:
  using TScript = std::function<void(TSecureSocket&, TScriptPeer&)>;

  static bool InBackground() { return GetParam(); }

  SslClientThreads() {
    options_.Storage = std::make_shared<TScStorage>();
    options_.Storage->ImportCertificatesFromFile(pki_.Root.CertificateFile, "root");
    // The handshake accepts our server because its root was imported into this storage. A test
    // that clears the options gets seCertNotTrusted.
    options_.TrustStorageCertificates = true;
    server_options_.AsyncReceive = InBackground();
  }

  // Starts a server that runs `script` after its handshake, and connects to it in the clear.
  void Connect(const TScript& script) {
    // The script and the options are copied into the server's function, so a test may change
    // server_options_ afterwards without touching a server that runs. Such changes count only from
    // the next Connect.
    server_.emplace([options = server_options_, script](TScriptPeer& peer) {
      TSecureSocket socket(peer.Vio());
      socket.SetSecurityOptions(options);
      socket.SetIsSecure(true);
      script(socket, peer);
    });
    Reconnect();
  }

  // Connects again to the same server. The client's options are applied here, so a test must
  // change options_ before this call. The connection stays in the clear until SetIsSecure(true).
  void Reconnect() {
    client_.Disconnect();
    client_.HostName = server_->Host();
    client_.Port = server_->Port();
    client_.AssignOptions(options_);
    client_.SetSynchronous(!InBackground());
    client_.Connect();
  }

  void ConnectToEcho() {
    Connect([](TSecureSocket& socket, TScriptPeer&) { Echo(socket); });
    client_.SetIsSecure(true);
  }

  // Expects the whole answer in one read, so it suits only short texts.
  bool Echoes(std::string_view text) {
    client_.Write(AsBytes(text));
    return ReadSome(client_) == text;
  }

  // The order of these members matters: server_options_ is built from pki_, and on destruction
  // client_ goes first, then server_, and only then what the scripts may use, such as events_.
  TTestPki pki_;
  TScSecurityOptions server_options_ = pki_.Server();
  TScSSLClientOptions options_;
  std::atomic<int> events_ = 0;
  std::optional<TLoopbackServer> server_;
  TScSSLClient client_;
};

// Runs each test of the fixture twice, once with background receiving and once with reads made in
// the caller's thread.
INSTANTIATE_TEST_SUITE_P(, SslClientThreads, testing::Bool(),
                         [](const auto& info) { return info.param ? "InBackground" : "InCaller"; });

TEST_P(SslClientThreads, OneThreadReadsWhileAnotherWritesAndChangesKeys) {
  ConnectToEcho();
  const TBytes sent = Pattern(600000);
  // Writing needs a thread of its own: the server echoes as it reads, so if nobody took the echo,
  // buffers would fill both ways and both sides would stop.
  const std::jthread writer([&] {
    client_.Renegotiate();
    client_.Write(sent);
  });
  TBytes received(sent.size());
  for (TByteSpan rest = received; !rest.empty();) rest = rest.subspan(client_.ReadNoWait(rest));
  EXPECT_TRUE(received == sent);
}

TEST_P(SslClientThreads, AWriteWaitsForTheRenegotiationBeforeIt) {
  // Renegotiation exists in TLS 1.2 but not in TLS 1.3, so the version is fixed.
  options_.Protocols = {spTls12};
  server_options_.AllowRenegotiation = true;
  ConnectToEcho();
  const TSecretBytes first = client_.GetSessionInfo()->MasterSecret;
  client_.Renegotiate();
  EXPECT_TRUE(Echoes("after"));
  // A full handshake makes a new master secret, so a changed one shows that the renegotiation was
  // complete by the time the echo came back.
  EXPECT_NE(client_.GetSessionInfo()->MasterSecret, first);
}

TEST_P(SslClientThreads, TimeOutsLeaveTheConnectionOpen) {
  options_.Protocols = {spTls12};
  // A server that answers one write and then reads on without a word, as a peer may.
  server_options_.AsyncReceive = false;
  // ReceiveToEnd reads the transport beside the TLS socket, so a background receiver on the server
  // would compete with it for the bytes.
  Connect([](TSecureSocket& socket, TScriptPeer& peer) {
    TBytes buffer(100);
    socket.Write(TByteView(buffer).first(socket.Read(buffer)));
    peer.ReceiveToEnd();
  });
  client_.SetIsSecure(true);
  client_.SetTimeout(1);
  // Nothing has been sent yet, so both the wait and the read run out of time. The exchange of
  // "late" then shows that neither closed the connection.
  EXPECT_FALSE(client_.WaitForData(10));
  EXPECT_THROW(ReadSome(client_), SocketException);
  client_.SetTimeout(0);
  client_.Write(AsBytes("late"));
  EXPECT_TRUE(client_.WaitForData(-1));
  EXPECT_EQ(ReadSome(client_), "late");

  client_.SetTimeout(1);
  client_.Renegotiate();  // Which this server never answers.
  // Renegotiate returns without an answer. It is the next write that waits for the handshake and
  // reports the timeout.
  EXPECT_FAILS_WITH(client_.Write(AsBytes("never")), seTimeoutSession);
}

TEST_P(SslClientThreads, AServerThatIsRefusedGetsNoData) {
  const auto expired = pki_.Factory.Issue(pki_.Root, {.NotAfter = kLongAgo}).Certificate;
  const std::pair<std::function<void()>, TScErrorCode> cases[] = {
      {[&] { server_options_.Certificates = {expired}; }, seCertNotValidityPeriod},
      {[&] { options_.ServerName = "example.org"; }, seInvalidSubjectName},
      {[&] { options_ = {}; }, seCertNotTrusted}};
  // The changes add up, as nothing undoes them. The server still presents the expired certificate
  // in the second and third cases, so a wrong name and a missing trust must each be reported ahead
  // of the expiry. The third also clears the name set by the second.
  for (const auto& [change, error] : cases) {
    change();
    // Adds 1 if application data ever reaches the server.
    Connect([&](TSecureSocket& socket, TScriptPeer&) { events_ += socket.WaitForData(-1); });
    EXPECT_FAILS_WITH(client_.SetIsSecure(true), error);
    EXPECT_TRUE(client_.GetLastException());
    EXPECT_FALSE(client_.GetConnected() || client_.GetIsSecure() || client_.GetSessionInfo());
    // After a refusal the write must fail and not go out in the clear.
    EXPECT_THROW(client_.Write(AsBytes("secret")), SocketException);
  }
  // The last server goes before the count is read, so that its script cannot still change it.
  server_.reset();
  EXPECT_EQ(events_, 0);
}

TEST_P(SslClientThreads, DataBeforeTheEndIsDeliveredAndOnlyAnOrderlyEndReadsAsZero) {
  server_options_.AsyncReceive = false;
  // Each row pairs the way the server ends with the error that the client's next read must give.
  // No error means that the read gives 0.
  const std::tuple<TScript, std::optional<TScErrorCode>> cases[] = {
      {[](TSecureSocket& socket, TScriptPeer&) { socket.ShutdownSecure(); }, std::nullopt},
      {[](TSecureSocket&, TScriptPeer&) {},
       InBackground() ? std::nullopt : std::optional(seConnectionClosed)},
      {[](TSecureSocket&, TScriptPeer& peer) { peer.Send("\x17\x03"); }, seConnectionClosed},
      {[](TSecureSocket&, TScriptPeer& peer) {
         // The length is passed because the bytes contain a zero, at which a plain C string would
         // end. They form a complete application data record whose body of one byte is too short
         // to be an encrypted one.
         peer.Send({"\x17\x03\x03\x00\x01x", 6});
       },
       seInvalidMessageLength}};
  for (const auto& [end, error] : cases) {
    Connect([end = end](TSecureSocket& socket, TScriptPeer& peer) {
      uint8_t request[1];
      // Waiting for the client's byte keeps the end from coming before the handshake is over and
      // the client's handler is set.
      socket.Read(request);
      socket.Write(AsBytes("data"));
      end(socket, peer);
    });
    // The handler of the round before is still set while Connect disconnects the client, so the
    // count starts again after it.
    events_ = 0;
    client_.SetAfterDisconnect([&](TScSSLClient&) { ++events_; });
    client_.SetIsSecure(true);
    client_.Write(AsBytes("?"));
    // In the background the end is noticed before the application reads, and "data" must survive
    // that. In the caller's thread nobody would notice it before a read, so there is nothing to
    // wait for.
    ASSERT_TRUE(!InBackground() || Eventually([&] { return events_ > 0; }));
    EXPECT_EQ(ReadSome(client_), "data");
    if (error) {
      EXPECT_FAILS_WITH(ReadSome(client_), *error);
      // The particular error is given once, and later reads say only that the connection is
      // closed.
      EXPECT_FAILS_WITH(ReadSome(client_), seConnectionClosed);
    } else {
      EXPECT_EQ(ReadSome(client_) + ReadSome(client_), "");
    }
    client_.Disconnect();
    // Disconnecting after the peer's end must not raise the event a second time.
    EXPECT_EQ(events_, 1);
  }
}

TEST_P(SslClientThreads, DisconnectEndsAReadOrAHandshakeOnAnotherThread) {
  ConnectToEcho();
  auto read = std::async(std::launch::async, [&] { return ReadSome(client_); });
  // Still waiting after 50 ms, the read is taken to be blocked when Disconnect is called.
  EXPECT_EQ(read.wait_for(std::chrono::milliseconds(50)), std::future_status::timeout);
  client_.Disconnect();
  EXPECT_EQ(read.get(), "");

  // This server takes one byte of the client's hello and never answers, then disconnects the
  // client from its own thread while SetIsSecure waits.
  server_.emplace([&](TScriptPeer& peer) {
    peer.Receive(1);
    client_.Disconnect();
  });
  Reconnect();
  EXPECT_THROW(client_.SetIsSecure(true), Exception);
  // The script uses client_, which would otherwise be destroyed before server_.
  server_.reset();
}

TEST_P(SslClientThreads, TlsStartsOnAnAttachedTransportAndEndsOnlyWithCloseNotify) {
  // Both sides set this so that the socket outlives close_notify, and the same connection can go
  // back to plain text and into TLS again.
  server_options_.DisableCloseSocketOnShutdownAlert = true;
  server_.emplace([options = server_options_](TScriptPeer& peer) {
    TSecureSocket socket(peer.Vio());
    socket.SetSecurityOptions(options);
    for (int round = 0; round < 2; ++round) {
      peer.ReceiveUntil("STARTTLS");
      socket.Write(AsBytes("GO"));
      socket.SetIsSecure(true);
      uint8_t secret[6];
      // The six bytes come from two writes of three, and go back in one.
      socket.ReadWithTimeout(secret);
      socket.Write(secret);
      socket.ShutdownSecure();
      // The client's answer comes alone: it waits for us before it speaks again.
      socket.Read(secret);
      socket.SetIsSecure(false);
      socket.Write(AsBytes("PLAIN"));
    }
    peer.ReceiveToEnd();
  });
  client_.AssignOptions(options_);
  client_.SetSynchronous(!InBackground());
  client_.SetDisableCloseSocketOnShutdownAlert(true);
  TScSSLClientUtils::AttachVio(client_, server_->Connect());
  // Fails before TLS has begun, but leaves the connection fit for the rounds that follow.
  EXPECT_FAILS_WITH(client_.Renegotiate(), seConnectionNotSecure);
  for (int round = 0; round < 2; ++round) {
    client_.Write(AsBytes("STARTTLS"));
    ASSERT_EQ(ReadSome(client_), "GO");
    client_.SetIsSecure(true);
    // Turning TLS off does not take effect until the server's close_notify has come, so "sec"
    // still goes out encrypted and turning it on again continues the same session. The server
    // therefore reads "secret" whole.
    client_.SetIsSecure(false);
    client_.Write(AsBytes("sec"));
    client_.SetIsSecure(true);
    client_.Write(AsBytes("ret"));
    EXPECT_EQ(ReadSome(client_), "secret");
    // Reads the server's close_notify as an end. Only now does SetIsSecure(false) lead back to
    // plain text, and the server waits for the client's answer before it sends "PLAIN".
    EXPECT_EQ(ReadSome(client_), "");
    client_.SetIsSecure(false);
    EXPECT_FALSE(client_.GetIsSecure());
    EXPECT_EQ(ReadSome(client_), "PLAIN");
  }
}

TEST_P(SslClientThreads, BothEndsSeeTheSameTwoAddresses) {
  EXPECT_EQ(client_.GetLocalIP(), "");
  EXPECT_EQ(client_.GetRemotePort(), 0);
  std::promise<std::array<std::string, 4>> server_view;
  Connect([&](TSecureSocket& socket, TScriptPeer&) {
    socket.SetSocketOption(SOL_SOCKET, SO_KEEPALIVE, 1);
    server_view.set_value({socket.GetLocalIP(), std::to_string(socket.GetLocalPort()),
                           socket.GetRemoteIP(), std::to_string(socket.GetRemotePort())});
    Echo(socket);
  });
  client_.SetIsSecure(true);
  client_.SetSocketOption(SOL_SOCKET, SO_KEEPALIVE, 1);
  ASSERT_TRUE(Echoes("hello"));
  // The client lists its remote end first and the server its local end first, so equal arrays mean
  // that each sees the other's address.
  const std::array<std::string, 4> client_view = {
      client_.GetRemoteIP(), std::to_string(client_.GetRemotePort()), client_.GetLocalIP(),
      std::to_string(client_.GetLocalPort())};
  EXPECT_EQ(server_view.get_future().get(), client_view);
  EXPECT_EQ(client_view[0], "127.0.0.1");
  EXPECT_EQ(client_.GetRemotePort(), server_->Port());
  EXPECT_NE(client_.GetLocalPort(), server_->Port());
  client_.Disconnect();
  EXPECT_EQ(client_.GetLocalPort(), 0);
}

TEST_P(SslClientThreads, TheNextConnectionResumesAndEventsReachTheMainThread) {
  server_options_.SessionTicketCount = 1;
  client_.EventsCallMode = ecAsynchronous;
  ConnectToEcho();
  client_.SetOnAsyncReceive([&](TScSSLClient&) { ++events_; });
  ASSERT_TRUE(Echoes("first"));
  // The echo has arrived, but the event waits in a queue until the main thread calls
  // CheckSynchronize, as the next line does at each try.
  EXPECT_EQ(events_, 0);
  EXPECT_TRUE(Eventually([&] { return CheckSynchronize(), events_ > 0; }));

  // The session must be set before the next handshake. In TLS 1.3 a ticket comes after the
  // handshake, so the echo read above also gives the client the chance to receive one.
  client_.SetSessionInfo(client_.GetSessionInfo().value());
  Reconnect();
  client_.SetIsSecure(true);
  EXPECT_TRUE(client_.GetSessionInfo()->Abbreviated);
  EXPECT_TRUE(Echoes("second"));
}

// A peer that sends while the application does not read is held back by TCP: the data waiting
// for the application grows to the limit and no further. Then all of it arrives, in order.
TEST_P(SslClientThreads, AClientThatDoesNotReadHoldsAFloodingServerBack) {
  options_.ReceiveBufferLimit = 2 << 20;
  const TBytes sent = Pattern(100 << 20);
  std::atomic<size_t> written = 0;
  Connect([&](TSecureSocket& socket, TScriptPeer&) {
    socket.SetSocketOption(SOL_SOCKET, SO_SNDBUF, kTransportBuffer);
    WriteCounting(socket, sent, written);
    uint8_t done[1];
    // Keeps the server's end open until the client has read everything and sent its "!".
    socket.Read(done);
  });
  client_.SetSocketOption(SOL_SOCKET, SO_RCVBUF, kTransportBuffer);
  client_.SetIsSecure(true);
  const size_t held = WhenStill(written);
  // The extra 1 MiB leaves room for kernel buffers and data on its way: at most 3 MiB of the 100
  // may have gone.
  EXPECT_LT(held, options_.ReceiveBufferLimit + (1 << 20));
  // Only a background receiver gathers unread data up to the limit. Without one, the data stays in
  // the transport's buffers and far less may be written.
  if (InBackground()) {
    EXPECT_GT(held, options_.ReceiveBufferLimit);
  }

  TBytes received(sent.size());
  ReadAll([&](TByteSpan buffer) { return client_.ReadNoWait(buffer); }, received);
  EXPECT_TRUE(received == sent);
  client_.Write(AsBytes("!"));
  // The script refers to locals of this test, so the server must go before they do.
  server_.reset();
}

// A server that never reads never answers the hello of a renegotiation, and floods on: the limit
// still holds while the handshake waits, and the data all arrives, in order.
TEST_P(SslClientThreads, ARenegotiationThatIsNeverAnsweredKeepsTheLimit) {
  options_.Protocols = {spTls12};
  options_.ReceiveBufferLimit = 1 << 20;
  server_options_.AsyncReceive = false;
  const TBytes sent = Pattern(32 << 20);
  std::atomic<size_t> written = 0;
  Connect([&](TSecureSocket& socket, TScriptPeer& peer) {
    socket.SetSocketOption(SOL_SOCKET, SO_SNDBUF, kTransportBuffer);
    WriteCounting(socket, sent, written);
    peer.ReceiveToEnd();
  });
  client_.SetSocketOption(SOL_SOCKET, SO_RCVBUF, kTransportBuffer);
  client_.SetIsSecure(true);
  // Sends the hello while the server is stuck in its writes. From here the client waits for an
  // answer but must go on accepting application data within the limit.
  client_.Renegotiate();
  EXPECT_LT(WhenStill(written), options_.ReceiveBufferLimit + (1 << 20));

  TBytes received(sent.size());
  ReadAll([&](TByteSpan buffer) { return client_.ReadNoWait(buffer); }, received);
  EXPECT_TRUE(received == sent);
  // The server's script reads until the connection ends, so the client must disconnect before the
  // server is taken down.
  client_.Disconnect();
  server_.reset();
}

TEST_P(SslClientThreads, AServerThatDoesNotReadHoldsAFloodingClientBack) {
  constexpr size_t kLimit = 256 << 10;
  server_options_.ReceiveBufferLimit = kLimit;
  const TBytes sent = Pattern(32 << 20);
  std::atomic<size_t> written = 0;
  std::promise<void> still;
  Connect([&](TSecureSocket& socket, TScriptPeer&) {
    socket.SetSocketOption(SOL_SOCKET, SO_RCVBUF, kTransportBuffer);
    // The server starts to read only once the client's writer has stalled, so GetAvailable below
    // shows what piled up unread.
    still.get_future().wait();
    // One read of the transport may pass the limit.
    EXPECT_LE(socket.GetAvailable(), kLimit + (64 << 10));
    if (InBackground()) {
      EXPECT_GT(socket.GetAvailable(), kLimit);
    }
    TBytes received(sent.size());
    ReadAll([&](TByteSpan buffer) { return socket.Read(buffer); }, received);
    EXPECT_TRUE(received == sent);
    socket.Write(AsBytes("!"));
  });
  client_.SetSocketOption(SOL_SOCKET, SO_SNDBUF, kTransportBuffer);
  client_.SetIsSecure(true);
  // The writes block once the buffers are full, so they need their own thread while this one
  // watches the count.
  std::jthread writer([&] { WriteCounting(client_, sent, written); });
  EXPECT_LT(WhenStill(written), kLimit + (1 << 20));
  still.set_value();
  writer.join();
  EXPECT_EQ(ReadSome(client_), "!");
  server_.reset();
}

TEST(SecureConnection, NeverReportsAHandshakeThatDidNotEnd) {
  TSecureConnection connection;
  int closes = 0;
  connection.OnClose = [&] { ++closes; };
  connection.OnSendDataToTarget = [](TByteView) { throw EStreamError("no route"); };
  connection.SetIsSecure(true);
  // Data written before the handshake must not be taken as sent: the failure to send the hello
  // comes out of Write.
  EXPECT_RAISES(connection.Write(AsBytes("early")), SocketException, "Socket error");
  EXPECT_RAISES(connection.Connect(), EScError, "OnReceiveDataFromSource");

  TBytes answer;
  // Hands `answer` over once and leaves it empty, so the next call returns 0, the end of the
  // source.
  connection.OnReceiveDataFromSource = [&](TByteSpan buffer) {
    CopyBytes(answer, buffer.data());
    return std::ssize(std::exchange(answer, {}));
  };
  EXPECT_RAISES(connection.Connect(), EStreamError, "no route");
  connection.OnSendDataToTarget = [](TByteView) {};
  EXPECT_FAILS_WITH(connection.Connect(), seConnectionClosed);
  // An alert record: its type, version 3.3, a length of 2, then level and description. An orderly
  // close in place of the server's hello still counts as a failed handshake.
  answer = {ctAlert, 3, 3, 0, 2, alWarning, adCloseNotify};
  EXPECT_FAILS_WITH(connection.Connect(), seConnectionClosed);
  answer = {ctAlert, 3, 3, 0, 2, alFatal, adHandshakeFailure};
  // TLS numbers handshake_failure as 40, which the message must carry.
  EXPECT_RAISES(connection.Connect(), EScError, "failure alert: [40]");
  // Six calls fail above, one Write and five Connect, so not every failure closes the connection.
  EXPECT_EQ(closes, 5);
}

TEST(Examples, TalkToEachOtherAndToOpenSsl) {
  TTestPki pki;
  const TIssuedCertificate& leaf = pki.Leaf();
  const std::string root = pki.Root.CertificateFile;
  const int port = FreePort();
  TChildProcess server({{BuildDir() / "bin/example-tls_server", std::to_string(port),
                         leaf.CertificateFile, leaf.KeyFile, root}});
  // The client may start only once the server listens, or its connection would be refused.
  server.WaitForPort(port);
  EXPECT_EQ(RunCommand({{BuildDir() / "bin/example-tls_client", "127.0.0.1", std::to_string(port),
                         root, leaf.CertificateFile, leaf.KeyFile}},
                       "one\ntwo\n"),
            "one\ntwo\n");

  // With -verify_return_error, s_client stops on a certificate it cannot verify. By default it
  // would go on, and the test would miss a bad chain.
  TChildProcess client({{"openssl", "s_client", "-quiet", "-verify_return_error", "-connect",
                         Format("127.0.0.1:%d", port), "-CAfile", root, "-cert",
                         leaf.CertificateFile, "-key", leaf.KeyFile},
                        "openssl"});
  client.Write("from outside\n");
  client.WaitForOutput("from outside");
}

}  // namespace
}  // namespace xelvantis::test
