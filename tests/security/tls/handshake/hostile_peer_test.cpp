// Peers that lie. No real implementation does these things, so the peers are our own engine with
// its records changed on the way, or a scripted layer that holds the keys and skips messages.

#include <gmock/gmock.h>

#include <numeric>

#include "security/tls/handshake/handshake_layer.h"
#include "security/tls/memory_end.h"
#include "security/tls/protocol/key_derivation.h"
#include "security/tls/protocol/key_exchange.h"
#include "security/tls/protocol/tls13_protocol.h"
#include "security/tls/record/record_protection.h"
#include "security/tls/test_pki.h"

namespace xelvantis::test {
namespace {

using TScript = std::vector<TScHandshakeType>;

// A TLS 1.3 peer that agrees on keys honestly and then sends the flight in Script.
class TScriptedLayer final : public THandshakeLayer {
 public:
  // The flight is static because a test names the layer only by its class and has no instance to
  // set it on. It is read when the flight goes out, so a test sets it before the two ends exchange
  // anything. The value stays from one case to the next, as do the other static members.
  static inline TScript Script;
  // The certificate whose key signs CertificateVerify. It is separate from the certificates in the
  // options, which are what the Certificate message shows, so a case can present one certificate
  // and sign with the key of another.
  static inline TScCertificatePtr Signer;
  // When set, CertificateVerify names this scheme and carries no real signature.
  static inline uint16_t SchemeCode = 0;
  // The body of a KeyUpdate, which a server sends under its application keys.
  static inline TBytes KeyUpdateBody = {0};
  // A copy of a server's application keys, for a test to write records that the engine would not.
  static inline std::unique_ptr<TRecordProtection> Spare;

  // The cipher is fixed here because the layer negotiates nothing: it has to agree with the suite
  // 0x13, 0x01 that the scripted server puts into its ServerHello. The peer's schemes are filled
  // with the defaults since this layer does not read the peer's list, yet a real CertificateVerify
  // has to choose from one.
  TScriptedLayer(TRecordLayer& records, const TScSecurityOptions& options)
      : THandshakeLayer(records, options, options.IsServer) {
    state_.Session.CipherAlgorithm = caAES_128_GCM_SHA256;
    state_.PeerSchemes = DefaultSignatureSchemes();
  }

  // A client borrows its hello from a throwaway honest end with the same options, so that
  // everything in it is plausible. SendHello then swaps in this layer's own key share. A server
  // has nothing to send until the ClientHello arrives.
  void StartHandshake() override {
    if (state_.IsServer) return;
    THello hello(TMemoryEnd(options_).Take()[0]);
    SendHello(hello, ebClientHello);
  }

 private:
  // Whatever order the other end sends in is taken, so an alert in these tests comes from the end
  // under test and not from the scripted one.
  bool Accepts(TScHandshakeType) const override { return true; }
  void RequestRenegotiation() override {}

  // The message is read to its end whatever it is, but just the hellos are kept, with ClientHello
  // and ServerHello being types 1 and 2. The body is wrapped into a record again because that is
  // the form from which THello is parsed.
  void ProcessMessage(TScHandshakeType type, TMessageReader& message) override {
    THandshakeMessage copy(type);
    copy.WriteBytes(message.ReadRest());
    if (type <= htServerHello) peer_.emplace(MakeRecord(ctHandshake, copy.Complete()));
  }

  // Both roles pass through here. A server does all of its work on the ClientHello: it answers,
  // derives keys and plays the script. A client derives keys on the ServerHello and plays the
  // script only after the server's Finished.
  void AfterMessage(TScHandshakeType type) override {
    if (type == htClientHello) {
      // Starting from the client's own hello brings its session id along, which a TLS 1.3 server
      // has to echo. The extensions are cleared because a ServerHello may carry only a few, and
      // the chosen version and the key share are then put back.
      THello hello = *peer_;
      hello.Type = htServerHello;
      hello.Suites = {0x13, 0x01};
      hello.Extensions.Clear();
      hello.Extensions.FindOrAdd<TTLSSupportedVersionsExtension>().Protocols = {spTls13};
      SendHello(hello, ebTls13ServerHello);
    }
    // The handshake secrets cover the transcript up to and including the ServerHello, so a server
    // gets here only after it has sent its own. The peer's first share is taken without a look at
    // its group, so that share has to be one for x25519.
    if (type <= htServerHello) {
      const auto& share = peer_->Extensions.FindOrAdd<TTLSKeyShareExtension>().Entries.at(0);
      Tls13().ComputeEarlySecret();
      Tls13().ComputeHandshakeSecrets(key_.SharedSecret(share.PublicValue));
      ApplyKeys(kdWrite);
      ApplyKeys(kdRead);
    }
    if (type == (state_.IsServer ? htClientHello : htFinished)) {
      for (const TScHandshakeType step : Script) SendScripted(step);
    }
  }

  // Any key shares in the hello are replaced by the one whose private half this layer holds; with
  // a borrowed ClientHello the secret could not be computed otherwise. The block tells which form
  // the extensions take, since a ServerHello carries a single share where a ClientHello has a
  // list.
  void SendHello(THello& hello, TExtensionBlock block) {
    hello.Extensions.FindOrAdd<TTLSKeyShareExtension>().Entries = {
        {kex_x25519, key_.PublicValue()}};
    const TBytes record = hello.Record(block);
    THandshakeMessage message(hello.Type);
    // BodyOf takes off the record header and the subspan the handshake header, because
    // THandshakeMessage writes a handshake header of its own. Without that step the message would
    // contain two.
    message.WriteBytes(BodyOf(record).subspan(THandshakeMessage::kHeaderSize));
    Send(message);
  }

  // Certificate, CertificateVerify and Finished are built by the engine's own code, so they are
  // valid at the point where the script puts them. What has no branch of its own goes out as a
  // bare message of two zero bytes, which is enough where the type alone has to be refused.
  void SendScripted(TScHandshakeType type) {
    if (type == htCertificate) return SendCertificate(options_.Certificates);
    // Zero stands for an honest signature by Signer. With another code the message is built below,
    // with that code and 64 filler bytes in place of a signature.
    if (type == htCertificateVerify && SchemeCode == 0) return SendCertificateVerify(*Signer);
    if (type == htFinished) {
      SendFinished();
      // A server moves to its application keys right after Finished, so a KeyUpdate that follows
      // in the script is sealed under them, as the protocol wants.
      if (state_.IsServer) {
        Tls13().ComputeApplicationSecrets();
        ApplyKeys(kdWrite);
        // A second set of the same keys is made for Spare, with a record counter of its own that
        // starts at zero. Its records can be opened only while the layer itself has sent nothing
        // under these keys, so a test that uses Spare ends its script with Finished.
        TCipherSuite keys = service_->CreateKeys(kdWrite);
        Spare = std::make_unique<TRecordProtection>(spTls13, std::move(keys.WriteCipher),
                                                    keys.WriteIV, std::move(keys.WriteMac));
      }
      return;
    }
    if (type == htNothing) return SendEmptyRecord();
    THandshakeMessage message(type);
    if (type == htCertificateVerify) {
      message.WriteInt16(SchemeCode);
      message.WriteBuf16(TBytes(64, 1));
      return Send(message);
    }
    // KeyUpdate has a configurable body because its contents are under test. The two zero bytes of
    // the other types have no meaning.
    type == htKeyUpdate ? message.WriteBytes(KeyUpdateBody) : message.WriteInt16(0);
    Send(message);
  }

  const TEphemeralKey key_{kex_x25519};
  std::optional<THello> peer_;
};

// Opens what a TLS 1.2 client sends under an AES-GCM suite, and seals it again, changed. The test
// has the keys because it knows the master secret and the randoms.
class TClientRecordRewriter {
 public:
  // The seed of the key expansion is the server's random and then the client's, the reverse of the
  // order used for the master secret. An AEAD suite has no MAC keys, so the block starts directly
  // with the client's write key.
  TClientRecordRewriter(const TScSSLSessionInfo& session, TByteView client_random,
                        TByteView server_random) {
    const TCipherDefinition& definition = TCipherSuites::Definition(session.CipherAlgorithm);
    TPseudoRandomDeriveBytes12 block(session.MasterSecret, "key expansion",
                                     Concatenate(server_random, client_random),
                                     definition.HashAlgorithm);
    const TSecretBytes key = block.GetBytes(definition.KeyLength);
    // The bytes are thrown away but have to be drawn, because the block is one stream. With
    // AES-128 the client's key is bytes 0 to 15 and the server's 16 to 31, so the client's IV
    // starts at byte 32.
    block.GetBytes(definition.KeyLength);  // The server's.
    const TSecretBytes iv = block.GetBytes(definition.IVLength);
    // Each direction gets a cipher object of its own, set up with the same key.
    const auto cipher = [&] {
      auto created = definition.CipherClass();
      created->SetMode(cmGCM);
      created->SetKey(key);
      return created;
    };
    // One object opens what the client sealed and the other seals what the server will open. Each
    // counts its records from zero, which is why no record may be left out even if it is not to be
    // changed.
    open_.emplace(spTls12, cipher(), iv, nullptr);
    seal_.emplace(spTls12, cipher(), iv, nullptr);
  }

