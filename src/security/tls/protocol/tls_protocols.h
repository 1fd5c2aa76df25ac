/*
 * Sets out how the versions from SSL 3.0 to TLS 1.2 derive keys, hash the transcript and make
 * Finished data. The base class carries the common scheme, and a final class for each version
 * names its protocol and replaces just the hooks in which it differs. Key creation rests on the
 * master secret, so that must be in the session first.
 */
#pragma once

#include "security/tls/protocol/key_derivation.h"
#include "security/tls/protocol/protocol_service.h"

// The versions before TLS 1.3, in which all keys come from one master secret.
namespace xelvantis {

class TTlsCustomHandshakeProtocol : public THandshakeProtocolService {
 public:
  explicit TTlsCustomHandshakeProtocol(THandshakeState& state) : THandshakeProtocolService(state) {}

  // Gives the session its master secret. The transcript must end with the ClientKeyExchange.
  void ComputeMasterSecret(TByteView pre_master_secret);
  // Needs the master secret, so a full handshake calls ComputeMasterSecret before this.
  TCipherSuite CreateKeys(TKeyDirection direction) const override;

 protected:
  // TLS 1.0 and 1.1 share this derivation; SSL 3.0 and TLS 1.2 bring their own. A change here
  // therefore reaches two versions.
  virtual std::unique_ptr<TDeriveBytes> CreatePseudoRandom(TByteView secret, std::string_view label,
                                                           TByteView seed) const;
  // TLS 1.2 keeps this one as well, so only SSL 3.0 replaces it.
  virtual std::unique_ptr<THashAlgorithm> CreateRecordMac(TByteView key) const;
  std::unique_ptr<THashAlgorithm> CreateTranscriptHash() const override;
  TBytes ComputeVerifyData(bool of_server) override;
};

// Replaces all four protected hooks, because SSL 3.0 predates HMAC and builds its derivation, MAC
// and Finished from bare MD5 and SHA-1.
class TSsl3HandshakeProtocol final : public TTlsCustomHandshakeProtocol {
 public:
  using TTlsCustomHandshakeProtocol::TTlsCustomHandshakeProtocol;
  TScSSLProtocol GetProtocol() const override { return spSsl3; }

 private:
  std::unique_ptr<TDeriveBytes> CreatePseudoRandom(TByteView secret, std::string_view label,
                                                   TByteView seed) const override;
  std::unique_ptr<THashAlgorithm> CreateRecordMac(TByteView key) const override;
  std::unique_ptr<THashAlgorithm> CreateTranscriptHash() const override;
  TBytes ComputeVerifyData(bool of_server) override;
};

class TTls10HandshakeProtocol final : public TTlsCustomHandshakeProtocol {
 public:
  using TTlsCustomHandshakeProtocol::TTlsCustomHandshakeProtocol;
  TScSSLProtocol GetProtocol() const override { return spTls1; }
};

// What sets TLS 1.1 apart in its records, an IV sent with each CBC record, is handled by
// TRecordProtection, so no hook changes here.
class TTls11HandshakeProtocol final : public TTlsCustomHandshakeProtocol {
 public:
  using TTlsCustomHandshakeProtocol::TTlsCustomHandshakeProtocol;
  TScSSLProtocol GetProtocol() const override { return spTls11; }
};

class TTls12HandshakeProtocol final : public TTlsCustomHandshakeProtocol {
 public:
  using TTlsCustomHandshakeProtocol::TTlsCustomHandshakeProtocol;
  TScSSLProtocol GetProtocol() const override { return spTls12; }

  // From TLS 1.2 on a signature is preceded by the algorithm that made it, which is why signing
  // and verifying are overridden only here.
  void WriteCertificateVerify(THandshakeMessage& message, const TScKey& key) const override;
  void VerifyCertificateVerify(TMessageReader& message, const TScKey& key) const override;
  void WriteKeyExchangeSignature(THandshakeMessage& message, const TScKey& key) const override;
  // Accepts SHA-1, which old servers use whatever they were offered.
  void VerifyKeyExchangeSignature(TMessageReader& message, const TScKey& key) const override;

 private:
  std::unique_ptr<TDeriveBytes> CreatePseudoRandom(TByteView secret, std::string_view label,
                                                   TByteView seed) const override;
  // TLS 1.2 hashes the transcript with the hash of the cipher suite's PRF, not with MD5 and SHA-1
  // together.
  std::unique_ptr<THashAlgorithm> CreateTranscriptHash() const override;
  // The CertificateRequest of TLS 1.2 has a list of signature algorithms that earlier versions
  // lack. Writer and reader must agree on it.
  void WriteCertificateRequestExtras(THandshakeMessage& message) const override;
  void ReadCertificateRequestExtras(TMessageReader& message) override;
};

}  // namespace xelvantis
