/*
 * Builds option sets for both sides of a TLS connection around one root certificate, which each
 * side is given as its CA. Leaf certificates are issued on first request and kept in a map, whose
 * references stay valid as more are added.
 */
#include "security/tls/test_pki.h"

namespace xelvantis::test {

const TIssuedCertificate& TTestPki::Leaf(const std::string& key) {
  if (!leaves_.contains(key)) leaves_.emplace(key, Factory.Issue(Root, {.Key = key}));
  return leaves_.at(key);
}

TScSecurityOptions TTestPki::Client() const {
  TScSecurityOptions options;
  options.HostName = "localhost";
  options.CACertificate = Root.Certificate;
  return options;
}

TScSecurityOptions TTestPki::Server(const std::string& key) {
  TScSecurityOptions options;
  options.IsServer = true;
  options.Certificates = {Leaf(key).Certificate};
  options.CACertificate = Root.Certificate;
  return options;
}

void TTestPki::AuthenticateClient(TScSecurityOptions& client, TScSecurityOptions& server,
                                  const std::string& key) {
  server.RequestClientCertificate = true;
  // The callback owns a copy of the certificate, so it does not depend on this object's lifetime.
  client.OnCertificateRequest = [own = Leaf(key).Certificate](const auto&, TScCertificates& chain) {
    chain = {own};
  };
}

TScSecurityOptions Only(TScSecurityOptions options, TScSSLProtocol protocol,
                        TScSSLCipherAlgorithm suite) {
  options.Protocols = {protocol};
  if (suite != caNone) options.CipherSuites = {suite};
  return options;
}

TBytes Pattern(size_t size) {
  TBytes bytes(size);
  // 251 is prime, so the run is out of step with powers of two: byte 256 is 5, not 0.
  for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<uint8_t>(i % 251);
  return bytes;
}

}  // namespace xelvantis::test
