#include "security/web/websocket/client.h"

#include "runtime/text/text.h"
#include "runtime/threads/event.h"
#include "runtime/threads/process.h"
#include "security/web/web_server.h"
#include "security/web/websocket/handshake.h"
#include "security/web/websocket/interval_thread.h"
#include "support/ports.h"
#include "support/raises.h"
#include "support/wait.h"

namespace xelvantis::test {
namespace {

using testing::HasSubstr;
using namespace std::string_literals;

std::string NextText(TScWebSocketClient& client) {
  return std::string(AsText(client.ReceiveMessage().Data));
}

// Against python3-websockets, with TLS when the parameter is true.
class WebSocketThreads : public testing::TestWithParam<bool> {
 protected:
  WebSocketThreads() {
    StartServer();
    client_.SetSSLOptions(identity_.Trust());
    client_.SetEventsCallMode(ecDirectly);
    client_.AfterConnect = [this](auto&) { ++connects_; };
    client_.AfterDisconnect = [this](auto&) { ++disconnects_; };
    client_.OnAsyncError = [this](auto&, auto) { ++errors_; };
  }

  void StartServer() {
    std::vector<std::string> arguments = {std::to_string(port_)};
    if (GetParam()) {
      arguments.insert(arguments.end(), {identity_.Leaf.CertificateFile, identity_.Leaf.KeyFile});
    }
    server_.emplace(
        Python(ReadFile(SourceDir() / "tests/security/web/websocket/echo_server.py"), arguments));
    server_->WaitForPort(port_);
  }

