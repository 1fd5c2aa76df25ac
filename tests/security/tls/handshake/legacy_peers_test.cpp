// Peers other than libssl: NSS speaks SSL 3.0, RC4 and DES, which Debian's OpenSSL lacks, and
// GnuTLS record_size_limit, a TLS 1.2 hello without extensions, and its own ways with retries,
// tickets and renegotiation.

#include <gmock/gmock.h>

#include "security/core/suites/cipher_suites.h"
#include "security/tls/connection/secure_socket.h"
#include "security/tls/loopback.h"
#include "security/tls/test_pki.h"
#include "support/ports.h"
#include "support/process.h"

namespace xelvantis::test {
namespace {

// Runs our TLS client and server over local ports against the command-line tools of NSS and
// GnuTLS, started as child processes. Where ours is the client, a test starts the foreign server,
// waits for its port and calls Ask. Where ours is the server, Serve comes first, the foreign
// client connects to its port and is fed kRequest, and its output is watched for the reply. The
// NSS tests need NssDatabase before either, since both NSS tools look up the certificate "leaf" in
// it.
constexpr std::string_view kRequest = "GET / HTTP/1.0\r\n\r\n";
constexpr std::string_view kReply = "the reply of our server\n";

struct TLegacyCase {
  TScSSLProtocol Protocol;
  TScSSLCipherAlgorithm Suite;

  // Gives the lowest and highest version alike, so NSS can't settle on another. Any protocol but
  // spSsl3 comes out as TLS 1.0, so a row for a later version needs a change here.
  std::string Versions() const { return Protocol == spSsl3 ? "ssl3:ssl3" : "tls1.0:tls1.0"; }
  std::string Cipher() const {
    // NSS takes a suite as a colon and four hex digits: TLS_RSA_WITH_RC4_128_SHA, code 5, becomes
    // ":0005".
    return Format(":%.4x", TCipherSuites::CipherAlgorithmToCode(Suite));
  }
};

// The elliptic curve suite stands under TLS 1.0 because SSL 3.0 has no extensions in which to name
// a curve.
constexpr TLegacyCase kLegacyCases[] = {
    {spSsl3, caRSA_RC4_128_MD5},           {spSsl3, caRSA_DES_56_CBC_SHA},
    {spSsl3, caRSA_AES_256_CBC_SHA},       {spSsl3, caDHE_RSA_3DES_168_CBC_SHA},
    {spTls1, caRSA_RC4_128_SHA},           {spTls1, caDHE_RSA_DES_56_CBC_SHA},
    {spTls1, caECDHE_RSA_3DES_168_CBC_SHA}};

class LegacyPeers : public testing::Test {
 protected:
  static TCommand Nss(std::vector<std::string> arguments) {
    return {std::move(arguments), "libnss3-tools"};
  }

  // Returns an NSS database that trusts the root and holds the RSA leaf as "leaf".
  std::string NssDatabase() {
    // The prefix "sql:" selects the SQLite format of NSS, and the tools need it along with the
    // path.
    const std::string database = "sql:" + dir_.Path().string();
    const TIssuedCertificate& leaf = pki_.Leaf("RSA");
    // certutil imports certificates but no bare private key, so the leaf and its key travel in a
    // PKCS #12 file. The name given here becomes the nickname that the tests pass with -n, and the
    // password must match the one given to pk12util below.
    OpenSsl({"pkcs12", "-export", "-in", leaf.CertificateFile, "-inkey", leaf.KeyFile, "-name",
             "leaf", "-passout", "pass:x", "-out", dir_ / "leaf.p12"});
    // The database must exist before the imports, and with an empty password the tools have
    // nothing to prompt for.
    RunCommand(Nss({"certutil", "-N", "-d", database, "--empty-password"}));
    // C trusts the root to issue server certificates and T client certificates, so one database
    // serves NSS in both roles.
    RunCommand(Nss({"certutil", "-A", "-d", database, "-n", "root", "-t", "CT,,", "-i",
                    pki_.Root.CertificateFile}));
    RunCommand(Nss({"pk12util", "-i", dir_ / "leaf.p12", "-d", database, "-W", "x"}));
    return database;
  }

  // Sends `request` with our client and returns the start of the answer, and the session in
  // `session` when it is given.
  static std::string Ask(int port, const TScSecurityOptions& options, std::string_view request,
                         size_t size, TScSSLSessionInfo* session = nullptr) {
    TSecureSocket socket(nullptr, nullptr, "", "127.0.0.1", port);
    socket.SetSecurityOptions(options);
    socket.SetIsSecure(true);
    socket.Connect();
    socket.Write(AsBytes(request));
    TBytes reply(size);
    // `size` is an upper bound: a shorter answer shrinks the buffer, and the caller's comparison
    // then shows what did arrive.
    reply.resize(socket.ReadWithTimeout(reply));
    // Taken after the read, because a TLS 1.3 server sends its tickets after the handshake and the
    // client meets them while reading.
    if (session != nullptr) *session = socket.GetSessionInfo().value();
    return std::string(AsText(reply));
  }

