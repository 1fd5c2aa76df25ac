// What the server chooses from a client's offer.

#include <algorithm>

#include "crypto/byte_utils.h"
#include "security/core/utils/environment.h"
#include "security/tls/handshake/server_handshake.h"
#include "security/tls/protocol/session_tickets.h"
#include "security/tls/protocol/signatures.h"
#include "security/tls/protocol/tls13_protocol.h"

namespace xelvantis {
namespace {

constexpr uint16_t kEmptyRenegotiationInfoCode = 0x00FF;
constexpr uint16_t kMinRecordSizeLimit = 64;
constexpr uint16_t kMaxRecordSizeLimit = 16384;

}  // namespace

void TServerHandshakeLayer::ProcessClientHello(TMessageReader& message) {
  BeginHandshake();
  offer_ = {};
  offer_.LegacyVersion = message.ReadInt16();
  state_.ClientRandom = ToBytes(message.ReadBytes(kRandomSize));
  state_.Session.SessionId = ToBytes(message.ReadBuf8(0, kMaxSessionIdSize));

  // cipher_suites<2..2^16-2> (RFC 5246, section 7.4.1.2).
  TMessageReader suites = message.ReadVector16(2, TMessageReader::kMax16 - 1);
  do {
    const uint16_t code = suites.ReadInt16();
    const TScSSLCipherAlgorithm suite = TCipherSuites::CodeToCipherAlgorithm(code);
    if (suite != caNone && !IsOffered(suite)) offer_.Suites.push_back(suite);
    offer_.SignalsSecureRenegotiation |= code == kEmptyRenegotiationInfoCode;
  } while (!suites.AtEnd());

  // compression_methods<1..2^8-1>: a client may name any methods; those unknown here are passed
  // over, and null is the one chosen (RFC 5246, section 7.4.1.2). One of TLS 1.3 names null alone.
  const TByteView methods = message.ReadBuf8(1, TMessageReader::kMax8);
  offer_.NullCompression = std::ranges::find(methods, kNullCompression) != methods.end();
  offer_.OnlyNullCompression = methods.size() == 1 && methods[0] == kNullCompression;

  client_extensions_ = TTLSHelloExtensions::Parse(message, ebClientHello);
}

void TServerHandshakeLayer::Negotiate() {
  AlertUnless(OwnKey().GetIsPrivate(), adHandshakeFailure, seCertificateMustBePrivate);
  server_extensions_.Clear();
  for (const TTLSHelloExtension& extension : options_.ServerHelloExtensions) {
    if (client_extensions_.HasType(KindOf(extension).Type)) server_extensions_.Add(extension);
  }
  // A client of TLS 1.2 that names no schemes takes only SHA-1 (RFC 5246, section 7.4.1.4.1); one
  // of TLS 1.3 must name them.
  const auto* schemes = client_extensions_.Find<TTLSSignatureAlgorithmsExtension>();
  state_.PeerSchemes = schemes != nullptr ? schemes->Schemes
                                          : TScSSLSignatureSchemes{ssRSA_PKCS1_SHA1, ssECDSA_SHA1};
  state_.Session.PeerCertificate.reset();

  NegotiateVersion();
  NegotiateFragmentLimits();
  if (IsTls13()) {
    // Its methods MUST be the one null byte (RFC 8446, section 4.1.2).
    AlertUnless(offer_.OnlyNullCompression, adIllegalParameter, seVerifyCompressAlgFailed);
    // A certificate's handshake MUST have signature_algorithms (RFC 8446, section 4.2.3).
    AlertUnless(schemes != nullptr, adMissingExtension, seMissingExtension);
    NegotiateKeyShare();
  } else {
    NegotiateRenegotiation();
    NegotiateExtendedMasterSecret();
  }
  state_.Session.Abbreviated = IsTls13() ? ResumeFromPsk() : ResumeFromTicket();
  if (!IsAbbreviated()) NegotiateSuite();
  NegotiatePointFormats();
  // Every ClientHello MUST offer the null method (RFC 5246, section 7.4.1.2; RFC 8446, 4.1.2).
  AlertUnless(offer_.NullCompression && options_.Compression != csRequired, adHandshakeFailure,
              seVerifyCompressAlgFailed);

  bool cancel = false;
  if (options_.OnClientHello) options_.OnClientHello(*this, cancel);
  AlertUnless(!cancel, adHandshakeFailure, seSSLNegotiationCommandFailed);
}

void TServerHandshakeLayer::NegotiateVersion() {
  const TScSSLProtocol legacy_version = TScSSLVersionHelper::FromLegacyCode(offer_.LegacyVersion);
  const auto* offered = client_extensions_.Find<TTLSSupportedVersionsExtension>();
  // A hello that names its versions is of TLS 1.3, which never poses as SSL 3.0 (RFC 8446,
  // appendix D.5).
  AlertUnless(offered == nullptr || legacy_version > spSsl3, adProtocolVersion,
              seNotAgreeOnProtocol);
  TScSSLProtocols common;
  for (const TScSSLProtocol protocol : {spSsl3, spTls1, spTls11, spTls12, spTls13}) {
    const bool theirs =
        offered != nullptr ? offered->Protocols.Has(protocol) : protocol <= legacy_version;
    if (theirs && options_.Protocols.Has(protocol)) common.Add(protocol);
  }
  SetProtocol(TScSSLVersionHelper::Highest(common, IsRenegotiation() ? spTls12 : spTls13));
  if (IsTls13()) {
    server_extensions_.FindOrAdd<TTLSSupportedVersionsExtension>().Protocols = {spTls13};
  }
}

// record_size_limit supersedes max_fragment_length (RFC 8449, section 5).
void TServerHandshakeLayer::NegotiateFragmentLimits() {
  server_extensions_.Remove<TTLSMaxFragmentLengthExtension>();
  if (client_extensions_.Has<TTLSRecordSizeLimitExtension>()) {
    if (options_.RecordSizeLimit == 0) return;
    server_extensions_.FindOrAdd<TTLSRecordSizeLimitExtension>().Limit =
        std::clamp(options_.RecordSizeLimit, kMinRecordSizeLimit, kMaxRecordSizeLimit);
  } else if (const auto* length = client_extensions_.Find<TTLSMaxFragmentLengthExtension>()) {
    server_extensions_.Add(*length);
  }
}

void TServerHandshakeLayer::NegotiateRenegotiation() {
  const auto* info = client_extensions_.Find<TTLSRenegotiationIndicationExtension>();
  if (IsRenegotiation()) {
    // A renegotiating hello MUST NOT hold the SCSV and MUST hold renegotiation_info (RFC 5746,
    // section 3.7).
    AlertUnless(!offer_.SignalsSecureRenegotiation, adHandshakeFailure, seRenegotiationDenied);
    AlertUnless(info != nullptr, adMissingExtension, seRenegotiationDenied);
  }
  if (info == nullptr && !offer_.SignalsSecureRenegotiation) return;
  VerifyRenegotiationInfo(info != nullptr ? *info : TTLSRenegotiationIndicationExtension());
  server_extensions_.FindOrAdd<TTLSRenegotiationIndicationExtension>().VerifyData =
      RenegotiationInfo(/*of_server=*/true);
}

void TServerHandshakeLayer::NegotiateExtendedMasterSecret() {
  const TScExtendedMasterSecretMode mode =
      GetProtocol() == spSsl3 ? emsmDisable : options_.ExtendedMasterSecretMode;
  const bool extended =
      mode != emsmDisable && client_extensions_.Has<TTLSExtendedMasterSecretExtension>();
  // A renegotiation keeps what the session had.
  AlertUnless((extended || mode != emsmRequire) &&
                  (!IsRenegotiation() || extended == state_.Session.ExtendedMasterSecret),
              adHandshakeFailure, seExtendedMasterSecretModeRequired);
  state_.Session.ExtendedMasterSecret = extended;
  server_extensions_.Remove<TTLSExtendedMasterSecretExtension>();
  if (extended) server_extensions_.FindOrAdd<TTLSExtendedMasterSecretExtension>();
}

void TServerHandshakeLayer::NegotiateKeyShare() {
  const auto* groups = client_extensions_.Find<TTLSSupportedGroupsExtension>();
  const auto* shares = client_extensions_.Find<TTLSKeyShareExtension>();
  // key_share and supported_groups MUST come together (RFC 8446, section 9.2).
  if (groups == nullptr || shares == nullptr) {
    throw EScAlertError(adMissingExtension, seMissingExtension);
  }
  const auto accepted = [&](auto group) { return options_.KeyShareGroups.Has(group); };
  const auto share = std::ranges::find_if(shares->Entries, accepted, &TScKeyShareEntry::Group);
  const auto group = std::ranges::find_if(groups->Groups, accepted);
  const bool has_share = share != shares->Entries.end();
  const bool has_group = group != groups->Groups.end();
  // A second hello MUST bring one share, of the group that the retry asked for (RFC 8446, section
  // 4.1.2); a first one without a group in common gets handshake_failure (section 4.1.1).
  if (retry_requested_) {
    AlertUnless(has_share && has_group && share->Group == *group, adIllegalParameter,
                seVerifyKeyExAlgFailed);
  } else {
    AlertUnless(has_share || has_group, adHandshakeFailure, seVerifyKeyExAlgFailed);
  }

  retry_requested_ = !has_share;
  auto& answer = server_extensions_.FindOrAdd<TTLSKeyShareExtension>();
  if (retry_requested_) {
    answer.Entries = {{*group}};
    return;
  }
  client_share_ = share->PublicValue;
  answer.Entries = {{share->Group, ephemeral_key_.emplace(share->Group).PublicValue()}};
}

// The client's order wins.
void TServerHandshakeLayer::NegotiateSuite() {
  TScSSLCipherAlgorithm& suite = state_.Session.CipherAlgorithm;
  const auto chosen = std::ranges::find_if(offer_.Suites, [&](TScSSLCipherAlgorithm candidate) {
    return (!parameters_fixed_ || candidate == suite) && CanServe(candidate);
  });
  AlertUnless(chosen != offer_.Suites.end(), adHandshakeFailure, seVerifyEncAlgFailed);
  suite = *chosen;
}

// With an ECC suite the server says which points it takes, if the client did (RFC 8422, section
// 5.2): uncompressed ones, as every peer must.
void TServerHandshakeLayer::NegotiatePointFormats() {
  server_extensions_.Remove<TTLSEllipticCurvePointFormatsExtension>();
  if (IsEcdhe(KeyExchange()) && client_extensions_.Has<TTLSEllipticCurvePointFormatsExtension>()) {
    server_extensions_.FindOrAdd<TTLSEllipticCurvePointFormatsExtension>();
  }
}

// A client that names no curve, or none that we know, may have none that we could choose; RFC 8422
// (section 5.1) leaves the choice to the server, and like others we choose no elliptic curve then.
std::optional<TScKExNamedGroupType> TServerHandshakeLayer::SharedCurve() const {
  if (const auto* offered = client_extensions_.Find<TTLSSupportedGroupsExtension>()) {
    const auto curve = std::ranges::find_if(offered->Groups, TCipherSuites::IsCurve);
    if (curve != offered->Groups.end()) return *curve;
  }
  return std::nullopt;
}

bool TServerHandshakeLayer::IsOffered(TScSSLCipherAlgorithm suite) const {
  return std::ranges::count(offer_.Suites, suite) > 0;
}

bool TServerHandshakeLayer::CanServe(TScSSLCipherAlgorithm suite) const {
  const TScSSLProtocol protocol = GetProtocol();
  const bool names_scheme = protocol >= spTls12 && KeyExchangeOf(suite) != kxRsa;
  return IsConfigured(suite) && TCipherSuites::Definition(suite).Protocols.Has(protocol) &&
         KeyFitsSuite(OwnKey(), suite, protocol) &&
         (!IsEcdhe(KeyExchangeOf(suite)) || SharedCurve().has_value()) &&
         (!names_scheme ||
          ChooseScheme(state_.PeerSchemes, OwnKey(), protocol, options_.AllowSha1Signatures));
}

// A ticket does not say who its client was, and may come from another listener of this process.
// After a retry the suite is the one that the retry named.
bool TServerHandshakeLayer::CanResume(const TScSSLSessionInfo& session) const {
  const TScSSLCipherAlgorithm suite = session.CipherAlgorithm;
  return !options_.RequestClientCertificate && session.Protocol == GetProtocol() &&
         (!parameters_fixed_ || suite == state_.Session.CipherAlgorithm) && IsOffered(suite) &&
         IsConfigured(suite) && TCipherSuites::Definition(suite).Protocols.Has(GetProtocol());
}

// Tickets are issued and honoured only with the extended master secret (RFC 7627, section 5.3).
// A renegotiation resumes nothing, but issues a ticket where the first handshake did: some clients
// expect one whenever the first handshake agreed on session_ticket.
bool TServerHandshakeLayer::ResumeFromTicket() {
  server_extensions_.Remove<TTLSSessionTicketExtension>();
  const auto* offered = client_extensions_.Find<TTLSSessionTicketExtension>();
  if (offered == nullptr || !state_.Session.ExtendedMasterSecret) return false;
  if (options_.SessionTicketCount > 0) server_extensions_.FindOrAdd<TTLSSessionTicketExtension>();
  if (offered->Ticket.empty() || IsRenegotiation()) return false;

  const auto opened = OpenTicket(options_, offered->Ticket, std::nullopt, GetUtcUnixTime());
  if (!opened || !CanResume(opened->Session) ||
      opened->Session.MasterSecret.size() != kMasterSecretSize) {
    return false;
  }
  state_.Session.CipherAlgorithm = opened->Session.CipherAlgorithm;
  state_.Session.MasterSecret = opened->Session.MasterSecret;
  return true;
}

// A hello that gets a retry is judged in its second form, whose binders cover the transcript
// with the first hello and the retry (RFC 8446, section 4.2.11.2).
bool TServerHandshakeLayer::ResumeFromPsk() {
  server_extensions_.Remove<TTLSPreSharedKeyExtension>();
  const auto* psk = client_extensions_.Find<TTLSPreSharedKeyExtension>();
  if (psk == nullptr) return false;
  const auto* modes = client_extensions_.Find<TTLSPskKeyExchangeModesExtension>();
  // A client that offers a key MUST say how it may be used (RFC 8446, section 4.2.9).
  AlertUnless(modes != nullptr, adMissingExtension, seMissingExtension);
  if (retry_requested_ || !modes->Modes.Has(kemPskWithECDHE)) return false;
  const TByteView hello =
      TByteView(state_.Transcript).first(state_.Transcript.size() - psk->BindersSize());
  for (size_t i = 0; i < psk->Identities.size(); ++i) {
    const TScPskIdentity& identity = psk->Identities[i];
    const auto opened =
        OpenTicket(options_, identity.Ticket, identity.ObfuscatedAge, GetUtcUnixTime());
    if (!opened || !CanResume(opened->Session)) continue;
    state_.Session.CipherAlgorithm = opened->Session.CipherAlgorithm;
    const TBytes binder =
        Tls13().ComputePskBinder(hello, opened->Session.MasterSecret, opened->Nonce);
    if (!ConstantTimeEquals(binder, identity.Binder)) continue;
    server_extensions_.FindOrAdd<TTLSPreSharedKeyExtension>().SelectedIdentity =
        static_cast<uint16_t>(i);
    return true;
  }
  return false;
}

void TServerHandshakeLayer::SendServerHello() {
  TScSSLSessionInfo& session = state_.Session;
  // Sessions are resumed by ticket alone, so a new one gets no ID.
  if (!IsTls13() && !IsAbbreviated()) session.SessionId.clear();

  state_.ServerRandom = retry_requested_ ? ToBytes(HelloRetryRandom()) : NewRandom();
  const TScSSLProtocol best = TScSSLVersionHelper::Highest(options_.Protocols);
  if (best >= spTls12 && GetProtocol() < best) {
    const TByteView sentinel = DowngradeSentinel(GetProtocol());
    CopyToStart(sentinel, TByteSpan(state_.ServerRandom).last(sentinel.size()));
  }
  // The client learns of the limits only with the real hello.
  if (!retry_requested_) ApplyFragmentLimits();

  THandshakeMessage message(htServerHello);
  message.WriteInt16(TScSSLVersionHelper::ToLegacyCode(GetProtocol()));
  message.WriteBytes(state_.ServerRandom);
  message.WriteBuf8(session.SessionId);
  message.WriteInt16(TCipherSuites::CipherAlgorithmToCode(session.CipherAlgorithm));
  message.WriteInt8(kNullCompression);
  const TExtensionBlock block = IsTls13() ? ebTls13ServerHello : ebServerHello;
  server_extensions_.Write(message, retry_requested_ ? ebHelloRetryRequest : block);
  Send(message);
  parameters_fixed_ = true;
}

}  // namespace xelvantis
