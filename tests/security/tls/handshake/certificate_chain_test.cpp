#include "security/tls/handshake/certificate_chain.h"

#include <gmock/gmock.h>

#include <filesystem>

#include "security/tls/memory_end.h"
#include "security/tls/test_pki.h"

namespace xelvantis::test {
namespace {

class CertificateChain : public testing::Test {
 protected:
  TScCertificatePtr Issue(const TCertificateRequest& request) {
    return pki_.Factory.Issue(pki_.Root, request).Certificate;
  }

  // Why the client refuses a server that sends `chain`, or seSuccess.
  TScErrorCode Verdict(TScCertificates chain) {
    TScSecurityOptions server = pki_.Server();
    server.Certificates = std::move(chain);
    TMemoryPair pair(client_, server);
    pair.Run();
    return pair.Client.Error.value_or(seSuccess);
  }

  TTestPki pki_;
  TScSecurityOptions client_ = pki_.Client();
};

TEST_F(CertificateChain, EachFaultHasItsErrorAndOnlyItsOwnFlagForgivesIt) {
  const std::string names = "subjectAltName = DNS:localhost";
  struct TCase {
    TScCertificatePtr Leaf;
    TScErrorCode Error;
    bool TScSSLPolicy::*Flag;
  };
  const auto forged_root = pki_.Factory.SelfSign(AuthorityRequest());
  const TCase cases[] = {
      {Issue({.NotAfter = kLongAgo}), seCertNotValidityPeriod,
       &TScSSLPolicy::IgnoreServerCertificateValidity},
      {Issue({.Digest = "sha1"}), seInsecureSignature,
       &TScSSLPolicy::IgnoreServerCertificateInsecurity},
      {Issue({.Extensions = {names, "keyUsage = keyAgreement"}}), seCertKeyUsageNotValid,
       &TScSSLPolicy::IgnoreServerCertificateConstraints},
      {Issue({.Extensions = {names, "extendedKeyUsage = critical, clientAuth"}}),
       seCertKeyUsageNotValid, &TScSSLPolicy::IgnoreServerCertificateConstraints},
      {pki_.Factory.SelfSign().Certificate, seCertNotTrusted,
       &TScSSLPolicy::TrustSelfSignedCertificate},
      {Issue({.Extensions = {"subjectAltName = DNS:other"}}), seInvalidSubjectName,
       &TScSSLPolicy::TrustServerCertificate},
      {pki_.Factory.Issue(forged_root).Certificate, seCertSignatureNotValid,
       &TScSSLPolicy::TrustServerCertificate}};
  for (const TCase& item : cases) {
    for (const TCase& other : cases) {
      client_ = pki_.Client();
      client_.*other.Flag = true;
      const bool forgiven = other.Flag == item.Flag || client_.TrustServerCertificate;
      EXPECT_EQ(Verdict({item.Leaf}), forgiven ? seSuccess : item.Error);
    }
  }
  client_ = pki_.Client();
  client_.TrustSelfSignedCertificate = true;
  EXPECT_EQ(Verdict({pki_.Factory.SelfSign({.NotAfter = kLongAgo}).Certificate}),
            seCertNotValidityPeriod);
  EXPECT_EQ(Verdict({Issue({.Key = "RSA:768"})}), seErrorPublicKeyLength);
}

TEST_F(CertificateChain, TheAnchorComesFromAStoreAndNeverFromThePeer) {
  const auto middle = pki_.Factory.Issue(pki_.Root, AuthorityRequest("/CN=Middle"));
  const TScCertificates sent = {pki_.Factory.Issue(middle).Certificate, pki_.Root.Certificate,
                                middle.Certificate};
  EXPECT_EQ(Verdict(sent), seSuccess);
  EXPECT_EQ(Verdict({pki_.Factory.Issue(pki_.Leaf(), {.Subject = "/CN=x"}).Certificate,
                     pki_.Leaf().Certificate}),
            seCertCANotValid);

  client_.CACertificate = nullptr;
  EXPECT_EQ(Verdict(sent), seCertNotTrusted);
  client_.Storage = std::make_shared<TScStorage>();
  client_.Storage->ImportCertificatesFromFile(pki_.Root.CertificateFile, "root");
  EXPECT_EQ(Verdict(sent), seSuccess);

  client_.Storage = nullptr;
  for (const char* name : {"0a1b2c3d.0", "ca-bundle.trust.crt"}) {
    const TTempDir folder;
    std::filesystem::copy(pki_.Root.CertificateFile, folder / name);
    LoadSystemTrustedStorage(folder.Path());
    EXPECT_EQ(Verdict(sent), seSuccess) << name;
  }
  FreeSystemTrustedStorage();
  EXPECT_EQ(Verdict(sent), seCertNotTrusted);
  EXPECT_GT(SystemStorage()->Certificates().Count(), 10);

  client_.OnValidateCertificate = [](auto*, const TScCertificates& chain, auto& errors) {
    if (chain.size() == 2) errors = {};
  };
  EXPECT_EQ(Verdict(sent), seSuccess);
}

TEST_F(CertificateChain, TheHostIsLookedForInTheRightNames) {
  const std::tuple<std::string, std::string, bool> cases[] = {
      {"DNS:a.test, DNS:b.test", "B.test", true}, {"DNS:a.test", "localhost", false},
      {"IP:10.0.0.1", "localhost", true},  // The common name.
      {"IP:10.0.0.1", "10.0.0.1", true},          {"IP:10.0.0.1", "10.0.0.2", false},
      {"IP:::1", "0:0:0:0:0:0:0:1", true},        {"DNS:*.0.0.1", "10.0.0.1", false}};
  for (const auto& [names, host, accepted] : cases) {
    client_.HostName = host;
    EXPECT_EQ(Verdict({Issue({.Extensions = {"subjectAltName = " + names}})}),
              accepted ? seSuccess : seInvalidSubjectName)
        << host << " in " << names;
  }
}

TEST_F(CertificateChain, AClientsCertificateNeedsNoHostButTheClientPurpose) {
  for (const auto& [purpose, accepted] : {std::pair{"clientAuth", true}, {"serverAuth", false}}) {
    const auto own =
        Issue({.Subject = "/CN=Ann",
               .Extensions = {std::string("extendedKeyUsage = critical, ") + purpose}});
    client_.OnCertificateRequest = [&](auto&, TScCertificates& chain) { chain = {own}; };
    TScSecurityOptions server = pki_.Server();
    server.RequestClientCertificate = true;
    EXPECT_EQ(TMemoryPair(client_, server).Run(), accepted);
  }
}

TEST(HostNames, AWildcardStandsOnlyInTheFirstOfThreeLabels) {
  const std::tuple<std::string_view, std::string_view, bool> cases[] = {
      {"www.Example.org", "WWW.example.org", true},
      {"www.example.org.", "*.example.org", true},
      {"www.example.org", "w*w.example.org", true},
      {"w.example.org", "w*w.example.org", false},
      {"example.org", "*.example.org", false},
      {"a.b.example.org", "*.example.org", false},
      {"example.org", "*.org", false},
      {"www.example.org", "*.*.*", false},
      {"www.example.org", "ww?.example.org", false},
      {"w.example.org", "[a-z].example.org", false},
      {"a.org", {"a.org\0.x", 8}, false},
      {".", "", false}};
  for (const auto& [host, pattern, matches] : cases) {
    EXPECT_EQ(TScTLSCertificateChain::MatchHostName(host, pattern), matches) << pattern;
  }
}

}  // namespace
}  // namespace xelvantis::test