  // Our server, which answers the first data with `reply`.
  static TLoopbackServer Serve(const TScSecurityOptions& options, const std::string& reply) {
    // The script keeps copies of both arguments, since the returned server outlives this call and
    // callers pass temporaries as the reply.
    return TLoopbackServer([options, reply](TScriptPeer& peer) {
      TSecureSocket socket(peer.Vio());
      socket.SetSecurityOptions(options);
      socket.SetIsSecure(true);
      // The peer must have shown a certificate exactly when one was requested, so an unexpected
      // one fails as well.
      EXPECT_EQ(socket.GetSessionInfo()->PeerCertificate != nullptr,
                options.RequestClientCertificate);
      TBytes request(kRequest.size());
      socket.ReadWithTimeout(request);
      socket.Write(AsBytes(reply));
      socket.ShutdownSecure();
    });
  }

  TTestPki pki_;
  TTempDir dir_;
};

TEST_F(LegacyPeers, OurClientAuthenticatesToNss) {
  const std::string database = NssDatabase();
  for (const TLegacyCase& item : kLegacyCases) {
    SCOPED_TRACE(item.Versions() + item.Cipher());
    const int port = FreePort();
    // Given twice, -r makes selfserv demand a client certificate and not merely ask for one.
    TChildProcess server(Nss({"selfserv", "-d", database, "-n", "leaf", "-p", std::to_string(port),
                              "-V", item.Versions(), "-c", item.Cipher(), "-rr"}));
    // The child starts on its own time, and a connection made before it listens would be refused.
    server.WaitForPort(port);
    TScSecurityOptions options = Only(pki_.Client(), item.Protocol, item.Suite);
    // The helper prepares a client and a server, but NSS is the server here, so the same options
    // fill both places.
    pki_.AuthenticateClient(options, options, "RSA");
    // Twelve bytes are just the length of "HTTP/1.0 200", so the rest of the page doesn't matter.
    EXPECT_EQ(Ask(port, options, kRequest, 12), "HTTP/1.0 200") << server.Errors();
  }
}

TEST_F(LegacyPeers, NssAuthenticatesToOurServer) {
  const std::string database = NssDatabase();
  for (const TLegacyCase& item : kLegacyCases) {
    SCOPED_TRACE(item.Versions() + item.Cipher());
    TScSecurityOptions options = Only(pki_.Server("RSA"), item.Protocol, item.Suite);
    options.RequestClientCertificate = true;
    const TLoopbackServer server = Serve(options, std::string(kReply));
    // Here -n names the certificate with which tstclnt answers the server's request.
    TChildProcess client(
        Nss({"tstclnt", "-d", database, "-n", "leaf", "-h", "127.0.0.1", "-p",
             std::to_string(server.Port()), "-V", item.Versions(), "-c", item.Cipher(), "-f"}));
    client.Write(kRequest);
    client.WaitForOutput(kReply);
  }
}

TEST_F(LegacyPeers, GnuTlsRecordSizeLimitIsKeptInBothRoles) {
  // At 3001 bytes the line needs at least six records under a limit of 512.
  const std::string line = std::string(3000, 'x') + '\n';
  for (const TScSSLProtocol protocol : {spTls12, spTls13}) {
    const int port = FreePort();
    TChildProcess theirs(
        {{"gnutls-serv", "--echo", "--recordsize=512", "-p", std::to_string(port), "--x509certfile",
          pki_.Leaf().CertificateFile, "--x509keyfile", pki_.Leaf().KeyFile},
         "gnutls-bin"});
    theirs.WaitForPort(port);
    TScSecurityOptions options = Only(pki_.Client(), protocol);
    // A server may state its limit only to a client that sent this extension, so without it the
    // 512 would not reach us.
    options.ClientHelloExtensions.FindOrAdd<TTLSRecordSizeLimitExtension>();
    EXPECT_EQ(Ask(port, options, line, line.size()), line);

    options = Only(pki_.Server(), protocol);
    // This limit binds what GnuTLS sends, while its own 512 binds our answer, which is why the
    // long line is the reply.
    options.RecordSizeLimit = 1000;
    const TLoopbackServer ours = Serve(options, line);
    // Offering both versions, it would announce a byte more than it takes under TLS 1.2.
    const std::string priority = protocol == spTls13 ? "NORMAL" : "NORMAL:-VERS-TLS1.3";
    TChildProcess client(
        {{"gnutls-cli", "--priority", priority, "--recordsize=512", "--x509cafile",
          pki_.Root.CertificateFile, "-p", std::to_string(ours.Port()), "127.0.0.1"},
         "gnutls-bin"});
    client.Write(kRequest);
    client.WaitForOutput(line);
  }
}

// Such a client names no curve, and so gets a suite that needs none (RFC 8422, section 5.1).
TEST_F(LegacyPeers, GnuTlsWithoutExtensionsGetsNoEllipticCurve) {
  const std::string reply(kReply);
  // With an RSA key exchange to fall back on, the handshake succeeds; with ECDHE alone there is
  // nothing left to choose.
  const std::pair<TScSSLCipherAlgorithms, std::string> cases[] = {
      {{caECDHE_RSA_AES_128_GCM_SHA256, caRSA_AES_128_GCM_SHA256}, reply},
      {{caECDHE_RSA_AES_128_GCM_SHA256}, "Handshake failed"}};
  for (const auto& [suites, expected] : cases) {
    TScSecurityOptions options = Only(pki_.Server("RSA"), spTls12);
    options.CipherSuites = suites;
    const TLoopbackServer ours = Serve(options, reply);
    // TLS 1.3 is switched off because it can't be negotiated without extensions.
    TChildProcess client(
        {{"gnutls-cli", "--priority", "NORMAL:-VERS-TLS1.3:%NO_EXTENSIONS", "--x509cafile",
          pki_.Root.CertificateFile, "-p", std::to_string(ours.Port()), "127.0.0.1"},
         "gnutls-bin"});
    client.Write(kRequest);
    client.WaitForOutput(expected);
  }
}

// A server that asks for another key share still resumes the session (RFC 8446, section 4.1.2).
TEST_F(LegacyPeers, GnuTlsResumesAfterARetryInBothRoles) {
  const std::string line = "a line to echo\n";
  const int port = FreePort();
  // The server takes secp384r1 alone, so a key share for another group makes it ask for a retry.
  TChildProcess theirs(
      {{"gnutls-serv", "--echo", "--priority", "NORMAL:-GROUP-ALL:+GROUP-SECP384R1", "-p",
        std::to_string(port), "--x509certfile", pki_.Leaf().CertificateFile, "--x509keyfile",
        pki_.Leaf().KeyFile},
       "gnutls-bin"});
  theirs.WaitForPort(port);
  TScSecurityOptions options = Only(pki_.Client(), spTls13);
  // The first round has no session to offer, the second offers that of a full handshake, and the
  // third that of a resumed one.
  for (const bool resumed : {false, true, true}) {
    TScSSLSessionInfo session;
    EXPECT_EQ(Ask(port, options, line, line.size(), &session), line) << theirs.Errors();
    EXPECT_EQ(session.Abbreviated, resumed);
    options.SavedSession = session;
  }

  options = Only(pki_.Server(), spTls13);
  // Now our server asks for the retry, by taking only a group for which GnuTLS sends no share at
  // first.
  options.KeyShareGroups = {kex_secp521r1};
  options.SessionTicketCount = 1;
  const TLoopbackServer ours = Serve(options, std::string(kReply));
  // With --resume the tool connects twice and sends its input over the second connection, so once
  // the reply shows, the line about resumption has been printed.
  TChildProcess client({{"gnutls-cli", "--resume", "--x509cafile", pki_.Root.CertificateFile, "-p",
                         std::to_string(ours.Port()), "localhost"},
                        "gnutls-bin"});
  client.Write(kRequest);
  client.WaitForOutput(kReply);
  EXPECT_THAT(client.Output(), testing::HasSubstr("This is a resumed session"));
}

// A server that allows it renegotiates whether or not it issued a ticket, and one that does not
// says so with a warning, which the client retries a few times before it gives up (RFC 5746,
// section 4.4).
TEST_F(LegacyPeers, GnuTlsRenegotiatesWhereAllowedAndHearsOfARefusal) {
  for (const int tickets : {0, 1}) {
    for (const bool allowed : {true, false}) {
      SCOPED_TRACE(Format("%d tickets, allowed %d", tickets, allowed));
      TScSecurityOptions options = Only(pki_.Server(), spTls12);
      options.SessionTicketCount = tickets;
      options.AllowRenegotiation = allowed;
      const TLoopbackServer ours = Serve(options, std::string(kReply));
      // TLS 1.3 has no renegotiation, so the priority string leaves it out.
      TChildProcess client(
          {{"gnutls-cli", "--rehandshake", "--priority", "NORMAL:-VERS-TLS1.3", "--x509cafile",
            pki_.Root.CertificateFile, "-p", std::to_string(ours.Port()), "localhost"},
           "gnutls-bin"});
      client.Write(kRequest);
      client.WaitForOutput(allowed ? kReply : "No renegotiation is allowed");
      // Waiting for the exit also means that the output searched below is complete.
      if (!allowed) {
        EXPECT_NE(client.Wait(), 0);
      }
      EXPECT_EQ(client.Output().find("ReHandshake was completed") != std::string::npos, allowed)
          << client.Output();
    }
  }
}

}  // namespace
}  // namespace xelvantis::test
