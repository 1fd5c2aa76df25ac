#include "crypto/transport/io_handler.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include "support/raises.h"
#include "support/wait.h"

namespace xelvantis {
namespace {

struct TBareHandler : TCRIOHandler {
  std::unique_ptr<TCRIOHandle> Connect(const std::string& host, int port, const THttpOptions&,
                                       const TProxyOptions& proxy, const TSSLOptions&,
                                       const TSSHOptions&, TIPVersion) override {
    route = proxy.Hostname + ">" + host + ":" + std::to_string(port);
    return std::make_unique<TCRIOHandle>();
  }

  std::string route;
};

// Echoes through a socket pair.
struct TEchoHandler : TBareHandler {
  TEchoHandler() { socketpair(AF_UNIX, SOCK_STREAM, 0, ends); }
  ~TEchoHandler() override {
    for (const int end : ends) close(end);
  }

  void Disconnect(TCRIOHandle&) override {
    ++disconnects;
    shutdown(ends[0], SHUT_RDWR);
  }
  TIoCount ReadNoWait(TCRIOHandle&, TByteSpan buffer) const override {
    ++reads;
    return recv(ends[0], buffer.data(), buffer.size(), MSG_DONTWAIT);
  }
  TIoCount Write(TCRIOHandle&, TByteView data) const override {
    return send(ends[1], data.data(), data.size(), MSG_NOSIGNAL);
  }
  bool WaitForData(TCRIOHandle&, int milliseconds) const override {
    pollfd watched{ends[0], POLLIN, 0};
    return poll(&watched, 1, milliseconds) > 0;
  }
  int GetTimeout(TCRIOHandle&) const override { return timeout; }
  void SetTimeout(TCRIOHandle&, int seconds) const override { timeout = seconds; }

