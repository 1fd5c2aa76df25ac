#pragma once

#include <algorithm>
#include <memory>
#include <span>

#include "security/tls/protocol/protocol_service.h"

namespace xelvantis {

class TRecordLayer;
class TTls13HandshakeProtocol;
class TTlsCustomHandshakeProtocol;

// One row of a state machine: `Message` may come after `After`, if `When` is null or holds.
template <class TLayer>
struct TTransition {
  TScHandshakeType After;
  TScHandshakeType Message;
  bool (TLayer::*When)() const = nullptr;
};

// What the client's and the server's handshakes share: reassembly, the transcript, keys,
// certificates and Finished. It runs under the record layer's write lock, and reports a breach of
// the protocol by throwing EScAlertError.
class THandshakeLayer {
 public:
  THandshakeLayer(const THandshakeLayer&) = delete;
  THandshakeLayer& operator=(const THandshakeLayer&) = delete;
  virtual ~THandshakeLayer() = default;

  // Only a client has anything to say first.
  virtual void StartHandshake() {}
  void ProcessHandshakeRecord(TByteView fragment);
  void ProcessChangeCipherSpec(TByteView fragment);

  // Whether the keys can be changed: by a KeyUpdate, or below TLS 1.3 by a secure renegotiation.
  bool CanUpdate() const;
  // Starts that, unless a handshake or an update is under way.
  void RequestUpdate();
  bool UpdatePending() const { return update_pending_; }
  // Part of a message has come, and the rest has not.
  bool HoldsPartOfAMessage() const { return !reassembly_.empty(); }
  // The peer has answered a request with no_renegotiation.
  void CancelRenegotiation();

  // From the peer's hello, or at first from the start, until its Finished has been verified.
  bool HandshakeActive() const { return handshake_active_; }
  // The same, but from this side's hello on: the peer would refuse data that follows it.
  bool HoldsWrites() const { return handshake_active_ || last_message_ != htFinished; }

  TScSSLProtocol GetProtocol() const { return service_->GetProtocol(); }
  const TScSSLSessionInfo& Session() const { return state_.Session; }
  const TTLSHelloExtensions& ClientHelloExtensions() const { return client_extensions_; }
  const TTLSHelloExtensions& ServerHelloExtensions() const { return server_extensions_; }

 protected:
  static constexpr size_t kMaxSessionIdSize = 32;
  static constexpr uint8_t kNullCompression = 0;

  THandshakeLayer(TRecordLayer& records, const TScSecurityOptions& options, bool is_server);

  // Whether the state machine allows the message, or with htChangeCipherSpec that record, now.
  virtual bool Accepts(TScHandshakeType type) const = 0;
  // Whether the message starts a renegotiation that this side refuses: it gets the no_renegotiation
  // warning, and the connection carries on as if it had never come.
  virtual bool RefusesRenegotiation(TScHandshakeType) const { return false; }
  // Reads a whole message. The transcript does not hold it yet.
  virtual void ProcessMessage(TScHandshakeType type, TMessageReader& message) = 0;
  // Acts on it, now that the transcript does.
  virtual void AfterMessage(TScHandshakeType type) = 0;
  virtual void RequestRenegotiation() = 0;

  template <class TLayer>
  bool Allows(std::span<const TTransition<TLayer>> table, TScHandshakeType type) const {
    return std::any_of(table.begin(), table.end(), [&](const TTransition<TLayer>& row) {
      return row.After == last_message_ && row.Message == type &&
             (row.When == nullptr || (static_cast<const TLayer*>(this)->*row.When)());
    });
  }

  bool IsTls13() const { return GetProtocol() == spTls13; }
  bool IsAbbreviated() const { return state_.Session.Abbreviated; }
  bool IsRenegotiation() const { return established_; }
  bool IsConfigured(TScSSLCipherAlgorithm suite) const;
  // The service as the class of its version.
  TTls13HandshakeProtocol& Tls13();
  TTlsCustomHandshakeProtocol& BeforeTls13();
  // Refuses a version that is not enabled, and any change once the parameters are fixed.
  void SetProtocol(TScSSLProtocol protocol);

  // The time and then random bytes.
  static TBytes NewRandom();
  static TByteView HelloRetryRandom();
  // What a server that could have done better than `negotiated` ends its random with.
  static TByteView DowngradeSentinel(TScSSLProtocol negotiated);
  // Whether the method is the null one; anything but that and deflate is an alert.
  static bool IsNullCompression(uint8_t method);
  // What the client's or the server's renegotiation_info must hold (RFC 5746).
  TBytes RenegotiationInfo(bool of_server) const;
  void VerifyRenegotiationInfo(const TTLSRenegotiationIndicationExtension& received);
  // Applies max_fragment_length as the server has confirmed it, and the peer's record_size_limit.
  void ApplyFragmentLimits();

  void Send(THandshakeMessage& message);
  void SendChangeCipherSpec();
  void SendCertificate(const TScCertificates& certificates);
  void SendCertificateVerify(const TScCertificate& certificate);
  void SendFinished();
  // After a handshake that chose CBC, so that nobody can predict the IV of the first data.
  void SendEmptyRecord();
  void ApplyKeys(TKeyDirection direction);

  // An empty `host` is not checked.
  void ProcessCertificate(TMessageReader& message, const std::string& host);
  void ProcessCertificateVerify(TMessageReader& message);
  void ProcessFinished(TMessageReader& message);
  void BeginHandshake();
  void CompleteHandshake();
  void ClearTranscript() { state_.Transcript = TSecretBytes(); }

  const TScSecurityOptions& options_;
  THandshakeState state_;
  std::unique_ptr<THandshakeProtocolService> service_;
  TTLSHelloExtensions client_extensions_;
  TTLSHelloExtensions server_extensions_;
  // The last message of the handshake. Those that come after it has ended leave this htFinished.
  TScHandshakeType last_message_ = htNothing;
  // The version and the suite can no longer change: in a resumption, a retry or a renegotiation.
  bool parameters_fixed_ = false;
  bool secure_renegotiation_ = false;

 private:
  // The longest body that a message of the type may have.
  size_t MaxMessageLength(TScHandshakeType type) const;
  void Dispatch(TByteView whole);
  bool IsInTranscript(TScHandshakeType type) const;
  void AddToTranscript(TByteView whole);
  void SendKeyUpdate(bool request);
  void ProcessKeyUpdate(TMessageReader& message);
  void VerifyPeerChain(const TScCertificates& certificates, const std::string& host) const;

  TRecordLayer& records_;
  TBytes reassembly_;
  size_t dispatched_ = 0;  // The bytes of reassembly_ that are whole messages already handed on.
  TBytes client_verify_data_;
  TBytes server_verify_data_;
  bool handshake_active_ = true;
  bool established_ = false;
  bool change_cipher_spec_sent_ = false;
  bool update_pending_ = false;
  bool renegotiation_refused_ = false;
};

}  // namespace xelvantis
