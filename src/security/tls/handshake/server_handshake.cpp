/*
 * Runs the server's side of the handshake: it decides which client message may come next, reads it
 * and answers with the flight that the version calls for. A hello is negotiated in AfterMessage
 * and answered by SendTls13Flight or SendOlderFlight, and the client's Finished leads to
 * AfterFinished, which closes the handshake. ephemeral_key_ links the flights below TLS 1.3:
 * SendServerKeyExchange creates it and ProcessClientKeyExchange uses it up. The resulting
 * pre_master_secret_ lives only until AfterMessage turns it into the master secret.
 */
#include "security/tls/handshake/server_handshake.h"

#include "crypto/random/system_random.h"
#include "security/tls/protocol/tls13_protocol.h"
#include "security/tls/protocol/tls_protocols.h"

namespace xelvantis {
namespace {

// The client's first finite field, or any when it names none (RFC 7919, section 4).
TScKExNamedGroupType PreferredField(const TTLSHelloExtensions& extensions) {
  // The client's order decides: from x25519, ffdhe3072, ffdhe2048 the result is ffdhe3072.
  if (const auto* offered = extensions.Find<TTLSSupportedGroupsExtension>()) {
    for (const TScKExNamedGroupType group : offered->Groups) {
      if (!TCipherSuites::IsCurve(group)) return group;
    }
  }
  return kex_ffDHE2048;
}

}  // namespace

TServerHandshakeLayer::TServerHandshakeLayer(TRecordLayer& records,
                                             const TScSecurityOptions& options)
    : THandshakeLayer(records, options, /*is_server=*/true) {
  // Later code takes front() and dereferences it without a check, so an empty list or a null entry
  // has to be stopped here.
  if (options.Certificates.empty() || std::ranges::count(options.Certificates, nullptr) > 0) {
    throw EScError(seServerCertificateNotSpecified);
  }
}

bool TServerHandshakeLayer::Accepts(TScHandshakeType type) const {
  using TSelf = TServerHandshakeLayer;
  // A ChangeCipherSpec does not move last_message_ under TLS 1.3, so the rows after htClientHello
  // still apply once it has come. Both tables open with the same row because the first hello
  // arrives before a version is agreed.
  static constexpr TTransition<TSelf> kTls13[] = {
      {htNothing, htClientHello},
      {htClientHello, htChangeCipherSpec},
      {htClientHello, htClientHello, &TSelf::AwaitsSecondHello},
      {htClientHello, htCertificate, &TSelf::AwaitsCertificate},
      {htClientHello, htFinished, &TSelf::AwaitsNoCertificate},
      {htCertificate, htCertificateVerify, &TSelf::HasPeerCertificate},
      {htCertificate, htFinished, &TSelf::LacksPeerCertificate},
      {htCertificateVerify, htFinished},
      {htFinished, htKeyUpdate},
  };
  // Finished is reachable only through ChangeCipherSpec, which guarantees that it is read under
  // the new keys. The last row admits a renegotiation, and RefusesRenegotiation then has its say.
  static constexpr TTransition<TSelf> kOlder[] = {
      {htNothing, htClientHello},
      {htClientHello, htChangeCipherSpec, &TSelf::IsAbbreviated},
      {htClientHello, htCertificate, &TSelf::AwaitsCertificate},
      {htClientHello, htClientKeyExchange, &TSelf::AwaitsOnlyKeyExchange},
      {htCertificate, htClientKeyExchange},
      {htClientKeyExchange, htCertificateVerify, &TSelf::HasPeerCertificate},
      {htClientKeyExchange, htChangeCipherSpec, &TSelf::LacksPeerCertificate},
      {htCertificateVerify, htChangeCipherSpec},
      {htChangeCipherSpec, htFinished},
      {htFinished, htClientHello},
  };
  return IsTls13() ? Allows<TSelf>(kTls13, type) : Allows<TSelf>(kOlder, type);
}

bool TServerHandshakeLayer::RefusesRenegotiation(TScHandshakeType type) const {
  // Dispatch asks this only after Accepts. Under TLS 1.3 a hello after Finished has no row, so it
  // ends in an alert and never gets this far.
  return type == htClientHello && IsRenegotiation() && !options_.AllowRenegotiation;
}

void TServerHandshakeLayer::ProcessMessage(TScHandshakeType type, TMessageReader& message) {
  switch (type) {
    case htClientHello: return ProcessClientHello(message);
    case htCertificate: return ProcessCertificate(message, {});
    case htClientKeyExchange: return ProcessClientKeyExchange(message);
    case htCertificateVerify: return ProcessCertificateVerify(message);
    case htFinished: return ProcessFinished(message);
    default: return;
  }
}

void TServerHandshakeLayer::AfterMessage(TScHandshakeType type) {
  switch (type) {
    // Negotiate may change the version, so IsTls13() must be asked after it, not before.
    case htClientHello: Negotiate(); return IsTls13() ? SendTls13Flight() : SendOlderFlight();
    case htClientKeyExchange:
      return BeforeTls13().ComputeMasterSecret(std::exchange(pre_master_secret_, TSecretBytes()));
    case htFinished: return AfterFinished();
    default: return;
  }
}

void TServerHandshakeLayer::RequestRenegotiation() {
  THandshakeMessage message(htHelloRequest);
  // Stays out of the transcript and leaves last_message_ at htFinished, so data can still be sent
  // until the client's hello arrives.
  Send(message);
}

void TServerHandshakeLayer::SendTls13Flight() {
  if (retry_requested_) {
    // Must precede the retry's ServerHello: the first hello is replaced by its hash (RFC 8446,
    // section 4.4.1), and the retry is then added after it. No keys change, and the server waits
    // for the second hello.
    Tls13().ResetTranscriptForRetry();
    SendServerHello();
    SendChangeCipherSpec();
    return;
  }
  // First, so that the alert for a bad share goes out while the client can still read it.
  const TSecretBytes shared_secret = ephemeral_key_.value().SharedSecret(client_share_);
  // The key is gone before the ServerHello is sent, so the public share must have been taken from
  // it by now.
  ephemeral_key_.reset();
  SendServerHello();
  SendChangeCipherSpec();
  if (!IsAbbreviated()) Tls13().ComputeEarlySecret();
  Tls13().ComputeHandshakeSecrets(shared_secret);
  // The rest of this flight and the client's next one are protected, so both directions change
  // here. The ServerHello had to go out before that, as the client needs it to derive the same
  // keys.
  ApplyKeys(kdWrite);
  ApplyKeys(kdRead);

  THandshakeMessage extensions(htEncryptedExtensions);
  server_extensions_.Write(extensions, ebEncryptedExtensions);
  Send(extensions);
  if (!IsAbbreviated()) {
    SendCertificateRequest();
    SendCertificate(options_.Certificates);
    SendCertificateVerify(*options_.Certificates.front());
  }
  SendFinished();
  // These secrets cover the transcript up to the server's Finished, so they come after it. Only
  // writing changes now: the client's Finished is still under the handshake keys, and
  // AfterFinished changes reading.
  Tls13().ComputeApplicationSecrets();
  ApplyKeys(kdWrite);
}

void TServerHandshakeLayer::SendOlderFlight() {
  SendServerHello();
  // In a resumption the server finishes first, and the client's Finished ends the handshake. In a
  // full one the server stops at ServerHelloDone and finishes after the client.
  if (IsAbbreviated()) return SendOlderFinish();
  SendCertificate(options_.Certificates);
  if (KeyExchange() != kxRsa) SendServerKeyExchange();
  SendCertificateRequest();
  THandshakeMessage done(htServerHelloDone);
  Send(done);
}

void TServerHandshakeLayer::SendServerKeyExchange() {
  const bool curve = IsEcdhe(KeyExchange());
  const TScKExNamedGroupType group =
      curve ? SharedCurve().value() : PreferredField(client_extensions_);
  const TBytes& public_value = ephemeral_key_.emplace(group).PublicValue();

  THandshakeMessage message(htServerKeyExchange);
  if (curve) {
    message.WriteInt8(TCipherSuites::CurveDomainTypeToCode(ecdtNamedCurve));
    message.WriteInt16(TCipherSuites::NamedGroupToCode(group));
    message.WriteBuf8(public_value);
  } else {
    message.WriteBuf16(FfdhePrimeOf(group).GetBytes());
    message.WriteBuf16(TBytes{kFfdheGenerator});
    message.WriteBuf16(WithoutLeadingZeros(public_value));
  }
  // Comes last, since the signature covers the parameters written above it.
  service_->WriteKeyExchangeSignature(message, OwnKey());
  Send(message);
}

void TServerHandshakeLayer::SendCertificateRequest() {
  if (!options_.RequestClientCertificate) return;
  THandshakeMessage message(htCertificateRequest);
  service_->WriteCertificateRequest(message);
  Send(message);
}

void TServerHandshakeLayer::SendNewSessionTicket() {
  THandshakeMessage message(htNewSessionTicket);
  service_->WriteNewSessionTicket(message);
  Send(message);
}

void TServerHandshakeLayer::SendOlderFinish() {
  // The ticket has to precede ChangeCipherSpec (RFC 5077, section 3.3). The extension in our hello
  // has promised it, so the same condition must hold in both places.
  if (server_extensions_.Has<TTLSSessionTicketExtension>()) SendNewSessionTicket();
  SendChangeCipherSpec();
  SendFinished();
}

void TServerHandshakeLayer::ProcessClientKeyExchange(TMessageReader& message) {
  if (KeyExchange() == kxRsa) {
    // SSL 3.0 sends the ciphertext without a length. The lower bound of 0 lets an empty one go on
    // to DecryptPreMasterSecret instead of drawing an alert of its own.
    pre_master_secret_ = DecryptPreMasterSecret(GetProtocol() == spSsl3
                                                    ? message.ReadRest()
                                                    : message.ReadBuf16(0, TMessageReader::kMax16));
    return;
  }
  // An ECPoint is <1..2^8-1> (RFC 8422, section 5.7), a dh_Yc <1..2^16-1> (RFC 5246, 7.4.7.2).
  const TByteView value = IsEcdhe(KeyExchange()) ? message.ReadBuf8(1, TMessageReader::kMax8)
                                                 : message.ReadBuf16(1, TMessageReader::kMax16);
  pre_master_secret_ = ephemeral_key_.value().PreMasterSecret(value);
  ephemeral_key_.reset();
}

// A client that learnt what was wrong could decrypt with our key. So any fault gives a random
// secret, without a branch, and the handshake fails at Finished (RFC 5246, section 7.4.7.1).
TSecretBytes TServerHandshakeLayer::DecryptPreMasterSecret(TByteView sealed) const {
  TSecretBytes substitute(kMasterSecretSize);
  // Drawn even when the decryption succeeds, so that the work done does not depend on the outcome.
  FillRandom(substitute);
  TSecretBytes secret = OwnKey().DecryptOrSubstitute(sealed, substitute);
  const uint32_t difference = LoadBE<uint16_t>(secret.data()) ^ offer_.LegacyVersion;
  // Equal versions give 0 and a mask of 0x00. For 0x0303 against 0x0301 the difference is 2, 0 - 2
  // wraps to 0xFFFFFFFE, and the shift leaves a mask of 0xFF.
  const auto wrong_version = static_cast<uint8_t>((0 - difference) >> 16);
  for (size_t i = 0; i < secret.size(); ++i) {
    // A mask of 0x00 keeps the byte; 0xFF turns it into the substitute's, since s ^ (s ^ r) is r.
    secret[i] ^= wrong_version & (secret[i] ^ substitute[i]);
  }
  return secret;
}

void TServerHandshakeLayer::AfterFinished() {
  if (IsTls13()) {
    // The client's Finished was the last message under the handshake keys. The resumption secret
    // needs that Finished in the transcript, so it is computed before ClearTranscript, and the
    // tickets depend on it.
    ApplyKeys(kdRead);
    Tls13().ComputeResumptionSecret();
    for (int i = 0; i < options_.SessionTicketCount; ++i) SendNewSessionTicket();
  } else if (!IsAbbreviated()) {
    SendOlderFinish();
  }
  ClearTranscript();
  CompleteHandshake();
}

}  // namespace xelvantis
