/*
 * Certificate chains are issued on the spot, sent by a server to a client over an in-memory link,
 * and judged by the error the client ends with. The fixture holds the authority and the client's
 * options; a test alters those options and then asks for a verdict, so a change to them lasts
 * until it is undone or the test ends. Some chains also go to the openssl command, whose answer
 * has to agree with the client's. One test connects to libssl's server instead, and the last two
 * call the host name matcher directly, with no keys or handshake.
 */
#include "security/tls/handshake/certificate_chain.h"

#include <gmock/gmock.h>

#include <filesystem>

#include "security/core/fails_with.h"
#include "security/tls/memory_end.h"
#include "security/tls/openssl_peer.h"
#include "security/tls/test_pki.h"

namespace xelvantis::test {
namespace {

class CertificateChain : public testing::Test {
 protected:
  // The root itself signs here, so the result can be sent as a chain of one, with no certificate
  // in between.
  TScCertificatePtr Issue(const TCertificateRequest& request) {
    return pki_.Factory.Issue(pki_.Root, request).Certificate;
  }

  // Why the client refuses a server that sends `chain`, or seSuccess.
  TScErrorCode Verdict(TScCertificates chain) {
    // The server's options are made anew for each verdict, so nothing but client_ carries over
    // from one call to the next.
    TScSecurityOptions server = pki_.Server();
    server.Certificates = std::move(chain);
    TMemoryPair pair(client_, server);
    pair.Run();
    // The result of Run is dropped because it would not say why the handshake ended. No error on
    // the client's side counts as seSuccess.
    return pair.Client.Error.value_or(seSuccess);
  }

  // Whether `openssl verify` finds a way from the first of `sent` to `anchor`, at a security level
  // whose floor is that of the client's options by default, and for `purpose` when one is given,
  // with its other `options`.
  bool OpenSslAccepts(const TIssuedCertificate& anchor, const std::vector<TIssuedCertificate>& sent,
                      int level = 2, const std::string& purpose = {},
                      const std::vector<std::string>& options = {}) {
    // Levels 1, 2 and 3 of openssl ask for at least 80, 112 and 128 bits, and the default of 2
    // therefore means 112. The anchor is given apart from the sent certificates, as the client
    // gets it.
    std::vector<std::string> command = {"verify", "-auth_level", std::to_string(level), "-CAfile",
                                        anchor.CertificateFile};
    if (!purpose.empty()) command.insert(command.end(), {"-purpose", purpose});
    command.insert(command.end(), options.begin(), options.end());
    // What follows the first certificate only helps to build the path, and openssl gives it no
    // trust of its own. The bundle is made outside the try below, so an exception from making it
    // fails the test and is not read as a refusal.
    if (sent.size() > 1) {
      command.insert(command.end(),
                     {"-untrusted", pki_.Factory.Bundle({sent.begin() + 1, sent.end()})});
    }
    // The certificate to be verified is a plain argument and follows the options. There has to be
    // one: an empty `sent` has no front.
    command.push_back(sent.front().CertificateFile);
    try {
      OpenSsl(command);
      return true;
    } catch (const std::exception&) {
      // Whatever std::exception the command ends in counts as a refusal. A mistyped option could
      // thus pass for one, which is why tests should also expect some chains to be accepted with
      // the same options.
      return false;
    }
  }

  // Keeps the order, so the leaf stays first and the same list can go to both the client and
  // openssl.
  static TScCertificates CertificatesOf(const std::vector<TIssuedCertificate>& issued) {
    TScCertificates certificates;
    for (const TIssuedCertificate& each : issued) certificates.push_back(each.Certificate);
    return certificates;
  }

