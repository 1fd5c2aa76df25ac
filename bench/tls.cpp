// TLS 1.3 with AES-128-GCM against libssl, each with both of its ends on loopback.
//
// The bulk row moves 256 MiB from the client to the server with 1 MiB socket buffers on both sides,
// timed from end to end, and its "-default-buffers" row the same with the transport's default
// buffers, as a user gets them. The echo row has the default buffers: the client sends 4096 pieces
// of 16 KiB, one at a time, and the server sends each back; it counts the CPU time of the server's
// thread per byte, which is where a small buffer costs. The handshakes run with either buffers.

#include <time.h>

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
constexpr size_t kEchoSize = 16 << 10;
constexpr int kEchoes = 4096;
constexpr int kHandshakes = 200;
// Large enough that the transfer, not the socket, sets the pace.
constexpr int kSocketBufferSize = 1 << 20;

// Runs one end of a connection: the handshake, and then `writes` from the client to the server,
// which with `echo` sends each back.
using TEnd = std::function<void(TCRVioTcp& vio, bool server, int writes, bool echo)>;

// The client sends a piece and reads it back before the next; the server sends back what it reads.
void Echo(bool server, int writes, const auto& write, const auto& read) {
  TBytes buffer(kEchoSize);
  for (size_t left = writes * kEchoSize; left > 0;) {
    if (server) {
      const auto count = read(TByteSpan(buffer));
      Require(count > 0);
      write(TByteView(buffer).first(count));
      left -= count;
      continue;
    }
    write(TByteView(buffer));
    for (size_t piece = kEchoSize; piece > 0;) {
      const auto count = read(TByteSpan(buffer).first(piece));
      Require(count > 0);
      piece -= count;
      left -= count;
    }
  }
}

void Transfer(bool server, int writes, bool echo, const auto& write, const auto& read) {
  if (echo) return Echo(server, writes, write, read);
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
          host = pki.Server("RSA")](TCRVioTcp& vio, bool server, int writes, bool echo) {
    TSecureSocket socket(vio);
    socket.SetSecurityOptions(server ? host : client);
    socket.SetIsSecure(true);
    Transfer(
        server, writes, echo, [&](TByteView data) { socket.Write(data); },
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
             TCRVioTcp& vio, bool server, int writes, bool echo) {
    const test::TOpenSsl ssl(SSL_new((server ? host : client).get()), SSL_free);
    SSL_set_fd(ssl.get(), vio.GetSocket()->Handle());
    SSL_set1_host(ssl.get(), server ? nullptr : "localhost");
    Require((server ? SSL_accept : SSL_connect)(ssl.get()) == 1);
    Transfer(
        server, writes, echo,
        [&](TByteView data) {
          Require(SSL_write(ssl.get(), data.data(), static_cast<int>(data.size())) > 0);
        },
        [&](TByteSpan buffer) {
          return SSL_read(ssl.get(), buffer.data(), static_cast<int>(buffer.size()));
        });
  };
}

enum TBuffers { kLarge, kDefault };

void SetBuffers(TCRVioTcp& vio, TBuffers buffers) {
  if (buffers == kDefault) return;
  vio.SetSendBufferSize(kSocketBufferSize);
  vio.SetReceiveBufferSize(kSocketBufferSize);
}

double ThreadSeconds() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

struct TTimes {
  double Wall;
  double ServerCpu;
};

TTimes Round(const TEnd& end, int connections, int writes, TBuffers buffers = kLarge,
             bool echo = false) {
  TCRVioTcp listener;
  SetBuffers(listener, buffers);
  listener.SetBindAddress("127.0.0.1");
  listener.Bind();
  listener.Listen(connections);
  const int port = listener.GetLocalPort();
  double server_cpu = 0;
  const double wall = bench::Seconds([&] {
    const std::jthread server([&] {
      const double start = ThreadSeconds();
      for (int i = 0; i < connections; ++i) {
        const auto vio = listener.CreateAcceptedVio(listener.Accept());
        SetBuffers(*vio, buffers);
        end(*vio, true, writes, echo);
      }
      server_cpu = ThreadSeconds() - start;
    });
    for (int i = 0; i < connections; ++i) {
      TCRVioTcp vio(nullptr, "", "127.0.0.1", port);
      SetBuffers(vio, buffers);
      vio.Connect();
      end(vio, false, writes, echo);
    }
  });
  return {wall, server_cpu};
}

}  // namespace

int main() {
  test::TTestPki pki;
  const TEnd ours = Ours(pki);
  const TEnd peer = Peer(pki);
  const auto compare = [&](std::string_view name, double goal, int connections, int writes,
                           TBuffers buffers = kLarge) {
    bench::Compare(
        name, goal, [&] { return Round(ours, connections, writes, buffers).Wall; },
        [&] { return Round(peer, connections, writes, buffers).Wall; });
  };
  compare("tls-bulk", 2.5, 1, kBulkWrites);
  compare("tls-bulk-default-buffers", 2.5, 1, kBulkWrites, kDefault);
  bench::Compare(
      "tls-echo-default-buffers-server-cpu", 1.25,
      [&] { return Round(ours, 1, kEchoes, kDefault, /*echo=*/true).ServerCpu; },
      [&] { return Round(peer, 1, kEchoes, kDefault, /*echo=*/true).ServerCpu; });
  compare("tls-handshake", 4, kHandshakes, 0);
  compare("tls-handshake-default-buffers", 4, kHandshakes, 0, kDefault);
}
