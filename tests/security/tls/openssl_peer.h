#pragma once

#include <openssl/ssl.h>

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "security/pki/certificate_factory.h"
#include "security/tls/connection/secure_connection.h"

namespace xelvantis::test {

// Commands and values as in SSL_CONF_cmd(3): {"Groups", "P-384"}.
using TOpenSslSettings = std::vector<std::pair<std::string, std::string>>;
using TOpenSslContext = std::shared_ptr<SSL_CTX>;
using TOpenSsl = std::unique_ptr<SSL, decltype(&SSL_free)>;

// A context that allows every version and suite and trusts `root`. A client verifies its server.
TOpenSslContext OpenSslContext(bool server, const TIssuedCertificate& root,
                               const TIssuedCertificate* own,
                               const TOpenSslSettings& settings = {});

// The suites that a peer of OpenSslContext offers, as the linked libssl was built: under
// `protocol` alone when one is given.
std::vector<const SSL_CIPHER*> OpenSslSuites(std::optional<TScSSLProtocol> protocol = {});

// Our engine and libssl, joined in memory on one thread. libssl echoes whatever it reads, and
// its silence is a time-out.
class TOpenSslLink {
 public:
  TOpenSslLink(const TScSecurityOptions& options, const TOpenSslContext& context);

  SSL* Theirs() { return ssl_.get(); }
  void Connect() { Ours.Connect(); }
  // Sends `size` bytes and says whether the same came back.
  bool Echoes(size_t size = 100);
  // Reads until libssl has no more to say. It must have no data to echo.
  void Drain();
  // Why libssl gave up, if it did.
  const std::string& TheirErrors() const { return errors_; }

 private:
  void Pump();

  TOpenSsl ssl_;
  std::string errors_;

 public:
  TSecureConnection Ours;
};

}  // namespace xelvantis::test
