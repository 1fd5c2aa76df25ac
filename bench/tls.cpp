// TLS against libssl, each with both of its ends on loopback, with the same version, suite, key
// share group and certificate on both sides; each side checks on its first connection of a round
// that it negotiated them.
//
// The bulk rows move data from the client to the server with 1 MiB socket buffers on both sides,
// timed from end to end: 256 MiB for TLS 1.3 with AES-128-GCM, and for its "-default-buffers" row
// the same with the transport's default buffers, as a user gets them; 64 MiB for each other suite
// that the library offers. The echo row has the default buffers: the client sends 4096 pieces of
// 16 KiB, one at a time, and the server sends each back; it counts the CPU time of the server's
// thread per byte, which is where a small buffer costs. The handshake rows time 200 connections
// each, fewer for the RSA keys and finite fields above 2048 bits, with a certificate of each kind
// and a key share of each group that the client offers.
// The "-defaults" rows leave every setting of ours as a user gets it, the buffers included.
// SSL 3.0, RC4, DES, 3DES and the finite-field DHE suites of TLS 1.2, which the library still has,
// have no row: the linked libssl has none of them.
//
// Run by hand, the bench wants OPENSSL_CONF=tests/support/openssl.cnf, as `make bench` gives it.

#include <openssl/obj_mac.h>
#include <time.h>

#include <algorithm>
#include <thread>

#include "harness.h"
#include "security/core/suites/cipher_suites.h"
#include "security/tls/connection/secure_socket.h"
#include "security/tls/openssl_peer.h"
#include "security/tls/socket/vio_tcp.h"
#include "security/tls/test_pki.h"
#include "security/tls/wire/codes.h"

using namespace xelvantis;

