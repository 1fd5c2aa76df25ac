#pragma once

#include "security/tls/protocol/protocol_service.h"

namespace xelvantis {

// TLS 1.3 (RFC 8446): its key schedule and its forms of the messages. The steps of the schedule
// run in the order in which they stand here, each over the transcript of its moment.
class TTls13HandshakeProtocol final : public THandshakeProtocolService {
 public:
  explicit TTls13HandshakeProtocol(THandshakeState& state) : THandshakeProtocolService(state) {}

  TScSSLProtocol GetProtocol() const override { return spTls13; }
  size_t GetHashLength() const { return CreateTranscriptHash()->GetHashSize(); }

  // Replaces the transcript, which holds the first ClientHello, by its hash.
  void ResetTranscriptForRetry();
  // Starts the schedule from a ticket of the session, and returns the binder of a ClientHello,
  // given without its list of binders.
  TBytes ComputePskBinder(TByteView hello, TByteView resumption_secret, TByteView nonce);
  // Starts the schedule without a ticket.
  void ComputeEarlySecret();
  void ComputeHandshakeSecrets(TByteView shared_secret);
  void ComputeApplicationSecrets();
  // Leaves it in the session, as its master secret.
  void ComputeResumptionSecret();
  void UpdateTrafficSecret(TKeyDirection direction);

  TCipherSuite CreateKeys(TKeyDirection direction) const override;

  void WriteCertificateList(THandshakeMessage& message,
                            const TScCertificates& certificates) const override;
  TScCertificates ReadCertificateList(TMessageReader& message) const override;
  void WriteCertificateRequest(THandshakeMessage& message) const override;
  std::optional<TScDistinguishedNameList> ReadCertificateRequest(TMessageReader& message) override;
  void WriteCertificateVerify(THandshakeMessage& message, const TScKey& key) const override;
  void VerifyCertificateVerify(TMessageReader& message, const TScKey& key) const override;

 private:
  // The secrets of what one side sends.
  struct TSenderSecrets {
    TSecretBytes Traffic;    // The current one.
    TSecretBytes Handshake;  // Until its Finished.
  };

  std::unique_ptr<THashAlgorithm> CreateTranscriptHash() const override { return HashClass()(); }
  TBytes ComputeVerifyData(bool of_server) override;
  void WriteCertificateExtras(THandshakeMessage& message) const override;
  void ReadCertificateExtras(TMessageReader& message) const override;
  void WriteTicket(THandshakeMessage& message, const TScNewSessionTicket& ticket) const override;
  void ReadTicket(TMessageReader& message, TScNewSessionTicket& ticket) const override;

  THashClass HashClass() const;
  bool IsServers(TKeyDirection direction) const {
    return state_.IsServer == (direction == kdWrite);
  }
  TSecretBytes Expand(TByteView secret, std::string_view label, TByteView context = {}) const;
  TSecretBytes DeriveSecret(std::string_view label, TByteView messages) const;
  // Moves the running secret on to the next stage; no input stands for zeros.
  void Extract(TByteView input);
  TBytes FinishedMac(TByteView base_key, TByteView messages) const;
  TBytes CertificateVerifyContent(bool of_server) const;

  TSecretBytes secret_;  // The early, the handshake and then the master secret.
  TSenderSecrets client_;
  TSenderSecrets server_;
  TBytes request_context_;  // Of the CertificateRequest that is being answered.
};

}  // namespace xelvantis
