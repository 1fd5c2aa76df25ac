#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "security/pki/certificates/certificate.h"
#include "support/paths.h"

namespace xelvantis::test {

// Runs the `openssl` program and returns its output. Throws when it fails.
std::string OpenSsl(std::vector<std::string> arguments, std::string_view input = {});

// What to issue. By default: a P-256 certificate for this machine, valid now.
struct TCertificateRequest {
  std::string Subject = "/CN=localhost";
  // "RSA" (2048 bits), "RSA:<bits>", "RSA-PSS", "ED25519", "ED448" or a curve's name.
  std::string Key = "P-256";
  std::string KeyFile = {};  // An existing key to certify, in place of a new one of that kind.
  // Lines of an x509v3_config section.
  std::vector<std::string> Extensions = {"subjectAltName = DNS:localhost, IP:127.0.0.1, IP:::1"};
  std::string Digest = "sha256";  // Of the issuer's signature; Ed25519 and Ed448 ignore it.
  bool SignWithPss = false;
  std::string NotBefore = "20200101000000Z";
  std::string NotAfter = "20991231235959Z";
};

inline constexpr char kLongAgo[] = "20210101000000Z";  // As NotAfter, makes an expired one.

// A request for a certificate authority.
TCertificateRequest AuthorityRequest(std::string subject = "/CN=Test Root",
                                     std::string key = "P-256");

struct TIssuedCertificate {
  std::string CertificateFile;  // PEM.
  std::string KeyFile;          // PEM, PKCS #8.
  // The private key is attached whenever the library knows its algorithm.
  TScCertificatePtr Certificate;
};

// Makes keys and certificates with `openssl`. Their files last as long as the factory.
//
//   TCertificateFactory factory;
//   const auto root = factory.SelfSign(AuthorityRequest());
//   const auto leaf = factory.Issue(root, {.Key = "RSA", .NotAfter = kLongAgo});
class TCertificateFactory {
 public:
  // Returns the file of a new private key; see TCertificateRequest::Key. "X25519" is a kind too.
  std::string GenerateKey(const std::string& kind);
  TIssuedCertificate SelfSign(const TCertificateRequest& request = {});
  TIssuedCertificate Issue(const TIssuedCertificate& issuer,
                           const TCertificateRequest& request = {});
  // Returns a file that holds the certificates one after another.
  std::string Bundle(const std::vector<TIssuedCertificate>& certificates);
  // Returns a new file with that content.
  std::string Save(std::string_view content);

 private:
  TIssuedCertificate Sign(const TIssuedCertificate* issuer, const TCertificateRequest& request);
  std::string Configure(const TCertificateRequest& request);

  TTempDir dir_;
  int files_ = 0;
};

}  // namespace xelvantis::test
