#include "security/tls/handshake/client_handshake.h"

#include "crypto/random/system_random.h"
#include "security/tls/protocol/tls13_protocol.h"
#include "security/tls/protocol/tls_protocols.h"

namespace xelvantis {
namespace {

// With a prime of the server's choosing, a secret of full length may never come.
constexpr int kFieldAttempts = 8;

std::string HostOf(const TScSecurityOptions& options) {
  const auto* names = options.ClientHelloExtensions.Find<TTLSServerNameExtension>();
  return names != nullptr && !names->ServerNames.empty() ? names->ServerNames.back()
                                                         : options.HostName;
}

}  // namespace

TClientHandshakeLayer::TClientHandshakeLayer(TRecordLayer& records,
                                             const TScSecurityOptions& options)
    : THandshakeLayer(records, options, /*is_server=*/false), host_(HostOf(options)) {}

bool TClientHandshakeLayer::Accepts(TScHandshakeType type) const {
  using TSelf = TClientHandshakeLayer;
  static constexpr TTransition<TSelf> kTls13[] = {
      {htClientHello, htServerHello},
      {htClientHello, htChangeCipherSpec},
      {htServerHello, htChangeCipherSpec},
      {htServerHello, htEncryptedExtensions},
      {htEncryptedExtensions, htFinished, &TSelf::IsAbbreviated},
      {htEncryptedExtensions, htCertificateRequest, &TSelf::IsFull},
      {htEncryptedExtensions, htCertificate, &TSelf::IsFull},
      {htCertificateRequest, htCertificate},
      {htCertificate, htCertificateVerify},
      {htCertificateVerify, htFinished},
      {htFinished, htNewSessionTicket},
      {htFinished, htKeyUpdate},
      {htFinished, htCertificateRequest, &TSelf::IsPostHandshakeAuthOffered},
  };
  static constexpr TTransition<TSelf> kOlder[] = {
      {htClientHello, htServerHello},
      {htServerHello, htNewSessionTicket, &TSelf::IsAbbreviated},
      {htServerHello, htChangeCipherSpec, &TSelf::IsAbbreviated},
      {htServerHello, htServerKeyExchange, &TSelf::IsAnonymous},
      {htServerHello, htCertificate, &TSelf::IsAuthenticated},
      {htCertificate, htServerKeyExchange},
      {htCertificate, htCertificateRequest, &TSelf::UsesRsaTransport},
      {htCertificate, htServerHelloDone, &TSelf::UsesRsaTransport},
      {htServerKeyExchange, htCertificateRequest},
      {htServerKeyExchange, htServerHelloDone},
      {htCertificateRequest, htServerHelloDone},
      {htServerHelloDone, htNewSessionTicket},
      {htServerHelloDone, htChangeCipherSpec},
      {htNewSessionTicket, htChangeCipherSpec},
      {htChangeCipherSpec, htFinished},
      {htFinished, htHelloRequest},
  };
  return IsTls13() ? Allows<TSelf>(kTls13, type) : Allows<TSelf>(kOlder, type);
}

void TClientHandshakeLayer::ProcessMessage(TScHandshakeType type, TMessageReader& message) {
  switch (type) {
    case htServerHello: return ProcessServerHello(message);
    case htEncryptedExtensions: return ProcessEncryptedExtensions(message);
    case htCertificate: return ProcessServerCertificate(message);
    case htServerKeyExchange: return ProcessServerKeyExchange(message);
    case htCertificateRequest: return ProcessCertificateRequest(message);
    case htCertificateVerify: return ProcessCertificateVerify(message);
    case htFinished: return ProcessFinished(message);
    case htNewSessionTicket:
      // Below TLS 1.3, only a server that sent SessionTicket may send a ticket (RFC 5077, 3.2).
      AlertUnless(IsTls13() || server_extensions_.Has<TTLSSessionTicketExtension>(),
                  adUnexpectedMessage, seSessionTicketDenied);
      return service_->ReadNewSessionTicket(message);
    default: return;  // The others are empty.
  }
}

void TClientHandshakeLayer::AfterMessage(TScHandshakeType type) {
  switch (type) {
    case htServerHello: return AfterServerHello();
    case htServerHelloDone: return SendKeyExchangeFlight();
    case htFinished: return AfterFinished();
    case htCertificateRequest:
      if (!HandshakeActive()) AnswerLateCertificateRequest();
      return;
    case htHelloRequest:
      AlertUnless(secure_renegotiation_, adNoRenegotiation, seRenegotiationDenied);
      return RequestUpdate();
    default: return;
  }
}

void TClientHandshakeLayer::AfterServerHello() {
  if (!IsTls13()) return;
  SendChangeCipherSpec();
  if (SameBytes(state_.ServerRandom, HelloRetryRandom())) return AnswerHelloRetryRequest();

  const auto* share = server_extensions_.Find<TTLSKeyShareExtension>();
  // One share, of a group that was offered with one (RFC 8446, section 4.2.8).
  if (share == nullptr || share->Entries.size() != 1 ||
      !key_shares_.contains(share->Entries[0].Group)) {
    throw EScAlertError(adIllegalParameter, seIllegalKeyShareParameters);
  }
  const TScKeyShareEntry& entry = share->Entries[0];
  Tls13().ComputeHandshakeSecrets(key_shares_.at(entry.Group).SharedSecret(entry.PublicValue));
  key_shares_.clear();
  ApplyKeys(kdWrite);
  ApplyKeys(kdRead);
}

void TClientHandshakeLayer::ForgetOfferedSession() {
  TScSSLSessionInfo& session = state_.Session;
  session.Abbreviated = false;
  session.MasterSecret = TSecretBytes();
  session.PeerCertificate.reset();
  session.Tickets.clear();
}

void TClientHandshakeLayer::ProcessServerCertificate(TMessageReader& message) {
  ForgetOfferedSession();
  ProcessCertificate(message, host_);
  const TScSSLSessionInfo& session = state_.Session;
  // The key MUST be of the kind that the suite signs or encrypts with (RFC 5246, section 7.4.2).
  AlertUnless(
      KeyFitsSuite(session.PeerCertificate->GetKey(), session.CipherAlgorithm, GetProtocol()),
      adIllegalParameter, seInvalidPublicKeyAlgorithm);
}

void TClientHandshakeLayer::ProcessServerKeyExchange(TMessageReader& message) {
  // RFC 5246, section 7.4.3: it MUST NOT be sent for the RSA key exchange.
  AlertUnless(!UsesRsaTransport(), adUnexpectedMessage, seErrorServerKeyExchangeNonExportable);
  if (IsAnonymous()) ForgetOfferedSession();
  IsEcdhe(KeyExchange()) ? AgreeOnCurve(message) : AgreeInField(message);
}

void TClientHandshakeLayer::AgreeOnCurve(TMessageReader& message) {
  AlertUnless(message.ReadInt8() == TCipherSuites::CurveDomainTypeToCode(ecdtNamedCurve),
              adIllegalParameter, seECurveDomainTypeNotSupported);
  const auto curve = TCipherSuites::FindNamedGroup(message.ReadInt16());
  // Only a curve that the client named may be used (RFC 8422, section 5.4).
  if (!curve || !TCipherSuites::IsCurve(*curve) ||
      !client_extensions_.FindOrAdd<TTLSSupportedGroupsExtension>().Has(*curve)) {
    throw EScAlertError(adIllegalParameter, seInvalidEllipticCurveName);
  }
  const TByteView point = message.ReadBuf8(1, TMessageReader::kMax8);
  const TEphemeralKey key(*curve);
  message.Require(point.size() == key.PublicValue().size());
  VerifyKeyExchangeSignature(message);
  pre_master_secret_ = key.PreMasterSecret(point);
  public_value_ = key.PublicValue();
}

void TClientHandshakeLayer::AgreeInField(TMessageReader& message) {
  // Each is <1..2^16-1> (RFC 5246, section 7.4.3).
  const auto prime = TBigInteger::CreateFromBytes(message.ReadBuf16(1, TMessageReader::kMax16));
  const auto generator = TBigInteger::CreateFromBytes(message.ReadBuf16(1, TMessageReader::kMax16));
  const TByteView server_value = message.ReadBuf16(1, TMessageReader::kMax16);
  AlertUnless(prime.BitCount() >= options_.MinDHKeyLength, adInsufficientSecurity,
              seErrorDiffieHelmanKeyLength);
  if (IsAuthenticated()) VerifyKeyExchangeSignature(message);

  // Servers disagree on whether a secret keeps its leading zeros, so prefer one that has none.
  for (int attempt = 0; attempt < kFieldAttempts; ++attempt) {
    const TEphemeralKey key(prime, generator);
    pre_master_secret_ = key.PreMasterSecret(server_value);
    public_value_ = key.PublicValue();
    if (pre_master_secret_.size() == public_value_.size()) break;
  }
}

void TClientHandshakeLayer::VerifyKeyExchangeSignature(TMessageReader& message) {
  service_->VerifyKeyExchangeSignature(message, state_.Session.PeerCertificate->GetKey());
}

void TClientHandshakeLayer::ProcessCertificateRequest(TMessageReader& message) {
  const auto authorities = service_->ReadCertificateRequest(message);
  certificate_requested_ = true;
  certificates_.clear();
  if (authorities && options_.OnCertificateRequest) {
    options_.OnCertificateRequest(*authorities, certificates_);
  }
}

void TClientHandshakeLayer::SendKeyExchangeFlight() {
  if (certificate_requested_) SendCertificate(certificates_);
  SendClientKeyExchange();
  if (certificate_requested_ && !certificates_.empty()) SendCertificateVerify(*certificates_[0]);
  SendChangeCipherSpec();
  SendFinished();
  if (state_.Definition().Mode == cmCBC && !options_.DisableInsertEmptyFragment) SendEmptyRecord();
}

void TClientHandshakeLayer::SendClientKeyExchange() {
  THandshakeMessage message(htClientKeyExchange);
  if (UsesRsaTransport()) {
    pre_master_secret_.resize(kMasterSecretSize);
    FillRandom(pre_master_secret_);
    StoreBE<uint16_t>(pre_master_secret_.data(),
                      TScSSLVersionHelper::ToLegacyCode(highest_offered_));
    const TBytes sealed =
        state_.Session.PeerCertificate->GetKey().Encrypt(pre_master_secret_, pmPKCS2);
    GetProtocol() == spSsl3 ? message.WriteBytes(sealed) : message.WriteBuf16(sealed);
  } else {
    IsEcdhe(KeyExchange()) ? message.WriteBuf8(public_value_) : message.WriteBuf16(public_value_);
  }
  Send(message);
  BeforeTls13().ComputeMasterSecret(std::exchange(pre_master_secret_, TSecretBytes()));
}

void TClientHandshakeLayer::SendTls13Flight() {
  if (certificate_requested_) {
    SendCertificate(certificates_);
    if (!certificates_.empty()) SendCertificateVerify(*certificates_[0]);
  }
  SendFinished();
}

void TClientHandshakeLayer::AnswerLateCertificateRequest() {
  SendTls13Flight();
  state_.Transcript.resize(handshake_transcript_size_);
  last_message_ = htFinished;
}

void TClientHandshakeLayer::AfterFinished() {
  if (IsTls13()) {
    Tls13().ComputeApplicationSecrets();
    ApplyKeys(kdRead);
    SendTls13Flight();
    ApplyKeys(kdWrite);
    Tls13().ComputeResumptionSecret();
  } else if (IsAbbreviated()) {
    SendChangeCipherSpec();
    SendFinished();
  }
  key_shares_.clear();
  if (!IsPostHandshakeAuthOffered()) ClearTranscript();
  handshake_transcript_size_ = state_.Transcript.size();
  CompleteHandshake();
}

}  // namespace xelvantis
