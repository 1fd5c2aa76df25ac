#pragma once

#include <map>
#include <string>

#include "security/pki/certificate_factory.h"
#include "security/tls/options/security_options.h"

namespace xelvantis::test {

// A root, certificates from it for this machine, and options of two sides that accept each other.
class TTestPki {
 public:
  // The same certificate each time for a kind of key; see TCertificateRequest::Key.
  const TIssuedCertificate& Leaf(const std::string& key = "P-256");

  TScSecurityOptions Client() const;
  TScSecurityOptions Server(const std::string& key = "P-256");
  // Has `server` ask for a certificate and `client` answer with one.
  void AuthenticateClient(TScSecurityOptions& client, TScSecurityOptions& server,
                          const std::string& key = "P-256");

  TCertificateFactory Factory;
  const TIssuedCertificate Root = Factory.SelfSign(AuthorityRequest());

 private:
  std::map<std::string, TIssuedCertificate> leaves_;
};

// `options` with one protocol and, unless it is caNone, one suite.
TScSecurityOptions Only(TScSecurityOptions options, TScSSLProtocol protocol,
                        TScSSLCipherAlgorithm suite = caNone);

// Bytes that do not repeat with the size of any block or record.
TBytes Pattern(size_t size);

}  // namespace xelvantis::test