namespace {

constexpr size_t kWriteSize = 64 << 10;
constexpr int kBulkWrites = 4096;
constexpr int kSuiteWrites = 1024;
constexpr size_t kEchoSize = 16 << 10;
constexpr int kEchoes = 4096;
constexpr int kHandshakes = 200;
// Large enough that the transfer, not the socket, sets the pace.
constexpr int kSocketBufferSize = 1 << 20;

// The signature schemes that our client offers, in its order, for libssl's client to offer the
// same: each server then signs with the same scheme.
constexpr const char* kOurSchemes =
    "rsa_pkcs1_sha256:rsa_pkcs1_sha384:rsa_pkcs1_sha512:ecdsa_secp256r1_sha256:"
    "ecdsa_secp384r1_sha384:ecdsa_secp521r1_sha512:rsa_pss_rsae_sha256:rsa_pss_rsae_sha384:"
    "rsa_pss_rsae_sha512:rsa_pss_pss_sha256:rsa_pss_pss_sha384:rsa_pss_pss_sha512:ed25519";

// The groups that our client offers by default, in its order, for libssl's client to offer the
// same when a row names none: under TLS 1.2 a server takes an ECDSA certificate only on a curve
// that the client offers. Both clients send a key share of the first alone.
constexpr const char* kOurGroups =
    "X25519:P-384:P-256:P-521:ffdhe2048:ffdhe3072:ffdhe4096:ffdhe6144:ffdhe8192";

// A key share group as each side names it.
struct TGroup {
  TScKExNamedGroupType Ours;
  const char* Name;  // libssl's
  int Nid;
};

constexpr TGroup kX25519{kex_x25519, "X25519", NID_X25519};
constexpr TGroup kP256{kex_secp256r1, "P-256", NID_X9_62_prime256v1};
constexpr TGroup kP384{kex_secp384r1, "P-384", NID_secp384r1};
constexpr TGroup kP521{kex_secp521r1, "P-521", NID_secp521r1};
constexpr TGroup kFfdhe2048{kex_ffDHE2048, "ffdhe2048", NID_ffdhe2048};
constexpr TGroup kFfdhe3072{kex_ffDHE3072, "ffdhe3072", NID_ffdhe3072};
constexpr TGroup kFfdhe4096{kex_ffDHE4096, "ffdhe4096", NID_ffdhe4096};
constexpr TGroup kFfdhe6144{kex_ffDHE6144, "ffdhe6144", NID_ffdhe6144};
constexpr TGroup kFfdhe8192{kex_ffDHE8192, "ffdhe8192", NID_ffdhe8192};

// What a row negotiates, and the settings that make each side negotiate it.
struct TSetting {
  TScSecurityOptions Client, Server;  // Ours.
  std::string Key;                    // The kind of the server's certificate.
  test::TOpenSslSettings Peer;        // libssl's, on both sides.
  TScSSLProtocol Protocol;
  TScSSLCipherAlgorithm Suite;
  int Group;  // libssl's NID.
};

// Our client and server with nothing forced: over our defaults they negotiate TLS 1.3 with
// AES-128-GCM, the client's first suite, and X25519, its first group and only key share; the RSA
// certificate signs with RSA-PSS and SHA-256. libssl's sides keep their own defaults but for the
// order of the TLS 1.3 suites, which OpenSslContext gives as ours (libssl's own puts AES-256-GCM
// first), and negotiate the same.
TSetting Defaults(test::TTestPki& pki) {
  return {.Client = pki.Client(),
          .Server = pki.Server("RSA"),
          .Key = "RSA",
          .Peer = {{"CipherString", "DEFAULT"}, {"MinProtocol", "TLSv1.2"}},
          .Protocol = spTls13,
          .Suite = caAES_128_GCM_SHA256,
          .Group = NID_X25519};
}

// libssl's name of `suite`.
std::string PeerName(TScSSLCipherAlgorithm suite) {
  const uint16_t code = TCipherSuites::CipherAlgorithmToCode(suite);
  for (const SSL_CIPHER* each : test::OpenSslSuites()) {
    if (SSL_CIPHER_get_protocol_id(each) == code) return SSL_CIPHER_get_name(each);
  }
  RaiseAssertionFailed("libssl has no such suite");
}

// Both sides limited to one version and one suite. With `group`, each offers that group alone
// and its server takes no other; without it our client offers its default groups, with a share
// of X25519 alone.
TSetting Forced(test::TTestPki& pki, TScSSLProtocol protocol, TScSSLCipherAlgorithm suite,
                const std::string& key = "RSA", const std::optional<TGroup>& group = {}) {
  TSetting setting{.Client = test::Only(pki.Client(), protocol, suite),
                   .Server = test::Only(pki.Server(key), protocol, suite),
                   .Key = key,
                   .Peer = {},
                   .Protocol = protocol,
                   .Suite = suite,
                   .Group = group.value_or(kX25519).Nid};
  if (group) {
    setting.Client.ClientHelloExtensions.FindOrAdd<TTLSSupportedGroupsExtension>().Add(group->Ours);
    setting.Server.KeyShareGroups = {group->Ours};
  }
  const std::string version =
      std::array{"SSLv3", "TLSv1", "TLSv1.1", "TLSv1.2", "TLSv1.3"}[protocol];
  setting.Peer = {{"MinProtocol", version},
                  {"MaxProtocol", version},
                  {protocol == spTls13 ? "Ciphersuites" : "CipherString", PeerName(suite)},
                  {"Groups", group ? group->Name : kOurGroups},
                  {"SignatureAlgorithms", kOurSchemes}};
  return setting;
}

// Runs one end of a connection: the handshake, and then `writes` from the client to the server,
// which with `echo` sends each back. On the `first` connection it checks what was negotiated.
using TEnd = std::function<void(TCRVioTcp& vio, bool server, int writes, bool echo, bool first)>;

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

TEnd Ours(const TSetting& setting) {
  return [client = setting.Client, host = setting.Server, protocol = setting.Protocol,
          suite = setting.Suite](TCRVioTcp& vio, bool server, int writes, bool echo, bool first) {
    TSecureSocket socket(vio);
    socket.SetSecurityOptions(server ? host : client);
    socket.SetIsSecure(true);
    if (first) {
      const auto session = socket.GetSessionInfo();
      Require(session && session->Protocol == protocol && session->CipherAlgorithm == suite,
              "ours negotiated another version or suite");
    }
    Transfer(
        server, writes, echo, [&](TByteView data) { socket.Write(data); },
        [&](TByteSpan buffer) { return socket.Read(buffer); });
  };
}

// One context serves all connections of a side. It is spared what our side does not do either:
// tickets, a session cache, and building the server's own chain anew for each handshake. Our
// record layer has no encrypt-then-MAC, so a CBC suite of TLS 1.2 is MAC-then-encrypt on both.
test::TOpenSslContext PeerContext(test::TTestPki& pki, const TSetting& setting, bool server) {
  auto context = test::OpenSslContext(server, pki.Root, server ? &pki.Leaf(setting.Key) : nullptr,
                                      setting.Peer);
  SSL_CTX_set_num_tickets(context.get(), 0);
  SSL_CTX_set_options(context.get(), SSL_OP_NO_TICKET | SSL_OP_NO_ENCRYPT_THEN_MAC);
  SSL_CTX_set_session_cache_mode(context.get(), SSL_SESS_CACHE_OFF);
  SSL_CTX_set_mode(context.get(), SSL_MODE_NO_AUTO_CHAIN);
  SSL_CTX_set_read_ahead(context.get(), 1);
  return context;
}

// The sockets are our transport's, so both sides have TCP_NODELAY and the same buffers.
TEnd Peer(test::TTestPki& pki, const TSetting& setting) {
  return [client = PeerContext(pki, setting, /*server=*/false),
          host = PeerContext(pki, setting, /*server=*/true),
          version = TScSSLVersionHelper::ToCode(setting.Protocol),
          suite = TCipherSuites::CipherAlgorithmToCode(setting.Suite),
          group = setting.Group](TCRVioTcp& vio, bool server, int writes, bool echo, bool first) {
    const test::TOpenSsl ssl(SSL_new((server ? host : client).get()), SSL_free);
    SSL_set_fd(ssl.get(), vio.GetSocket()->Handle());
    SSL_set1_host(ssl.get(), server ? nullptr : "localhost");
    Require((server ? SSL_accept : SSL_connect)(ssl.get()) == 1);
    if (first) {
      Require(SSL_version(ssl.get()) == version &&
                  SSL_CIPHER_get_protocol_id(SSL_get_current_cipher(ssl.get())) == suite &&
                  SSL_get_negotiated_group(ssl.get()) == group,
              "libssl negotiated another version, suite or group");
    }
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
        end(*vio, true, writes, echo, i == 0);
      }
      server_cpu = ThreadSeconds() - start;
    });
    for (int i = 0; i < connections; ++i) {
      TCRVioTcp vio(nullptr, "", "127.0.0.1", port);
      SetBuffers(vio, buffers);
      vio.Connect();
      end(vio, false, writes, echo, i == 0);
    }
  });
  return {wall, server_cpu};
}

