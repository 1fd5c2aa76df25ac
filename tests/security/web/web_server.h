#pragma once

#include <string>
#include <string_view>

#include "security/pki/certificate_factory.h"
#include "security/tls/loopback.h"
#include "security/tls/options/client_options.h"
#include "support/paths.h"
#include "support/process.h"

namespace xelvantis::test {

// A server's certificate under a root of its own.
struct TServerIdentity {
  explicit TServerIdentity(const TCertificateRequest& request = {});
  // Client options that trust the root and nothing else.
  TScSSLClientOptions Trust() const;

  TCertificateFactory Factory;
  TIssuedCertificate Root;
  TIssuedCertificate Leaf;
};

// lighttpd on loopback, plain and with TLS, ready when constructed. It serves:
//   /hello.txt           "hello"
//   /echo.cgi            the method, a space and the body, in chunks
//   /port.cgi            the client's port, which tells its connections apart
//   /moved               a redirect to /hello.txt
//   /basic/, /md5/, /sha256/   with a hello.txt each, for "ann" with the password "p@ss:word"
class TWebServer {
 public:
  explicit TWebServer(const TCertificateRequest& certificate = {});

  std::string Url(std::string_view path, bool secure = false) const;
  TScSSLClientOptions Trust() const { return identity_.Trust(); }
  // The PEM file of the root that issued the server's certificate.
  const std::string& RootCertificateFile() const { return identity_.Root.CertificateFile; }
  // The file that is served as /`name`.
  std::string File(std::string_view name) const { return dir_ / name; }

 private:
  TCommand Configure() const;

  const TTempDir dir_;
  const TServerIdentity identity_;
  const int port_;
  const int secure_port_;
  TChildProcess process_;
};

std::string UrlOf(const TLoopbackServer& server, std::string_view path = "/");

// Text that has no short period, so that a misplaced piece shows.
std::string NumberedText(size_t size);

}  // namespace xelvantis::test
