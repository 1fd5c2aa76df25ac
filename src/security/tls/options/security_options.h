#pragma once

#include <cstdint>
#include <functional>
#include <limits>

#include "security/tls/options/client_options.h"
#include "security/tls/options/session_info.h"
#include "security/tls/wire/hello_extensions.h"

namespace xelvantis {

class THandshakeLayer;

enum TScExtendedMasterSecretMode { emsmDisable, emsmAllow, emsmRequire };

// Fills `certificates` with the client's chain, leaf first, or leaves it empty.
using TScOnCertificateRequest =
    std::function<void(const TScDistinguishedNameList& authorities, TScCertificates& certificates)>;
// May change what was found wrong. The certificate is null when a client sent none.
using TScRemoteCertificateValidationEvent =
    std::function<void(const TScCertificate* certificate, const TScCertificates& chain,
                       TScCertificateStatusSet& errors)>;
// Whether the peer's chain is to be checked at all.
using TScOnNeedVerifyCertificate = std::function<bool()>;

// Encrypts and authenticates session tickets. Both parts have 16 bytes.
struct TScTicketKey {
  TBytes Name;
  TSecretBytes Key;
};

// The settings of one TLS connection, on either side. Handshakes only read them. The callbacks run
// on the thread that processes the peer's records, and must not use the connection.
struct TScSecurityOptions : TScSSLPolicy {
  static constexpr int kNoTimeout = std::numeric_limits<int32_t>::max();

  void Assign(const TScSecurityOptions& source) { *this = source; }

  bool IsServer = false;
  // Nothing is ever compressed: csAllowed means csNone, and csRequired fails the handshake.
  TScCompression Compression = csNone;
  int Timeout = kNoTimeout;  // Milliseconds.
  // The transport is read by a thread of its own.
  bool AsyncReceive = false;
  // Reads wait for what that thread delivers.
  bool AsyncRead = false;
  // Keeps the transport open after the peer's close_notify.
  bool DisableCloseSocketOnShutdownAlert = false;

  // The only root to trust. Without it the system's roots count, and then those in Storage.
  TScCertificatePtr CACertificate;
  std::shared_ptr<TScStorage> Storage;
  TScOnNeedVerifyCertificate OnNeedVerifyCertificate;
  TScRemoteCertificateValidationEvent OnValidateCertificate;
  // The longest ClientHello and Certificate message taken from a peer, in bytes. A message is held
  // until it is whole, before the peer has proved anything; each other kind is bounded by its form.
  // The hello's bound takes the longest hellos that conformance suites send, of 131,396 bytes.
  size_t MaxClientHelloLength = 131396;
  size_t MaxCertificateListLength = 256 * 1024;

  // For a client.

  // Sent as server_name unless it is an address, and checked against the certificate. A server_name
  // among the extensions takes its place.
  std::string HostName;
  TTLSHelloExtensions ClientHelloExtensions = TTLSHelloExtensions::ClientDefaults();
  // Offered if it is valid, for this host, and of a protocol and a suite that are enabled.
  TScSSLSessionInfo SavedSession;
  TScOnCertificateRequest OnCertificateRequest;
  int MinDHKeyLength = 1024;  // Bits.
  // No empty record follows a handshake that chose CBC.
  bool DisableInsertEmptyFragment = false;
  // Changes keys unasked after 2^24 records, as a server does.
  bool UseClientInitiatedRenegotiation = false;

  // For a server.

  // Its chain, leaf first, with the leaf's private key attached.
  TScCertificates Certificates;
  // Sent, along with the negotiated ones, to the clients that offered them.
  TTLSHelloExtensions ServerHelloExtensions;
  TEnumSet<TScKExNamedGroupType> KeyShareGroups{kex_x25519, kex_secp256r1, kex_secp384r1,
                                                kex_secp521r1};
  TScExtendedMasterSecretMode ExtendedMasterSecretMode = emsmAllow;
  bool AllowRenegotiation = false;
  // Signs with SHA-1 for a client of TLS 1.2 that takes nothing better, such as one that names no
  // signature schemes (RFC 5246, section 7.4.1.4.1). Without it such a client gets only a suite
  // that needs no signature.
  bool AllowSha1Signatures = false;
  uint16_t RecordSizeLimit = 0;  // 0 announces none.
  // A client that has none is let in unless OnValidateCertificate objects. Rules out resumption.
  bool RequestClientCertificate = false;
  TScDistinguishedNameList CertificateAuthorities;
  std::function<void(const THandshakeLayer& layer, bool& cancel)> OnClientHello;

  int SessionTicketCount = 0;
  uint32_t SessionTicketLifetime = 600;  // Seconds; a week at most.
  // Keys of the application's own, in place of those that the process changes daily. An unknown
  // name gets an empty key.
  std::function<TScTicketKey()> OnGetTicketKey;
  std::function<TSecretBytes(TByteView name)> OnFindTicketKey;
  // A format of the application's own. The encoder fills ticket.Ticket; the decoder restores the
  // session and ticket.Nonce from it, and alone decides whether it is still good.
  std::function<void(const TScSSLSessionInfo& session, TScNewSessionTicket& ticket)> OnEncodeTicket;
  std::function<bool(TScNewSessionTicket& ticket, TScSSLSessionInfo& session)> OnDecodeTicket;
};

}  // namespace xelvantis
