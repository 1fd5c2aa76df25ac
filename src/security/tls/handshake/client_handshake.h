#pragma once

#include <map>

#include "security/tls/handshake/handshake_layer.h"
#include "security/tls/protocol/key_exchange.h"

namespace xelvantis {

// The client's side of the handshake.
class TClientHandshakeLayer final : public THandshakeLayer {
 public:
  TClientHandshakeLayer(TRecordLayer& records, const TScSecurityOptions& options);

  // Sends a ClientHello: the first, or that of a renegotiation.
  void StartHandshake() override;

 private:
  bool Accepts(TScHandshakeType type) const override;
  void ProcessMessage(TScHandshakeType type, TMessageReader& message) override;
  void AfterMessage(TScHandshakeType type) override;
  void RequestRenegotiation() override { StartHandshake(); }

  TKeyExchangeKind KeyExchange() const { return KeyExchangeOf(state_.Session.CipherAlgorithm); }
  bool IsFull() const { return !IsAbbreviated(); }
  bool IsAnonymous() const { return KeyExchange() == kxAnonymous; }
  bool IsAuthenticated() const { return !IsAnonymous(); }
  bool UsesRsaTransport() const { return KeyExchange() == kxRsa; }
  bool IsPostHandshakeAuthOffered() const {
    return IsTls13() && client_extensions_.Has<TTLSPostHandshakeAuthExtension>();
  }

  // The hellos (client_hello.cpp).
  bool CanResume(const TScSSLSessionInfo& session) const;
  void ChooseOffer();
  void PrepareExtensions();
  void PrepareGroups();
  void OfferKeyShares(const std::vector<TScKExNamedGroupType>& groups);
  void OfferTicket();
  void SendClientHello();
  void ProcessServerHello(TMessageReader& message);
  void NegotiateVersion(TScSSLProtocol legacy_version, bool retry);
  void CheckServerExtensions(const TTLSHelloExtensions& extensions, TExtensionBlock block) const;
  void CheckDowngrade() const;
  void AcceptFragmentLimits();
  void AcceptOlderServerHello(TByteView session_id);
  void AcceptTls13ServerHello(TByteView session_id, bool retry);
  void AnswerHelloRetryRequest();
  void ProcessEncryptedExtensions(TMessageReader& message);

  // The rest (client_handshake.cpp).
  void AfterServerHello();
  void ForgetOfferedSession();
  void ProcessServerCertificate(TMessageReader& message);
  void ProcessServerKeyExchange(TMessageReader& message);
  void AgreeOnCurve(TMessageReader& message);
  void AgreeInField(TMessageReader& message);
  void VerifyKeyExchangeSignature(TMessageReader& message);
  void ProcessCertificateRequest(TMessageReader& message);
  void SendKeyExchangeFlight();
  void SendClientKeyExchange();
  void SendTls13Flight();
  void AnswerLateCertificateRequest();
  void AfterFinished();

  std::string host_;  // To check the certificate against.

  // What the ClientHello offers.
  TScSSLProtocol highest_offered_ = spSsl3;
  TScSSLCipherAlgorithms offered_suites_;
  TBytes offered_session_id_;
  std::map<TScKExNamedGroupType, TEphemeralKey> key_shares_;
  bool retried_ = false;

  // From the ServerKeyExchange, for the ClientKeyExchange.
  TBytes public_value_;
  TSecretBytes pre_master_secret_;

  bool certificate_requested_ = false;
  TScCertificates certificates_;
  size_t handshake_transcript_size_ = 0;  // Every late authentication continues from here.
};

}  // namespace xelvantis