  // Every record that the client sent under these keys has to pass, in order.
  TBytes Rewrite(TBytes record, const std::function<void(TBytes&)>& change = {}) {
    constexpr size_t kHeaderSize = TRecordMessageInfo::kHeaderSize;
    const TRecordMessageInfo header = TRecordMessageInfo::ReadHeader(record);
    TBytes plain = ToBytes(open_->Open(header, TByteSpan(record).subspan(kHeaderSize)).Fragment);
    if (change) change(plain);
    // The length is taken after the change, which may have made the plain text longer or shorter.
    TRecordMessageInfo sealed{header.ContentType, header.Version, plain.size()};
    // The buffer leaves room for the largest overhead and is cut to the true size afterwards. The
    // header is written only after Seal, because it has to hold the length of the sealed record
    // and not that of the plain text.
    TBytes result(kHeaderSize + plain.size() + TRecordProtection::kMaxOverhead);
    seal_->Seal(sealed, plain, TByteSpan(result).subspan(kHeaderSize));
    sealed.WriteHeader(result);
    result.resize(kHeaderSize + sealed.RecordLength);
    return result;
  }

 private:
  std::optional<TRecordProtection> open_;
  std::optional<TRecordProtection> seal_;
};

class HostilePeer : public testing::Test {
 protected:
  // One scripted flight and what the honest end should make of it. An empty Alert means that the
  // handshake has to succeed. With StolenCertificate the peer shows a valid leaf certificate but
  // signs with the key of another.
  struct TScriptCase {
    TScript Script;
    std::optional<TScAlertDescription> Alert;
    bool StolenCertificate = false;
    uint16_t SchemeCode = 0;
  };

  // The honest end runs with `ours` and the scripted one with `theirs`, in whichever roles the
  // options give them. The static members are set first because the scripted layer reads them
  // during the conversation.
  void ExpectOutcome(const TScSecurityOptions& ours, TScSecurityOptions theirs,
                     const TScriptCase& item) {
    SCOPED_TRACE(testing::PrintToString(item.Script));
    theirs.Certificates = {pki_.Leaf().Certificate};
    TScriptedLayer::Script = item.Script;
    TScriptedLayer::SchemeCode = item.SchemeCode;
    // The root's key is a perfectly good key, so the signature is well formed and fails only
    // because it does not belong to the leaf that was sent.
    TScriptedLayer::Signer =
        item.StolenCertificate ? pki_.Root.Certificate : theirs.Certificates[0];
    TMemoryEnd victim(ours);
    TMemoryEnd rogue(Only(theirs, spTls13), HandshakeLayerClassOf<TScriptedLayer>);
    // Converse takes the client first, so the order of the two depends on which role the honest
    // end plays.
    ours.IsServer ? TMemoryPair::Converse(rogue, victim) : TMemoryPair::Converse(victim, rogue);
    EXPECT_EQ(victim.Alert, item.Alert);
    // Session information must exist exactly when no alert was sent, so a refused peer does not
    // leave a usable session behind.
    EXPECT_EQ(victim.Layer.GetSessionInfo().has_value(), !item.Alert);
  }

  // A pair whose TLS 1.2 handshake has every message that there is.
  TMemoryPair FullTls12(TScSSLCipherAlgorithm suite = caECDHE_RSA_AES_128_GCM_SHA256) {
    // Flight 1 is then ServerHello, Certificate, ServerKeyExchange, CertificateRequest and
    // ServerHelloDone. Flight 2 is Certificate, ClientKeyExchange, CertificateVerify,
    // ChangeCipherSpec and Finished; flight 3 is NewSessionTicket, ChangeCipherSpec and Finished.
    // Tests below pick records by these positions, so a change to these options moves what they
    // hit.
    TScSecurityOptions client = Only(pki_.Client(), spTls12, suite);
    TScSecurityOptions server = Only(pki_.Server("RSA"), spTls12, suite);
    pki_.AuthenticateClient(client, server);
    server.SessionTicketCount = 1;
    return {client, server};
  }

  // A client holding the ticket that `server`, now made to issue one, gave it in a first handshake.
  TScSecurityOptions ClientWithTicket(TScSecurityOptions& server) {
    TScSecurityOptions client = pki_.Client();
    // The caller's options are changed in place, so the server that it builds next from them is
    // set up like the one that issued the ticket.
    server.SessionTicketCount = 1;
    TMemoryPair first(client, server);
    // This has to be an EXPECT, since the ASSERT macros return without a value and do not compile
    // in a function that returns one.
    EXPECT_TRUE(first.Run());
    client.SavedSession = first.Client.Session();
    return client;
  }

  // Runs `pair`, changing one flight, and returns the end that received it.
  static TMemoryEnd& Victim(TMemoryPair& pair, int flight,
                            const std::function<void(TRecords&)>& change) {
    // Flights are counted from 0 and the client sends the first, so the even ones reach the server
    // and the odd ones the client. The run has to fail as well: a change that both ends put up
    // with is an error in the test that made it.
    EXPECT_FALSE(pair.Run([&](int current, TRecords& records) {
      if (current == flight) change(records);
    }));
    return flight % 2 == 0 ? pair.Server : pair.Client;
  }

