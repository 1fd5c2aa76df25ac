// Each case runs twice: our client with libssl's server, and our server with libssl's client.

#include <gmock/gmock.h>
#include <openssl/err.h>
#include <openssl/evp.h>

#include "runtime/text/text.h"
#include "security/core/fails_with.h"
#include "security/core/suites/cipher_suites.h"
#include "security/tls/memory_end.h"
#include "security/tls/openssl_peer.h"
#include "security/tls/protocol/key_exchange.h"
#include "security/tls/test_pki.h"

namespace xelvantis::test {
namespace {

// The parameter says which side is ours: true makes our code the server and libssl the client,
// false the reverse. Ours and Theirs both derive their role from it, so a test that builds its
// link from the two holds in either direction. Both draw on pki_, whose root is the one that
// libssl is given.
class WithOpenSsl : public testing::TestWithParam<bool> {
 protected:
  static bool WeServe() { return GetParam(); }

  // Only narrows the options to one protocol. The two CBC suites are added after that: GCM suites
  // start with TLS 1.2, while these also work in TLS 1.0 and 1.1. One needs an ECDSA key and the
  // other an RSA key, so both kinds of leaf are covered.
  TScSecurityOptions Ours(TScSSLProtocol protocol, const std::string& key = "P-256") {
    TScSecurityOptions options = Only(WeServe() ? pki_.Server(key) : pki_.Client(), protocol);
    options.CipherSuites.insert(options.CipherSuites.end(),
                                {caECDHE_ECDSA_AES_128_CBC_SHA, caECDHE_RSA_AES_128_CBC_SHA});
    return options;
  }

  // The role is negated, since libssl takes the side that we do not. `key` must fit the suites
  // that Ours offers, because this leaf is the server's certificate when we are the client.
  TOpenSslContext Theirs(TOpenSslSettings settings = {}, const std::string& key = "P-256") {
    return OpenSslContext(!WeServe(), pki_.Root, &pki_.Leaf(key), settings);
  }

  // The first call on a link also connects it; later calls test the connection as it stands, for
  // instance after a key change. An exception becomes a failure that shows libssl's errors, and
  // the test goes on.
  static void ExpectEcho(TOpenSslLink& link, size_t size = 100) {
    EXPECT_NO_THROW({
      if (!link.Ours.GetConnected()) link.Connect();
      EXPECT_TRUE(link.Echoes(size));
    }) << link.TheirErrors();
  }