  int ends[2] = {};
  std::atomic<int> disconnects = 0;
  mutable std::atomic<int> reads = 0;
  mutable int timeout = 0;
};

TEST(VioHandler, ConnectsWithItsOwnCopyOfTheOptionsAndTheStoredTimeout) {
  TEchoHandler handler;
  TProxyOptions proxy;
  proxy.Hostname = "gate";
  TCRVioHandler vio("server", 3050, handler, nullptr, &proxy);
  proxy.Hostname = "changed";
  vio.SetTimeout(7);
  EXPECT_EQ(vio.Write(AsBytes("early")), 0u);
  EXPECT_FALSE(vio.WaitForData(-1));

  vio.Connect();
  EXPECT_EQ(handler.route, "gate>server:3050");
  EXPECT_EQ(handler.timeout, 7);
  handler.timeout = 9;
  EXPECT_EQ(vio.GetTimeout(), 9);  // The handle's, once there is one.
  EXPECT_RAISES(vio.EndRead(), Exception, "Input/Output error");
}

TEST(VioHandler, SmallReadsShareOneFetchAndANegativeResultEndsARead) {
  TEchoHandler handler;
  TCRVioHandler vio("", 0, handler);
  vio.Connect();
  vio.Write(AsBytes("abcdefgh"));
  TBytes two(2), many(4000);
  EXPECT_EQ(vio.Read(two), 2u);
  EXPECT_EQ(vio.Read(two), 2u);
  EXPECT_EQ(AsText(two), "cd");
  EXPECT_EQ(handler.reads, 1);

  EXPECT_TRUE(vio.HasData());
  EXPECT_EQ(vio.ReadNoWait(two), 2);
  EXPECT_EQ(vio.Read(many), 2u);
  EXPECT_EQ(AsText(many).substr(0, 2), "gh");
  EXPECT_EQ(vio.Read(two), 0u);
}

// A header and then its body cost one read, and what came ahead stays for reads of every kind.
TEST(VioHandler, ReadAheadServesAHeaderAndItsBodyFromOneFetch) {
  TEchoHandler handler;
  TCRVioHandler vio("", 0, handler);
  vio.Connect();
  vio.Write(AsBytes("HDRbody+plain"));
  TBytes header(3), body(4), rest(100);
  EXPECT_EQ(vio.ReadAhead(header), 3);
  EXPECT_EQ(vio.ReadAhead(body), 4);
  EXPECT_EQ(std::string(AsText(header)) + std::string(AsText(body)), "HDRbody");
  EXPECT_EQ(handler.reads, 1);
  EXPECT_EQ(vio.GetAvailable(), 6u);
  EXPECT_TRUE(vio.WaitForData(0));
  EXPECT_EQ(vio.ReadNoWait(rest), 6);
  EXPECT_EQ(AsText(rest).substr(0, 6), "+plain");
  EXPECT_EQ(handler.reads, 1);

  // A request as large as the transport's buffer goes straight to the handle, and one that finds
  // nothing gives what the handle gave.
  TBytes large(1 << 20);
  vio.Write(AsBytes("x"));
  EXPECT_EQ(vio.ReadAhead(large), 1);
  EXPECT_EQ(vio.ReadAhead(header), -1);
  EXPECT_EQ(handler.reads, 3);
}

TEST(VioHandler, CloseDisconnectsOnceAndStopsTheReceiveThread) {
  TEchoHandler handler;
  int closes = 0;
  {
    TCRVioHandler vio("", 0, handler);
    vio.Connect();
    std::atomic<TIoCount> received = 0;
    vio.SetOnAsyncReceive([&](TCRVio& sender) {
      TBytes buffer(16);
      received += sender.ReadNoWait(buffer);
    });
    vio.SetOnClose([&](TCRVio& sender) {
      ++closes;
      sender.Close();
      throw Exception("dropped");
    });
    vio.SetAsyncReceiveEnabled(true);
    vio.Write(AsBytes("ping"));
    ASSERT_TRUE(test::Eventually([&] { return received == 4; }));
    vio.Close();
    EXPECT_FALSE(vio.GetConnected());
    vio.WaitForEvent();
  }
  EXPECT_EQ(handler.disconnects, 1);
  EXPECT_EQ(closes, 1);
}

TEST(VioHandler, NamesTheOperationThatAHandlerLacks) {
  TBareHandler handler;
  TCRVioHandler vio("", 0, handler);
  vio.Connect();
  TBytes buffer(1);
  const std::pair<std::function<void()>, const char*> cases[] = {
      {[&] { vio.Write({}); }, "The TCRIOHandler.Write function must be overriden"},
      {[&] { vio.ReadNoWait(buffer); }, "The TCRIOHandler.ReadNoWait function must be overriden"},
      {[&] { vio.WaitForData(0); }, "The TCRIOHandler.WaitForData function must be overriden"},
      {[&] { vio.GetTimeout(); }, "The TCRIOHandler.GetTimeout function must be overriden"},
      {[&] { vio.SetTimeout(1); }, "The TCRIOHandler.SetTimeout procedure must be overriden"},
      {[&] { vio.Renegotiate(); }, "The TCRIOHandler.Renegotiate procedure must be overriden"},
      {[&] { vio.BeginRead(buffer, [] {}); }, "Input/Output error"},
      {[&] { vio.Close(); }, "The TCRIOHandler.Disconnect procedure must be overriden"}};
  for (const auto& c : cases) EXPECT_RAISES(c.first(), Exception, c.second);
  // What a handler need not have.
  EXPECT_EQ(handler.GetHandlerText(), "");
  vio.SetHandleOption(true);
  EXPECT_FALSE(vio.GetHandleOption());
  vio.NotifyHandle();
}

TEST(Vio, WriteGivesUpAfterThreeEmptyAttemptsInARowOrAtAnError) {
  struct TStubbornVio : TCRVio {
    void Connect() override {}
    TIoCount ReadNoWait(TByteSpan) override { return 0; }
    TIoCount WriteNoWait(TByteView) override { return ++attempts == 3 ? 1 : 0; }
    using TCRVio::SetLastError;
    int attempts = 0;
  } vio;
  EXPECT_EQ(vio.Write(AsBytes("abc")), 1u);
  EXPECT_EQ(vio.attempts, 6);
  vio.SetLastError("broken", 5);
  EXPECT_EQ(vio.Write(AsBytes("abc")), 0u);
  EXPECT_EQ(vio.attempts, 7);
  EXPECT_RAISES(vio.HasData(), Exception, "The TCRVio.WaitForData function must be overriden");
}

}  // namespace
}  // namespace xelvantis
