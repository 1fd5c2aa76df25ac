// Our TLS on both ends of a socket pair, through transports that count their reads.

#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <future>
#include <thread>

#include "crypto/transport/io_handler.h"
#include "security/tls/connection/secure_socket.h"
#include "security/tls/test_pki.h"

namespace xelvantis::test {
namespace {

// Owns one end of the socket pair and closes it on destruction. The handle passed to each method
// is ignored.
class TCountingEnd : public TCRIOHandler {
 public:
  explicit TCountingEnd(int socket) : socket_(socket) {}
  ~TCountingEnd() override { close(socket_); }

  std::unique_ptr<TCRIOHandle> Connect(const std::string& /*host*/, int /*port*/,
                                       const THttpOptions&, const TProxyOptions&,
                                       const TSSLOptions&, const TSSHOptions&,
                                       TIPVersion) override {
    return std::make_unique<TCRIOHandle>();
  }
  // Shutting down wakes a recv that waits on another thread, while the descriptor stays valid
  // until the destructor closes it.
  void Disconnect(TCRIOHandle& /*handle*/) override { shutdown(socket_, SHUT_RDWR); }
  TIoCount ReadNoWait(TCRIOHandle& /*handle*/, TByteSpan buffer) const override {
    ++reads;
    // The socket is a blocking one, so this waits for the first bytes despite the method's name,
    // and gives 0 at the end of the stream.
    return recv(socket_, buffer.data(), buffer.size(), 0);
  }
  TIoCount Write(TCRIOHandle& /*handle*/, TByteView data) const override {
    // Without MSG_NOSIGNAL, writing after the peer has closed would raise SIGPIPE and end the test
    // process.
    return send(socket_, data.data(), data.size(), MSG_NOSIGNAL);
  }
  bool WaitForData(TCRIOHandle& /*handle*/, int milliseconds) const override {
    pollfd watched{socket_, POLLIN, 0};
    return poll(&watched, 1, milliseconds) > 0;
  }

  mutable std::atomic<int> reads = 0;

 private:
  const int socket_;
};

// Each record used to cost a call for its header and one for its body.
TEST(SecureSocket, ReadsRecordsThatHaveArrivedWithoutACallForEach) {
  constexpr int kRecords = 50;
  constexpr size_t kRecordSize = 100;
  TTestPki pki;
  int ends[2] = {};
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, ends), 0);
  TCountingEnd client_end(ends[0]);
  TCountingEnd server_end(ends[1]);
  TCRVioHandler client_vio("", 0, client_end);
  TCRVioHandler server_vio("", 0, server_end);
  client_vio.Connect();
  server_vio.Connect();

  // `sent` holds the client back until all records are written, and `received` keeps the server's
  // socket alive until the client has read them.
  std::promise<void> sent;
  std::promise<void> received;
  std::jthread server([&, done = received.get_future()] {
    TSecureSocket socket(server_vio);
    socket.SetSecurityOptions(pki.Server());
    socket.SetIsSecure(true);
    for (int i = 0; i < kRecords; ++i) socket.Write(AsBytes(std::string(kRecordSize, 'x')));
    sent.set_value();
    done.wait();
  });

  TSecureSocket socket(client_vio);
  socket.SetSecurityOptions(pki.Client());
  socket.SetIsSecure(true);
  sent.get_future().wait();
  // Taken after the handshake, so that its reads are left out of the count.
  const int reads = client_end.reads;
  TBytes data(kRecords * kRecordSize);
  for (size_t total = 0; total < data.size();) {
    const size_t count = socket.Read(TByteSpan(data).subspan(total));
    ASSERT_GT(count, 0U);
    total += count;
  }
  EXPECT_EQ(AsText(data), std::string(data.size(), 'x'));
  // 50 records at two calls each would make 100 reads. Two suffice when one call takes in many
  // records.
  EXPECT_LE(client_end.reads - reads, 2);
  received.set_value();
}

}  // namespace
}  // namespace xelvantis::test