  TTestPki pki_;
};

INSTANTIATE_TEST_SUITE_P(, WithOpenSsl, testing::Bool(),
                         [](const auto& info) { return info.param ? "AsServer" : "AsClient"; });

TEST_P(WithOpenSsl, EverySharedSuiteCarriesDataInEveryVersion) {
  std::vector<std::pair<TScSSLProtocol, TScSSLCipherAlgorithm>> tried;
  for (const TScSSLProtocol protocol : {spTls1, spTls11, spTls12, spTls13}) {
    for (const SSL_CIPHER* theirs : OpenSslSuites(protocol)) {
      const auto suite = TCipherSuites::CodeToCipherAlgorithm(SSL_CIPHER_get_protocol_id(theirs));
      const TKeyExchangeKind kind = KeyExchangeOf(suite);
      // A suite that we do not know comes back as caNone and is dropped before its definition is
      // looked up. Anonymous suites are tried only with us as the client.
      if (suite == caNone || !TCipherSuites::Definition(suite).Protocols.Has(protocol) ||
          (WeServe() && kind == kxAnonymous)) {
        continue;
      }
      SCOPED_TRACE(Format("%s, protocol %d", TCipherSuites::CipherAlgorithmToName(suite),
                          static_cast<int>(protocol)));
      // ECDHE_ECDSA needs an elliptic-curve key. The other kinds get RSA, including the TLS 1.3
      // suites, whose names do not fix the kind of key.
      const std::string key = kind == kxEcdheEcdsa ? "P-256" : "RSA";
      TOpenSslLink link(Only(Ours(protocol, key), protocol, suite), Theirs({}, key));
      // A TLS record holds at most 16384 bytes of plaintext, so 40000 bytes need at least three,
      // and the record sequence numbers must advance correctly on both sides.
      ExpectEcho(link, 40000);
      EXPECT_EQ(SSL_version(link.Theirs()), TScSSLVersionHelper::ToCode(protocol));
      tried.emplace_back(protocol, suite);
    }
  }
  // Every libssl 3 offers these under each version, whatever else its build leaves out.
  EXPECT_THAT(tried, testing::IsSupersetOf({std::pair{spTls1, caECDHE_RSA_AES_128_CBC_SHA},
                                            std::pair{spTls11, caECDHE_ECDSA_AES_256_CBC_SHA},
                                            std::pair{spTls12, caECDHE_RSA_AES_128_GCM_SHA256},
                                            std::pair{spTls12, caECDHE_ECDSA_AES_256_GCM_SHA384},
                                            std::pair{spTls13, caAES_128_GCM_SHA256},
                                            std::pair{spTls13, caAES_256_GCM_SHA384}}));
}

TEST_P(WithOpenSsl, EveryKindOfKeyAuthenticatesBothSides) {
  for (const std::string key :
       {"RSA", "RSA:1024", "RSA-PSS", "P-256", "P-384", "P-521", "ED25519"}) {
    for (const TScSSLProtocol protocol : {spTls1, spTls12, spTls13}) {
      // RSA-PSS and Ed25519 keys need a negotiated signature scheme, which TLS has only from
      // version 1.2 on.
      if (protocol < spTls12 && (key == "RSA-PSS" || key == "ED25519")) continue;
      SCOPED_TRACE(Format("%s, protocol %d", key, static_cast<int>(protocol)));
      TScSecurityOptions options = Ours(protocol, key);
      if (key == "RSA:1024") options.MinCertificateKeySecurity = 80;  // The peer's default floor.
      // Only one end is ours, and it may be the client or the server, so the same options are
      // passed for both.
      pki_.AuthenticateClient(options, options, key);
      // "Require" makes libssl's server fail a client that sends no certificate. As a client,
      // libssl needs only "Peer" to verify the server.
      TOpenSslLink link(options, Theirs({{"VerifyMode", WeServe() ? "Peer" : "Require"}}, key));
      ExpectEcho(link);
      EXPECT_NE(SSL_get0_peer_certificate(link.Theirs()), nullptr);
      // Theirs presents this leaf in either role, so one expectation serves both.
      EXPECT_EQ(link.Ours.GetSessionInfo().value().PeerCertificate->GetRawData(),
                pki_.Leaf(key).Certificate->GetRawData());
    }
  }
}

TEST_P(WithOpenSsl, EveryGroupAgreesIfNeedBeAfterARetry) {
  const std::tuple<TScSSLProtocol, TScKExNamedGroupType, std::string> cases[] = {
      {spTls13, kex_secp256r1, "P-256"},     {spTls13, kex_secp384r1, "P-384"},
      {spTls13, kex_secp521r1, "P-521"},     {spTls13, kex_ffDHE2048, "ffdhe2048"},
      {spTls13, kex_ffDHE3072, "ffdhe3072"}, {spTls12, kex_secp521r1, "P-521"},
      {spTls12, kex_secp256k1, "secp256k1"}, {spTls12, kex_sect283k1, "sect283k1"}};
  for (const auto& [protocol, group, name] : cases) {
    SCOPED_TRACE(name);
    // In TLS 1.2 a client's group list also limits the curve of an ECDSA certificate. With an RSA
    // leaf, the groups under test affect the key exchange alone.
    TScSecurityOptions options = Ours(protocol, "RSA");
    // With a single group here, agreement on any other is a failure. When we serve TLS 1.3, libssl
    // lists X448 first and sends its share for that, so our server has to ask for a second hello
    // with the group under test.
    options.KeyShareGroups = {group};
    // A client's first share is for a group that the server does not take.
    TOpenSslLink link(options, Theirs({{"Groups", WeServe() ? "X448:" + name : name}}, "RSA"));
    ExpectEcho(link);
    // The P names are turned into the SEC names: "P-384" loses its first two characters and
    // becomes "secp" + "384" + "r1", which is secp384r1. The other names are compared as they
    // stand, without regard to case.
    EXPECT_STRCASEEQ(SSL_group_to_name(link.Theirs(), SSL_get_negotiated_group(link.Theirs())),
                     name[0] == 'P' ? ("secp" + name.substr(2) + "r1").c_str() : name.c_str());
  }
}

TEST_P(WithOpenSsl, SessionsAreResumed) {
  // The third case makes libssl use tickets as a client, and do without them as a server, which
  // leaves the session ID to resume by. The last one fixes a SHA-384 suite, because a TLS 1.3
  // session can be resumed only with a suite of the same hash.
  const std::tuple<TScSSLProtocol, TOpenSslSettings> cases[] = {
      {spTls1, {}},
      {spTls12, {}},
      {spTls12, {{"Options", WeServe() ? "SessionTicket" : "-SessionTicket"}}},
      {spTls13, {}},
      {spTls13, {{"Ciphersuites", "TLS_AES_256_GCM_SHA384"}}}};
  for (const auto& [protocol, settings] : cases) {
    SCOPED_TRACE(protocol);
    TScSecurityOptions options = Ours(protocol);
    options.SessionTicketCount = 2;
    // libssl keeps its session cache and ticket keys in the context, so all three connections must
    // share one. With a new context for each, its server could not recognise the earlier session.
    const TOpenSslContext context = Theirs(settings);
    std::shared_ptr<SSL_SESSION> theirs;
    // The first connection is a full handshake, the second resumes it, and the third resumes from
    // what the second left behind, so a resumed session must itself be resumable.
    for (const bool resumed : {false, true, true}) {
      TOpenSslLink link(options, context);
      // In the first round `theirs` is still null, which leaves libssl's client with no session to
      // offer.
      if (WeServe()) SSL_set_session(link.Theirs(), theirs.get());
      ExpectEcho(link);
      // The session is taken after the echo, because a TLS 1.3 server sends its tickets after the
      // handshake, and the client must have read one before there is anything to resume.
      options.SavedSession = link.Ours.GetSessionInfo().value();
      EXPECT_EQ(options.SavedSession.Abbreviated, resumed);
      EXPECT_EQ(SSL_session_reused(link.Theirs()), resumed);
      // SSL_get1_session adds a reference, which the shared pointer gives back through
      // SSL_SESSION_free. The session thus outlives the link, which ends with this round.
      theirs.reset(SSL_get1_session(link.Theirs()), SSL_SESSION_free);
      // libssl treats a session as bad and removes it from its cache if the connection is freed
      // without a shutdown. The next round could then not resume it.
      SSL_shutdown(link.Theirs());
    }
  }
}

// The second hello keeps the ticket, with a binder over the retry (RFC 8446, section 4.1.2).
TEST_P(WithOpenSsl, ASessionIsResumedAfterARetry) {
  TScSecurityOptions options = Ours(spTls13);
  options.SessionTicketCount = 1;
  options.KeyShareGroups = {kex_secp384r1};
  // libssl's client sends its share for X25519, the head of its list. Our server has only P-384 in
  // KeyShareGroups, so it must answer with a retry, on the first connection and on the resumed
  // one.
  const TOpenSslContext context = Theirs({{"Groups", WeServe() ? "X25519:P-384" : "P-384"}});
  TOpenSslLink first(options, context);
  ExpectEcho(first);

  options.SavedSession = first.Ours.GetSessionInfo().value();
  TOpenSslLink second(options, context);
  // SSL_get_session adds no reference of its own, so `first` has to be alive here. It also stays
  // open, so libssl has not dropped its session.
  if (WeServe()) SSL_set_session(second.Theirs(), SSL_get_session(first.Theirs()));
  ExpectEcho(second);
  EXPECT_TRUE(SSL_session_reused(second.Theirs()));
  EXPECT_TRUE(second.Ours.GetSessionInfo().value().Abbreviated);
}

TEST_P(WithOpenSsl, EitherSideUpdatesTheKeys) {
  TOpenSslLink link(Ours(spTls13), Theirs());
  ExpectEcho(link);
  // REQUESTED obliges us to answer with an update of our own, so the keys change in both
  // directions. NOT_REQUESTED changes only the keys with which libssl sends.
  for (const int kind : {SSL_KEY_UPDATE_REQUESTED, SSL_KEY_UPDATE_NOT_REQUESTED}) {
    link.Ours.Renegotiate();
    ExpectEcho(link);
    // This only schedules the update, which goes out with libssl's next output. The first echo
    // carries it, and the second shows that both ends still agree on the keys afterwards.
    ASSERT_EQ(SSL_key_update(link.Theirs(), kind), 1);
    ExpectEcho(link);
    ExpectEcho(link);
  }
}

TEST_P(WithOpenSsl, EitherSideRenegotiates) {
  TScSecurityOptions options = Ours(spTls12);
  options.AllowRenegotiation = true;
  options.SessionTicketCount = 1;
  // libssl's server refuses a renegotiation that the client starts unless this option is set.
  TOpenSslLink link(options, Theirs({{"Options", "ClientRenegotiation"}}));
  ExpectEcho(link);
  // The starting side alternates and each has two turns, so a renegotiation is also tried on keys
  // that came from an earlier one, begun by the other end.
  for (const bool we_start : {true, false, true, false}) {
    // Resumption in TLS 1.2 keeps the master secret, so a changed one shows that a full handshake
    // took place.
    const TSecretBytes before = link.Ours.GetSessionInfo().value().MasterSecret;
    if (we_start) {
      link.Ours.Renegotiate();
    } else {
      // SSL_renegotiate only marks the connection. SSL_do_handshake then writes the first message:
      // a hello request from a server, a client hello from a client.
      SSL_renegotiate(link.Theirs());
      SSL_do_handshake(link.Theirs());
    }
    // Our client's next write drives its own request; every other needs us to read.
    if (!we_start || WeServe()) link.Drain();
    ExpectEcho(link);
    EXPECT_NE(link.Ours.GetSessionInfo().value().MasterSecret, before);
  }
}

TEST_P(WithOpenSsl, MaxFragmentLengthLimitsRecords) {
  for (const TScSSLProtocol protocol : {spTls12, spTls13}) {
    TScSecurityOptions options = Ours(protocol, "RSA");
    options.ClientHelloExtensions.FindOrAdd<TTLSMaxFragmentLengthExtension>().Length = mfl512;
    TOpenSslLink link(options, Theirs({}, "RSA"));
    // It is the client that asks for the limit, so libssl has to do so when we serve.
    if (WeServe())
      SSL_set_tlsext_max_fragment_length(link.Theirs(), TLSEXT_max_fragment_length_512);
    // At 512 bytes a record, 5000 bytes need at least ten.
    ExpectEcho(link, 5000);
    EXPECT_EQ(SSL_SESSION_get_max_fragment_length(SSL_get_session(link.Theirs())), mfl512);
  }
}

// A certificate of 150 kB passes under the usual bound, and fails under a lower one.
TEST_P(WithOpenSsl, ACertificateListMayBeAsLongAsItsBound) {
  // Two hex digits make one byte, so 300000 of them add 150000 bytes to the certificate.
  const std::string filler = "1.2.3.4 = ASN1:FORMAT:HEX,OCTETSTRING:" + std::string(300000, 'A');
  const TIssuedCertificate long_one =
      pki_.Factory.Issue(pki_.Root, {.Extensions = {"subjectAltName = DNS:localhost", filler}});
  for (const TScSSLProtocol protocol : {spTls12, spTls13}) {
    // The bounds are 262144 and 102400 bytes, one on each side of the certificate's 150000 or so.
    for (const size_t bound : {size_t{256} << 10, size_t{100} << 10}) {
      SCOPED_TRACE(Format("protocol %d, bound %d", static_cast<int>(protocol), bound));
      TScSecurityOptions options = Ours(protocol);
      options.MaxCertificateListLength = bound;
      // A client sends its certificate only when asked. Without the request, our server would
      // never receive the long list.
      options.RequestClientCertificate = WeServe();
      TOpenSslLink link(options, OpenSslContext(!WeServe(), pki_.Root, &long_one));
      if (bound > 150000) {
        ExpectEcho(link);
      } else {
        // We are the end that refuses. Finding the decode error in libssl's queue shows that our
        // alert also reached it.
        EXPECT_FAILS_WITH(link.Connect(), seInvalidMessageLength);
        EXPECT_THAT(link.TheirErrors(), testing::HasSubstr("decode error"));
      }
    }
  }
}

TEST(CipherSuites, HaveTheCodesAndSizesThatOpenSslKnows) {
  std::vector<TScSSLCipherAlgorithm> checked;
  for (const SSL_CIPHER* theirs : OpenSslSuites()) {
    const uint16_t code = SSL_CIPHER_get_protocol_id(theirs);
    const auto suite = TCipherSuites::CodeToCipherAlgorithm(code);
    if (suite == caNone) continue;
    const std::string name = SSL_CIPHER_standard_name(theirs);
    SCOPED_TRACE(name);
    checked.push_back(suite);
    // Our names lack the DH of the anonymous suites: TLS_DH_anon_WITH_AES_128_CBC_SHA is looked up
    // as TLS_anon_WITH_AES_128_CBC_SHA.
    EXPECT_EQ(TCipherSuites::NameToCipherAlgorithm(ReplaceAll(name, "DH_anon", "anon")), suite);
    TBytes written(2);
    TCipherSuites::WriteCipherCode(suite, written);
    // The code is in network byte order, so 0x1301 must be written as 0x13, 0x01.
    EXPECT_EQ(LoadBE<uint16_t>(written.data()), code);

    const TCipherDefinition& definition = TCipherSuites::Definition(suite);
    int key_bits = 0;
    // The bits of the algorithm's key come through the pointer. The return value counts the secret
    // bits, and is not used.
    SSL_CIPHER_get_bits(theirs, &key_bits);
    EXPECT_EQ(definition.KeyLength * 8, key_bits);
    // This holds while GCM is the only AEAD mode that we share with libssl. A shared CCM or
    // ChaCha20 suite would need a wider condition.
    EXPECT_EQ(definition.Mode == cmGCM, SSL_CIPHER_is_aead(theirs) == 1);
    EXPECT_EQ(definition.HashAlgorithm == haSHA2_384,
              EVP_MD_get_type(SSL_CIPHER_get_handshake_digest(theirs)) == NID_sha384);
    // libssl names the version in which a suite first appeared. One from before TLS 1.2 must be
    // allowed in TLS 1.1, one from TLS 1.2 must not, and the TLS 1.3 suites must be exactly those
    // that we allow there.
    const std::string_view since = SSL_CIPHER_get_version(theirs);
    EXPECT_EQ(definition.Protocols.Has(spTls13), since == "TLSv1.3");
    EXPECT_EQ(definition.Protocols.Has(spTls11), since != "TLSv1.2" && since != "TLSv1.3");
  }
  // Every libssl 3 has these, whatever else its build leaves out.
  EXPECT_THAT(checked, testing::IsSupersetOf(
                           {caAES_128_GCM_SHA256, caAES_256_GCM_SHA384,
                            caECDHE_RSA_AES_128_GCM_SHA256, caECDHE_RSA_AES_256_GCM_SHA384,
                            caECDHE_ECDSA_AES_128_GCM_SHA256, caECDHE_ECDSA_AES_256_GCM_SHA384}));
}

// libssl knows X448, which we do not. A client that names no curve that we know gets a suite that
// needs none, and then no ECDHE at all.
TEST(OpenSslClient, GetsAnEcdheSuiteOnlyOnACurveThatItNamed) {
  TTestPki pki;
  TScSecurityOptions options = Only(pki.Server("RSA"), spTls12);
  // Both sides list the ECDHE suite first, so the plain RSA suite is chosen only when ECDHE is
  // ruled out for want of a curve.
  options.CipherSuites = {caECDHE_RSA_AES_128_GCM_SHA256, caRSA_AES_128_GCM_SHA256};
  const std::tuple<std::string, TScSSLCipherAlgorithm, int> cases[] = {
      {"X448", caRSA_AES_128_GCM_SHA256, NID_undef},
      {"X448:P-384", caECDHE_RSA_AES_128_GCM_SHA256, NID_secp384r1}};
  for (const auto& [groups, suite, curve] : cases) {
    SCOPED_TRACE(groups);
    TOpenSslLink link(
        options, OpenSslContext(/*server=*/false, pki.Root, nullptr,
                                {{"Groups", groups},
                                 {"CipherString",
                                  "ECDHE-RSA-AES128-GCM-SHA256:AES128-GCM-SHA256:@SECLEVEL=0"}}));
    link.Connect();
    ASSERT_TRUE(link.Echoes()) << link.TheirErrors();
    EXPECT_EQ(SSL_CIPHER_get_protocol_id(SSL_get_current_cipher(link.Theirs())),
              TCipherSuites::CipherAlgorithmToCode(suite));
    // RSA key exchange uses no group, so there is none to compare in that case.
    if (curve != NID_undef) {
      EXPECT_EQ(SSL_get_negotiated_group(link.Theirs()), curve);
    }
  }
  options.CipherSuites = {caECDHE_RSA_AES_128_GCM_SHA256};
  TOpenSslLink link(options,
                    OpenSslContext(/*server=*/false, pki.Root, nullptr, {{"Groups", "X448"}}));
  EXPECT_FAILS_WITH(link.Connect(), seVerifyEncAlgFailed);
}

// A client that takes only SHA-1 gets a signature over SHA-1 where the options allow it, and else
// no suite that needs one.
TEST(OpenSslClient, GetsASignatureOverSha1OnlyWhereTheOptionsAllowIt) {
  TTestPki pki;
  TScSecurityOptions options = Only(pki.Server("RSA"), spTls12, caECDHE_RSA_AES_128_GCM_SHA256);
  // At security level 1 and above libssl refuses SHA-1 signatures, so the client has to go down to
  // level 0 to offer one.
  const TOpenSslSettings sha1 = {{"SignatureAlgorithms", "RSA+SHA1"},
                                 {"CipherString", "ECDHE-RSA-AES128-GCM-SHA256:@SECLEVEL=0"}};
  TOpenSslLink refused(options, OpenSslContext(/*server=*/false, pki.Root, nullptr, sha1));
  // An ECDHE_RSA suite needs the server's signature over its key share. With no hash that both
  // sides accept, the only suite on offer drops out.
  EXPECT_FAILS_WITH(refused.Connect(), seVerifyEncAlgFailed);

  options.AllowSha1Signatures = true;
  TOpenSslLink link(options, OpenSslContext(/*server=*/false, pki.Root, nullptr, sha1));
  link.Connect();
  ASSERT_TRUE(link.Echoes()) << link.TheirErrors();
  int digest = NID_undef;
  SSL_get_peer_signature_nid(link.Theirs(), &digest);
  EXPECT_EQ(digest, NID_sha1);
}

// The description of the alert with which libssl's server answers `record`, or nothing.
std::optional<int> OpenSslAnswer(const TOpenSslContext& context, const TBytes& record) {
  const TOpenSsl ssl(SSL_new(context.get()), SSL_free);
  BIO* incoming = BIO_new(BIO_s_mem());
  BIO* outgoing = BIO_new(BIO_s_mem());
  // The connection now owns both BIOs, and SSL_free releases them. `outgoing` may be read only
  // while `ssl` lives.
  SSL_set_bio(ssl.get(), incoming, outgoing);
  SSL_set_accept_state(ssl.get());
  BIO_write(incoming, record.data(), static_cast<int>(record.size()));
  // The result is ignored, as the handshake cannot finish on this input. What matters is what
  // libssl has written.
  SSL_do_handshake(ssl.get());
  // The error queue belongs to the thread, so entries left here would turn up in a later check of
  // libssl's errors.
  ERR_clear_error();
  char* data = nullptr;
  const long size = BIO_get_mem_data(outgoing, &data);
  for (TByteView rest = AsBytes(std::string_view(data, size));
       rest.size() > TRecordMessageInfo::kHeaderSize;) {
    const TRecordMessageInfo header = TRecordMessageInfo::ReadHeader(rest);
    // An alert's body is its level and then its description, hence the second byte after the
    // header.
    if (header.ContentType == ctAlert) return rest[TRecordMessageInfo::kHeaderSize + 1];
    // The step is cut to what is left, because subspan must not start beyond the end.
    rest =
        rest.subspan(std::min(rest.size(), TRecordMessageInfo::kHeaderSize + header.RecordLength));
  }
  return std::nullopt;
}

// A hello may name one host, in ASCII (RFC 6066, section 3). libssl passes a control character
// other than NUL, and refuses the rest as we do.
TEST(OpenSslServer, RefusesAServerNameAsWeDo) {
  TTestPki pki;
  const TOpenSslContext theirs = OpenSslContext(/*server=*/true, pki.Root, &pki.Leaf());
  // Each case starts from a real hello of our client and replaces only the names, so nothing else
  // can cause the alert.
  const TBytes usual = TMemoryEnd(pki.Client()).Take()[0];
  const std::tuple<std::vector<std::string>, std::optional<int>, std::optional<int>> cases[] = {
      {{"localhost"}, {}, {}},
      {{"a.example", "b.example"}, adDecodeError, adDecodeError},
      {{std::string("a\0b", 3)}, adUnrecognizedName, adUnrecognizedName},
      {{"a\tb"}, adUnrecognizedName, {}}};
  for (const auto& [names, alert, libssls] : cases) {
    SCOPED_TRACE(testing::PrintToString(names));
    THello hello(usual);
    hello.Extensions.Find<TTLSServerNameExtension>()->ServerNames = names;
    const TBytes record = hello.Record(ebClientHello);
    TMemoryEnd ours(pki.Server());
    ours.Give({record});
    EXPECT_EQ(ours.Alert, alert);
    EXPECT_EQ(OpenSslAnswer(theirs, record), libssls);
  }
}

TEST(OpenSslServer, TakesFourWarningsInARowAndRefusesTheFifthAsWeDo) {
  TTestPki pki;
  const TOpenSslContext theirs = OpenSslContext(/*server=*/true, pki.Root, &pki.Leaf());
  // TLS 1.2 is fixed because TLS 1.3 pays no heed to the level of an alert, so a warning would not
  // be passed over there.
  const TBytes hello = TMemoryEnd(Only(pki.Client(), spTls12)).Take()[0];
  const TBytes warning = MakeRecord(ctAlert, TBytes{alWarning, adUnrecognizedName});
  for (const auto& [count, alert] :
       {std::pair{4, std::optional<int>()}, {5, adUnexpectedMessage}}) {
    SCOPED_TRACE(count);
    TRecords records(count, warning);
    records.insert(records.begin(), hello);
    TMemoryEnd ours(Only(pki.Server(), spTls12));
    ours.Give(records);
    EXPECT_EQ(ours.Alert, alert);
    TBytes bytes;
    for (const TBytes& record : records) Append(bytes, record);
    EXPECT_EQ(OpenSslAnswer(theirs, bytes), alert);
  }
}

TEST(OpenSslServer, GetsTheClientsCertificateAfterTheHandshakeAsOftenAsItAsks) {
  TTestPki pki;
  TScSecurityOptions options = pki.Client();
  pki.AuthenticateClient(options, options);
  options.ClientHelloExtensions.FindOrAdd<TTLSPostHandshakeAuthExtension>();
  TOpenSslLink link(options, OpenSslContext(/*server=*/true, pki.Root, &pki.Leaf(),
                                            {{"VerifyMode", "RequirePostHandshake"}}));
  link.Connect();
  ASSERT_TRUE(link.Echoes());
  EXPECT_STREQ(SSL_get_servername(link.Theirs(), TLSEXT_NAMETYPE_host_name), "localhost");
  // The handshake alone must not have asked for the certificate, or the checks in the loop would
  // prove nothing.
  EXPECT_EQ(SSL_get0_peer_certificate(link.Theirs()), nullptr);
  for (int i = 0; i < 2; ++i) {
    // This only schedules the request, and SSL_do_handshake writes it. It fails if the client did
    // not offer the post-handshake extension, which is why the options add it.
    ASSERT_EQ(SSL_verify_client_post_handshake(link.Theirs()), 1);
    SSL_do_handshake(link.Theirs());
    // The request and our reply travel in the same stream as the data, so two echoes go through
    // before the certificate is looked for.
    EXPECT_TRUE(link.Echoes() && link.Echoes()) << link.TheirErrors();
    EXPECT_NE(SSL_get0_peer_certificate(link.Theirs()), nullptr);
  }
}

TEST(OpenSslServer, ThatRefusesToRenegotiateStillGetsOurData) {
  TTestPki pki;
  // libssl's server is not given the ClientRenegotiation option here, so it declines our request
  // with a warning, and the connection must go on under the old keys.
  TOpenSslLink link(Only(pki.Client(), spTls12),
                    OpenSslContext(/*server=*/true, pki.Root, &pki.Leaf()));
  link.Connect();
  link.Ours.Renegotiate();
  EXPECT_TRUE(link.Echoes()) << link.TheirErrors();
}

// RFC 5746, section 4.4: a client that hears nothing would wait for its time-out.
TEST(OpenSslClient, HearsThatWeRefuseToRenegotiate) {
  TTestPki pki;
  // Unlike in EitherSideRenegotiates, AllowRenegotiation is not set for our server.
  TOpenSslLink link(Only(pki.Server(), spTls12), OpenSslContext(false, pki.Root, &pki.Leaf()));
  link.Connect();
  ASSERT_TRUE(link.Echoes());
  SSL_renegotiate(link.Theirs());
  SSL_do_handshake(link.Theirs());
  // libssl gives up on its request, and says so with a fatal alert.
  EXPECT_FAILS_WITH(link.Echoes(), seFailureAlert);
  EXPECT_THAT(link.TheirErrors(), testing::HasSubstr("no renegotiation"));
}

}  // namespace
}  // namespace xelvantis::test