  TTestPki pki_;
};

// The first case is a control: the full flight is accepted, so the alerts in the others come from
// what was altered. The second has the right messages but a signature by the wrong key. The rest
// omit, repeat or move messages, or put in ones that have no place before Finished, the empty
// record among them.
TEST_F(HostilePeer, Tls13ServerMustProveItselfInOrder) {
  const TScriptCase cases[] = {
      {{htEncryptedExtensions, htCertificate, htCertificateVerify, htFinished}, {}},
      {{htEncryptedExtensions, htCertificate, htCertificateVerify, htFinished},
       adDecryptError,
       true},
      {{htEncryptedExtensions, htFinished}, adUnexpectedMessage},
      {{htEncryptedExtensions, htCertificate, htFinished}, adUnexpectedMessage},
      {{htEncryptedExtensions, htCertificateVerify}, adUnexpectedMessage},
      {{htCertificate, htCertificateVerify, htFinished}, adUnexpectedMessage},
      {{htEncryptedExtensions, htEncryptedExtensions}, adUnexpectedMessage},
      {{htEncryptedExtensions, htKeyUpdate}, adUnexpectedMessage},
      {{htEncryptedExtensions, htNewSessionTicket}, adUnexpectedMessage},
      {{htEncryptedExtensions, htNothing}, adUnexpectedMessage}};
  for (const TScriptCase& item : cases) ExpectOutcome(pki_.Client(), pki_.Server(), item);
}

// Zero says that no update is wanted in return and one asks for it. Two has the right length but
// is no known value, hence illegal_parameter, while an empty body or one of two bytes cannot be
// parsed and gives decode_error.
TEST_F(HostilePeer, AKeyUpdateHasOneByteThatAsksOrNot) {
  const std::pair<TBytes, std::optional<TScAlertDescription>> cases[] = {{{0}, {}},
                                                                         {{1}, {}},
                                                                         {{2}, adIllegalParameter},
                                                                         {{0, 0}, adDecodeError},
                                                                         {{}, adDecodeError}};
  for (const auto& [body, alert] : cases) {
    SCOPED_TRACE(testing::PrintToString(body));
    TScSecurityOptions server = Only(pki_.Server(), spTls13);
    TScriptedLayer::Script = {htEncryptedExtensions, htCertificate, htCertificateVerify, htFinished,
                              htKeyUpdate};
    TScriptedLayer::Signer = server.Certificates[0];
    TScriptedLayer::KeyUpdateBody = body;
    TMemoryEnd client(pki_.Client());
    TMemoryEnd rogue(server, HandshakeLayerClassOf<TScriptedLayer>);
    // The records are passed by hand, once each way, so that the client's answer stays in its
    // queue to be counted.
    rogue.Give(client.Take());
    client.Give(rogue.Take());
    EXPECT_EQ(client.Alert, alert);
    // After its ChangeCipherSpec and Finished the client sends the alert, or answers an update
    // that was asked for.
    const size_t answers = client.Alert ? 1 : body[0];
    // A body of 0 leaves the two records of the client's own flight. A body of 1 adds its
    // KeyUpdate in reply and a refused body adds the alert, which makes three in both cases.
    EXPECT_EQ(client.Take().size(), 2 + answers);
  }
  // The body is static, and other tests script a KeyUpdate too, so the ordinary value is put back.
  TScriptedLayer::KeyUpdateBody = {0};
}

// Records of a server after its handshake, written with its keys (RFC 8446, sections 5.1 and 5.4).
TEST_F(HostilePeer, Tls13RecordsMustNotSplitAHandshakeMessageOrOverflowWithPadding) {
  const TBytes data(TRecordLayer::kMaxFragmentLength, 'x');
  // In TLS 1.3 the real content type follows the data inside the encryption, and zeros after it
  // are padding. Sealed as ctUnknown, this gives the data, its type and one zero:
  // kMaxFragmentLength + 2 bytes. The limit is one byte less, so the record is too long although
  // the data without its padding would be allowed.
  const auto with_type = [&](TScContentType type) {
    TBytes plain = data;
    plain.push_back(type);
    return plain;
  };
  // A whole KeyUpdate: its type, a length of 1 in three bytes, and the body 0. The cases cut it
  // after two bytes, in the middle of the length, so the receiver has to keep an unfinished header
  // between records.
  const TBytes key_update = {htKeyUpdate, 0, 0, 1, 0};
  // A record sealed as of type ctUnknown ends with one zero more than its bytes.
  const std::pair<std::vector<std::pair<TScContentType, TBytes>>,
                  std::optional<TScAlertDescription>>
      cases[] = {{{{ctHandshake, {key_update.begin(), key_update.begin() + 2}},
                   {ctHandshake, {key_update.begin() + 2, key_update.end()}}},
                  {}},
                 {{{ctHandshake, {key_update.begin(), key_update.begin() + 2}},
                   {ctApplicationData, {'x'}},
                   {ctHandshake, {key_update.begin() + 2, key_update.end()}}},
                  adUnexpectedMessage},
                 {{{ctApplicationData, data}}, {}},
                 {{{ctUnknown, with_type(ctApplicationData)}}, adRecordOverflow}};
  for (const auto& [records, alert] : cases) {
    SCOPED_TRACE(&records - &cases[0].first);
    TScSecurityOptions theirs = pki_.Server();
    TScriptedLayer::Script = {htEncryptedExtensions, htCertificate, htCertificateVerify,
                              htFinished};
    TScriptedLayer::Signer = theirs.Certificates[0];
    TMemoryEnd client(pki_.Client());
    TMemoryEnd rogue(Only(theirs, spTls13), HandshakeLayerClassOf<TScriptedLayer>);
    // The handshake has to be complete first, because the scripted server fills Spare only when it
    // sends its Finished.
    TMemoryPair::Converse(client, rogue);
    ASSERT_TRUE(client.Established());
    TRecords sealed;
    // Records are sealed in the order in which they are given to the client. The counter is part
    // of each nonce, so in another order they would fail to open before the rule under test was
    // reached.
    for (const auto& [type, plain] : records) {
      TRecordMessageInfo header{type, 0x0303, plain.size()};
      TBytes record(TRecordMessageInfo::kHeaderSize + plain.size() +
                    TRecordProtection::kMaxOverhead);
      TScriptedLayer::Spare->Seal(header, plain,
                                  TByteSpan(record).subspan(TRecordMessageInfo::kHeaderSize));
      header.WriteHeader(record);
      record.resize(TRecordMessageInfo::kHeaderSize + header.RecordLength);
      sealed.push_back(record);
    }
    client.Give(sealed);
    EXPECT_EQ(client.Alert, alert);
  }
}

// Here the honest end is the server. Unasked, a client sends Finished alone, and even a valid
// certificate is unexpected. Once asked, it owes a Certificate message and, if that holds a
// certificate, a CertificateVerify, so the flight that passed before is now refused.
TEST_F(HostilePeer, Tls13ClientMustProveItsCertificateAndSendNoneUnasked) {
  TScSecurityOptions server = pki_.Server();
  const TScript full = {htCertificate, htCertificateVerify, htFinished};
  const TScriptCase unasked[] = {{{htFinished}, {}},
                                 {full, adUnexpectedMessage},
                                 {{htKeyUpdate, htFinished}, adUnexpectedMessage},
                                 {{htNothing, htFinished}, adUnexpectedMessage}};
  for (const TScriptCase& item : unasked) ExpectOutcome(server, pki_.Client(), item);

  server.RequestClientCertificate = true;
  const TScriptCase asked[] = {{full, {}},
                               {full, adDecryptError, true},
                               {{htCertificate, htFinished}, adUnexpectedMessage},
                               {{htFinished}, adUnexpectedMessage}};
  for (const TScriptCase& item : asked) ExpectOutcome(server, pki_.Client(), item);
}

// The peers' certificates have P-256 keys. Whether SHA-1 is refused shows before the signature is
// looked at, so none of these signatures needs to be good.
TEST_F(HostilePeer, ACertificateVerifyWithSha1IsWeakAndOneOfAnotherKeyForged) {
  // Both schemes use SHA-1, but they fail for different reasons. ECDSA fits the P-256 key, so the
  // weak hash is what counts. RSA does not fit the key at all, so it is handled like a signature
  // that does not verify.
  constexpr uint16_t kRsaPkcs1Sha1 = 0x0201;
  constexpr uint16_t kEcdsaSha1 = 0x0203;
  const std::pair<uint16_t, TScAlertDescription> cases[] = {{kEcdsaSha1, adInsufficientSecurity},
                                                            {kRsaPkcs1Sha1, adDecryptError}};
  for (const auto& [scheme, alert] : cases) {
    const uint16_t code = scheme;  // a lambda of Clang 14 can't capture a binding
    SCOPED_TRACE(code);
    const TScript flight = {htEncryptedExtensions, htCertificate, htCertificateVerify, htFinished};
    // This covers the TLS 1.3 direction, with a server signing for the client. The TLS 1.2 pair
    // below covers a client signing for the server.
    ExpectOutcome(pki_.Client(), pki_.Server(), {flight, alert, false, code});

    constexpr size_t kSchemeAt = TRecordMessageInfo::kHeaderSize + THandshakeMessage::kHeaderSize;
    TMemoryPair pair = FullTls12();
    // Record 2 of the client's flight is CertificateVerify, and its body begins with the scheme,
    // at 5 + 4 = 9 bytes into the record. The signature behind it is left as it was.
    Victim(pair, 2, [&](TRecords& records) { StoreBE<uint16_t>(&records[2][kSchemeAt], code); });
    EXPECT_EQ(pair.Server.Alert, alert);
  }
}

// A renegotiating hello must carry the client's last verify data in its renegotiation_info, and
// must not signal by the suite value 0x00FF, which stands for an empty one (RFC 5746, section 3.7).
TEST_F(HostilePeer, ARenegotiatingHelloMustProveTheLastHandshakeAndNotStartAnew) {
  constexpr auto kSuite = caECDHE_ECDSA_AES_128_GCM_SHA256;
  struct TCase {
    std::function<void(THello&)> Change;
    std::optional<TScAlertDescription> Alert;
    std::optional<TScErrorCode> Error;
  };
  // The unchanged hello comes first, to show that opening and sealing it again does no harm. The
  // others add the signalling suite, drop the extension, or flip one bit of the verify data.
  const TCase cases[] = {
      {[](THello&) {}, {}, {}},
      {[](THello& h) {
         Append(h.Suites, TBytes{0x00, 0xFF});
       },
       adHandshakeFailure, seRenegotiationDenied},
      {[](THello& h) { h.Extensions.Remove<TTLSRenegotiationIndicationExtension>(); },
       adMissingExtension, seRenegotiationDenied},
      {[](THello& h) {
         h.Extensions.Find<TTLSRenegotiationIndicationExtension>()->VerifyData.back() ^= 1;
       },
       adHandshakeFailure, seInvalidRenegotiationInfo}};
  for (const TCase& item : cases) {
    SCOPED_TRACE(&item - cases);
    TScSecurityOptions server = Only(pki_.Server(), spTls12, kSuite);
    server.AllowRenegotiation = true;
    TMemoryPair pair(Only(pki_.Client(), spTls12, kSuite), server);
    TBytes randoms[2];
    TBytes finished;
    // The two hellos are caught for their randoms, from which the rewriter derives its keys. The
    // last record of flight 2 is the client's Finished, the first that it sends under those keys.
    ASSERT_TRUE(pair.Run([&](int flight, TRecords& records) {
      if (flight < 2) randoms[flight] = THello(records[0]).Random;
      if (flight == 2) finished = records.back();
    }));
    TClientRecordRewriter rewriter(pair.Client.Session(), randoms[0], randoms[1]);
    // The result is not needed. Passing Finished through moves both counters of the rewriter on by
    // one, and without that the hello below, the client's second protected record, could not be
    // opened.
    rewriter.Rewrite(finished);

    pair.Client.Layer.Renegotiate();
    TRecords hello = pair.Client.Take();
    ASSERT_EQ(hello.size(), 1U);
    // The hello is edited under the keys, so the server sees a properly protected record and
    // judges the contents alone. Only the handshake message goes back into the plain text, as
    // Rewrite adds the record header itself.
    hello[0] = rewriter.Rewrite(hello[0], [&](TBytes& plain) {
      THello changed(MakeRecord(ctHandshake, plain));
      item.Change(changed);
      plain = ToBytes(BodyOf(changed.Record(ebClientHello)));
    });
    pair.Server.Give(hello);
    EXPECT_EQ(pair.Server.Alert, item.Alert);
    EXPECT_EQ(pair.Server.Error, item.Error);
    // Whatever the case, the server says something: its own flight if it accepts the hello, or an
    // alert if it does not.
    EXPECT_THAT(pair.Server.Take(), testing::Not(testing::IsEmpty()));
  }
}

TEST_F(HostilePeer, AClientSignsOnlyWithASchemeThatTheRequestNamesAndThatIsSafe) {
  constexpr uint16_t kUnknown = 0x0A0A;
  constexpr uint16_t kEcdsaSha1 = 0x0203;
  // One code is no known scheme and the other is a known one with a weak hash. Either way the
  // client is left with nothing that it may sign with, and it has to stop rather than fall back on
  // a scheme of its own choice.
  for (const uint16_t code : {kUnknown, kEcdsaSha1}) {
    SCOPED_TRACE(code);
    TMemoryPair pair = FullTls12();
    Victim(pair, 1, [&](TRecords& records) {
      // The certificate types with their length, and then the schemes with theirs.
      TBytes& request = records[3];
      ASSERT_EQ(BodyOf(request)[0], htCertificateRequest);
      const size_t types_at = TRecordMessageInfo::kHeaderSize + THandshakeMessage::kHeaderSize;
      // The first body byte counts the certificate types. With three of them, for example, the
      // schemes' length stands at 9 + 1 + 3 = 13 and the first scheme at 15.
      const size_t schemes_at = types_at + 1 + request[types_at];
      const size_t count = LoadBE<uint16_t>(&request[schemes_at]) / 2;
      // Each scheme is overwritten and none removed, so the lengths stay right and the message
      // still parses.
      for (size_t i = 0; i < count; ++i) StoreBE<uint16_t>(&request[schemes_at + 2 + 2 * i], code);
    });
    EXPECT_EQ(pair.Client.Alert, adUnsupportedCertificate);
    EXPECT_EQ(pair.Client.Error, seCertificateNotCorrespondToCertificateRequest);
  }
}

TEST_F(HostilePeer, NoTls12MessageCanBeOmittedRepeatedOrMoved) {
  // The flights, and how many records each has.
  for (const auto& [flight, count] : {std::pair{1, 5}, {2, 5}, {3, 3}}) {
    // The last record of a flight has no successor to swap with, so the loop stops one before it.
    // It takes part only in the swap with the record ahead of it.
    for (int i = 0; i + 1 < count; ++i) {
      const std::function<void(TRecords&)> changes[] = {
          [&](TRecords& records) { records.erase(records.begin() + i); },
          [&](TRecords& records) { records.insert(records.begin() + i, TBytes(records[i])); },
          [&](TRecords& records) { std::swap(records[i], records[i + 1]); }};
      for (const auto& change : changes) {
        SCOPED_TRACE(Format("flight %d, record %d, change %d", flight, i, &change - changes));
        TMemoryPair pair = FullTls12();
        const TMemoryEnd& victim = Victim(pair, flight, change);
        // Without the optional messages it is only the other side, or Finished, that notices.
        EXPECT_TRUE(victim.Alert || pair.Server.Alert || victim.Layer.HandshakeActive());
        EXPECT_FALSE(victim.Established());
      }
    }
  }
  // The loop above allows either end to notice. Here the message cannot be done without, so the
  // receiver itself has to object at once: record 2 is ServerKeyExchange, which both suites need
  // to agree on a secret.
  for (const auto suite : {caECDHE_RSA_AES_128_GCM_SHA256, caDHE_RSA_AES_128_GCM_SHA256}) {
    TMemoryPair pair = FullTls12(suite);
    const auto skip_key_exchange = [](TRecords& records) { records.erase(records.begin() + 2); };
    EXPECT_EQ(Victim(pair, 1, skip_key_exchange).Alert, adUnexpectedMessage);
  }
  TMemoryPair pair = FullTls12();
  // The client has sent a certificate by then, so without record 2, its CertificateVerify, it
  // would have claimed a key without proving that it holds it.
  const auto skip_verify = [](TRecords& records) { records.erase(records.begin() + 2); };
  EXPECT_EQ(Victim(pair, 2, skip_verify).Alert, adUnexpectedMessage);
}

TEST_F(HostilePeer, AMessageOfTheWrongLengthIsADecodeError) {
  // The counts stop before ChangeCipherSpec, so that each message touched is a handshake message
  // in the clear. That leaves three records of flight 2 and, in flight 3, the ticket alone.
  for (const auto& [flight, count] : {std::pair{0, 1}, {1, 5}, {2, 3}, {3, 1}}) {
    for (int i = 0; i < count; ++i) {
      for (const int change : {-1, 1}) {
        SCOPED_TRACE(Format("flight %d, record %d, change %d", flight, i, change));
        TMemoryPair pair = FullTls12();
        const auto resize = [&](TRecords& records) {
          TBytes body = ToBytes(BodyOf(records[i]).subspan(THandshakeMessage::kHeaderSize));
          // ServerHelloDone has no body to shorten, so it gets an extra byte in both rounds.
          if (change > 0 || body.empty()) {
            body.push_back(0);
          } else {
            body.pop_back();
          }
          // The message is built anew so that its header agrees with the changed body. The fault
          // then lies in the fields inside and not in the framing, where a wrong length would just
          // make the receiver wait or read on.
          THandshakeMessage message(static_cast<TScHandshakeType>(BodyOf(records[i])[0]));
          message.WriteBytes(body);
          records[i] = MakeRecord(ctHandshake, message.Complete());
        };
        EXPECT_EQ(Victim(pair, flight, resize).Alert, adDecodeError);
      }
    }
  }
}

TEST_F(HostilePeer, ForgedSignaturesAndAChangedHelloAreFound) {
  // Record 2 of both flights ends with its signature, so flipping a bit of the last byte spoils
  // the signature and leaves every length intact.
  for (const int flight : {1, 2}) {  // ServerKeyExchange, CertificateVerify
    TMemoryPair pair = FullTls12();
    EXPECT_EQ(Victim(pair, flight, [](TRecords& records) { records[2].back() ^= 1; }).Alert,
              adDecryptError);
  }
  TScSecurityOptions server = Only(pki_.Server(), spTls12);
  server.ExtendedMasterSecretMode = emsmDisable;  // So that only Finished covers the hello.
  TMemoryPair pair(pki_.Client(), server);
  // Byte 44 comes after 5 of record header, 4 of handshake header, 2 of version, 32 of random and
  // 1 for the length of the session id, so it is the first byte of that id. The handshake can go
  // on with it, until the two transcripts differ at Finished.
  Victim(pair, 0, [](TRecords& records) { records[0][44] ^= 1; });
  EXPECT_EQ(pair.Server.Error, seHashVerificationNotCorrespond);
}

TEST_F(HostilePeer, AKeyExchangeMustUseAnOfferedCurveAndASchemeOfItsKey) {
  // The curve's code follows 9 bytes of headers and one of curve type, so it stands at 10. After
  // its two bytes come the length of the point and the 32 bytes of an x25519 key: 10 + 2 + 1 + 32
  // = 45, where the scheme begins.
  constexpr size_t kCurveAt = 10;
  constexpr size_t kSchemeAt = 45;
  constexpr uint16_t kSect163k1 = 1;
  // The signature stays good under this name, which is not that of a plain RSA key.
  constexpr uint16_t kRsaPssPssSha256 = 0x0809;
  constexpr uint16_t kRsaPssRsaeSha256 = 0x0804;
  struct TCase {
    size_t Offset;
    uint16_t Code;
    TScErrorCode Error;
  };
  TScSecurityOptions client = Only(pki_.Client(), spTls12);
  // With a single scheme on offer the server's choice is known in advance, and the check inside
  // the loop confirms that the offset still points to it.
  client.ClientHelloExtensions.FindOrAdd<TTLSSignatureAlgorithmsExtension>().Schemes = {
      TCipherSuites::CodeToSignatureScheme(kRsaPssRsaeSha256)};
  for (const TCase& item : {TCase{kCurveAt, kSect163k1, seInvalidEllipticCurveName},
                            TCase{kSchemeAt, kRsaPssPssSha256, seHashVerificationNotCorrespond}}) {
    TMemoryPair pair(client, pki_.Server("RSA"));
    Victim(pair, 1, [&](TRecords& records) {
      EXPECT_EQ(LoadBE<uint16_t>(&records[2][kSchemeAt]), kRsaPssRsaeSha256);
      StoreBE<uint16_t>(&records[2][item.Offset], item.Code);
    });
    EXPECT_EQ(pair.Client.Error, item.Error);
  }
}

// A server that objected to the ClientKeyExchange itself would tell the sender whether its RSA
// padding was right. It has to go on with a secret that cannot match instead, so that the failure
// appears as a Finished that does not open, the same for both changes.
TEST_F(HostilePeer, ABadRsaSecretShowsOnlyAtFinished) {
  // The comparison yields 1 in flight 2 and 0 elsewhere, so only the ClientKeyExchange, the first
  // record of that flight, is altered.
  const TMemoryPair::TTamper changes[] = {
      [](int flight, TRecords& records) { records[0].back() ^= flight == 2; },
      // The client's secret then starts with another version than the hello that arrived.
      [](int flight, TRecords& records) {
        // Bytes 9 and 10 hold the hello's version, so 0x0303 arrives as 0x0304, while the
        // encrypted secret still starts with 0x0303.
        if (flight == 0) ++records[0][10];
      }};
  for (const auto& change : changes) {
    TScSecurityOptions server = Only(pki_.Server("RSA"), spTls12, caRSA_AES_128_GCM_SHA256);
    // An extended master secret would cover the changed messages as well, and the keys would
    // differ whatever the server did with the RSA secret.
    server.ExtendedMasterSecretMode = emsmDisable;
    TMemoryPair pair(Only(pki_.Client(), spTls12, caRSA_AES_128_GCM_SHA256), server);
    EXPECT_FALSE(pair.Run(change));
    EXPECT_EQ(pair.Server.Alert, adBadRecordMac);
  }
}

TEST_F(HostilePeer, WeakDiffieHellmanValuesAreRefused) {
  const TBigInteger prime = FfdhePrimeOf(kex_ffDHE2048);
  // The value is 2^1022 + 1, which has 1023 bits, one short of 1024. It is odd, so it is not
  // turned away for being even, as p + 1 is.
  const TBigInteger small = TBigInteger(1).ShiftLeft(1022).AddInt(1);
  // Public values of 1 and p - 1, and a generator of 1, confine the secret to one or two values.
  // Where the public value is not the point of the case it is 4, the square of the generator 2 and
  // an ordinary member of the group.
  const std::tuple<TBigInteger, TBigInteger, TBigInteger, TScErrorCode> cases[] = {
      {prime, 2, 1, seWrongExtensionData},
      {prime, 2, prime.SubtractInt(1), seWrongExtensionData},
      {prime, 1, 4, seWrongExtensionData},
      {prime.AddInt(1), 2, 4, seWrongExtensionData},
      {small, 2, 4, seErrorDiffieHelmanKeyLength}};
  for (const auto& [p, g, y, error] : cases) {
    // An anonymous suite, whose parameters need no signature.
    TMemoryEnd client(Only(pki_.Client(), spTls12, caAnon_AES_128_CBC_SHA));
    // The client's hello is turned round into a ServerHello. It names the one suite that the
    // client was limited to, so the client goes on to read the parameters.
    THello hello(client.Take()[0]);
    hello.Type = htServerHello;
    hello.Extensions.Clear();
    THandshakeMessage parameters(htServerKeyExchange);
    for (const TBigInteger& value : {p, g, y}) parameters.WriteBuf16(value.GetBytesPadded(256));
    client.Give({hello.Record(ebServerHello), MakeRecord(ctHandshake, parameters.Complete())});
    EXPECT_EQ(client.Error, error);
  }
}

// In TLS 1.3 a share of a field is padded to the size of its prime (RFC 8446, section 4.2.8.1),
// from either side; 4 would otherwise be a member of the group. The server asks for the share with
// a retry, so the client's comes in the third flight and the server's in the fourth.
TEST_F(HostilePeer, Tls13FiniteFieldSharesOfAnotherSizeThanThePrimeAreRefused) {
  TScSecurityOptions server = Only(pki_.Server(), spTls13);
  server.KeyShareGroups = {kex_ffDHE2048};
  for (const int flight : {2, 3}) {
    // The prime has 2048 bits, or 256 bytes, so these are the sizes just below and just above the
    // right one.
    for (const size_t size : {255, 257}) {
      TMemoryPair pair(pki_.Client(), server);
      const std::function<void(TRecords&)> change = [&](TRecords& records) {
        // The client's change_cipher_spec may come first.
        TBytes& record = *std::ranges::find_if(
            records, [](const TBytes& bytes) { return bytes.at(0) == ctHandshake; });
        THello hello(record);
        auto& share = hello.Extensions.Find<TTLSKeyShareExtension>()->Entries.at(0);
        ASSERT_EQ(share.Group, kex_ffDHE2048);
        share.PublicValue = TBigInteger(4).GetBytesPadded(size);
        record = hello.Record(flight == 2 ? ebClientHello : ebTls13ServerHello);
      };
      const TMemoryEnd& victim = Victim(pair, flight, change);
      EXPECT_EQ(victim.Error, seIllegalKeyShareParameters) << flight << " " << size;
      EXPECT_EQ(victim.Alert, adIllegalParameter) << flight << " " << size;
    }
  }
}

TEST_F(HostilePeer, RecordsThatAreNotAllowedGetTheirAlert) {
  const std::tuple<TBytes, TScAlertDescription> cases[] = {
      {MakeRecord(ctHandshake, {}), adDecodeError},
      {MakeRecord(ctAlert, {}), adDecodeError},
      {MakeRecord(ctChangeCipherSpec, TBytes{2}), adDecodeError},
      {MakeRecord(ctChangeCipherSpec, TBytes{1}), adUnexpectedMessage},
      {MakeRecord(ctHandshake, TBytes{htChangeCipherSpec, 0, 0, 0}), adUnexpectedMessage},
      {MakeRecord(ctApplicationData, TBytes{1}), adUnexpectedMessage},
      {MakeRecord(ctHeartBeat, TBytes{1}), adUnexpectedMessage},
      {MakeRecord(ctHandshake, TBytes(16385)), adRecordOverflow},
      // These are refused by their first byte, before a length that they do not have.
      {ToBytes("HTTP/1.1 400 Bad Request"), adUnexpectedMessage},
      {ToBytes("G"), adUnexpectedMessage},
      {TBytes{0x80, 0x2E, 0x01, 0x03, 0x01}, adUnexpectedMessage},  // An SSL 2.0 hello.
      {TBytes(5, 0), adUnexpectedMessage}};
  // Both roles are tried with nothing received before. The alert goes out in the clear, so its two
  // bytes can be compared directly, and it is the last record because a client has already queued
  // its hello.
  for (const auto& [record, alert] : cases) {
    for (const TScSecurityOptions& options : {pki_.Client(), pki_.Server()}) {
      TMemoryEnd end(options);
      end.Give({record});
      EXPECT_EQ(ToBytes(BodyOf(end.Take().back())), (TBytes{alFatal, alert}));
    }
  }
}

// Neither waits for the body, so a peer that has proved nothing makes the server hold little.
TEST_F(HostilePeer, AMessageHeaderThatAnnouncesTooMuchOrTheWrongKindIsRefusedAtOnce) {
  // The four bytes of type and length are overwritten, the type in the top byte. The record then
  // holds a header that announces `length` bytes and just two bytes of the body, so an alert
  // cannot be the result of having read the whole message.
  const auto header = [](TScHandshakeType type, uint32_t length) {
    TBytes record = MakeRecord(ctHandshake, TBytes{type, 0, 0, 0, 3, 3});
    StoreBE<uint32_t>(&record[TRecordMessageInfo::kHeaderSize], (type << 24) | length);
    return record;
  };
  // By default the bound is the longest hello that conformance suites send.
  constexpr uint32_t kLongestHello = 131396;
  // The first length is the largest that 24 bits can hold. One byte over the bound is refused and
  // the bound itself is not: the server then waits for the rest without an error. Finished is
  // refused by its type, although its length is harmless.
  const std::tuple<TBytes, std::optional<TScAlertDescription>, std::optional<TScErrorCode>>
      cases[] = {{header(htClientHello, 0xFFFFFF), adDecodeError, seInvalidMessageLength},
                 {header(htClientHello, kLongestHello + 1), adDecodeError, seInvalidMessageLength},
                 {header(htClientHello, kLongestHello), std::nullopt, std::nullopt},
                 {header(htFinished, 100), adUnexpectedMessage, seUnexpectedPacketType}};
  for (const auto& [record, alert, error] : cases) {
    TMemoryEnd server(pki_.Server());
    server.Give({record});
    EXPECT_EQ(server.Alert, alert);
    EXPECT_EQ(server.Error, error);
  }

  // An unknown extension makes the hello 5 kB long, in a record of its own.
  TScSecurityOptions client = pki_.Client();
  TTLSUnknownExtension padding;
  padding.Kind.Type = 0xFE00;
  padding.Data = TBytes(5000);
  client.ClientHelloExtensions.Add(padding);
  TScSecurityOptions server = pki_.Server();
  EXPECT_TRUE(TMemoryPair(client, server).Run());
  // The same hello that has just passed is now over the limit, since its padding alone is 5000
  // bytes. The difference between the two runs is this setting.
  server.MaxClientHelloLength = 4000;
  TMemoryPair refused(client, server);
  EXPECT_FALSE(refused.Run());
  EXPECT_EQ(refused.Server.Error, seInvalidMessageLength);
}

// The longest hello there can be: a full session id, 32,767 suites, all 255 compression methods
// and 65,535 bytes of extensions, 131,396 bytes in nine records. Methods unknown here are passed
// over and null is chosen; with only unknown ones the handshake fails as it must. Only a hello of
// TLS 1.2 or older may name more than one.
TEST_F(HostilePeer, TheLongestClientHelloWithEveryCompressionMethodIsAnsweredWithNull) {
  TScSecurityOptions client = pki_.Client();
  client.Protocols = {spTls12};
  // Starting at 0 the methods are 0 to 254, null among them. Starting at 1 they are 1 to 255, and
  // null is missing.
  const auto longest = [&](uint8_t first_method) {
    THello hello(TMemoryEnd(client).Take()[0]);
    hello.SessionId = TBytes(32, 7);
    // The client's own suites stay in front and the list is filled up behind them. Each suite
    // takes two bytes, so the largest even size is 65,534.
    hello.Suites.resize(TMessageReader::kMax16 - 1, 0xFF);
    hello.Compression.clear();
    for (unsigned method = first_method; hello.Compression.size() < TMessageReader::kMax8;) {
      hello.Compression.push_back(static_cast<uint8_t>(method++));
    }
    // Version, random, the four lengths, and the handshake header before them.
    const size_t fixed = THandshakeMessage::kHeaderSize + 2 + kRandomSize + 1 + 2 + 1 + 2;
    // What remains after the fixed fields and the three lists is the size of the client's own
    // extensions. The padding fills the list up to 65,535 bytes, less 4 for its own type and
    // length.
    const size_t extensions = BodyOf(hello.Record(ebClientHello)).size() - fixed -
                              hello.SessionId.size() - hello.Suites.size() -
                              hello.Compression.size();
    TTLSUnknownExtension padding;
    padding.Kind.Type = 0xFE00;
    padding.Data = TBytes(TMessageReader::kMax16 - extensions - 4);
    hello.Extensions.Add(padding);
    const TBytes message = ToBytes(BodyOf(hello.Record(ebClientHello)));
    EXPECT_EQ(message.size(), THandshakeMessage::kHeaderSize + 131396);
    TRecords records;
    // The message with its header has 131,400 bytes. Eight full records take 131,072 and the ninth
    // has the last 328.
    for (size_t at = 0; at < message.size(); at += 16384) {
      records.push_back(
          MakeRecord(ctHandshake,
                     TByteView(message).subspan(at, std::min<size_t>(16384, message.size() - at))));
    }
    return records;
  };

  TMemoryEnd server(pki_.Server());
  const TRecords hello = longest(0);
  EXPECT_EQ(hello.size(), 9u);
  server.Give(hello);
  EXPECT_EQ(server.Error, std::nullopt);
  const TRecords answer = server.Take();
  ASSERT_FALSE(answer.empty());
  const THello chosen(answer[0]);
  EXPECT_EQ(chosen.Type, htServerHello);
  EXPECT_EQ(chosen.Version, 0x0303);
  EXPECT_EQ(chosen.Compression, TBytes{0});

  TMemoryEnd without_null(pki_.Server());
  without_null.Give(longest(1));
  EXPECT_EQ(without_null.Alert, adHandshakeFailure);
  EXPECT_EQ(without_null.Error, seVerifyCompressAlgFailed);
}

// A hello of TLS 1.3 names the null method and nothing else (RFC 8446, section 4.1.2); one of TLS
// 1.2 may name others beside it.
TEST_F(HostilePeer, ATls13HelloNamesNoCompressionMethodButNull) {
  TBytes every(TMessageReader::kMax8);
  std::iota(every.begin(), every.end(), uint8_t{0});
  // Null first, null last, null twice and a full list. The doubled null shows that TLS 1.3 looks
  // at the length of the list as well as at its values.
  const TBytes lists[] = {{0, 1}, {1, 0}, {0, 0}, every};
  for (const TScSSLProtocol protocol : {spTls12, spTls13}) {
    TScSecurityOptions client = pki_.Client();
    client.Protocols = {protocol};
    for (const TBytes& methods : lists) {
      SCOPED_TRACE(testing::Message() << protocol << " " << methods.size() << " methods");
      THello hello(TMemoryEnd(client).Take()[0]);
      hello.Compression = methods;
      TMemoryEnd server(pki_.Server());
      server.Give({hello.Record(ebClientHello)});
      if (protocol == spTls13) {
        EXPECT_EQ(server.Alert, adIllegalParameter);
        EXPECT_EQ(server.Error, seVerifyCompressAlgFailed);
      } else {
        EXPECT_EQ(server.Error, std::nullopt);
        const TRecords answer = server.Take();
        ASSERT_FALSE(answer.empty());
        const THello chosen(answer[0]);
        EXPECT_EQ(chosen.Type, htServerHello);
        EXPECT_EQ(chosen.Compression, TBytes{0});
      }
    }
  }
  // The one null byte is what every handshake of TLS 1.3 sends.
  TMemoryPair pair(pki_.Client(), pki_.Server());
  EXPECT_TRUE(pair.Run());
  EXPECT_EQ(pair.Server.Session().Protocol, spTls13);
}

// Four in a row pass, and the fifth is one too many.
TEST_F(HostilePeer, WarningsInARowAreBounded) {
  const TBytes warning = MakeRecord(ctAlert, TBytes{alWarning, adUnrecognizedName});
  TMemoryPair pair(pki_.Client(), pki_.Server());
  EXPECT_TRUE(pair.Run([&](int flight, TRecords& records) {
    // Flights 0 and 1 still start in the clear, so plain alerts can be put in front of them. Each
    // end thus gets four warnings and then a hello, and the handshake has to complete.
    if (flight < 2) records.insert(records.begin(), 4, warning);
  }));
  for (TMemoryEnd* end : {&pair.Client, &pair.Server}) {
    // A fresh end of the same role gets the five warnings with no other message between them.
    TMemoryEnd fresh(end->Options);
    fresh.Give(TRecords(5, warning));
    EXPECT_EQ(fresh.Alert, adUnexpectedMessage);
  }
}

// Below TLS 1.3 a change_cipher_spec of another value cannot be read; under it, it MUST be
// unexpected_message (RFC 8446, section 5).
TEST_F(HostilePeer, AChangeCipherSpecOfAnotherValueIsRefused) {
  for (const auto& [protocol, flight, alert] :
       {std::tuple{spTls12, 2, adDecodeError}, {spTls13, 2, adUnexpectedMessage}}) {
    TMemoryPair pair(pki_.Client(), Only(pki_.Server(), protocol));
    const auto change = [&](TRecords& records) {
      for (TBytes& record : records) {
        if (record[0] == ctChangeCipherSpec) record = MakeRecord(ctChangeCipherSpec, TBytes{2});
      }
    };
    EXPECT_EQ(Victim(pair, flight, change).Alert, alert);
  }
}

TEST_F(HostilePeer, PlainBytesMayNotStraddleAChangeOfKeys) {
  for (const int flight : {0, 1}) {
    TMemoryPair pair(pki_.Client(), pki_.Server());
    const auto append = [](TRecords& records) {
      TBytes body = ToBytes(BodyOf(records[0]));
      // The length in the hello's own header is unchanged, so the extra byte reads as the start of
      // the next handshake message. That message belongs under the new keys; were the byte kept,
      // plain and protected bytes would be joined into one message.
      body.push_back(htEncryptedExtensions);
      records[0] = MakeRecord(ctHandshake, body);
    };
    EXPECT_EQ(Victim(pair, flight, append).Alert, adUnexpectedMessage);
  }
}

TEST_F(HostilePeer, AChangedServerHelloIsRefused) {
  struct TCase {
    TScSSLProtocol Protocol;
    std::function<void(THello&)> Change;
    TScErrorCode Error;
  };
  // The two suites put into a TLS 1.3 answer both belong to TLS 1.2. The ECDHE_RSA suite, 0xC0
  // 0x2F, does not go with the server's P-256 certificate. In a first handshake renegotiation_info
  // has to be empty, so one byte of verify data is already wrong.
  const TCase cases[] = {
      {spTls13, [](THello& h) { h.SessionId[0] ^= 1; }, seIllegalSessionIDParameter},
      {spTls13,
       [](THello& h) {
         h.Suites = {0x00, 0x2F};
       },
       seVerifyEncAlgFailed},
      {spTls13,
       [](THello& h) {
         h.Suites = {0xC0, 0x2B};
       },
       seInvalidCipherAlgorithm},
      {spTls13, [](THello& h) { h.Compression = {1}; }, seVerifyCompressAlgFailed},
      {spTls13, [](THello& h) { h.Extensions.FindOrAdd<TTLSPreSharedKeyExtension>(); },
       seUnsupportedExtension},
      {spTls13, [](THello& h) { h.Extensions.Remove<TTLSKeyShareExtension>(); },
       seIllegalKeyShareParameters},
      {spTls13,
       [](THello& h) {
         h.Extensions.Find<TTLSKeyShareExtension>()->Entries[0].PublicValue = TBytes(32);
       },
       seIllegalKeyShareParameters},
      {spTls12, [](THello& h) { h.Version = 0x0301; }, seNotAgreeOnProtocol},
      {spTls12,
       [](THello& h) {
         h.Suites = {0xC0, 0x2F};
       },
       seInvalidPublicKeyAlgorithm},
      {spTls12, [](THello& h) { h.Extensions.FindOrAdd<TTLSRecordSizeLimitExtension>(); },
       seUnsupportedExtension},
      {spTls12,
       [](THello& h) {
         h.Extensions.Find<TTLSRenegotiationIndicationExtension>()->VerifyData = {1};
       },
       seInvalidRenegotiationInfo}};
  for (const TCase& item : cases) {
    TMemoryPair pair(pki_.Client(), Only(pki_.Server(), item.Protocol));
    const auto change = [&](TRecords& records) {
      THello hello(records[0]);
      item.Change(hello);
      // The block has to match the version, because a TLS 1.3 ServerHello may hold other
      // extensions than an older one.
      records[0] = hello.Record(item.Protocol == spTls13 ? ebTls13ServerHello : ebServerHello);
    };
    EXPECT_EQ(Victim(pair, 1, change).Error, item.Error);
  }
}

TEST_F(HostilePeer, AChangedClientHelloIsRefused) {
  struct TCase {
    std::function<void(TTLSHelloExtensions&)> Change;
    TScErrorCode Error;
  };
  using TList = TTLSHelloExtensions;
  // Type 23 is extended_master_secret, which the client already sends, so renaming the unknown
  // extension makes a second one of that type. Ed25519 as the only scheme leaves the server's
  // P-256 key with nothing to sign with.
  const TCase cases[] = {
      {[](TList& l) { l.Remove<TTLSKeyShareExtension>(); }, seMissingExtension},
      {[](TList& l) { l.Remove<TTLSSignatureAlgorithmsExtension>(); }, seMissingExtension},
      {[](TList& l) { l.FindOrAdd<TTLSRecordSizeLimitExtension>().Limit = 0; },
       seWrongExtensionData},
      {[](TList& l) { l.Find<TTLSSupportedVersionsExtension>()->Protocols = {spTls1}; },
       seNotAgreeOnProtocol},
      {[](TList& l) { l.Find<TTLSSignatureAlgorithmsExtension>()->Schemes = {ssEd25519}; },
       seVerifyEncAlgFailed},
      {[](TList& l) { l.Find<TTLSUnknownExtension>()->Kind.Type = 23; },
       seReceivedExtensionDuplicated},
      // The server then settles for TLS 1.2, and says so in its random.
      {[](TList& l) { l.Remove<TTLSSupportedVersionsExtension>(); }, seIllegalRandomParameter}};
  for (const TCase& item : cases) {
    TMemoryPair pair(pki_.Client(), pki_.Server());
    Victim(pair, 0, [&](TRecords& records) {
      THello hello(records[0]);
      item.Change(hello.Extensions);
      records[0] = hello.Record(ebClientHello);
    });
    // In the last case the server accepts the shorter hello and it is the client that objects, on
    // reading the server's random. The error is therefore taken from the server only if it sent an
    // alert.
    EXPECT_EQ(pair.Server.Alert ? pair.Server.Error : pair.Client.Error, item.Error);
  }
}

// A hello that names its versions never poses as SSL 3.0 (RFC 8446, appendix D.5).
TEST_F(HostilePeer, ATls13HelloWithTheLegacyVersionOfSsl3IsRefused) {
  TScSecurityOptions server = pki_.Server();
  // SSL 3.0 is enabled on the server, so the refusal cannot come from a version that is switched
  // off.
  server.Protocols = {spSsl3, spTls12, spTls13};
  TMemoryPair pair(pki_.Client(), server);
  EXPECT_EQ(Victim(pair, 0,
                   [](TRecords& records) {
                     THello hello(records[0]);
                     hello.Version = 0x0300;
                     records[0] = hello.Record(ebClientHello);
                   })
                .Alert,
            adProtocolVersion);
}

// A hello changed to offer less makes the server write a sentinel into its random (RFC 8446,
// section 4.1.3), which the client reads against what it really offered.
TEST_F(HostilePeer, AServerRandomTellsTheClientOfADowngrade) {
  struct TCase {
    TScSSLProtocols Client;
    bool OfferOnlyTls11;
    std::optional<TScErrorCode> Error;
  };
  const TCase cases[] = {{{spTls11, spTls12, spTls13}, true, seIllegalRandomParameter},
                         {{spTls11, spTls12}, true, seIllegalRandomParameter},
                         // That a server could have spoken TLS 1.3 is no news to such a client.
                         {{spTls12}, false, std::nullopt}};
  for (const TCase& item : cases) {
    TScSecurityOptions client = pki_.Client();
    TScSecurityOptions server = pki_.Server();
    client.Protocols = item.Client;
    server.Protocols = {spTls11, spTls12, spTls13};
    // The second suite works in TLS 1.1 as well as 1.2, so the lowered handshake does not fail for
    // want of a suite before the client gets to read the random.
    client.CipherSuites =
        server.CipherSuites = {caAES_128_GCM_SHA256, caECDHE_ECDSA_AES_128_CBC_SHA};
    TMemoryPair pair(client, server);
    const bool established = pair.Run([&](int flight, TRecords& records) {
      if (flight != 0 || !item.OfferOnlyTls11) return;
      THello hello(records[0]);
      // Without supported_versions the server goes by this field, and 0x0302 stands for TLS 1.1.
      hello.Version = 0x0302;
      hello.Extensions.Remove<TTLSSupportedVersionsExtension>();
      records[0] = hello.Record(ebClientHello);
    });
    EXPECT_EQ(pair.Client.Error, item.Error);
    EXPECT_EQ(established, !item.Error);
  }
}

// The binders that end a ClientHello cover all of it before them (RFC 8446, section 4.2.11).
TEST_F(HostilePeer, APreSharedKeyMustBeTheLastExtensionOfAClientHello) {
  TScSecurityOptions server = pki_.Server();
  const TScSecurityOptions client = ClientWithTicket(server);

  TMemoryPair pair(client, server);
  Victim(pair, 0, [](TRecords& records) {
    TBytes& hello = records[0];
    // The extensions are moved as bytes and not through THello, so that their contents stay as
    // they were sent. The reader steps over version, random, session id, suites and compression
    // methods to find where the list begins.
    TMessageReader reader(
        TByteView(hello).subspan(TRecordMessageInfo::kHeaderSize + THandshakeMessage::kHeaderSize),
        "ClientHello");
    reader.Skip(2 + kRandomSize);
    reader.ReadBuf8(0, TMessageReader::kMax8);
    reader.ReadBuf16(0, TMessageReader::kMax16);
    reader.ReadBuf8(0, TMessageReader::kMax8);
    // The rest still includes the two bytes of the list's length, so the first extension starts
    // two bytes after that point.
    const size_t list_at = hello.size() - reader.RestCount() + 2;
    TMessageReader items = reader.ReadVector16(0, TMessageReader::kMax16);
    size_t last_at = list_at;
    // Each round notes where an extension starts before reading past it, so at the end last_at is
    // the start of the last one. The list reaches to the end of the record, which lets positions
    // be counted back from there.
    while (!items.AtEnd()) {
      last_at = hello.size() - items.RestCount();
      items.ReadInt16();
      items.ReadBuf16(0, TMessageReader::kMax16);
    }
    ASSERT_EQ(LoadBE<uint16_t>(&hello[last_at]), TTLSPreSharedKeyExtension::Kind.Type);
    // The last extension moves to the front and the others keep their order behind it. No byte is
    // added or lost, so all the lengths still hold and the position is all that is wrong.
    std::rotate(hello.begin() + static_cast<ptrdiff_t>(list_at),
                hello.begin() + static_cast<ptrdiff_t>(last_at), hello.end());
  });
  EXPECT_EQ(pair.Server.Alert, adIllegalParameter);
  EXPECT_EQ(pair.Server.Error, seInvalidMessage);
}

// A retry changes nothing about which key was offered.
// A client that offers a key MUST say how it may be used (RFC 8446, section 4.2.9).
TEST_F(HostilePeer, APreSharedKeyWithoutItsModesIsRefused) {
  TScSecurityOptions server = pki_.Server();
  TMemoryPair pair(ClientWithTicket(server), server);
  const std::function<void(TRecords&)> drop_modes = [](TRecords& records) {
    THello hello(records[0]);
    ASSERT_TRUE(hello.Extensions.Has<TTLSPreSharedKeyExtension>());
    // The binder covered the extension that is now gone, so it no longer fits either. The alert
    // expected is still the one for the missing modes.
    hello.Extensions.Remove<TTLSPskKeyExchangeModesExtension>();
    records[0] = hello.Record(ebClientHello);
  };
  const TMemoryEnd& victim = Victim(pair, 0, drop_modes);
  EXPECT_EQ(victim.Alert, adMissingExtension);
  EXPECT_EQ(victim.Error, seMissingExtension);
}

TEST_F(HostilePeer, AnImpostorCannotClaimAfterARetryATicketThatWasNeverOffered) {
  TScSecurityOptions server = pki_.Server();
  // The client's first hello has no share for this group, so the server asks again. Flight 1 is
  // then the retry, flight 2 the second hello and flight 3 the ServerHello that is changed here.
  server.KeyShareGroups = {kex_secp256r1};

  TMemoryPair pair(pki_.Client(), server);
  const auto claim = [](TRecords& records) {
    THello hello(records[0]);
    hello.Extensions.FindOrAdd<TTLSPreSharedKeyExtension>();
    records[0] = hello.Record(ebTls13ServerHello);
  };
  EXPECT_EQ(Victim(pair, 3, claim).Alert, adUnsupportedExtension);
}

TEST_F(HostilePeer, ARetryGetsItsCookieBackAndMayComeOnlyOnce) {
  TScSecurityOptions server = pki_.Server();
  server.KeyShareGroups = {kex_secp256r1};
  TMemoryPair pair(pki_.Client(), server);
  pair.Server.Give(pair.Client.Take());
  // A retry has the message type of a ServerHello but names only a group in its key share, so it
  // has to be read and written with a block of its own.
  THello retry(pair.Server.Take()[0], ebHelloRetryRequest);
  const TBytes cookie = {1, 2, 3};
  retry.Extensions.FindOrAdd<TTLSCookieExtension>().Cookie = cookie;

  pair.Client.Give({retry.Record(ebHelloRetryRequest)});
  // The last record is taken because a ChangeCipherSpec may come before the second hello.
  THello second(pair.Client.Take().back());
  EXPECT_EQ(second.Extensions.FindOrAdd<TTLSCookieExtension>().Cookie, cookie);
  // The very same retry is refused the second time, so it is the repetition that counts and not
  // what it contains.
  pair.Client.Give({retry.Record(ebHelloRetryRequest)});
  EXPECT_EQ(pair.Client.Alert, adUnexpectedMessage);
}

TEST_F(HostilePeer, AChangedRepeatedOrShortenedRecordHasABadMac) {
  const std::pair<TScSSLProtocol, TScSSLCipherAlgorithm> suites[] = {
      {spSsl3, caRSA_RC4_128_SHA},
      {spTls1, caRSA_AES_128_CBC_SHA},
      {spTls12, caRSA_AES_128_CBC_SHA},
      {spTls12, caRSA_AES_128_GCM_SHA256},
      {spTls13, caCHACHA20_POLY1305_SHA256}};
  const auto cut = [](size_t size) {
    // MakeRecord writes a length that fits the shortened body, so the record is complete as such
    // and fails only when it is opened.
    return [size](TRecords& r) { r[0] = MakeRecord(ctApplicationData, BodyOf(r[0]).first(size)); };
  };
  // Besides flipped bits, a false content type must be noticed, since the type is authenticated
  // too. A repeated record fails because the receiver's counter has moved on. The cuts leave
  // nothing, 16 or 32 bytes, down to less than a MAC or tag needs.
  const std::function<void(TRecords&)> changes[] = {
      [](TRecords& r) { r[0].back() ^= 1; },
      [](TRecords& r) { r[0][5] ^= 1; },
      [](TRecords& r) { r[0][r[0].size() - 18] ^= 1; },  // With CBC, one byte of the padding.
      [](TRecords& r) { r[0][0] = ctHandshake; },
      [](TRecords& r) { r.push_back(r[0]); },
      cut(0),
      cut(16),
      cut(32)};
  for (const auto& [protocol, suite] : suites) {
    for (const auto& change : changes) {
      SCOPED_TRACE(Format("suite %d, change %d", static_cast<int>(suite), &change - changes));
      TMemoryPair pair(Only(pki_.Client(), protocol, suite),
                       Only(pki_.Server("RSA"), protocol, suite));
      ASSERT_TRUE(pair.Run());
      pair.Client.Layer.TrySendApplicationData(Pattern(50));
      // The handshake is over, so the flights are counted anew and flight 0 is the client's data.
      // One alert serves for bad padding, a bad MAC and a short record alike, so the sender does
      // not learn which of them it was.
      EXPECT_EQ(Victim(pair, 0, change).Alert, adBadRecordMac);
      EXPECT_EQ(pair.Client.Error, seFailureAlert);
    }
  }
}

}  // namespace
}  // namespace xelvantis::test
