/*
 * Collects handshake bytes from records into whole messages and runs them through the state
 * machine that the client or server class supplies. A message goes from ProcessHandshakeRecord to
 * Dispatch, then to ProcessMessage, into the transcript and on to AfterMessage, where a side can
 * send its reply. What depends on the version sits behind service_, which SetProtocol replaces
 * while state_ lives on. last_message_ decides what may come next, and dispatched_ lets ApplyKeys
 * see whether unread bytes remain before the read keys change. Secrets have to be computed in the
 * service before ApplyKeys is called for them.
 */
#include "security/tls/handshake/handshake_layer.h"

#include "crypto/random/system_random.h"
#include "security/core/utils/environment.h"
#include "security/tls/handshake/certificate_chain.h"
#include "security/tls/protocol/tls13_protocol.h"
#include "security/tls/protocol/tls_protocols.h"
#include "security/tls/record/record_layer.h"

namespace xelvantis {
namespace {

constexpr uint8_t kChangeCipherSpec[] = {1};
constexpr uint8_t kDeflate = 1;
constexpr int kMinRsaBits = 1024;

// RFC 8446, section 4.1.3.
constexpr uint8_t kHelloRetryRandom[kRandomSize] = {
    0xCF, 0x21, 0xAD, 0x74, 0xE5, 0x9A, 0x61, 0x11, 0xBE, 0x1D, 0x8C, 0x02, 0x1E, 0x65, 0xB8, 0x91,
    0xC2, 0xA2, 0x11, 0x16, 0x7A, 0xBB, 0x8C, 0x5E, 0x07, 0x9E, 0x09, 0xE2, 0xC8, 0xA8, 0x33, 0x9C};
constexpr uint8_t kDowngradeToTls12[] = {'D', 'O', 'W', 'N', 'G', 'R', 'D', 1};
constexpr uint8_t kDowngradeToOlder[] = {'D', 'O', 'W', 'N', 'G', 'R', 'D', 0};

// Ties a status of the chain check to the error it raises. IgnoredWith points to the policy flag
// that waives the fault; null means that no option in this table waives it.
struct TCertificateFault {
  TScCertificateStatus Status;
  TScErrorCode Error;
  bool TScSSLPolicy::*IgnoredWith = nullptr;
};

// The gravest first.
constexpr TCertificateFault kCertificateFaults[] = {
    {csInvalidSignature, seCertSignatureNotValid},
    {csUntrustedRoot, seCertNotTrusted},
    {csInvalidSubjectName, seInvalidSubjectName},
    {csIssuerNotEqualSubject, seIssuerNotEqualSubject},
    {csInvalidKeyUsage, seCertKeyUsageNotValid, &TScSSLPolicy::IgnoreServerCertificateConstraints},
    {csInvalidBasicConstraints, seCertCANotValid,
     &TScSSLPolicy::IgnoreServerCertificateConstraints},
    {csCertificateIsRevoked, seCertificateIsRevoked},
    {csCRLIsNotValid, seCRLIsNotValid},
    {csCRLNotFound, seCRLNotFound},
    {csUnknownCriticalExtension, seUnknownCriticalExtension},
    {csInvalidPolicies, seInvalidPolicies},
    {csForbiddenSignature, seForbiddenSignature},
    {csInsecureSignature, seInsecureSignature, &TScSSLPolicy::IgnoreServerCertificateInsecurity},
    {csExpired, seCertNotValidityPeriod, &TScSSLPolicy::IgnoreServerCertificateValidity},
    {csOtherError, seCertificateNotValid, &TScSSLPolicy::IgnoreServerCertificateValidity},
};

// The longest bodies that the forms of the messages allow: a vector of up to 2^16 - 1 bytes for
// every block of extensions, for a ticket and for a list of authorities (RFC 8446, section 4;
// RFC 5246, section 7.4). Key exchanges and signatures of the largest keys fit into one record.
constexpr size_t kMaxVector16 = 0xFFFF;
// Version, random, session ID with its length byte, suite, compression method, and extensions with
// their length: 2 + 32 + 1 + 32 + 2 + 1 + 2 + 65535 = 65607 bytes.
constexpr size_t kMaxServerHello = 2 + kRandomSize + 1 + 32 + 2 + 1 + 2 + kMaxVector16;
constexpr size_t kMaxEncryptedExtensions = 2 + kMaxVector16;
// Must cover both forms. TLS 1.2 has certificate types, signature algorithms and authorities; TLS
// 1.3 has a context of up to 255 bytes and one block of extensions, which is shorter.
constexpr size_t kMaxCertificateRequest = 1 + 255 + 2 + kMaxVector16 + 2 + kMaxVector16;
constexpr size_t kMaxNewSessionTicket = 4 + 4 + 1 + 255 + 2 + kMaxVector16 + 2 + kMaxVector16;
constexpr size_t kMaxKeyExchange = 16384;
// Enough for the 12 bytes of TLS 1.0 to 1.2, the 36 of SSL 3.0 and the 48 that SHA-384 gives under
// TLS 1.3.
constexpr size_t kMaxFinished = 64;
constexpr size_t kMaxKeyUpdate = 1;

void RequireExpected(bool condition) {
  AlertUnless(condition, adUnexpectedMessage, seUnexpectedPacketType);
}

}  // namespace

THandshakeLayer::THandshakeLayer(TRecordLayer& records, const TScSecurityOptions& options,
                                 bool is_server)
    : options_(options), state_{options, is_server}, records_(records) {
  if (options.Protocols == TScSSLProtocols()) throw EScError(seNormalConnectionIsNotSupported);
  // GetProtocol asks the service, so one has to exist before any hello is read. With TLS 1.2 and
  // 1.3 enabled it starts as TLS 1.2, and IsTls13() is false until SetProtocol says otherwise.
  state_.Session.Protocol = TScSSLVersionHelper::Lowest(options.Protocols);
  service_ = THandshakeProtocolService::Create(state_.Session.Protocol, state_);
}

// One record may hold several messages, and one message may span several records. If 42 bytes
// arrive and the first message takes 40, it is dispatched, and the last 2 wait in reassembly_ for
// the next record.
void THandshakeLayer::ProcessHandshakeRecord(TByteView fragment) {
  RequireDecodable(!fragment.empty());
  Append(reassembly_, fragment);
  for (;;) {
    const TByteView rest = TByteView(reassembly_).subspan(dispatched_);
    if (rest.size() < THandshakeMessage::kHeaderSize) break;
    // A message that cannot come now, or that is longer than its kind can need, is refused by its
    // header, before its body is waited for.
    const TScHandshakeType type = TScLayersHelper::ToHandshakeType(rest[0]);
    RequireExpected(Accepts(type));
    const size_t length = TMessageReader(rest.subspan(1), "handshake header").ReadInt24();
    AlertUnless(length <= MaxMessageLength(type), adDecodeError, seInvalidMessageLength);
    const size_t size = THandshakeMessage::kHeaderSize + length;
    if (size > rest.size()) break;
    // Counted before the message is handled, because handling it may call ApplyKeys(kdRead), which
    // demands that dispatched_ cover the whole buffer. Counted afterwards, the message itself
    // would look like unread data.
    dispatched_ += size;
    Dispatch(rest.first(size));
  }
  // The handled bytes go only after the loop, so the views passed to Dispatch stay valid.
  // dispatched_ returns to 0 in the same step, since it is an offset into this buffer.
  reassembly_.erase(reassembly_.begin(),
                    reassembly_.begin() + static_cast<ptrdiff_t>(std::exchange(dispatched_, 0)));
}

size_t THandshakeLayer::MaxMessageLength(TScHandshakeType type) const {
  switch (type) {
    case htClientHello: return options_.MaxClientHelloLength;
    case htCertificate: return options_.MaxCertificateListLength;
    case htServerHello: return kMaxServerHello;
    case htEncryptedExtensions: return kMaxEncryptedExtensions;
    case htCertificateRequest: return kMaxCertificateRequest;
    case htNewSessionTicket: return kMaxNewSessionTicket;
    case htServerKeyExchange:
    case htClientKeyExchange:
    case htCertificateVerify: return kMaxKeyExchange;
    case htFinished: return kMaxFinished;
    case htKeyUpdate: return kMaxKeyUpdate;
    // Messages such as htHelloRequest and htServerHelloDone have no body, so a length of even 1 is
    // refused. A new type with a body needs its own case here.
    default: return 0;
  }
}

void THandshakeLayer::Dispatch(TByteView whole) {
  const TScHandshakeType type = TScLayersHelper::ToHandshakeType(whole[0]);
  // RFC 5746, section 4.4: a refusal is said, or a peer that waits for an answer waits in vain.
  if (RefusesRenegotiation(type)) return records_.SendWarning(adNoRenegotiation);

  TMessageReader message(whole.subspan(THandshakeMessage::kHeaderSize),
                         TScLayersHelper::HandshakeTypeName(type));
  // Leaves before last_message_ is touched: it stays htFinished, so another KeyUpdate can follow
  // and HoldsWrites() does not start to hold data back. ProcessKeyUpdate checks the end of the
  // message itself.
  if (type == htKeyUpdate) return ProcessKeyUpdate(message);
  ProcessMessage(type, message);
  message.ExpectEnd();
  // Added between the two calls on purpose. Finished and CertificateVerify are checked against the
  // messages before them, while the secrets and replies made in AfterMessage must cover this one
  // too.
  if (IsInTranscript(type)) {
    AddToTranscript(whole);
    last_message_ = type;
  }
  AfterMessage(type);
}

bool THandshakeLayer::IsInTranscript(TScHandshakeType type) const {
  return type != htHelloRequest && type != htKeyUpdate &&
         (type != htNewSessionTicket || !IsTls13());
}

void THandshakeLayer::AddToTranscript(TByteView whole) {
  state_.Transcript.insert(state_.Transcript.end(), whole.begin(), whole.end());
}

void THandshakeLayer::ProcessChangeCipherSpec(TByteView fragment) {
  // Under TLS 1.3 any other value MUST be unexpected_message (RFC 8446, section 5).
  AlertUnless(SameBytes(fragment, kChangeCipherSpec),
              IsTls13() ? adUnexpectedMessage : adDecodeError, seInvalidMessage);
  RequireExpected(Accepts(htChangeCipherSpec));
  if (IsTls13()) return;  // There it is only for show.
  // From here on the peer's records are under the new keys. ApplyKeys refuses the change if part
  // of a handshake message is still waiting in reassembly_.
  ApplyKeys(kdRead);
  last_message_ = htChangeCipherSpec;
}

// Below TLS 1.3 the peer must have proved support for RFC 5746 and not have turned down an earlier
// request. A server also needs AllowRenegotiation, or it would refuse the very hello that its
// HelloRequest asks for.
bool THandshakeLayer::CanUpdate() const {
  return IsTls13() || (secure_renegotiation_ && !renegotiation_refused_ &&
                       (!state_.IsServer || options_.AllowRenegotiation));
}

void THandshakeLayer::RequestUpdate() {
  if (HoldsWrites() || update_pending_) return;
  update_pending_ = true;
  IsTls13() ? SendKeyUpdate(/*request=*/true) : RequestRenegotiation();
}

void THandshakeLayer::CancelRenegotiation() {
  // A warning counts only while a request is open and the peer has not begun the handshake.
  // Otherwise it changes nothing.
  if (!update_pending_ || handshake_active_ || IsTls13()) return;
  update_pending_ = false;
  renegotiation_refused_ = true;
  // Puts the state machine back where the last handshake left it, so that HoldsWrites() is false
  // again and data can flow under the old keys. CanUpdate() stays false below TLS 1.3 from now on.
  last_message_ = htFinished;
  ClearTranscript();
}

void THandshakeLayer::SendKeyUpdate(bool request) {
  THandshakeMessage message(htKeyUpdate);
  message.WriteInt8(request);
  // Goes out under the old write keys, for the peer changes its read keys only once it has read
  // this message. Updating the secret first would make the message unreadable to it.
  Send(message);
  Tls13().UpdateTrafficSecret(kdWrite);
  ApplyKeys(kdWrite);
}

void THandshakeLayer::ProcessKeyUpdate(TMessageReader& message) {
  const uint8_t request = message.ReadInt8();
  message.ExpectEnd();
  // Any other request MUST end the connection with illegal_parameter (RFC 8446, section 4.6.3).
  AlertUnless(request <= 1, adIllegalParameter, seInvalidMessage);
  update_pending_ = false;
  Tls13().UpdateTrafficSecret(kdRead);
  ApplyKeys(kdRead);
  // The answer carries 0, so it asks for none in return; an answer with 1 would set off an endless
  // exchange.
  if (request == 1) SendKeyUpdate(/*request=*/false);
}

bool THandshakeLayer::IsConfigured(TScSSLCipherAlgorithm suite) const {
  return std::ranges::count(options_.CipherSuites, suite) > 0;
}

// The cast to a reference throws std::bad_cast if the service is of another version, so check
// IsTls13() first. SetProtocol destroys the service, so don't keep the reference across it.
TTls13HandshakeProtocol& THandshakeLayer::Tls13() {
  return dynamic_cast<TTls13HandshakeProtocol&>(*service_);
}

TTlsCustomHandshakeProtocol& THandshakeLayer::BeforeTls13() {
  return dynamic_cast<TTlsCustomHandshakeProtocol&>(*service_);
}

void THandshakeLayer::SetProtocol(TScSSLProtocol protocol) {
  // Naming the current version again is fine even when the parameters are fixed, as in a
  // renegotiation that agrees on the same one.
  if (protocol == GetProtocol()) return;
  // A version that is not acceptable MUST end the handshake with protocol_version (RFC 5246,
  // appendix E.1; RFC 8446, section 4.2.1).
  AlertUnless(!parameters_fixed_ && options_.Protocols.Has(protocol), adProtocolVersion,
              seNotAgreeOnProtocol);
  service_ = THandshakeProtocolService::Create(protocol, state_);
  state_.Session.Protocol = protocol;
}

TBytes THandshakeLayer::NewRandom() {
  TBytes random = RandomBytes(kRandomSize);
  // Overwrites the first 4 of the 32 bytes with the time, in big-endian order; the other 28 stay
  // random.
  StoreBE<uint32_t>(random.data(), GetLocalUnixTime());
  return random;
}

TByteView THandshakeLayer::HelloRetryRandom() { return kHelloRetryRandom; }

TByteView THandshakeLayer::DowngradeSentinel(TScSSLProtocol negotiated) {
  return negotiated == spTls12 ? kDowngradeToTls12 : kDowngradeToOlder;
}

// 0 gives true and 1 gives false, so the caller decides about deflate; 2 or more is an alert.
bool THandshakeLayer::IsNullCompression(uint8_t method) {
  AlertUnless(method <= kDeflate, adIllegalParameter, seInvalidCompressionAlgorithm);
  return method == kNullCompression;
}

// Both parts are empty until a first Finished. After a TLS 1.2 handshake with verify_data of 12
// bytes, the client's info holds 12 bytes and the server's 24, the client's part first.
TBytes THandshakeLayer::RenegotiationInfo(bool of_server) const {
  TBytes info = client_verify_data_;
  if (of_server) Append(info, server_verify_data_);
  return info;
}

void THandshakeLayer::VerifyRenegotiationInfo(
    const TTLSRenegotiationIndicationExtension& received) {
  // The field MUST be empty at first and hold the last verify_data in a renegotiation; else the
  // handshake MUST end (RFC 5746, sections 3.4 to 3.7).
  AlertUnless(!IsRenegotiation() || secure_renegotiation_, adHandshakeFailure,
              seRenegotiationDenied);
  // The peer wrote this field, so a server compares it with the client's form and a client with
  // the server's.
  AlertUnless(ConstantTimeEquals(received.VerifyData, RenegotiationInfo(!state_.IsServer)),
              adHandshakeFailure, seInvalidRenegotiationInfo);
  secure_renegotiation_ = true;
}

// Call it once the version and both sets of extensions are known. A peer's record_size_limit of
// 512 lets us send 511 bytes of content under TLS 1.3 and 512 below it. It bounds only what we
// send; what we accept still follows max_fragment_length.
void THandshakeLayer::ApplyFragmentLimits() {
  const auto* agreed = server_extensions_.Find<TTLSMaxFragmentLengthExtension>();
  const size_t both = agreed != nullptr ? agreed->Size() : TRecordLayer::kMaxFragmentLength;
  const auto* peers = (state_.IsServer ? client_extensions_ : server_extensions_)
                          .Find<TTLSRecordSizeLimitExtension>();
  // Under TLS 1.3 the limit counts the byte of the content type.
  records_.SetFragmentLimits(peers != nullptr ? peers->Limit - (IsTls13() ? 1 : 0) : both, both);
}

void THandshakeLayer::Send(THandshakeMessage& message) {
  const TByteView whole = message.Complete();
  // last_message_ is left alone here: sending does not by itself move the state machine.
  if (IsInTranscript(message.HandshakeType())) AddToTranscript(whole);
  records_.SendData(whole, ctHandshake);
}

void THandshakeLayer::SendChangeCipherSpec() {
  // Goes out once per handshake. A TLS 1.3 server calls this after a retry request and again after
  // the real ServerHello, and the second call does nothing. SendFinished clears the flag for a
  // renegotiation.
  if (std::exchange(change_cipher_spec_sent_, true)) return;
  records_.SendData(kChangeCipherSpec, ctChangeCipherSpec);
  if (!IsTls13()) ApplyKeys(kdWrite);
}

void THandshakeLayer::SendCertificate(const TScCertificates& certificates) {
  THandshakeMessage message(htCertificate);
  service_->WriteCertificateList(message, certificates);
  Send(message);
}

void THandshakeLayer::SendCertificateVerify(const TScCertificate& certificate) {
  THandshakeMessage message(htCertificateVerify);
  service_->WriteCertificateVerify(message, certificate.GetKey());
  Send(message);
}

void THandshakeLayer::SendFinished() {
  THandshakeMessage message(htFinished);
  (state_.IsServer ? server_verify_data_ : client_verify_data_) = service_->WriteFinished(message);
  Send(message);
  change_cipher_spec_sent_ = false;
}

void THandshakeLayer::SendEmptyRecord() { records_.SendData({}, ctApplicationData); }

// A change of read keys must fall on a message boundary. If a record holds a Finished of 40 bytes
// and 4 bytes more, dispatched_ is 40, the buffer has 44, and the connection ends with
// unexpected_message.
void THandshakeLayer::ApplyKeys(TKeyDirection direction) {
  TCipherSuite keys = service_->CreateKeys(direction);
  if (direction == kdWrite) {
    records_.SetWriteCipher(std::make_unique<TRecordProtection>(
        GetProtocol(), std::move(keys.WriteCipher), keys.WriteIV, std::move(keys.WriteMac)));
    return;
  }
  // Bytes that came under the old keys, or under none, must not pass for protected ones: messages
  // MUST NOT span a key change (RFC 8446, section 5.1).
  RequireExpected(dispatched_ == reassembly_.size());
  records_.SetReadCipher(std::make_unique<TRecordProtection>(
      GetProtocol(), std::move(keys.ReadCipher), keys.ReadIV, std::move(keys.ReadMac)));
}

void THandshakeLayer::ProcessCertificate(TMessageReader& message, const std::string& host) {
  const TScCertificates certificates = service_->ReadCertificateList(message);
  if (certificates.empty()) {
    // A server's empty Certificate MUST end the handshake with decode_error (RFC 8446, section
    // 4.4.2.4); a client's is for the application to judge.
    AlertUnless(state_.IsServer, adDecodeError, sePeerCertificateNotReceived);
    TScCertificateStatusSet status;
    if (options_.OnValidateCertificate) options_.OnValidateCertificate(nullptr, {}, status);
    AlertUnless(status == TScCertificateStatusSet(), adBadCertificate, seCertificateNotValid);
    return;
  }

  const TScKey& key = certificates.front()->GetKey();
  AlertUnless(key.GetKeyType() != ktDSA && key.GetKeyType() != ktUnknown, adHandshakeFailure,
              seInvalidPublicKeyAlgorithm);
  AlertUnless(key.GetAlgorithm() != aaRSA || key.GetBitCount() >= kMinRsaBits,
              adInsufficientSecurity, seErrorPublicKeyLength);
  // Without a callback the chain is verified. The checks of the key's type and size above apply
  // even when the callback or TrustServerCertificate skips the chain.
  const bool wanted = !options_.OnNeedVerifyCertificate || options_.OnNeedVerifyCertificate();
  if (wanted && !options_.TrustServerCertificate) VerifyPeerChain(certificates, host);
  state_.Session.PeerCertificate = certificates.front();
}

void THandshakeLayer::VerifyPeerChain(const TScCertificates& certificates,
                                      const std::string& host) const {
  const auto status = TScTLSCertificateChain::Verify(certificates, options_, host);
  // The order of the table picks the error: a chain that is both expired and under an untrusted
  // root reports seCertNotTrusted. Waiving validity lets the expiry pass but not the root.
  for (const TCertificateFault& fault : kCertificateFaults) {
    const bool ignored = fault.IgnoredWith != nullptr && options_.*fault.IgnoredWith;
    AlertUnless(ignored || !status.Has(fault.Status), adBadCertificate, fault.Error);
  }
}

void THandshakeLayer::ProcessCertificateVerify(TMessageReader& message) {
  // PeerCertificate must be set by now; the server's tables see to it by allowing this message
  // only under HasPeerCertificate.
  service_->VerifyCertificateVerify(message, state_.Session.PeerCertificate->GetKey());
}

void THandshakeLayer::ProcessFinished(TMessageReader& message) {
  (state_.IsServer ? client_verify_data_ : server_verify_data_) = service_->VerifyFinished(message);
}

void THandshakeLayer::BeginHandshake() {
  handshake_active_ = true;
  state_.Session.Valid = false;
}

void THandshakeLayer::CompleteHandshake() {
  // established_ is never cleared here, so any later handshake on this connection counts as a
  // renegotiation.
  state_.Session.Valid = established_ = true;
  handshake_active_ = update_pending_ = false;
}

}  // namespace xelvantis
