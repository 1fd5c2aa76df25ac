// What the client offers, and its checks of what the server chooses.

#include "crypto/byte_utils.h"
#include "crypto/random/system_random.h"
#include "runtime/text/text.h"
#include "security/core/utils/environment.h"
#include "security/tls/handshake/certificate_chain.h"
#include "security/tls/handshake/client_handshake.h"
#include "security/tls/protocol/tls13_protocol.h"

namespace xelvantis {
namespace {

constexpr TScKExNamedGroupType kDefaultCurves[] = {kex_x25519, kex_secp384r1, kex_secp256r1,
                                                   kex_secp521r1};
// TLS 1.3 has none of these (RFC 8446, section 4.2.7), and a peer may refuse a hello that offers
// them with nothing older.
constexpr TScKExNamedGroupType kOlderCurves[] = {kex_sect571r1, kex_sect571k1, kex_sect409r1,
                                                 kex_sect409k1, kex_sect283r1, kex_sect283k1,
                                                 kex_secp256k1};
constexpr TScKExNamedGroupType kDefaultFields[] = {kex_ffDHE2048, kex_ffDHE3072, kex_ffDHE4096,
                                                   kex_ffDHE6144, kex_ffDHE8192};

// The first TLS 1.3 ticket that has not expired, or null.
const TScNewSessionTicket* LiveTicket(const TScSSLSessionInfo& session) {
  const int64_t now = GetUtcUnixTime();
  for (const TScNewSessionTicket& ticket : session.Tickets) {
    if (now - ticket.CreationTime < ticket.Lifetime) return &ticket;
  }
  return nullptr;
}

bool IsAllowedWithAny(TScSSLCipherAlgorithm suite, TScSSLProtocols protocols) {
  return std::ranges::any_of(std::array{spSsl3, spTls1, spTls11, spTls12, spTls13}, [&](auto each) {
    return protocols.Has(each) && TCipherSuites::Definition(suite).Protocols.Has(each);
  });
}

}  // namespace

void TClientHandshakeLayer::StartHandshake() {
  if (options_.Compression == csRequired) throw EScError(seVerifyCompressAlgFailed);
  if (options_.ClientHelloExtensions.Has<TTLSCookieExtension>()) {
    throw EScError(seCookiesInInitialClientHello);
  }
  certificate_requested_ = false;
  ChooseOffer();
  PrepareExtensions();
  state_.ClientRandom = NewRandom();
  SendClientHello();
}

bool TClientHandshakeLayer::CanResume(const TScSSLSessionInfo& session) const {
  if (!session.Valid || !SameText(session.HostName, host_) ||
      !options_.Protocols.Has(session.Protocol) || !IsConfigured(session.CipherAlgorithm)) {
    return false;
  }
  if (session.Protocol == spTls13) return !session.MasterSecret.empty() && LiveTicket(session);
  return session.MasterSecret.size() == kMasterSecretSize &&
         (!session.SessionId.empty() || !session.Tickets.empty());
}

void TClientHandshakeLayer::ChooseOffer() {
  TScSSLSessionInfo& session = state_.Session;
  offered_session_id_.clear();
  session.Abbreviated = false;
  if (!IsRenegotiation() && CanResume(options_.SavedSession)) {
    SetProtocol(options_.SavedSession.Protocol);
    session = options_.SavedSession;
    session.Valid = false;
    session.Abbreviated = parameters_fixed_ = true;
    offered_session_id_ = session.SessionId;
  }
  session.HostName = host_;
  if (parameters_fixed_) {
    highest_offered_ = GetProtocol();
    offered_suites_ = {session.CipherAlgorithm};
    return;
  }

  highest_offered_ = TScSSLVersionHelper::Highest(options_.Protocols);
  std::ranges::copy_if(options_.CipherSuites, std::back_inserter(offered_suites_),
                       [&](auto suite) { return IsAllowedWithAny(suite, options_.Protocols); });
  if (offered_suites_.empty()) throw EScError(seInvalidCipherAlgorithm);
  // Middleboxes let TLS 1.3 through when it looks like a resumption.
  if (highest_offered_ == spTls13) offered_session_id_ = RandomBytes(kMaxSessionIdSize);
}

void TClientHandshakeLayer::PrepareExtensions() {
  TTLSHelloExtensions& list = client_extensions_ = options_.ClientHelloExtensions;
  if (!list.Has<TTLSServerNameExtension>() && !host_.empty() && !IsAddressLiteral(host_)) {
    const size_t final_dot = host_.ends_with('.') ? 1 : 0;
    list.FindOrAdd<TTLSServerNameExtension>().ServerNames = {
        host_.substr(0, host_.size() - final_dot)};
  }
  if (auto* info = list.Find<TTLSRenegotiationIndicationExtension>()) {
    info->VerifyData = RenegotiationInfo(/*of_server=*/false);
  }
  if (highest_offered_ < spTls12) list.Remove<TTLSSignatureAlgorithmsExtension>();
  PrepareGroups();

  list.Remove<TTLSPreSharedKeyExtension>();
  list.Remove<TTLSSupportedVersionsExtension>();
  if (highest_offered_ == spTls13) {
    TScSSLProtocols& versions = list.FindOrAdd<TTLSSupportedVersionsExtension>().Protocols;
    versions.Add(spTls13);
    if (!parameters_fixed_ && options_.Protocols.Has(spTls12)) versions.Add(spTls12);
  } else {
    list.Remove<TTLSKeyShareExtension>();
    list.Remove<TTLSPskKeyExchangeModesExtension>();
  }
  if (IsAbbreviated()) OfferTicket();
}

void TClientHandshakeLayer::PrepareGroups() {
  TTLSHelloExtensions& list = client_extensions_;
  const auto needs_groups = [](TScSSLCipherAlgorithm suite) {
    return IsEcdhe(KeyExchangeOf(suite)) || KeyExchangeOf(suite) == kxKeyShare;
  };
  if (std::ranges::none_of(offered_suites_, needs_groups)) {
    list.Remove<TTLSEllipticCurvePointFormatsExtension>();
    list.Remove<TTLSSupportedGroupsExtension>();
    list.Remove<TTLSKeyShareExtension>();
    return;
  }

  list.FindOrAdd<TTLSEllipticCurvePointFormatsExtension>();
  list.FindOrAdd<TTLSGreaseExtension>();
  auto& groups = list.FindOrAdd<TTLSSupportedGroupsExtension>();
  groups.Grease = RandomGrease();
  const bool tls13 = highest_offered_ == spTls13;
  const bool older = parameters_fixed_ ? GetProtocol() < spTls13
                                       : TScSSLVersionHelper::Lowest(options_.Protocols) < spTls13;
  if (groups.Groups.empty()) {
    for (const auto curve : kDefaultCurves) groups.Add(curve);
    if (older) std::ranges::copy(kOlderCurves, std::back_inserter(groups.Groups));
    if (tls13) std::ranges::copy(kDefaultFields, std::back_inserter(groups.Groups));
  }
  if (!tls13) return;

  // Shares come in the order of the groups, and only for those (RFC 8446, section 4.2.8).
  auto& shares = list.FindOrAdd<TTLSKeyShareExtension>();
  std::vector<TScKExNamedGroupType> wanted;
  std::ranges::copy_if(groups.Groups, std::back_inserter(wanted), [&](auto group) {
    return std::ranges::count(shares.Entries, group, &TScKeyShareEntry::Group) > 0;
  });
  if (wanted.empty()) wanted = {groups.Groups.front()};
  OfferKeyShares(wanted);
  shares.Grease = groups.Grease;
}

void TClientHandshakeLayer::OfferKeyShares(const std::vector<TScKExNamedGroupType>& groups) {
  auto& shares = client_extensions_.FindOrAdd<TTLSKeyShareExtension>() = {};
  key_shares_.clear();
  for (const auto group : groups) {
    const TEphemeralKey& key = key_shares_.try_emplace(group, group).first->second;
    shares.Entries.push_back({group, key.PublicValue()});
  }
}

void TClientHandshakeLayer::OfferTicket() {
  auto& tickets = state_.Session.Tickets;
  if (!IsTls13()) {
    if (tickets.empty()) return;
    client_extensions_.FindOrAdd<TTLSSessionTicketExtension>().Ticket = tickets.back().Ticket;
    return;
  }
  const TScNewSessionTicket* live = LiveTicket(state_.Session);
  if (live == nullptr) return;  // It has just expired.
  const TScNewSessionTicket ticket = *live;
  tickets = {ticket};
  const int64_t age = std::max<int64_t>(GetUtcUnixTime() - ticket.CreationTime, 0);
  client_extensions_.FindOrAdd<TTLSPskKeyExchangeModesExtension>();
  client_extensions_.FindOrAdd<TTLSPreSharedKeyExtension>().Identities = {
      {ticket.Ticket, static_cast<uint32_t>(age * 1000) + ticket.AgeAdd,
       TBytes(Tls13().GetHashLength())}};
}

void TClientHandshakeLayer::SendClientHello() {
  THandshakeMessage message(htClientHello);
  message.WriteInt16(TScSSLVersionHelper::ToLegacyCode(highest_offered_));
  message.WriteBytes(state_.ClientRandom);
  message.WriteBuf8(offered_session_id_);
  message.WriteVector16([&] {
    for (const auto suite : offered_suites_) {
      message.WriteInt16(TCipherSuites::CipherAlgorithmToCode(suite));
    }
  });
  message.WriteBuf8(TBytes{kNullCompression});
  client_extensions_.Write(message, ebClientHello);

  if (const auto* psk = client_extensions_.Find<TTLSPreSharedKeyExtension>()) {
    const TByteSpan hello = message.Complete();
    // The binder covers the transcript so far, which after a retry holds the first hello and the
    // HelloRetryRequest (RFC 8446, section 4.2.11.2).
    TSecretBytes covered = state_.Transcript;
    const TByteView partial = hello.first(hello.size() - psk->BindersSize());
    covered.insert(covered.end(), partial.begin(), partial.end());
    const TBytes binder = Tls13().ComputePskBinder(covered, state_.Session.MasterSecret,
                                                   state_.Session.Tickets[0].Nonce);
    CopyToStart(binder, hello.last(binder.size()));
  }
  Send(message);
  last_message_ = htClientHello;
}

void TClientHandshakeLayer::ProcessServerHello(TMessageReader& message) {
  BeginHandshake();
  TScSSLSessionInfo& session = state_.Session;
  const TScSSLProtocol legacy_version = TScSSLVersionHelper::FromLegacyCode(message.ReadInt16());
  state_.ServerRandom = ToBytes(message.ReadBytes(kRandomSize));
  const bool retry = SameBytes(state_.ServerRandom, HelloRetryRandom());
  // A second HelloRetryRequest MUST end the handshake (RFC 8446, section 4.1.4).
  AlertUnless(!retry || !retried_, adUnexpectedMessage, seUnexpectedPacketType);
  const TByteView session_id = message.ReadBuf8(0, kMaxSessionIdSize);

  const TScSSLCipherAlgorithm suite = TCipherSuites::CodeToCipherAlgorithm(message.ReadInt16());
  // A suite that was not offered, or another than the retry or the resumed session named, MUST
  // end the handshake (RFC 8446, sections 4.1.3 and 4.1.4; RFC 5246, section 7.4.1.3).
  AlertUnless(std::ranges::count(offered_suites_, suite) > 0 &&
                  (!parameters_fixed_ || suite == session.CipherAlgorithm),
              adIllegalParameter, seVerifyEncAlgFailed);
  session.CipherAlgorithm = suite;
  // One of the methods offered (RFC 5246, section 7.4.1.3), and under TLS 1.3 null (RFC
  // 8446, 4.1.3).
  AlertUnless(IsNullCompression(message.ReadInt8()), adIllegalParameter, seVerifyCompressAlgFailed);

  server_extensions_ =
      TTLSHelloExtensions::Parse(message, retry ? ebHelloRetryRequest : ebServerHello);
  NegotiateVersion(legacy_version, retry);
  CheckDowngrade();
  AlertUnless(state_.Definition().Protocols.Has(GetProtocol()), adIllegalParameter,
              seInvalidCipherAlgorithm);
  IsTls13() ? AcceptTls13ServerHello(session_id, retry) : AcceptOlderServerHello(session_id);
  parameters_fixed_ = true;
}

void TClientHandshakeLayer::NegotiateVersion(TScSSLProtocol legacy_version, bool retry) {
  const auto* selected = server_extensions_.Find<TTLSSupportedVersionsExtension>();
  if (selected == nullptr) {
    // A HelloRetryRequest MUST hold supported_versions (RFC 8446, section 4.1.4).
    AlertUnless(!retry, adMissingExtension, seMissingExtension);
    CheckServerExtensions(server_extensions_, ebServerHello);
    return SetProtocol(legacy_version);
  }
  // An extension that TLS 1.3 does not allow here MUST end the handshake (RFC 8446, section 4.2).
  AlertUnless(!server_extensions_.Has<TTLSRenegotiationIndicationExtension>(), adIllegalParameter,
              seRenegotiationDenied);
  CheckServerExtensions(server_extensions_, retry ? ebHelloRetryRequest : ebTls13ServerHello);
  // legacy_version MUST be TLS 1.2 (RFC 8446, section 4.1.3), and the version chosen one that was
  // offered (section 4.2.1).
  AlertUnless(legacy_version == spTls12, adUnsupportedExtension, seUnsupportedExtension,
              std::to_string(TTLSSupportedVersionsExtension::Kind.Type));
  AlertUnless(selected->Protocols.Has(spTls13), adIllegalParameter, seWrongExtensionData);
  SetProtocol(spTls13);
}

void TClientHandshakeLayer::CheckServerExtensions(const TTLSHelloExtensions& extensions,
                                                  TExtensionBlock block) const {
  for (const TTLSHelloExtension& extension : extensions) {
    const TExtensionKind kind = KindOf(extension);
    // An extension that was not asked for, save the cookie of a retry, MUST end the handshake with
    // unsupported_extension (RFC 8446, section 4.2; RFC 5246, section 7.4.1.4).
    AlertUnless(!std::holds_alternative<TTLSUnknownExtension>(extension), adUnsupportedExtension,
                seUnknownExtensionClass, std::to_string(kind.Type));
    const bool asked_for = client_extensions_.HasType(kind.Type) ||
                           std::holds_alternative<TTLSCookieExtension>(extension);
    AlertUnless(asked_for && kind.Blocks.Has(block), adUnsupportedExtension, seUnsupportedExtension,
                kind.ClassName);
  }
}

void TClientHandshakeLayer::CheckDowngrade() const {
  if (GetProtocol() >= highest_offered_ || highest_offered_ < spTls12) return;
  const auto ends_with = [&](TByteView sentinel) {
    return SameBytes(TByteView(state_.ServerRandom).last(sentinel.size()), sentinel);
  };
  const bool downgraded = ends_with(DowngradeSentinel(spTls11)) ||
                          (highest_offered_ == spTls13 && ends_with(DowngradeSentinel(spTls12)));
  // RFC 8446, section 4.1.3: a client that finds a sentinel MUST end with illegal_parameter.
  AlertUnless(!downgraded, adIllegalParameter, seIllegalRandomParameter);
}

void TClientHandshakeLayer::AcceptFragmentLimits() {
  if (const auto* agreed = server_extensions_.Find<TTLSMaxFragmentLengthExtension>()) {
    const auto& offered = client_extensions_.FindOrAdd<TTLSMaxFragmentLengthExtension>();
    // Another length than was asked for MUST end the handshake (RFC 6066, section 4), and so MUST
    // both this and record_size_limit (RFC 8449, section 5).
    AlertUnless(
        agreed->Length == offered.Length && !server_extensions_.Has<TTLSRecordSizeLimitExtension>(),
        adIllegalParameter, seWrongExtensionData);
  }
  ApplyFragmentLimits();
}

void TClientHandshakeLayer::AcceptOlderServerHello(TByteView session_id) {
  TScSSLSessionInfo& session = state_.Session;
  session.SessionId = ToBytes(session_id);
  const bool extended = server_extensions_.Has<TTLSExtendedMasterSecretExtension>();
  // A resumption MUST keep the session's extended_master_secret (RFC 7627, section 5.3).
  AlertUnless(!parameters_fixed_ || extended == session.ExtendedMasterSecret, adHandshakeFailure,
              seUnsupportedExtension, TTLSExtendedMasterSecretExtension::Kind.ClassName);
  session.ExtendedMasterSecret = extended;

  if (const auto* info = server_extensions_.Find<TTLSRenegotiationIndicationExtension>()) {
    VerifyRenegotiationInfo(*info);
  } else {
    // RFC 5746, section 3.5: a secure renegotiation MUST carry renegotiation_info.
    AlertUnless(!secure_renegotiation_, adHandshakeFailure, seRenegotiationDenied);
  }
  AcceptFragmentLimits();
}

void TClientHandshakeLayer::AcceptTls13ServerHello(TByteView session_id, bool retry) {
  // legacy_session_id_echo MUST match what was sent (RFC 8446, section 4.1.3).
  AlertUnless(SameBytes(session_id, offered_session_id_), adIllegalParameter,
              seIllegalSessionIDParameter);
  state_.Session.SessionId = offered_session_id_;
  // A retry keeps the ticket on offer: the second hello needs it for its binder.
  if (retry) return Tls13().ResetTranscriptForRetry();
  state_.Session.Tickets.clear();

  // That the latest hello offered one is known: an extension that it lacked has been refused.
  if (const auto* psk = server_extensions_.Find<TTLSPreSharedKeyExtension>()) {
    // selected_identity MUST lie among those offered (RFC 8446, section 4.2.11).
    AlertUnless(psk->SelectedIdentity == 0, adIllegalParameter, seWrongExtensionData);
  } else {
    ForgetOfferedSession();
    Tls13().ComputeEarlySecret();
  }
}

// The second hello is the first with another key share, the server's cookie and, when one was
// offered, the ticket with its age and binder brought up to date (RFC 8446, section 4.1.2).
void TClientHandshakeLayer::AnswerHelloRetryRequest() {
  const auto* wanted = server_extensions_.Find<TTLSKeyShareExtension>();
  const auto* groups = client_extensions_.Find<TTLSSupportedGroupsExtension>();
  // The group asked for MUST be one that was offered and not one that had a share already
  // (RFC 8446, section 4.2.8).
  if (wanted == nullptr || groups == nullptr || wanted->Entries.size() != 1 ||
      !groups->Has(wanted->Entries[0].Group) || key_shares_.contains(wanted->Entries[0].Group)) {
    throw EScAlertError(adIllegalParameter, seVerifyKeyExAlgFailed);
  }
  retried_ = true;
  OfferKeyShares({wanted->Entries[0].Group});
  if (client_extensions_.Has<TTLSPreSharedKeyExtension>()) OfferTicket();
  if (const auto* cookie = server_extensions_.Find<TTLSCookieExtension>()) {
    client_extensions_.Add(*cookie);
  }
  SendClientHello();
}

void TClientHandshakeLayer::ProcessEncryptedExtensions(TMessageReader& message) {
  TTLSHelloExtensions extensions;
  try {
    extensions = TTLSHelloExtensions::Parse(message, ebEncryptedExtensions);
  } catch (const EScError&) {
    throw EScAlertError(adIllegalParameter, seWrongExtensionData);
  }
  CheckServerExtensions(extensions, ebEncryptedExtensions);
  for (const TTLSHelloExtension& extension : extensions) server_extensions_.Add(extension);
  AcceptFragmentLimits();
}

}  // namespace xelvantis
