#pragma once

#include <memory>
#include <optional>

#include "security/core/suites/cipher_suites.h"
#include "security/tls/options/security_options.h"

namespace xelvantis {

inline constexpr size_t kRandomSize = 32;
inline constexpr size_t kMasterSecretSize = 48;

enum TKeyDirection { kdWrite, kdRead };

// What a handshake has gathered so far. It outlasts the change of service that comes with the
// choice of a version.
struct THandshakeState {
  const TCipherDefinition& Definition() const {
    return TCipherSuites::Definition(Session.CipherAlgorithm);
  }

  const TScSecurityOptions& Options;
  const bool IsServer;
  TScSSLSessionInfo Session = {};
  TBytes ClientRandom = {};
  TBytes ServerRandom = {};
  TSecretBytes Transcript = {};  // Every message, with its header.
  // The signature schemes that the peer accepts.
  TScSSLSignatureSchemes PeerSchemes = {};
};

// Everything in a handshake that differs between versions: how keys come about, and the form of
// some messages. This base has the forms of SSL 3.0 to TLS 1.1. Reads throw EScAlertError.
class THandshakeProtocolService {
 public:
  // `state` must outlive the service.
  static std::unique_ptr<THandshakeProtocolService> Create(TScSSLProtocol protocol,
                                                           THandshakeState& state);
  virtual ~THandshakeProtocolService() = default;

  virtual TScSSLProtocol GetProtocol() const = 0;
  // The keys of that direction at least, from the secrets as they stand.
  virtual TCipherSuite CreateKeys(TKeyDirection direction) const = 0;

  // Both cover the transcript as it stands, and return the verify data.
  TBytes WriteFinished(THandshakeMessage& message);
  TBytes VerifyFinished(TMessageReader& message);

  virtual void WriteCertificateList(THandshakeMessage& message,
                                    const TScCertificates& certificates) const;
  virtual TScCertificates ReadCertificateList(TMessageReader& message) const;

  virtual void WriteCertificateRequest(THandshakeMessage& message) const;
  // The authorities that the server names; nothing when it takes no kind of key that we have.
  virtual std::optional<TScDistinguishedNameList> ReadCertificateRequest(TMessageReader& message);

  // The signature over the transcript.
  virtual void WriteCertificateVerify(THandshakeMessage& message, const TScKey& key) const;
  virtual void VerifyCertificateVerify(TMessageReader& message, const TScKey& key) const;
  // The signature over the randoms and the parameters, which the message holds so far.
  virtual void WriteKeyExchangeSignature(THandshakeMessage& message, const TScKey& key) const;
  virtual void VerifyKeyExchangeSignature(TMessageReader& message, const TScKey& key) const;

  void WriteNewSessionTicket(THandshakeMessage& message);
  // Adds the ticket to the session.
  void ReadNewSessionTicket(TMessageReader& message);

 protected:
  explicit THandshakeProtocolService(THandshakeState& state) : state_(state) {}

  virtual std::unique_ptr<THashAlgorithm> CreateTranscriptHash() const = 0;
  TBytes GetTranscriptHash() const {
    return CreateTranscriptHash()->ComputeHash(state_.Transcript);
  }
  virtual TBytes ComputeVerifyData(bool of_server) = 0;

  // What lies between the kinds of key and the authorities.
  virtual void WriteCertificateRequestExtras(THandshakeMessage&) const {}
  virtual void ReadCertificateRequestExtras(TMessageReader&) {}
  // What follows each certificate in a list.
  virtual void WriteCertificateExtras(THandshakeMessage&) const {}
  virtual void ReadCertificateExtras(TMessageReader&) const {}
  // What follows a ticket's lifetime.
  virtual void WriteTicket(THandshakeMessage& message, const TScNewSessionTicket& ticket) const;
  virtual void ReadTicket(TMessageReader& message, TScNewSessionTicket& ticket) const;

  TSecretBytes KeyExchangeContent(TByteView parameters) const;
  // Signs with the first of the peer's schemes that fits the key.
  void WriteSchemeSignature(THandshakeMessage& message, const TScKey& key, TByteView content) const;

  THandshakeState& state_;
};

}  // namespace xelvantis
