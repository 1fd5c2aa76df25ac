#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "crypto/secret.h"
#include "security/core/algorithms/algorithms.h"
#include "security/core/suites/tls_types.h"
#include "security/pki/certificates/certificate.h"

namespace xelvantis {

// What a server hands out so that a session can be resumed.
struct TScNewSessionTicket {
  int64_t CreationTime = 0;  // Unix seconds: when it was issued or, on a client, received.
  uint32_t Lifetime = 0;     // Seconds.
  uint32_t AgeAdd = 0;
  TBytes Nonce;
  TBytes Ticket;
};

// What a handshake agreed on. It holds the session's secret: whoever has a copy can resume it.
struct TScSSLSessionInfo {
  void Assign(const TScSSLSessionInfo& source) { *this = source; }

  bool Valid = false;    // The peer's Finished has been verified.
  std::string HostName;  // A client offers the session to no other host.
  TScSSLProtocol Protocol = spSsl3;
  TScSSLCipherAlgorithm CipherAlgorithm = caNone;
  TScCompression Compression = csNone;
  bool ExtendedMasterSecret = false;
  bool Abbreviated = false;  // The handshake resumed an earlier session.
  TScCertificatePtr PeerCertificate;
  TBytes SessionId;
  TSecretBytes MasterSecret;                 // Under TLS 1.3, the resumption master secret.
  std::vector<TScNewSessionTicket> Tickets;  // Those received, oldest first.
  uint8_t TicketCounter = 0;                 // Those issued.
};

}  // namespace xelvantis
