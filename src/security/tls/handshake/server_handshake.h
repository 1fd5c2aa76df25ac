#pragma once

#include <optional>

#include "security/tls/handshake/handshake_layer.h"
#include "security/tls/protocol/key_exchange.h"

namespace xelvantis {

// The server's side of the handshake.
class TServerHandshakeLayer final : public THandshakeLayer {
 public:
  // Raises seServerCertificateNotSpecified when the options have none.
  TServerHandshakeLayer(TRecordLayer& records, const TScSecurityOptions& options);

 private:
  // The fields of a ClientHello that have no other home.
  struct TClientOffer {
    uint16_t LegacyVersion = 0;
    TScSSLCipherAlgorithms Suites;
    bool SignalsSecureRenegotiation = false;  // By the suite code that stands for the extension.
    bool NullCompression = false;             // Among the methods.
    bool OnlyNullCompression = false;         // The one method.
  };

  bool Accepts(TScHandshakeType type) const override;
  bool RefusesRenegotiation(TScHandshakeType type) const override;
  void ProcessMessage(TScHandshakeType type, TMessageReader& message) override;
  void AfterMessage(TScHandshakeType type) override;
  void RequestRenegotiation() override;

  const TScKey& OwnKey() const { return options_.Certificates.front()->GetKey(); }
  TKeyExchangeKind KeyExchange() const { return KeyExchangeOf(state_.Session.CipherAlgorithm); }
  bool AwaitsSecondHello() const { return retry_requested_; }
  // A request for a certificate rules out an abbreviated handshake.
  bool AwaitsCertificate() const { return !retry_requested_ && options_.RequestClientCertificate; }
  bool AwaitsNoCertificate() const { return !retry_requested_ && !AwaitsCertificate(); }
  bool AwaitsOnlyKeyExchange() const { return AwaitsNoCertificate() && !IsAbbreviated(); }
  bool HasPeerCertificate() const { return state_.Session.PeerCertificate != nullptr; }
  bool LacksPeerCertificate() const { return !HasPeerCertificate(); }

  // The hellos (server_hello.cpp).
  void ProcessClientHello(TMessageReader& message);
  void Negotiate();
  void NegotiateVersion();
  void NegotiateFragmentLimits();
  void NegotiateRenegotiation();
  void NegotiateExtendedMasterSecret();
  void NegotiateKeyShare();
  void NegotiateSuite();
  void NegotiatePointFormats();
  bool IsOffered(TScSSLCipherAlgorithm suite) const;
  bool CanServe(TScSSLCipherAlgorithm suite) const;
  // The client's first curve, which an ECDHE suite needs.
  std::optional<TScKExNamedGroupType> SharedCurve() const;
  bool CanResume(const TScSSLSessionInfo& session) const;
  bool ResumeFromTicket();
  bool ResumeFromPsk();
  void SendServerHello();

  // The rest (server_handshake.cpp).
  void SendTls13Flight();
  void SendOlderFlight();
  void SendServerKeyExchange();
  void SendCertificateRequest();
  void SendNewSessionTicket();
  void SendOlderFinish();
  void ProcessClientKeyExchange(TMessageReader& message);
  TSecretBytes DecryptPreMasterSecret(TByteView sealed) const;
  void AfterFinished();

  TClientOffer offer_;
  bool retry_requested_ = false;
  TBytes client_share_;
  std::optional<TEphemeralKey> ephemeral_key_;
  TSecretBytes pre_master_secret_;
};

}  // namespace xelvantis