  const TServerIdentity identity_;
  const int port_ = FreePort();
  std::optional<TChildProcess> server_;
  std::atomic<int> connects_ = 0;
  std::atomic<int> disconnects_ = 0;
  std::atomic<int> errors_ = 0;
  std::atomic<int> events_ = 0;
  TScWebSocketClient client_{Format("%s://127.0.0.1:%d/", GetParam() ? "wss" : "ws", port_)};
};

INSTANTIATE_TEST_SUITE_P(PlainAndTls, WebSocketThreads, testing::Bool());

TEST_P(WebSocketThreads, ExchangesMessagesAndClosesFromEitherSide) {
  client_.Options().SetSubProtocols("other, chat");
  client_.Options().SetCookies("a=1; b=2");
  client_.Connect();
  EXPECT_EQ(client_.SubProtocol(), "chat");
  EXPECT_EQ(client_.IsSecure(), GetParam());
  EXPECT_RAISES(client_.Options().SetOrigin("x"), WebSocketException, "Changing an option");
  EXPECT_RAISES(client_.Connect(), WebSocketException, "when the client is open");
  client_.Send("headers");
  EXPECT_THAT(NextText(client_), HasSubstr("Cookie: a=1;b=2"));
  client_.Ping(AsBytes("data"));
  client_.Send("ping me");
  EXPECT_EQ(NextText(client_), "ponged");

  const TBytes large = ToBytes(NumberedText(3000000));
  for (const uint32_t limit : {0, 70000}) {
    client_.Options().MaxFragmentSize = limit;
    client_.Send(large, mtBinary);
    TMemoryStream echo;
    EXPECT_EQ(client_.ReceiveMessage(echo), mtBinary);
    EXPECT_TRUE(echo.Bytes() == large);
  }
  client_.Send("fragments");
  TBytes buffer(3);
  EXPECT_FALSE(client_.Receive(buffer).EndOfMessage);
  EXPECT_EQ(std::string(AsText(buffer)) + NextText(client_), "one two three");

  client_.Send(AsBytes("left open"), mtBinary, /*end_of_message=*/false);
  client_.Close(csNormalClosure, "done");
  EXPECT_EQ(client_.State(), sClosed);
  // The legacy python3-websockets echoes our reason; the newer one answers a close amid a
  // fragmented message with its own.
  EXPECT_THAT(client_.CloseStatusDescription(),
              testing::AnyOf("done", "incomplete fragmented message"));
  EXPECT_EQ(disconnects_, 1);
  EXPECT_RAISES(client_.Send("x"), WebSocketException, "when the client is closed");

  client_.Connect();
  client_.Send("close");
  EXPECT_EQ(client_.ReceiveMessage().MessageType, mtClose);
  EXPECT_TRUE(Eventually([&] { return disconnects_ == 2; }));
  EXPECT_EQ(client_.State(), sClosed);
  EXPECT_EQ(client_.CloseStatus(), csEndpointUnavailable);
  EXPECT_RAISES(client_.Receive(buffer), WebSocketException, "no enough data");
  EXPECT_EQ(errors_, 0);
}

TEST_P(WebSocketThreads, AHandlerMayCloseInEveryCallMode) {
  for (const TScEventCallMode mode : {ecDirectly, ecSynchronous, ecAsynchronous}) {
    client_.SetEventsCallMode(mode);
    client_.OnMessage = [&, mode](auto& client, TByteView, auto type, bool) {
      EXPECT_EQ(IsMainThread(), mode != ecDirectly);
      if (type == mtText) client.Close();
    };
    client_.Connect();
    client_.Send("hello");
    EXPECT_TRUE(Eventually([&] { return CheckSynchronize(), disconnects_ == connects_; }));
    EXPECT_EQ(client_.State(), sClosed);
  }
}

TEST_P(WebSocketThreads, QueuedEventsDieWithTheClient) {
  for (const TScEventCallMode mode : {ecSynchronous, ecAsynchronous}) {
    TScWebSocketClient client;
    client.Assign(client_);
    client.SetEventsCallMode(mode);
    client.OnMessage = [&](auto&&...) { ++events_; };
    client.Connect();
    client.Send("hello");
    client.Ping();
    client.Ping();
  }
  CheckSynchronize();
  EXPECT_EQ(events_, 0);
}

TEST_P(WebSocketThreads, HeartbeatNoticesASilentPeer) {
  client_.HeartBeatOptions().SetEnabled(true);
  client_.HeartBeatOptions().SetInterval(1);
  client_.HeartBeatOptions().SetTimeout(2);
  client_.OnControlMessage = [&](auto&, auto type) { events_ += type == cmtPong; };
  client_.Connect();
  ASSERT_TRUE(Eventually([&] { return events_ > 0; }));
  server_->Kill(SIGSTOP);
  EXPECT_TRUE(Eventually([&] { return disconnects_ == 1; }));
  EXPECT_EQ(client_.State(), sAborted);
  EXPECT_EQ(client_.CloseStatus(), csAbnormalClosure);
}

TEST_P(WebSocketThreads, WatchdogReconnectsAfterARestartUntilItIsClosed) {
  client_.WatchDogOptions().SetEnabled(true);
  client_.WatchDogOptions().SetInterval(1);
  client_.Connect();
  server_.reset();
  ASSERT_TRUE(Eventually([&] { return errors_ >= 2; }));
  StartServer();
  ASSERT_TRUE(Eventually([&] { return connects_ == 2; }));
  client_.Send("again");
  EXPECT_EQ(NextText(client_), "again");

  server_.reset();
  ASSERT_TRUE(Eventually([&] { return disconnects_ == 2; }));
  client_.Close();
  StartServer();
  std::this_thread::sleep_for(std::chrono::milliseconds(1500));
  EXPECT_EQ(connects_, 2);
}

TEST_P(WebSocketThreads, WatchdogLeavesAConnectionThatTheServerClosed) {
  client_.WatchDogOptions().SetEnabled(true);
  client_.WatchDogOptions().SetInterval(0);
  client_.Connect();
  client_.Send("close");
  ASSERT_TRUE(Eventually([&] { return disconnects_ == 1; }));
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  EXPECT_EQ(connects_, 1);
  EXPECT_EQ(client_.State(), sClosed);
}

TEST(WebSocketOptions, StoreTheRequestHeadersAsText) {
  TScWebSocketClient client, loaded;
  EXPECT_FALSE(loaded.Options().DefineProperties().at(0).Write);
  client.Options().RequestHeaders().Add("Authorization", "Bearer a=b");
  const auto stored = loaded.Options().DefineProperties();
  EXPECT_EQ(stored.at(0).Name, "RequestHeadersText");
  stored[0].Read(client.Options().DefineProperties()[0].Write());
  EXPECT_EQ(loaded.Options().RequestHeaders().GetValueByKey("Authorization"), "Bearer a=b");
  EXPECT_EQ(&TScWebSocketClientUtils::GetClient(loaded.Options()), &loaded);

  EXPECT_EQ(loaded.Options().TimeoutMilliseconds(), 30000);
  for (const auto& [seconds, milliseconds] : std::vector<std::pair<int, int>>{
           {-1, -1}, {0, 0}, {2147483, 2147483000}, {2147484, 2147483647}}) {
    loaded.Options().SetReadWriteTimeout(seconds);
    EXPECT_EQ(loaded.Options().TimeoutMilliseconds(), milliseconds) << seconds;
  }
}

TEST(WebSocketWatchDog, RandomDelayGrowsByHalfUntilTwoMinutes) {
  for (const auto& [delay, next] : std::vector<std::pair<uint32_t, uint32_t>>{
           {1, 2}, {2, 3}, {3, 4}, {5000, 7500}, {119999, 179998}, {120000, 120000}}) {
    EXPECT_EQ(NextWatchDogDelay(delay), next) << delay;
  }
}

TEST_P(WebSocketThreads, WatchdogGivesUpAfterItsAttempts) {
  client_.WatchDogOptions().SetEnabled(true);
  client_.WatchDogOptions().SetInterval(0);
  client_.WatchDogOptions().SetAttempts(3);
  client_.OnConnectFail = [&](auto&) { ++events_; };
  client_.Connect();
  server_.reset();
  ASSERT_TRUE(Eventually([&] { return events_ == 1; }));
  EXPECT_EQ(errors_, 1 + 3);  // The loss, and each attempt.
}

// Reads the opening request and returns the headers that accept it.
std::string AcceptHeaders(TScriptPeer& peer) {
  peer.ReceiveUntil("Sec-WebSocket-Key: ");
  const std::string key(Trim(peer.ReceiveUntil("\r\n")));
  peer.ReceiveUntil("\r\n\r\n");
  return "HTTP/1.1 101 Go\r\nUpgrade: WebSocket\r\nConnection: keep-alive, Upgrade\r\n"
         "Sec-WebSocket-Accept: " +
         WebSocketAcceptOf(key) + "\r\nX: y\r\n\r\n";
}

TEST(WebSocketScripted, RefusesAWrongHandshake) {
  for (const auto& change : std::vector<std::array<std::string, 3>>{
           {"101", "200", "is not used by the server"},
           {"Upgrade:", "U:", "\"Upgrade\" header field is not found"},
           {", Upgrade", "", "\"Connection\" header field is incorrect"},
           {"Accept: ", "Accept: x", "\"Sec-WebSocket-Accept\" header field is incorrect"},
           {"X: y", "Sec-WebSocket-Protocol: y", "Protocol\" header field is incorrect"},
           {"X: y", "Sec-WebSocket-Extensions: y", "Extensions\" header field is incorrect"}}) {
    const TLoopbackServer server([&](TScriptPeer& peer) {
      peer.Send(ReplaceAll(AcceptHeaders(peer), change[0], change[1]));
    });
    TScWebSocketClient client(UrlOf(server));
    EXPECT_RAISES(client.Connect(), WebSocketException, change[2]);
    EXPECT_EQ(client.State(), sAborted);
  }
}

// The first byte and the payload of the next masked frame from the client.
std::pair<uint8_t, std::string> ClientFrame(TScriptPeer& peer) {
  const std::string head = peer.Receive(2);
  EXPECT_EQ(static_cast<uint8_t>(head[1]) & 0x80, 0x80);
  uint64_t length = static_cast<uint8_t>(head[1]) & 0x7F;
  if (length >= 126) {
    const std::string extended = peer.Receive(length == 126 ? 2 : 8);
    length = 0;
    for (const char byte : extended) length = length << 8 | static_cast<uint8_t>(byte);
  }
  const std::string mask = peer.Receive(4);
  std::string payload = peer.Receive(length);
  for (size_t index = 0; index < payload.size(); ++index) payload[index] ^= mask[index % 4];
  return {static_cast<uint8_t>(head[0]), std::move(payload)};
}

// The payload of the next masked frame from the client, after checking its first byte.
std::string UnmaskedFrame(TScriptPeer& peer, uint8_t first) {
  auto [head, payload] = ClientFrame(peer);
  EXPECT_EQ(head, first);
  return payload;
}

TEST(WebSocketScripted, RefusesCallsThatItsSettingsRuleOut) {
  TScWebSocketClient client;
  EXPECT_RAISES(client.Connect(), WebSocketException, "The RequestUri cannot be empty");
  EXPECT_EQ(client.State(), sClosed);

  {
    const TLoopbackServer silent([](TScriptPeer& peer) { peer.ReceiveToEnd(); });
    TScWebSocketClient injected(UrlOf(silent));
    injected.Options().SetOrigin("o\r\nX-Injected: 1");
    EXPECT_RAISES(injected.Connect(), HttpException, "\"Origin\" header field contains");
    EXPECT_EQ(injected.State(), sAborted);
  }

  const TLoopbackServer server([](TScriptPeer& peer) {
    peer.Send(AcceptHeaders(peer) + "\x81\x02hi");
    peer.ReceiveToEnd();
  });
  client.Connect(UrlOf(server));
  EXPECT_RAISES(client.Send(AsBytes("bye"), mtClose), WebSocketException,
                "Use the Close method to send the close message");
  client.OnMessage = [](auto&&...) {};
  TBytes buffer(4);
  for (const auto& receive : std::vector<std::function<void()>>{[&] { client.Receive(buffer); },
                                                                [&] { client.ReceiveMessage(); }}) {
    EXPECT_RAISES(receive(), WebSocketException,
                  "Calling the Receive method is prohibited when the OnMessage event handler "
                  "is set");
  }
  EXPECT_EQ(client.State(), sOpen);

  // Setting a value that is already there changes nothing.
  client.SetRequestUri(UrlOf(server));
  client.Options().SetOrigin("");
  for (const auto& change : std::vector<std::function<void()>>{
           [&] { client.SetRequestUri(UrlOf(server) + "x"); },
           [&] { client.SetEventsCallMode(ecDirectly); }, [&] { client.Options().SetOrigin("o"); },
           [&] { client.HeartBeatOptions().SetEnabled(true); },
           [&] { client.WatchDogOptions().SetAttempts(1); }}) {
    EXPECT_RAISES(change(), WebSocketException,
                  "Changing an option is not allowed when the client is open");
  }
  client.Abort();
  EXPECT_EQ(client.State(), sAborted);
  client.Options().SetOrigin("o");
}

TEST(WebSocketScripted, KeepsTheNegotiatedExtensionAndSendsControlFramesWithoutWaiting) {
  std::promise<std::vector<std::string>> frames;
  const TLoopbackServer server([&](TScriptPeer& peer) {
    peer.Send(ReplaceAll(AcceptHeaders(peer), "X: y", "Sec-WebSocket-Extensions: x-two"));
    std::vector<std::string> payloads;
    payloads.push_back(UnmaskedFrame(peer, 0x89));
    payloads.push_back(UnmaskedFrame(peer, 0x8A));
    payloads.push_back(UnmaskedFrame(peer, 0x8A));
    frames.set_value(payloads);
    UnmaskedFrame(peer, 0x88);
    peer.Send("\x88\x02\x03\xE8");
    peer.ReceiveToEnd();
  });
  TScWebSocketClient client;
  client.Options().SetExtensions("x-one, x-two");
  client.Connect(UrlOf(server));
  EXPECT_EQ(client.NegotiatedExtensions(), "x-two");
  client.SendPing();
  client.SendPong(AsBytes("pong data"));
  client.SendPong();
  EXPECT_THAT(frames.get_future().get(), testing::ElementsAre("", "pong data", ""));
  EXPECT_EQ(client.State(), sOpen);
  client.Close();
  EXPECT_EQ(client.State(), sClosed);
}

TEST(WebSocketScripted, ThreadTakesFramesThatCameWithTheHandshakeAndAnswersAnEnd) {
  // An unlisted close code is echoed. A frame that breaks the protocol is not delivered, and fails
  // the connection with 1002, as does a close frame with a code that may not be sent or a code cut
  // short; text that is not UTF-8, even when a fragment cuts it or it is the reason of a close,
  // with 1007.
  struct TCase {
    std::string End;
    int Code;  // That the client's close frame gives; 0 for none.
    bool Breach;
  };
  for (const auto& [end, code, breach] :
       std::vector<TCase>{{"\x88\x02\x0F\xA0", 4000, false},
                          {"\x88\x02\x03\xEE", 1002, true},
                          {"\x88\x02\x13\x88", 1002, true},
                          {"\x88\x01\x03", 1002, true},
                          {"\x88\x03\x03\xE8\xFF", 1007, true},
                          {"\x83\x00"s, 1002, true},
                          {"\xC1\x02no", 1002, true},
                          {"\x81\x02n\xFF", 1007, true},
                          {"\x01\x02n\xC3\x80\x01(", 1007, true},
                          // Frames whose rest never comes.
                          {"\x81\x0An\xFF", 1007, true},
                          {"\x01\x01n\x00\x0A\xC3("s, 1007, true}}) {
    std::promise<TBytes> answer;
    const TLoopbackServer server([&answer, end = end](TScriptPeer& peer) {
      peer.Send(AcceptHeaders(peer) + "\x81\x02hi" + end);
      answer.set_value(ToBytes(UnmaskedFrame(peer, 0x88)));
      peer.ReceiveToEnd();
    });
    TScWebSocketClient client(UrlOf(server));
    std::atomic<int> reported = 0;
    client.SetEventsCallMode(ecDirectly);
    client.OnAsyncError = [&](auto&, const std::exception_ptr& error) {
      try {
        std::rethrow_exception(error);
      } catch (const WebSocketProtocolException& breach) {
        reported = CloseStatusToCode(breach.Status);
      } catch (...) {
        reported = -1;
      }
    };
    client.Connect();
    EXPECT_EQ(NextText(client), "hi");
    const TScWebSocketCloseReason expected{code, {}};
    EXPECT_EQ(answer.get_future().get(), expected.ToPayload()) << code;
    if (!breach) continue;
    EXPECT_TRUE(Eventually([&] { return client.State() == sAborted; }));
    EXPECT_EQ(reported, code);
    EXPECT_RAISES(client.ReceiveMessage(), WebSocketException, "");
  }
}

// The bad frame comes in the same write as the messages before it, so the receive thread meets it
// while the application is still echoing them.
TEST(WebSocketScripted, SendsItsCloseFrameAfterABreachEvenWhileTheApplicationSends) {
  std::string messages;
  for (int i = 0; i < 16; ++i) messages += "\x81\x7E\x10\x00"s + std::string(4096, 'a' + i);
  for (int run = 0; run < 25; ++run) {
    std::promise<std::string> close;
    const TLoopbackServer server([&](TScriptPeer& peer) {
      peer.Send(AcceptHeaders(peer) + messages + "\xC1\x02no");
      try {
        for (;;) {
          if (auto [head, payload] = ClientFrame(peer); head == 0x88) {
            return close.set_value(payload);
          }
        }
      } catch (...) {
        close.set_value("none");
      }
    });
    TScWebSocketClient client(UrlOf(server));
    client.Connect();
    try {
      for (;;) client.Send(client.ReceiveMessage().Data, mtText);
    } catch (const WebSocketException&) {
      // Sending ends with the connection, and so does receiving.
    }
    EXPECT_EQ(close.get_future().get(), "\x03\xEA") << "run " << run;
  }
}

TEST(WebSocketScripted, AMessageThatNeverEndsIsReadOnlyInParts) {
  const TLoopbackServer server([](TScriptPeer& peer) {
    peer.Send(AcceptHeaders(peer) + "\x01\x02hi");
    peer.ReceiveToEnd();
  });
  TScWebSocketClient client(UrlOf(server));
  client.Connect();
  EXPECT_RAISES(client.ReceiveMessage(200), WebSocketException, "There is no enough data to read");
  TBytes buffer(4);
  const TScWebSocketReceiveResult part = client.Receive(buffer);
  EXPECT_EQ(part.Count, 2);
  EXPECT_FALSE(part.EndOfMessage);
  EXPECT_EQ(part.MessageType, mtText);
  client.Abort();
}

// The receive thread waits in its reads, whose time-out only means that the server was quiet.
TEST(WebSocketScripted, AQuietConnectionOutlastsItsReadTimeOut) {
  const TLoopbackServer server([](TScriptPeer& peer) {
    peer.Send(AcceptHeaders(peer));
    const std::string text = UnmaskedFrame(peer, 0x81);
    peer.Send("\x81" + std::string(1, static_cast<char>(text.size())) + text);
    peer.ReceiveToEnd();
  });
  TScWebSocketClient client(UrlOf(server));
  client.Options().SetReadWriteTimeout(1);
  std::atomic<int> errors = 0;
  client.SetEventsCallMode(ecDirectly);
  client.OnAsyncError = [&](auto&, auto) { ++errors; };
  client.Connect();
  std::this_thread::sleep_for(std::chrono::milliseconds(2500));
  EXPECT_EQ(client.State(), sOpen);
  client.Send("after the silence");
  EXPECT_EQ(NextText(client), "after the silence");
  EXPECT_EQ(errors, 0);
  client.Abort();
}

TEST(WebSocketScripted, ThreadsTimeOutOnAServerThatSaysNothing) {
  const TLoopbackServer server([](TScriptPeer& peer) {
    peer.Send(AcceptHeaders(peer));
    peer.ReceiveToEnd();
  });
  TScWebSocketClient client(UrlOf(server));
  client.Connect();
  client.Options().SetReadWriteTimeout(1);
  EXPECT_EQ(client.Receive({}).Count, 0);
  EXPECT_RAISES(client.Ping(), WebSocketException, "Timeout expired");
  EXPECT_EQ(client.State(), sOpen);
  client.Close();
  EXPECT_EQ(client.State(), sAborted);
  EXPECT_EQ(client.CloseStatus(), csAbnormalClosure);
}

}  // namespace
}  // namespace xelvantis::test
