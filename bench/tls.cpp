// TLS 1.3 with AES-128-GCM against libssl, each with both of its ends on loopback.

#include <thread>

#include "harness.h"
#include "security/tls/connection/secure_socket.h"
#include "security/tls/openssl_peer.h"
#include "security/tls/socket/vio_tcp.h"
#include "security/tls/test_pki.h"

using namespace xelvantis;

namespace {

constexpr size_t kWriteSize = 64 << 10;
constexpr int kBulkWrites = 4096;
constexpr int kHandshakes = 200;
// The transport's default of 8 KB would be all that either side measures.
constexpr int kSocketBufferSize = 1 << 20;

// Runs one end of a connection: the handshake, and then `writes` from the client to the server.
using TEnd = std::function<void(TCRVioTcp& vio, bool server, int writes)>;

void Transfer(bool server, int writes, const auto& write, const auto& read) {
  TBytes buffer(kWriteSize);
  if (server) {
    for (size_t left = writes * kWriteSize; left > 0;) {
      const auto count = read(TByteSpan(buffer));
      Require(count > 0);
      left -= count;
    }
  } else {
    for (int i = 0; i < writes; ++i) write(TByteView(buffer));
  }
}

TEnd Ours(test::TTestPki& pki) {
  return [client = test::Only(pki.Client(), spTls13, caAES_128_GCM_SHA256),
          host = pki.Server("RSA")](TCRVioTcp& vio, bool server, int writes) {
    TSecureSocket socket(vio);
    socket.SetSecurityOptions(server ? host : client);
    socket.SetIsSecure(true);
    Transfer(
        server, writes, [&](TByteView data) { socket.Write(data); },
        [&](TByteSpan buffer) { return socket.Read(buffer); });
  };
}

// One context serves all connections of a side. It is spared what our side does not do either:
// tickets, a session cache, and building the server's own chain anew for each handshake.
test::TOpenSslContext PeerContext(test::TTestPki& pki, bool server) {
  auto context = test::OpenSslContext(server, pki.Root, server ? &pki.Leaf("RSA") : nullptr,
                                      {{"MinProtocol", "TLSv1.3"},
                                       {"Ciphersuites", "TLS_AES_128_GCM_SHA256"},
                                       {"Groups", "X25519"}});
  SSL_CTX_set_num_tickets(context.get(), 0);
  SSL_CTX_set_session_cache_mode(context.get(), SSL_SESS_CACHE_OFF);
  SSL_CTX_set_mode(context.get(), SSL_MODE_NO_AUTO_CHAIN);
  SSL_CTX_set_read_ahead(context.get(), 1);
  return context;
}

// The sockets are our transport's, so both sides have TCP_NODELAY and the same buffers.
TEnd Peer(test::TTestPki& pki) {
  return [client = PeerContext(pki, false), host = PeerContext(pki, true)](
             TCRVioTcp& vio, bool server, int writes) {
    const test::TOpenSsl ssl(SSL_new((server ? host : client).get()), SSL_free);
    SSL_set_fd(ssl.get(), vio.GetSocket()->Handle());
    SSL_set1_host(ssl.get(), server ? nullptr : "localhost");
    Require((server ? SSL_accept : SSL_connect)(ssl.get()) == 1);
    Transfer(
        server, writes, [&](TByteView data) { SSL_write(ssl.get(), data.data(), kWriteSize); },
        [&](TByteSpan buffer) { return SSL_read(ssl.get(), buffer.data(), kWriteSize); });
  };
}

void EnlargeBuffers(TCRVioTcp& vio) {
  vio.SetSendBufferSize(kSocketBufferSize);
  vio.SetReceiveBufferSize(kSocketBufferSize);
}

double Round(const TEnd& end, int connections, int writes) {
  TCRVioTcp listener;
  EnlargeBuffers(listener);
  listener.SetBindAddress("127.0.0.1");
  listener.Bind();
  listener.Listen(connections);
  const int port = listener.GetLocalPort();
  return bench::Seconds([&] {
    const std::jthread server([&] {
      for (int i = 0; i < connections; ++i) {
        const auto vio = listener.CreateAcceptedVio(listener.Accept());
        EnlargeBuffers(*vio);
        end(*vio, true, writes);
      }
    });
    for (int i = 0; i < connections; ++i) {
      TCRVioTcp vio(nullptr, "", "127.0.0.1", port);
      EnlargeBuffers(vio);
      vio.Connect();
      end(vio, false, writes);
    }
  });
}

}  // namespace

int main() {
  test::TTestPki pki;
  const TEnd ours = Ours(pki);
  const TEnd peer = Peer(pki);
  const auto compare = [&](std::string_view name, double goal, int connections, int writes) {
    bench::Compare(
        name, goal, [&] { return Round(ours, connections, writes); },
        [&] { return Round(peer, connections, writes); });
  };
  compare("tls-bulk", 2.5, 1, kBulkWrites);
  compare("tls-handshake", 4, kHandshakes, 0);
}
