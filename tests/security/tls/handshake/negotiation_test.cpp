// What our client and our server agree on.

#include <gmock/gmock.h>

#include "security/core/fails_with.h"
#include "security/tls/handshake/handshake_layer.h"
#include "security/tls/memory_end.h"
#include "security/tls/test_pki.h"

namespace xelvantis::test {
namespace {

// Joins a client and a server in memory and checks what they settle on, or with which error and
// alert they fail. The fixture holds usable options for both ends; a test changes them or a copy,
// often narrowing them with Only, and then builds a TMemoryPair, so changes have to come before
// the pair. Run carries the flights across and can hand each to a callback, where flight 0 is the
// ClientHello and flight 1 the server's answer. SaveSession and Resumes work together: the first
// leaves a session in the client's options, and the second tells whether a new pair resumed it.
class Negotiation : public testing::Test {
 protected:
  // Runs a handshake and has the client offer its session from then on.
  void SaveSession() {
    server_.SessionTicketCount = 1;
    TMemoryPair pair(client_, server_);
    // A failed ASSERT leaves only this helper, so the calling test goes on, without a new session.
    ASSERT_TRUE(pair.Run());
    client_.SavedSession = pair.Client.Session();
  }

  static bool Resumes(const TScSecurityOptions& client, const TScSecurityOptions& server) {
    TMemoryPair pair(client, server);
    // A session that is turned down must cost only the shortcut: the full handshake still has to
    // succeed and carry data.
    EXPECT_TRUE(pair.Run() && pair.CarriesData());
    // Holds for resumed handshakes too, so resumption can't hide a missing client certificate.
    EXPECT_EQ(pair.Server.Session().PeerCertificate != nullptr, server.RequestClientCertificate);
    return pair.Client.Session().Abbreviated;
  }