  // Has to be declared before client_, whose initializer calls it; members are initialized in the
  // order of their declaration.
  TTestPki pki_;
  TScSecurityOptions client_ = pki_.Client();
};

TEST_F(CertificateChain, EachFaultHasItsErrorAndOnlyItsOwnFlagForgivesIt) {
  const std::string names = "subjectAltName = DNS:localhost";
  struct TCase {
    TScCertificatePtr Leaf;
    TScErrorCode Error;
    // A pointer to member, so that one row's flag can be set on the options while another row's
    // leaf is sent.
    bool TScSSLPolicy::*Flag;
  };
  // An authority with a key of its own, apart from the root the client trusts. The leaf it signs
  // is expected to fail on its signature, not for want of a known issuer.
  const auto forged_root = pki_.Factory.SelfSign(AuthorityRequest());
  // Each row is a leaf, the error it causes and a flag that forgives it. The two key usage rows
  // share a flag, so each is forgiven by the other's. The last two rows name
  // TrustServerCertificate, which forgives every row.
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
    // Pairs each leaf with each flag, 49 handshakes in all. The expired leaf, for instance, passes
    // with its own flag and with TrustServerCertificate, but under the flag for insecure
    // signatures it still gives seCertNotValidityPeriod.
    for (const TCase& other : cases) {
      // Starts from fresh options, or the flags of earlier turns would add up and forgive too
      // much.
      client_ = pki_.Client();
      client_.*other.Flag = true;
      const bool forgiven = other.Flag == item.Flag || client_.TrustServerCertificate;
      EXPECT_EQ(Verdict({item.Leaf}), forgiven ? seSuccess : item.Error);
    }
  }
  client_ = pki_.Client();
  // Trust in a self-signed certificate covers its missing issuer and not its dates, so an expired
  // one is still refused.
  client_.TrustSelfSignedCertificate = true;
  EXPECT_EQ(Verdict({pki_.Factory.SelfSign({.NotAfter = kLongAgo}).Certificate}),
            seCertNotValidityPeriod);
  EXPECT_EQ(Verdict({Issue({.Key = "RSA:768"})}), seErrorPublicKeyLength);
}

TEST_F(CertificateChain, TheAnchorComesFromAStoreAndNeverFromThePeer) {
  const auto middle = pki_.Factory.Issue(pki_.Root, AuthorityRequest("/CN=Middle"));
  // The root is sent too, and ahead of the middle one that signed the leaf. The client has to find
  // the path by issuer and not by position.
  const TScCertificates sent = {pki_.Factory.Issue(middle).Certificate, pki_.Root.Certificate,
                                middle.Certificate};
  EXPECT_EQ(Verdict(sent), seSuccess);
  // The issuer here is itself properly signed by the root, but it is a leaf and may not issue
  // others.
  EXPECT_EQ(Verdict({pki_.Factory.Issue(pki_.Leaf(), {.Subject = "/CN=x"}).Certificate,
                     pki_.Leaf().Certificate}),
            seCertCANotValid);

  // With no anchor set, the root among the sent certificates must not vouch for itself.
  client_.CACertificate = nullptr;
  EXPECT_EQ(Verdict(sent), seCertNotTrusted);
  client_.Storage = std::make_shared<TScStorage>();
  client_.Storage->ImportCertificatesFromFile(pki_.Root.CertificateFile, "root");
  EXPECT_EQ(Verdict(sent), seSuccess);

  client_.Storage = nullptr;
  // Two ways to name files in a system folder: eight hex digits, a dot and a number, as in
  // openssl's hashed directories, and a single bundle. The root has to be found under either.
  for (const char* name : {"0a1b2c3d.0", "ca-bundle.trust.crt"}) {
    const TTempDir folder;
    std::filesystem::copy(pki_.Root.CertificateFile, folder / name);
    LoadSystemTrustedStorage(folder.Path());
    EXPECT_EQ(Verdict(sent), seSuccess) << name;
  }
  // The loaded system store is shared by the process, not held by the fixture. Without this call
  // the test root would stay trusted in the next check and in later tests.
  FreeSystemTrustedStorage();
  EXPECT_EQ(Verdict(sent), seCertNotTrusted);
  // Shows that the refusal just before did not come from an empty store. The machine that runs the
  // test needs more than ten system roots for it.
  EXPECT_GT(SystemStorage()->Certificates().Count(), 10);

  // Three certificates were sent, but the callback is expected to get two, the path rather than
  // the list. Were it to get another number, the errors would stay and the verdict would be
  // seCertNotTrusted. Clearing them turns the refusal into success.
  client_.OnValidateCertificate = [](auto*, const TScCertificates& chain, auto& errors) {
    if (chain.size() == 2) errors = {};
  };
  EXPECT_EQ(Verdict(sent), seSuccess);
}

TEST_F(CertificateChain, EveryKeyOfTheChainMeetsTheFloor) {
  // An anchor is trusted by choice, yet its key counts toward the floor like the others.
  const auto weak_root = pki_.Factory.SelfSign(AuthorityRequest("/CN=Weak Root", "RSA:1024"));
  struct TCase {
    std::string Key;  // Of the one in the middle.
    int Security;     // What it gives, in bits.
    bool WeakAnchor = false;
  };
  const TCase cases[] = {{"RSA:1024", 80},   {"RSA:2048", 112}, {"prime192v1", 96},
                         {"secp224r1", 112}, {"sect163k1", 82}, {"P-256", 128, true}};
  for (const TCase& item : cases) {
    SCOPED_TRACE(item.Key);
    const auto& anchor = item.WeakAnchor ? weak_root : pki_.Root;
    const auto middle = pki_.Factory.Issue(anchor, AuthorityRequest("/CN=Middle", item.Key));
    const std::vector<TIssuedCertificate> sent = {pki_.Factory.Issue(middle), middle};
    // The chain gives no more than its lowest key: P-256 has 128 bits, but under the RSA-1024 root
    // the whole counts for 80.
    const int security = item.WeakAnchor ? 80 : item.Security;
    for (const int floor : {0, 80, 112, 128}) {
      client_ = pki_.Client();
      client_.CACertificate = anchor.Certificate;
      client_.MinCertificateKeySecurity = floor;
      // For prime192v1, with 96 bits, floors 0 and 80 are met while 112 and 128 are not. The 82
      // bits of sect163k1 just pass 80.
      const bool accepted = security >= floor;
      EXPECT_EQ(Verdict(CertificatesOf(sent)), accepted ? seSuccess : seForbiddenSignature)
          << floor;
      // Turns the floor into the openssl level that asks for the same number of bits, so both
      // sides answer the same question.
      const int level = floor == 0 ? 0 : floor == 80 ? 1 : floor == 112 ? 2 : 3;
      EXPECT_EQ(OpenSslAccepts(anchor, sent, level), accepted) << floor;
    }
  }
}

TEST_F(CertificateChain, EachIssuerOfTheRightNameIsTried) {
  // Requests made from this carry the trusted root's name, so a search by name alone cannot tell
  // their certificates from it.
  const TCertificateRequest link = AuthorityRequest("/CN=Test Root");
  // The root as signed by another, which the client does not trust.
  const auto other_root = pki_.Factory.SelfSign(AuthorityRequest("/CN=Other Root"));
  TCertificateRequest cross = link;
  cross.KeyFile = pki_.Root.KeyFile;
  const auto cross_signed = pki_.Factory.Issue(other_root, cross);
  const auto middle = pki_.Factory.Issue(pki_.Root, AuthorityRequest("/CN=Middle"));
  // The root's new key, vouched for by its old one, and a leaf signed by the new key.
  const auto renewed_root = pki_.Factory.SelfSign(link);
  // Subject and issuer are the same name here, though the certificate is not self-signed: its key
  // is the new one and the signature is made with the old.
  TCertificateRequest rollover = link;
  rollover.KeyFile = renewed_root.KeyFile;
  const auto old_with_new = pki_.Factory.Issue(pki_.Root, rollover);

  // In the first two, the cross-signed root fits as the issuer of the middle one but leads to an
  // unknown authority, so the client has to turn to its own root. In the last two, the trusted
  // root has the name the leaf asks for but not the key, and the path must go through
  // old_with_new. The fourth adds both self-signed roots as false leads.
  const std::vector<TIssuedCertificate> chains[] = {
      {pki_.Factory.Issue(middle), middle, cross_signed},
      {pki_.Factory.Issue(middle), cross_signed, middle},
      {pki_.Factory.Issue(renewed_root), old_with_new},
      {pki_.Factory.Issue(renewed_root), pki_.Root, old_with_new, renewed_root}};
  for (const auto& sent : chains) {
    EXPECT_EQ(Verdict(CertificatesOf(sent)), seSuccess);
    EXPECT_TRUE(OpenSslAccepts(pki_.Root, sent));
  }
  // Without the link, the new key is not trusted.
  EXPECT_EQ(Verdict({pki_.Factory.Issue(renewed_root).Certificate}), seCertSignatureNotValid);

  // So is a trusted root that shares its name with another.
  client_.CACertificate = nullptr;
  client_.Storage = std::make_shared<TScStorage>();
  // The root that did not sign the middle one comes first in the bundle. Stopping at the first
  // match by name would end in a bad signature.
  client_.Storage->ImportCertificatesFromFile(pki_.Factory.Bundle({renewed_root, pki_.Root}),
                                              "root");
  EXPECT_EQ(Verdict({pki_.Factory.Issue(middle).Certificate, middle.Certificate}), seSuccess);
}

TEST_F(CertificateChain, TheHostIsLookedForInTheRightNames) {
  // The common name is used only when no DNS name is present, so DNS:a.test rules out localhost
  // while an IP entry does not. Addresses are compared by value, which makes ::1 equal to its long
  // form, and a DNS entry never stands for one, even if the text is the same.
  const std::tuple<std::string, std::string, bool> cases[] = {
      {"DNS:a.test, DNS:b.test", "B.test", true}, {"DNS:a.test", "localhost", false},
      {"IP:10.0.0.1", "localhost", true},  // The common name.
      {"IP:10.0.0.1", "10.0.0.1", true},          {"IP:10.0.0.1", "10.0.0.2", false},
      {"IP:::1", "0:0:0:0:0:0:0:1", true},        {"DNS:*.0.0.1", "10.0.0.1", false},
      {"DNS:10.0.0.1", "10.0.0.1", false}};
  for (const auto& [names, host, accepted] : cases) {
    client_.HostName = host;
    EXPECT_EQ(Verdict({Issue({.Extensions = {"subjectAltName = " + names}})}),
              accepted ? seSuccess : seInvalidSubjectName)
        << host << " in " << names;
  }
  // An address is never looked for in the common name (RFC 6125, section 6.2.1).
  client_.HostName = "127.0.0.1";
  // The second extension leaves the certificate without any alternative name, and even then the
  // matching common name is not used.
  for (const std::string names : {"subjectAltName = IP:10.9.9.9", "basicConstraints = CA:false"}) {
    EXPECT_EQ(Verdict({Issue({.Subject = "/CN=127.0.0.1", .Extensions = {names}})}),
              seInvalidSubjectName)
        << names;
  }
}

// An extended key usage binds whether it is critical or not, or any client of the authority could
// pose as its servers. The verdicts are openssl's, but for anyExtendedKeyUsage, which puts no limit
// on the key (RFC 5280, section 4.2.1.12) and which it refuses for either purpose.
TEST_F(CertificateChain, TheExtendedKeyUsageNamesWhichSideACertificateMayServe) {
  // The purposes asked for, then whether the certificate may serve as a server's and as a
  // client's. With no extension at all, both are allowed.
  const std::tuple<std::string, bool, bool> cases[] = {{"", true, true},
                                                       {"serverAuth", true, false},
                                                       {"clientAuth", false, true},
                                                       {"critical, clientAuth", false, true},
                                                       {"critical, serverAuth", true, false},
                                                       {"serverAuth, clientAuth", true, true},
                                                       {"emailProtection", false, false},
                                                       {"anyExtendedKeyUsage", true, true}};
  for (const auto& [purposes, as_server, as_client] : cases) {
    SCOPED_TRACE(purposes);
    std::vector<std::string> extensions = {"subjectAltName = DNS:localhost"};
    if (!purposes.empty()) extensions.push_back("extendedKeyUsage = " + purposes);
    const TIssuedCertificate leaf = pki_.Factory.Issue(pki_.Root, {.Extensions = extensions});
    if (purposes != "anyExtendedKeyUsage") {
      EXPECT_EQ(OpenSslAccepts(pki_.Root, {leaf}, 2, "sslserver"), as_server);
      EXPECT_EQ(OpenSslAccepts(pki_.Root, {leaf}, 2, "sslclient"), as_client);
    }
    EXPECT_EQ(Verdict({leaf.Certificate}), as_server ? seSuccess : seCertKeyUsageNotValid);

    // A client's certificate needs no host.
    const auto own =
        Issue({.Subject = "/CN=Ann", .Extensions = {extensions.begin() + 1, extensions.end()}});
    // From here the server is the judge: its own certificate is the usual one, so only `own` is on
    // trial. The callback holds `own` by reference and is therefore set anew in each turn.
    client_.OnCertificateRequest = [&](auto&, TScCertificates& chain) { chain = {own}; };
    TScSecurityOptions server = pki_.Server();
    server.RequestClientCertificate = true;
    TMemoryPair pair(client_, server);
    EXPECT_EQ(pair.Run(), as_client);
    EXPECT_EQ(pair.Server.Error.value_or(seSuccess),
              as_client ? seSuccess : seCertKeyUsageNotValid);
  }
}

// A leaf whose key may sign certificates claims what only an authority may (RFC 5280, section
// 4.2.1.9), and a wildcard inside an A-label, or for part of one, stands for part of an encoding
// (RFC 6125, section 6.4.3); openssl's strict checks refuse both too. Beside each, the one that
// passes.
TEST_F(CertificateChain, ALeafThatMaySignCertificatesOrAWildcardInAnALabelIsRefused) {
  // As plain text, x* and *a would both fit this first label, which begins with x and ends with a.
  // They are refused because xn-- marks it as an A-label.
  const std::string idn_host = "xn--x-1b3c148a.example.com";
  const std::string names = "subjectAltName = DNS:localhost";
  const std::tuple<std::vector<std::string>, std::string, TScErrorCode> cases[] = {
      {{names, "keyUsage = digitalSignature, keyCertSign"}, "localhost", seCertKeyUsageNotValid},
      {{names, "keyUsage = digitalSignature"}, "localhost", seSuccess},
      {{"subjectAltName = DNS:xn--*-1b3c148a.example.com"}, idn_host, seInvalidSubjectName},
      {{"subjectAltName = DNS:x*.example.com"}, idn_host, seInvalidSubjectName},
      {{"subjectAltName = DNS:*a.example.com"}, idn_host, seInvalidSubjectName},
      {{"subjectAltName = DNS:*.example.com"}, idn_host, seSuccess},
      // Empty labels are part of the name; a wildcard stands for one letter, digit or hyphen at
      // least, and for nothing else.
      {{"subjectAltName = DNS:*.example.com."}, "www.example.com", seInvalidSubjectName},
      {{"subjectAltName = DNS:*.example.com"}, "www..example.com", seInvalidSubjectName},
      {{"subjectAltName = DNS:*.example.com"}, "www.example.com.", seInvalidSubjectName},
      {{"subjectAltName = DNS:*.example.com"}, "bücher.example.com", seInvalidSubjectName},
      {{"subjectAltName = DNS:x*y.example.com"}, "xy.example.com", seInvalidSubjectName},
      {{"subjectAltName = DNS:www.example.com."}, "www.example.com.", seSuccess}};
  for (const auto& [extensions, host, error] : cases) {
    SCOPED_TRACE(extensions.back());
    const TIssuedCertificate leaf = pki_.Factory.Issue(pki_.Root, {.Extensions = extensions});
    // Strict mode makes openssl check the key usage of the leaf, and the host option makes it
    // match names as the client does. Both are needed for its answer to cover each row.
    EXPECT_EQ(OpenSslAccepts(pki_.Root, {leaf}, 2, "sslserver",
                             {"-x509_strict", "-verify_hostname", host}),
              error == seSuccess);
    client_.HostName = host;
    EXPECT_EQ(Verdict({leaf.Certificate}), error);
  }
}

// Only a wildcard that is the whole label stands for an A-label, for part of one is part of an
// encoding (RFC 6125, section 6.4.3). A label like one but for its prefix is no A-label.
// The same in a real handshake of TLS 1.3 with libssl's server.
TEST_F(CertificateChain, AServerOfAPartialWildcardIsRefusedForAnALabel) {
  const TIssuedCertificate leaf =
      pki_.Factory.Issue(pki_.Root, {.Extensions = {"subjectAltName = DNS:x*.example.com"}});
  const TOpenSslContext theirs = OpenSslContext(/*server=*/true, pki_.Root, &leaf);
  client_.Protocols = {spTls13};
  // The same leaf has to pass first, with the star standing for bcher-kva. The refusal further
  // down can then only come from the host name.
  client_.HostName = "xbcher-kva.example.com";
  TOpenSslLink plain(client_, theirs);
  EXPECT_NO_THROW(plain.Connect());
  // Makes sure the handshake really was one of TLS 1.3, with the chain judged on that path.
  EXPECT_EQ(plain.Ours.GetSessionInfo()->Protocol, spTls13);
  client_.HostName = "xn--bcher-kva.example.com";
  TOpenSslLink idn(client_, theirs);
  EXPECT_FAILS_WITH(idn.Connect(), seInvalidSubjectName);
}

TEST(HostNames, OnlyAWholeLabelWildcardMatchesAnALabel) {
  const std::string_view patterns[] = {"*.example.com", "x*.example.com", "*kva.example.com",
                                       "*n--bcher-kva.example.com", "xn--*.example.com"};
  // Each row has one result per pattern, in the order of `patterns`. A pattern added without its
  // result is read as false, since the rest of the array is zeroed. The host that begins with an--
  // lets *n--bcher-kva match, the star being a; the one with a single hyphen does not.
  const std::pair<std::string_view, std::array<bool, std::size(patterns)>> hosts[] = {
      {"xn--bcher-kva.example.com", {true, false, false, false, false}},
      {"XN--BCHER-KVA.example.com", {true, false, false, false, false}},
      {"xn-bcher-kva.example.com", {true, true, true, false, false}},
      {"an--bcher-kva.example.com", {true, false, true, true, false}}};
  for (const auto& [host, matches] : hosts) {
    for (size_t i = 0; i < std::size(patterns); ++i) {
      EXPECT_EQ(TScTLSCertificateChain::MatchHostName(host, patterns[i]), matches[i])
          << host << " " << patterns[i];
    }
  }
}

TEST(HostNames, AWildcardStandsOnlyInTheFirstOfThreeLabels) {
  // Host, pattern and result. A final dot makes an empty fourth label, so a wildcard no longer
  // fits, though equal names still do. The star does not reach across a dot, and in w*w it needs a
  // letter: wxw fits, ww does not. Question marks and brackets are plain characters. The pattern
  // of 8 characters has a null after a.org, and a comparison that stopped there would wrongly
  // match.
  const std::tuple<std::string_view, std::string_view, bool> cases[] = {
      {"www.Example.org", "WWW.example.org", true},
      {"www.example.org.", "*.example.org", false},
      {"www.example.org.", "www.example.org.", true},
      {"www.example.org.", "*.example.org.", false},
      {"www.example.org", "*.example.org.", false},
      {"www..example.org", "*.example.org", false},
      {"www..example.org", "*..example.org", false},
      {".example.org", "*.example.org", false},
      {"w-1.example.org", "*.example.org", true},
      {"bücher.example.org", "*.example.org", false},
      {"bücher.example.org", "b*.example.org", false},
      {"wxw.example.org", "w*w.example.org", true},
      {"ww.example.org", "w*w.example.org", false},
      {"w.example.org", "w*.example.org", true},
      {"www.example.org", "w*w.example.org", true},
      {"xn--x-1b3c148a.example.org", "xn--*-1b3c148a.example.org", false},
      {"xn--x-1b3c148a.example.org", "XN--*.example.org", false},
      {"xn--x-1b3c148a.example.org", "*.example.org", true},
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
