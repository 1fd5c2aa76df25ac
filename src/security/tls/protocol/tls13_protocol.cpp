/*
 * Runs the TLS 1.3 key schedule and reads and writes the messages whose form is new in that
 * version. One running secret passes through the early, handshake and master stages, and each step
 * derives traffic secrets from it and the transcript so far. CreateKeys turns the current traffic
 * secret of one direction into record keys, and the Finished MAC uses the secrets kept for each
 * sender. The cipher suite must be in the session before any step, since it decides the hash.
 */
#include "security/tls/protocol/tls13_protocol.h"

#include "security/tls/protocol/key_derivation.h"
#include "security/tls/protocol/signatures.h"

namespace xelvantis {

THashClass TTls13HandshakeProtocol::HashClass() const {
  return HandshakeHashClass(state_.Definition().HashAlgorithm);
}

TSecretBytes TTls13HandshakeProtocol::Expand(TByteView secret, std::string_view label,
                                             TByteView context) const {
  return HkdfExpandLabel(HashClass(), secret, label, context, GetHashLength());
}

// Hashes the messages itself, so callers pass them raw. Passing none gives the hash of no bytes as
// context, not an empty context.
TSecretBytes TTls13HandshakeProtocol::DeriveSecret(std::string_view label,
                                                   TByteView messages) const {
  return Expand(secret_, label, CreateTranscriptHash()->ComputeHash(messages));
}

// An empty running secret marks the start, where the salt is empty too; HMAC pads that to the
// zeros the schedule asks for. Later calls salt with a secret derived from the previous stage, so
// calling this once too often or too seldom changes every later key.
void TTls13HandshakeProtocol::Extract(TByteView input) {
  const TSecretBytes salt = secret_.empty() ? TSecretBytes() : DeriveSecret("derived", {});
  const TBytes zeros(GetHashLength());
  secret_ = HkdfExtract(HashClass(), salt, input.empty() ? zeros : input);
}

// The base key does not key the HMAC directly: a "finished" key is expanded from it first.
TBytes TTls13HandshakeProtocol::FinishedMac(TByteView base_key, TByteView messages) const {
  return THMAC(HashClass(), Expand(base_key, "finished"))
      .ComputeHash(CreateTranscriptHash()->ComputeHash(messages));
}

// The hash is taken before the transcript is replaced, and wrapped as a handshake message. With
// SHA-256 the new transcript is 36 bytes: a 4-byte header and the 32-byte hash.
void TTls13HandshakeProtocol::ResetTranscriptForRetry() {
  THandshakeMessage message(htMessageHash);
  message.WriteBytes(GetTranscriptHash());
  state_.Transcript = ToSecret(message.Complete());
}

// Hashes `hello` alone and not the stored transcript, so the caller must pass everything the
// binder covers. The early secret stays in place afterwards, ready for ComputeHandshakeSecrets; if
// the ticket is not used, ComputeEarlySecret starts over.
TBytes TTls13HandshakeProtocol::ComputePskBinder(TByteView hello, TByteView resumption_secret,
                                                 TByteView nonce) {
  secret_ = TSecretBytes();
  Extract(Expand(resumption_secret, "resumption", nonce));
  return FinishedMac(DeriveSecret("res binder", {}), hello);
}

void TTls13HandshakeProtocol::ComputeEarlySecret() {
  secret_ = TSecretBytes();
  Extract({});
}

// Needs an early secret from one of the two starting steps. Each secret is stored twice: Traffic
// moves on with the application secrets, while Handshake waits for that sender's Finished.
void TTls13HandshakeProtocol::ComputeHandshakeSecrets(TByteView shared_secret) {
  Require(!secret_.empty() && !shared_secret.empty());
  Extract(shared_secret);
  client_.Traffic = client_.Handshake = DeriveSecret("c hs traffic", state_.Transcript);
  server_.Traffic = server_.Handshake = DeriveSecret("s hs traffic", state_.Transcript);
}

// Overwrites Traffic for both senders, so keys for handshake records have to be created before
// this call. The Handshake copies remain, which lets a Finished still to come be computed.
void TTls13HandshakeProtocol::ComputeApplicationSecrets() {
  Extract({});
  client_.Traffic = DeriveSecret("c ap traffic", state_.Transcript);
  server_.Traffic = DeriveSecret("s ap traffic", state_.Transcript);
}

// Ends the schedule by clearing the running secret. The traffic secrets stay, so key updates still
// work.
void TTls13HandshakeProtocol::ComputeResumptionSecret() {
  state_.Session.MasterSecret = DeriveSecret("res master", state_.Transcript);
  secret_ = TSecretBytes();
}

// Changes one sender's secret and no keys: CreateKeys must be called again for that direction.
void TTls13HandshakeProtocol::UpdateTrafficSecret(TKeyDirection direction) {
  TSecretBytes& secret = (IsServers(direction) ? server_ : client_).Traffic;
  secret = Expand(secret, "traffic upd");
}

// Fills just the half of the suite for the given direction. Writing as a server and reading as a
// client both use the server's secret.
TCipherSuite TTls13HandshakeProtocol::CreateKeys(TKeyDirection direction) const {
  const TCipherDefinition& definition = state_.Definition();
  if (definition.Mode != cmGCM) throw EScError(seInvalidInputArgs);
  const TByteView secret = (IsServers(direction) ? server_ : client_).Traffic;

  TCipherSuite keys;
  auto& cipher = direction == kdWrite ? keys.WriteCipher : keys.ReadCipher;
  cipher = definition.CipherClass();
  cipher->SetMode(cmGCM);
  cipher->SetKey(HkdfExpandLabel(HashClass(), secret, "key", {}, definition.KeyLength));
  (direction == kdWrite ? keys.WriteIV : keys.ReadIV) =
      HkdfExpandLabel(HashClass(), secret, "iv", {}, definition.IVLength);
  return keys;
}

// A Finished after the handshake, which ends a late authentication, uses the current secret.
TBytes TTls13HandshakeProtocol::ComputeVerifyData(bool of_server) {
  // Taking the handshake secret out makes it serve once. A client's first Finished uses it even
  // when Traffic already holds the application secret; its next one finds it empty and uses
  // Traffic.
  TSenderSecrets& sender = of_server ? server_ : client_;
  const TSecretBytes handshake = std::exchange(sender.Handshake, TSecretBytes());
  return FinishedMac(handshake.empty() ? sender.Traffic : handshake, state_.Transcript);
}

void TTls13HandshakeProtocol::WriteCertificateList(THandshakeMessage& message,
                                                   const TScCertificates& certificates) const {
  // Empty unless ReadCertificateRequest stored a context, which the answer must repeat.
  message.WriteBuf8(request_context_);
  THandshakeProtocolService::WriteCertificateList(message, certificates);
}

// Our own requests are all made during the handshake, where their context is empty; a server's own
// Certificate SHALL have an empty one (RFC 8446, section 4.4.2).
TScCertificates TTls13HandshakeProtocol::ReadCertificateList(TMessageReader& message) const {
  message.ReadBuf8(0, 0);
  return THandshakeProtocolService::ReadCertificateList(message);
}

void TTls13HandshakeProtocol::WriteCertificateExtras(THandshakeMessage& message) const {
  message.WriteBuf16({});
}

void TTls13HandshakeProtocol::ReadCertificateExtras(TMessageReader& message) const {
  // Read past without use, because the next certificate in the list starts right after them.
  message.ReadBuf16(0, TMessageReader::kMax16);
}

void TTls13HandshakeProtocol::WriteCertificateRequest(THandshakeMessage& message) const {
  message.WriteBuf8({});
  TTLSHelloExtensions extensions;
  extensions.FindOrAdd<TTLSSignatureAlgorithmsExtension>();
  extensions.Write(message, ebCertificateRequest);
}

// The context is kept for WriteCertificateList and the schemes for WriteCertificateVerify. The
// result is an empty list, never nothing, so it names no authorities and does not rule out a
// certificate.
std::optional<TScDistinguishedNameList> TTls13HandshakeProtocol::ReadCertificateRequest(
    TMessageReader& message) {
  request_context_ = ToBytes(message.ReadBuf8(0, TMessageReader::kMax8));
  const auto extensions = TTLSHelloExtensions::Parse(message, ebCertificateRequest);
  const auto* schemes = extensions.Find<TTLSSignatureAlgorithmsExtension>();
  // signature_algorithms MUST be specified (RFC 8446, section 4.3.2).
  if (schemes == nullptr) throw EScAlertError(adMissingExtension, seMissingExtension);
  state_.PeerSchemes = schemes->Schemes;
  return TScDistinguishedNameList();
}

// The role in the text keeps one side's signature from passing as the other's. With SHA-256 the
// content is 130 bytes: 64 spaces, 33 of text, a zero and 32 of hash.
TBytes TTls13HandshakeProtocol::CertificateVerifyContent(bool of_server) const {
  TBytes content(64, ' ');
  Append(content, AsBytes(of_server ? "TLS 1.3, server CertificateVerify"
                                    : "TLS 1.3, client CertificateVerify"));
  content.push_back(0);
  Append(content, GetTranscriptHash());
  return content;
}

void TTls13HandshakeProtocol::WriteCertificateVerify(THandshakeMessage& message,
                                                     const TScKey& key) const {
  WriteSchemeSignature(message, key, CertificateVerifyContent(state_.IsServer));
}

void TTls13HandshakeProtocol::VerifyCertificateVerify(TMessageReader& message,
                                                      const TScKey& key) const {
  const TPeerSignature signature = TPeerSignature::Read(message);
  // SHA-1 MUST NOT sign a CertificateVerify of TLS 1.3 (RFC 8446, section 4.4.3).
  AlertUnless(!signature.IsSha1For(key), adInsufficientSecurity, seInvalidHashAlgorithm);
  // The peer's role is the opposite of ours. The transcript must still end before this message, as
  // it did when the peer signed.
  signature.Verify(key, spTls13, CertificateVerifyContent(!state_.IsServer),
                   seCertificateNotCorrespondToRequiredSignatureAlgorithms);
}

void TTls13HandshakeProtocol::WriteTicket(THandshakeMessage& message,
                                          const TScNewSessionTicket& ticket) const {
  // The order is fixed by the message format, and ReadTicket reads the same fields back in turn.
  message.WriteInt32(ticket.AgeAdd);
  message.WriteBuf8(ticket.Nonce);
  message.WriteBuf16(ticket.Ticket);
  TTLSHelloExtensions().Write(message, ebNewSessionTicket);
}

void TTls13HandshakeProtocol::ReadTicket(TMessageReader& message,
                                         TScNewSessionTicket& ticket) const {
  ticket.AgeAdd = message.ReadInt32();
  ticket.Nonce = ToBytes(message.ReadBuf8(0, TMessageReader::kMax8));
  ticket.Ticket = ToBytes(message.ReadBuf16(1, TMessageReader::kMax16));  // RFC 8446, 4.6.1.
  TTLSHelloExtensions::Parse(message, ebNewSessionTicket);
}

}  // namespace xelvantis
