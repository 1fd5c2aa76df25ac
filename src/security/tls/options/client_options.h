#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "security/core/suites/tls_types.h"

namespace xelvantis {

class TScStorage;

using TScSSLCipherAlgorithms = std::vector<TScSSLCipherAlgorithm>;

// The forward-secret suites with authenticated encryption.
TScSSLCipherAlgorithms DefaultCipherSuites();

// What to negotiate, and what to forgive in the peer's certificate; by default, nothing. A server
// applies the same flags to the certificates of its clients.
struct TScSSLPolicy {
  TScSSLCipherAlgorithms CipherSuites = DefaultCipherSuites();  // The most wanted first.
  TScSSLProtocols Protocols{spTls12, spTls13};

  // Skips the checks of the chain and the host name. Handshake signatures are always verified.
  bool TrustServerCertificate = false;
  bool TrustSelfSignedCertificate = false;
  bool IgnoreServerCertificateValidity = false;     // Its dates.
  bool IgnoreServerCertificateConstraints = false;  // Basic constraints and key usage.
  bool IgnoreServerCertificateInsecurity = false;   // A signature over SHA-1.
  // The bits of security that every key of the peer's chain, its anchor included, must give:
  // 112 asks for RSA of 2048 bits or a curve of 224, 128 for 3072 or 256. 0 lets any key pass.
  int MinCertificateKeySecurity = 112;
  // How many bytes of received data may wait for the application before a connection that
  // receives in the background stops reading the transport. It reads on once the application has
  // taken enough that no more than this waits; the peer meanwhile waits on TCP's window.
  size_t ReceiveBufferLimit = size_t{1} << 20;

  bool operator==(const TScSSLPolicy&) const = default;
};

// The TLS settings of a client. Two are equal when all their fields are, the storage by identity.
struct TScSSLClientOptions : TScSSLPolicy {
  void Assign(const TScSSLClientOptions& source) { *this = source; }
  bool operator==(const TScSSLClientOptions&) const = default;

  // Where the two names are looked up.
  std::shared_ptr<TScStorage> Storage;
  // Sent when the server asks for one; its private key must be attached.
  std::string ClientCertificateName;
  // The only root to trust, in place of the system's.
  std::string CACertificateName;
  // Trusts the certificates in the storage as well as the system's.
  bool TrustStorageCertificates = false;
  // The host to ask for and to check the certificate against, when not the one connected to.
  std::string ServerName;
};

}  // namespace xelvantis