// Names on the command line pick the rows to run, as `bench-tls tls-bulk`; none runs them all.
struct TRows {
  std::vector<std::string_view> Wanted;

  bool operator()(std::string_view name) const {
    return Wanted.empty() || std::ranges::find(Wanted, name) != Wanted.end();
  }
};

}  // namespace

int main(int argc, char** argv) {
  const TRows wanted{{argv + 1, argv + argc}};
  test::TTestPki pki;
  const auto compare = [&](std::string_view name, double goal, const TSetting& setting,
                           int connections, int writes, TBuffers buffers = kLarge) {
    if (!wanted(name)) return;
    const TEnd ours = Ours(setting);
    const TEnd peer = Peer(pki, setting);
    bench::Compare(
        name, goal, [&] { return Round(ours, connections, writes, buffers).Wall; },
        [&] { return Round(peer, connections, writes, buffers).Wall; });
  };

  bench::RunInPasses([&] {
    const TSetting usual = Forced(pki, spTls13, caAES_128_GCM_SHA256);
    compare("tls-bulk", 2.5, usual, 1, kBulkWrites);
    compare("tls-bulk-default-buffers", 2.5, usual, 1, kBulkWrites, kDefault);
    if (wanted("tls-echo-default-buffers-server-cpu")) {
      const TEnd ours = Ours(usual);
      const TEnd peer = Peer(pki, usual);
      bench::Compare(
          "tls-echo-default-buffers-server-cpu", 1.25,
          [&] { return Round(ours, 1, kEchoes, kDefault, /*echo=*/true).ServerCpu; },
          [&] { return Round(peer, 1, kEchoes, kDefault, /*echo=*/true).ServerCpu; });
    }
    compare("tls-handshake", 4, usual, kHandshakes, 0);
    compare("tls-handshake-default-buffers", 4, usual, kHandshakes, 0, kDefault);

    const TSetting defaults = Defaults(pki);
    compare("tls-bulk-defaults", 2.5, defaults, 1, kBulkWrites, kDefault);
    compare("tls-handshake-defaults", 4, defaults, kHandshakes, 0, kDefault);

    // Each other suite, with an RSA certificate.
    const std::pair<std::string_view, TScSSLCipherAlgorithm> suites[] = {
        {"tls-bulk-tls13-aes256gcm", caAES_256_GCM_SHA384},
        {"tls-bulk-tls13-chacha20", caCHACHA20_POLY1305_SHA256},
        {"tls-bulk-tls12-aes128gcm", caECDHE_RSA_AES_128_GCM_SHA256},
        {"tls-bulk-tls12-aes256gcm", caECDHE_RSA_AES_256_GCM_SHA384},
        {"tls-bulk-tls12-chacha20", caECDHE_RSA_CHACHA20_POLY1305_SHA256},
        {"tls-bulk-tls12-aes128cbc-sha", caECDHE_RSA_AES_128_CBC_SHA},
        {"tls-bulk-tls12-aes256cbc-sha", caECDHE_RSA_AES_256_CBC_SHA},
        {"tls-bulk-tls12-aes128cbc-sha256", caECDHE_RSA_AES_128_CBC_SHA256},
        {"tls-bulk-tls12-aes256cbc-sha384", caECDHE_RSA_AES_256_CBC_SHA384},
    };
    for (const auto& [name, suite] : suites) {
      if (!wanted(name)) continue;
      const TScSSLProtocol protocol =
          TCipherSuites::Definition(suite).Protocols.Has(spTls13) ? spTls13 : spTls12;
      compare(name, 2.5, Forced(pki, protocol, suite), 1, kSuiteWrites);
    }

    // Each kind of certificate, with X25519. The longer RSA keys make fewer connections.
    const std::tuple<std::string_view, TScSSLProtocol, TScSSLCipherAlgorithm, std::string, int>
        signers[] = {
            {"tls-handshake-tls13-rsa3072", spTls13, caAES_128_GCM_SHA256, "RSA:3072",
             kHandshakes / 2},
            {"tls-handshake-tls13-rsa4096", spTls13, caAES_128_GCM_SHA256, "RSA:4096",
             kHandshakes / 4},
            {"tls-handshake-tls13-p256", spTls13, caAES_128_GCM_SHA256, "P-256", kHandshakes},
            {"tls-handshake-tls13-p384", spTls13, caAES_128_GCM_SHA256, "P-384", kHandshakes},
            {"tls-handshake-tls13-p521", spTls13, caAES_128_GCM_SHA256, "P-521", kHandshakes},
            {"tls-handshake-tls13-ed25519", spTls13, caAES_128_GCM_SHA256, "ED25519", kHandshakes},
            {"tls-handshake-tls12-rsa", spTls12, caECDHE_RSA_AES_128_GCM_SHA256, "RSA",
             kHandshakes},
            {"tls-handshake-tls12-p256", spTls12, caECDHE_ECDSA_AES_128_GCM_SHA256, "P-256",
             kHandshakes},
            {"tls-handshake-tls12-p384", spTls12, caECDHE_ECDSA_AES_128_GCM_SHA256, "P-384",
             kHandshakes},
            {"tls-handshake-tls11-rsa", spTls11, caECDHE_RSA_AES_128_CBC_SHA, "RSA", kHandshakes},
            {"tls-handshake-tls10-rsa", spTls1, caECDHE_RSA_AES_128_CBC_SHA, "RSA", kHandshakes},
        };
    for (const auto& [name, protocol, suite, key, connections] : signers) {
      if (wanted(name)) compare(name, 4, Forced(pki, protocol, suite, key), connections, 0);
    }

    // Each group that the client offers under TLS 1.3, with a P-256 certificate. The larger fields
    // make fewer connections, so that the group keeps to a few minutes.
    const std::tuple<std::string_view, TGroup, int> groups[] = {
        {"tls-handshake-tls13-group-x25519", kX25519, kHandshakes},
        {"tls-handshake-tls13-group-p256", kP256, kHandshakes},
        {"tls-handshake-tls13-group-p384", kP384, kHandshakes},
        {"tls-handshake-tls13-group-p521", kP521, kHandshakes},
        {"tls-handshake-tls13-group-ffdhe2048", kFfdhe2048, kHandshakes},
        {"tls-handshake-tls13-group-ffdhe3072", kFfdhe3072, kHandshakes / 8},
        {"tls-handshake-tls13-group-ffdhe4096", kFfdhe4096, kHandshakes / 16},
        {"tls-handshake-tls13-group-ffdhe6144", kFfdhe6144, kHandshakes / 40},
        {"tls-handshake-tls13-group-ffdhe8192", kFfdhe8192, kHandshakes / 100},
    };
    for (const auto& [name, group, connections] : groups) {
      if (!wanted(name)) continue;
      compare(name, 4, Forced(pki, spTls13, caAES_128_GCM_SHA256, "P-256", group), connections, 0);
    }
  });
}