  // Must stay ahead of the two options, whose initializers call it; members are initialized in the
  // order of declaration.
  TTestPki pki_;
  TScSecurityOptions client_ = pki_.Client();
  TScSecurityOptions server_ = pki_.Server();
};

TEST_F(Negotiation, TheClientsFirstSuiteThatTheCertificateCanServeWins) {
  client_.CipherSuites = {caAnon_AES_128_CBC_SHA, caECDHE_RSA_AES_128_GCM_SHA256,
                          caECDHE_ECDSA_AES_256_GCM_SHA384, caECDHE_ECDSA_AES_128_GCM_SHA256};
  // The server's list is the client's reversed, which tells the two orders apart: by the server's
  // preference AES-128 with ECDSA would win.
  server_.CipherSuites.assign(client_.CipherSuites.rbegin(), client_.CipherSuites.rend());
  TMemoryPair pair(Only(client_, spTls12), server_);
  ASSERT_TRUE(pair.Run());
  // The anonymous suite and the RSA one come earlier in the client's list but are passed over, and
  // the third entry is the first that fits the server's ECDSA certificate.
  EXPECT_EQ(pair.Server.Session().CipherAlgorithm, caECDHE_ECDSA_AES_256_GCM_SHA384);
}

TEST_F(Negotiation, OptionsThatCannotBeMetFailTheHandshake) {
  using TChange = void (*)(TScSecurityOptions & client, TScSecurityOptions & server);
  // Each change is a lambda without captures, as it must convert to a plain function pointer, and
  // it gets the client first and the server second.
  const std::tuple<TChange, TScAlertDescription, TScErrorCode> cases[] = {
      {[](auto& c, auto&) { c = Only(c, spTls11, caRSA_AES_128_CBC_SHA); }, adProtocolVersion,
       seNotAgreeOnProtocol},
      {[](auto& c, auto&) { c = Only(c, spTls12, caRSA_AES_128_CBC_SHA); }, adHandshakeFailure,
       seVerifyEncAlgFailed},
      // No group in common (RFC 8446, section 4.1.1).
      {[](auto&, auto& s) { s.KeyShareGroups = {kex_sect163k1}; }, adHandshakeFailure,
       seVerifyKeyExAlgFailed},
      {[](auto&, auto& s) { s.Compression = csRequired; }, adHandshakeFailure,
       seVerifyCompressAlgFailed},
      {[](auto& c, auto& s) {
         // TLS 1.3 has no use for this extension, so the version is held at 1.2, where its absence
         // matters.
         c = Only(c, spTls12);
         c.ClientHelloExtensions.template Remove<TTLSExtendedMasterSecretExtension>();
         s.ExtendedMasterSecretMode = emsmRequire;
       },
       adHandshakeFailure, seExtendedMasterSecretModeRequired},
      {[](auto&, auto& s) {
         // Cancels only if the name is the one the client sent, so the case also shows that the
         // extensions are parsed before the callback runs.
         s.OnClientHello = [](const THandshakeLayer& layer, bool& cancel) {
           const auto* names = layer.ClientHelloExtensions().Find<TTLSServerNameExtension>();
           cancel = names->ServerNames[0] == "localhost";
         };
       },
       adHandshakeFailure, seSSLNegotiationCommandFailed},
      {[](auto&, auto& s) {
         s.RequestClientCertificate = true;
         // The callback adds its error whatever it is given, so the refusal comes from the
         // application and not from the chain.
         s.OnValidateCertificate = [](auto*, auto&, auto& errors) { errors.Add(csOtherError); };
       },
       adBadCertificate, seCertificateNotValid}};
  for (const auto& [change, alert, error] : cases) {
    // Fresh copies keep one case's change out of the next.
    TScSecurityOptions client = client_, server = server_;
    change(client, server);
    TMemoryPair pair(client, server);
    EXPECT_FALSE(pair.Run());
    EXPECT_EQ(pair.Server.Error, error);
    EXPECT_EQ(pair.Server.Alert, alert);
    // The client hears of each failure, and under TLS 1.3 of a refused certificate too, since
    // there every alert that ends a handshake is fatal (RFC 8446, section 6.2).
    EXPECT_EQ(pair.Client.Error, seFailureAlert);
    EXPECT_FALSE(pair.Client.Established());
  }
  // Required compression stops the client while its end is being built, so this check needs no
  // server.
  client_.Compression = csRequired;
  EXPECT_FAILS_WITH(TMemoryEnd{client_}, seVerifyCompressAlgFailed);
}

// Their PRF and MACs are those of TLS 1.2 (RFC 5246, appendix A.5).
TEST_F(Negotiation, CbcSuitesWithSha2ComeOnlyWithTls12) {
  // Each suite is paired with the kind of key that its server certificate must have.
  const std::pair<TScSSLCipherAlgorithm, std::string> cases[] = {
      {caRSA_AES_128_CBC_SHA256, "RSA"},
      {caDHE_RSA_AES_256_CBC_SHA256, "RSA"},
      {caECDHE_RSA_AES_256_CBC_SHA384, "RSA"},
      {caECDHE_ECDSA_AES_128_CBC_SHA256, "P-256"}};
  for (const auto& [offered, key] : cases) {
    const TScSSLCipherAlgorithm suite = offered;  // a lambda of Clang 14 can't capture a binding
    SCOPED_TRACE(suite);
    const TScSecurityOptions server = Only(pki_.Server(key), spTls12, suite);
    EXPECT_TRUE(TMemoryPair(Only(client_, spTls12, suite), server).Run());
    for (const TScSSLProtocol older : {spTls1, spTls11}) {
      // Offered with the older version alone, the suite is refused by the client itself, before
      // any hello is sent.
      EXPECT_FAILS_WITH(TMemoryEnd{Only(client_, older, suite)}, seInvalidCipherAlgorithm);
      TScSecurityOptions client = Only(client_, spTls12, suite);
      // With TLS 1.2 also enabled the client may offer the suite, so now the server, held to the
      // older version, has to turn it down.
      client.Protocols = {older, spTls12};
      TMemoryPair pair(client, Only(server, older, suite));
      EXPECT_FALSE(pair.Run());
      EXPECT_EQ(pair.Server.Alert, adHandshakeFailure);
      EXPECT_EQ(pair.Server.Error, seVerifyEncAlgFailed);
    }
  }
}

// A client of TLS 1.2 that names no signature schemes takes only SHA-1 (RFC 5246, section
// 7.4.1.4.1), and one that names no curve gets none.
TEST_F(Negotiation, AClientThatNamesNoSchemesOrCurvesGetsOnlyWhatItCanCheck) {
  // Record header 5, handshake header 4, curve type 1, curve 2, point length 1 and point 32 bytes
  // make 45.
  constexpr size_t kSchemeAt = 45;  // In a ServerKeyExchange over x25519.
  TScSecurityOptions client = Only(client_, spTls12);
  client.CipherSuites = {caECDHE_RSA_AES_128_GCM_SHA256, caRSA_AES_128_GCM_SHA256};
  client.ClientHelloExtensions.Remove<TTLSSignatureAlgorithmsExtension>();
  TScSecurityOptions server = Only(pki_.Server("RSA"), spTls12);
  server.CipherSuites = client.CipherSuites;
  for (const bool allowed : {false, true}) {
    server.AllowSha1Signatures = allowed;
    TMemoryPair pair(client, server);
    uint16_t scheme = 0;
    ASSERT_TRUE(pair.Run([&](int flight, TRecords& records) {
      // With ECDHE the flight has four records: ServerHello, Certificate, ServerKeyExchange and
      // ServerHelloDone, so the third holds the signature. An RSA key exchange leaves out the
      // ServerKeyExchange, which makes three, and `scheme` stays 0.
      if (flight == 1 && records.size() > 3) scheme = LoadBE<uint16_t>(&records[2][kSchemeAt]);
    }));
    // Without leave to sign with SHA-1 the server can't sign a key exchange for this client, and
    // so falls back to the suite that needs no signature.
    EXPECT_EQ(pair.Server.Session().CipherAlgorithm,
              allowed ? caECDHE_RSA_AES_128_GCM_SHA256 : caRSA_AES_128_GCM_SHA256);
    EXPECT_EQ(scheme, allowed ? 0x0201 : 0);
  }

  // This client offers ECDHE alone and names its schemes again, so the missing curves are the only
  // obstacle.
  TMemoryPair pair(Only(client_, spTls12, caECDHE_RSA_AES_128_GCM_SHA256), server);
  EXPECT_FALSE(pair.Run([](int flight, TRecords& records) {
    if (flight != 0) return;
    // The hello is parsed, cut and written back on its way. The two ends then hold different
    // transcripts, but the server gives up at the choice of a suite, before a Finished could
    // reveal that.
    THello hello(records[0]);
    hello.Extensions.Remove<TTLSSupportedGroupsExtension>();
    records[0] = hello.Record(ebClientHello);
  }));
  EXPECT_EQ(pair.Server.Error, seVerifyEncAlgFailed);
}

TEST_F(Negotiation, TheHelloOffersWhatItsSuitesAndHostNeed) {
  client_.Compression = csAllowed;
  const THello usual(TMemoryEnd(client_).Take()[0]);
  // A hello that offers TLS 1.3 still carries the number of TLS 1.2 here and lists its real
  // versions in an extension.
  EXPECT_EQ(usual.Version, 0x0303);
  // Allowing compression doesn't make the client offer any: null is the single method listed.
  EXPECT_EQ(usual.Compression, TBytes{0});
  EXPECT_EQ(usual.SessionId.size(), 32);
  EXPECT_EQ(usual.Extensions.Find<TTLSSupportedGroupsExtension>()->Groups.size(), 16);

  // With nothing older enabled, only the groups of TLS 1.3 (RFC 8446, section 4.2.7).
  const THello tls13(TMemoryEnd(Only(client_, spTls13)).Take()[0]);
  EXPECT_EQ(tls13.Extensions.Find<TTLSSupportedGroupsExtension>()->Groups,
            (std::vector{kex_x25519, kex_secp384r1, kex_secp256r1, kex_secp521r1, kex_ffDHE2048,
                         kex_ffDHE3072, kex_ffDHE4096, kex_ffDHE6144, kex_ffDHE8192}));

  client_.HostName = "127.0.0.1";
  const THello rsa(TMemoryEnd(Only(client_, spTls12, caRSA_AES_128_CBC_SHA)).Take()[0]);
  // An IP address as the host leaves out the server name, an RSA key exchange the curves and point
  // formats, and a hello for TLS 1.2 alone the version list and key shares.
  for (const uint16_t type : {0, 10, 11, 43, 51})
    EXPECT_FALSE(rsa.Extensions.HasType(type)) << type;

  // A group list set by the caller also steers the key share, which must be for a group on that
  // list.
  client_.ClientHelloExtensions.FindOrAdd<TTLSSupportedGroupsExtension>().Add(kex_secp384r1);
  const THello own(TMemoryEnd(client_).Take()[0]);
  EXPECT_EQ(own.Extensions.Find<TTLSKeyShareExtension>()->Entries.at(0).Group, kex_secp384r1);
}

// RFC 8422, section 5.2.
TEST_F(Negotiation, TheServerSaysWhichPointsItTakesWhenItChoosesAnEccSuite) {
  const std::tuple<TScSSLProtocol, TScSSLCipherAlgorithm, std::string, bool> cases[] = {
      {spTls12, caECDHE_RSA_AES_128_GCM_SHA256, "RSA", true},
      {spTls12, caRSA_AES_128_GCM_SHA256, "RSA", false},
      {spTls13, caAES_128_GCM_SHA256, "RSA", false}};
  for (const auto& [version, suite, key, echoed] : cases) {
    const TScSSLProtocol protocol = version;  // a lambda of Clang 14 can't capture a binding
    SCOPED_TRACE(suite);
    TScSecurityOptions client = client_;
    // The client offers all three suites each time, so the server's options alone decide which one
    // is used.
    client.CipherSuites = {caAES_128_GCM_SHA256, caECDHE_RSA_AES_128_GCM_SHA256,
                           caRSA_AES_128_GCM_SHA256};
    TMemoryPair pair(client, Only(pki_.Server(key), protocol, suite));
    std::optional<THello> hello;
    EXPECT_TRUE(pair.Run([&](int flight, TRecords& records) {
      // The parser is told which kind of ServerHello to expect, because the key share in a TLS 1.3
      // one has another layout than in a ClientHello.
      if (flight == 1)
        hello.emplace(records[0], protocol == spTls13 ? ebTls13ServerHello : ebServerHello);
    }));
    EXPECT_EQ(hello->Extensions.Has<TTLSEllipticCurvePointFormatsExtension>(), echoed);
  }
}

TEST_F(Negotiation, TheServerReadsWhatOnlySomeClientsOffer) {
  // A reference, so what is added here goes into the options from which the pair is built below.
  TTLSHelloExtensions& offer = client_.ClientHelloExtensions;
  offer.Add(TTLSGreaseExtension{});
  offer.FindOrAdd<TTLSPostHandshakeAuthExtension>();
  offer.FindOrAdd<TTLSSignatureAlgorithmsCertExtension>().Schemes = {ssEd25519,
                                                                     ssRSA_PSS_RSAE_SHA256};
  bool post_handshake_auth = false;
  TScSSLSignatureSchemes certificate_schemes;
  int unknown = 0;
  // The callback stores into locals of this test, which works because it runs inside pair.Run.
  server_.OnClientHello = [&](const THandshakeLayer& layer, bool&) {
    const TTLSHelloExtensions& received = layer.ClientHelloExtensions();
    post_handshake_auth = received.Find<TTLSPostHandshakeAuthExtension>() != nullptr;
    certificate_schemes = received.Find<TTLSSignatureAlgorithmsCertExtension>()->Schemes;
    // A yes or no stored as a number: several unknown extensions would still give 1.
    unknown = received.Find<TTLSUnknownExtension>() != nullptr;
  };
  TMemoryPair pair(client_, server_);
  ASSERT_TRUE(pair.Run());
  EXPECT_TRUE(post_handshake_auth);
  EXPECT_EQ(certificate_schemes, (TScSSLSignatureSchemes{ssEd25519, ssRSA_PSS_RSAE_SHA256}));
  EXPECT_EQ(unknown, 1);  // A GREASE value is one that nobody knows.
}

TEST_F(Negotiation, MessagesMayBeCutAnywhereAndWarningsAreIgnored) {
  for (const TScSSLProtocol protocol : {spTls12, spTls13}) {
    TMemoryPair pair(client_, Only(server_, protocol));
    EXPECT_TRUE(pair.Run([](int flight, TRecords& records) {
      // Only the first flight of each side is recut, as its first record, the hello, is still in
      // plaintext.
      if (flight > 1) return;
      TRecords pieces = {MakeRecord(ctAlert, TBytes{alWarning, adUnrecognizedName})};
      // Each byte of the hello gets a record of its own, behind the warning, so a hello of 200
      // bytes arrives as 200 handshake records.
      for (const uint8_t byte : BodyOf(records[0]))
        pieces.push_back(MakeRecord(ctHandshake, {&byte, 1}));
      // The remaining records follow unchanged; under TLS 1.3 they are encrypted and couldn't be
      // cut without their keys.
      pieces.insert(pieces.end(), records.begin() + 1, records.end());
      records = pieces;
    }));
  }
}

TEST_F(Negotiation, RecordSizeLimitBindsWhatIsSentEvenInTheHandshake) {
  client_.ClientHelloExtensions.FindOrAdd<TTLSRecordSizeLimitExtension>().Limit = 64;
  // More than a TLS record can hold, so the client must stop at the protocol's own maximum of
  // 16384.
  server_.RecordSizeLimit = 65535;
  TMemoryPair pair(client_, server_);
  ASSERT_TRUE(pair.Run() && pair.CarriesData());
  // Each end is measured against the limit set by the other: the server sends at most 64 and the
  // client 16384.
  for (const auto& [end, size] : {std::pair{&pair.Server, 64}, {&pair.Client, 16384}}) {
    // 20000 bytes exceed both limits, so the first record taken is a full one.
    end->Layer.TrySendApplicationData(Pattern(20000));
    EXPECT_EQ(BodyOf(end->Take()[0]).size(), size + TSymmetricAlgorithm::kTagSize);
  }
}

TEST_F(Negotiation, AnEmptyRecordFollowsOnlyACbcHandshake) {
  const std::tuple<TScSSLCipherAlgorithm, bool, TScContentType> cases[] = {
      {caECDHE_ECDSA_AES_128_CBC_SHA, false, ctApplicationData},
      {caECDHE_ECDSA_AES_128_CBC_SHA, true, ctHandshake},
      {caECDHE_ECDSA_AES_128_GCM_SHA256, false, ctHandshake}};
  for (const auto& [suite, disabled, last] : cases) {
    client_.DisableInsertEmptyFragment = disabled;
    TMemoryPair pair(Only(client_, spTls12, suite), Only(server_, spTls12, suite));
    // The flights are passed by hand, so that the client's last one can be looked at instead of
    // being delivered.
    pair.Server.Give(pair.Client.Take());
    pair.Client.Give(pair.Server.Take());
    // The first byte of a record is its content type. The flight ends with the Finished, a
    // handshake record, unless an empty application data record was put behind it.
    EXPECT_EQ(pair.Client.Take().back()[0], last);
  }
}

TEST_F(Negotiation, AnEmptyWritePassesUnderEveryKindOfCipher) {
  // A stream cipher, a block cipher and an AEAD, which each build a record of no data in their own
  // way.
  for (const auto& [protocol, suite] : {std::pair{spTls1, caRSA_RC4_128_SHA},
                                        {spTls1, caRSA_AES_128_CBC_SHA},
                                        {spTls12, caRSA_AES_128_GCM_SHA256}}) {
    TMemoryPair pair(Only(client_, protocol, suite), Only(pki_.Server("RSA"), protocol, suite));
    ASSERT_TRUE(pair.Run());
    ASSERT_TRUE(pair.Client.Layer.TrySendApplicationData({}));
    // Data sent afterwards arrives only if both ends counted the empty record, since the sequence
    // number enters the protection of the next.
    EXPECT_TRUE(pair.CarriesData()) << suite;
  }
}

TEST_F(Negotiation, ASessionIsResumedOnlyWhereItIsSafe) {
  for (const TScSSLProtocol protocol : {spTls12, spTls13}) {
    SCOPED_TRACE(protocol);
    // Without this the second pass would offer the TLS 1.2 session when it fetches a TLS 1.3 one.
    client_.SavedSession = {};
    server_.Protocols = {protocol};
    SaveSession();
    EXPECT_TRUE(Resumes(client_, server_));

    TScSecurityOptions client = client_, server = server_;
    pki_.AuthenticateClient(client, server);
    EXPECT_FALSE(Resumes(client, server)) << "past a request for a certificate";
    client = client_;
    client.HostName = "127.0.0.1";
    EXPECT_FALSE(Resumes(client, server_)) << "with another host";
    client = client_;
    // Flipping one bit inside the ticket, which has to be longer than 100 bytes, must send the
    // server back to a full handshake.
    client.SavedSession.Tickets[0].Ticket[100] ^= 1;
    EXPECT_FALSE(Resumes(client, server_)) << "with a changed ticket";
    client = client_;
    client.SavedSession.MasterSecret.clear();
    EXPECT_FALSE(Resumes(client, server_)) << "without its secret";
  }
  TScSecurityOptions server = server_;
  // client_ and server_ are still those of the TLS 1.3 pass. A server that takes only secp256r1
  // asks for a retry, after which the session must still be accepted.
  server.KeyShareGroups = {kex_secp256r1};
  EXPECT_TRUE(Resumes(client_, server)) << "after a retry";
  // The client now computes its binder from a wrong secret while the ticket itself stays intact.
  // This spoils the saved session for good, so it comes last.
  client_.SavedSession.MasterSecret[0] ^= 1;
  EXPECT_FALSE(Resumes(client_, server_)) << "with a wrong binder";
  EXPECT_FALSE(Resumes(client_, server)) << "with a wrong binder after a retry";
}

TEST_F(Negotiation, ATicketIsNoWayRoundTheServersSuites) {
  SaveSession();
  // Narrowed after the ticket was issued, so the handshake must fail rather than go on under the
  // session's old suite.
  server_.CipherSuites = {caCHACHA20_POLY1305_SHA256};
  TMemoryPair pair(client_, server_);
  EXPECT_FALSE(pair.Run());
  EXPECT_EQ(pair.Server.Error, seVerifyEncAlgFailed);
}

TEST_F(Negotiation, RenegotiationNeedsTheServersLeaveAndTheSecureForm) {
  // Renegotiation exists only up to TLS 1.2.
  client_.Protocols = {spTls12};
  TMemoryPair forbidden(client_, server_);
  ASSERT_TRUE(forbidden.Run());
  // The refusal is a warning, after which both carry on and the client asks no more.
  forbidden.Client.Layer.Renegotiate();
  forbidden.Server.Give(forbidden.Client.Take());
  const TRecords refusal = forbidden.Server.Take();
  // One record, the warning: the server neither starts a handshake nor closes the connection.
  ASSERT_THAT(refusal, testing::SizeIs(1));
  forbidden.Client.Give(refusal);
  EXPECT_TRUE(forbidden.Client.Established() && forbidden.Server.Established());
  EXPECT_TRUE(forbidden.CarriesData());
  // The client remembers the refusal, so a second attempt fails at once, without sending anything
  // to the server.
  EXPECT_FAILS_WITH(forbidden.Client.Layer.Renegotiate(), seRenegotiationDenied);

  // With leave given, the missing extension is the only reason left for the refusals below.
  server_.AllowRenegotiation = true;
  client_.ClientHelloExtensions.Remove<TTLSRenegotiationIndicationExtension>();
  TMemoryPair insecure(client_, server_);
  ASSERT_TRUE(insecure.Run());
  // Neither end may start a renegotiation that isn't bound to the first handshake, yet the
  // connection stays usable.
  EXPECT_FAILS_WITH(insecure.Client.Layer.Renegotiate(), seRenegotiationDenied);
  EXPECT_FAILS_WITH(insecure.Server.Layer.Renegotiate(), seRenegotiationDenied);
  EXPECT_TRUE(insecure.CarriesData());
}

}  // namespace
}  // namespace xelvantis::test
