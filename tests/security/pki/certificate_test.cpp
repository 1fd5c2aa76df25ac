/*
 * Tests how the library reads certificates and what it reports about chains of them, mostly with
 * certificates that openssl makes during the test. Chains are listed from the leaf to the root,
 * and Problems turns the verdict on one into a list of flags that a test can compare. Most cases
 * change one property of an otherwise good chain, so the expected flags show the effect of that
 * property alone. Distinguished names are compared apart from certificates, on DER built by hand.
 */
#include "security/pki/certificates/certificate.h"

#include "runtime/text/text.h"
#include "security/core/fails_with.h"
#include "security/pki/certificate_factory.h"
#include "security/pki/oids.h"

namespace xelvantis {
namespace {

using namespace std::chrono_literals;
using namespace std::string_literals;
using test::AuthorityRequest;
using test::TCertificateRequest;
using test::TIssuedCertificate;
using ::testing::ElementsAre;
using ::testing::FieldsAre;
using ::testing::IsEmpty;

class Certificate : public ::testing::Test {
 protected:
  // Flags come out in the order of their enum values, so an expected list must follow that order
  // too. An empty list means that the chain has no problem. The purpose asked for is server
  // authentication, which decides the cases about extended key usage.
  static std::vector<int> Problems(const std::vector<TIssuedCertificate>& issued,
                                   TScCertificateTime now = CurrentCertificateTime()) {
    TScCertificates chain;
    for (const TIssuedCertificate& item : issued) chain.push_back(item.Certificate);
    TScCertificateStatusSet status;
    TScCertificateChain::VerifyChain(chain, status, oid::kServerAuth, now);
    std::vector<int> problems;
    for (int flag = csValid; flag <= csInvalidSignature; ++flag) {
      if (status.Has(static_cast<TScCertificateStatus>(flag))) problems.push_back(flag);
    }
    return problems;
  }

  // Of a chain in which a leaf hangs from an intermediate with these extensions.
  std::vector<int> ProblemsUnder(std::vector<std::string> extensions) {
    // The given extensions replace the default ones, so the intermediate has exactly these and no
    // authority rights unless they are among them.
    const auto middle =
        factory.Issue(root, {.Subject = "/CN=Middle", .Extensions = std::move(extensions)});
    return Problems({factory.Issue(middle), middle, root});
  }

  // Must stay above root, whose initializer uses it. The test framework builds the fixture anew
  // for each test, so no test sees the files or the root of another.
  test::TCertificateFactory factory;
  TIssuedCertificate root = factory.SelfSign(AuthorityRequest());
};

TEST_F(Certificate, ShowsItsFields) {
  const auto issued = factory.Issue(
      root,
      {.Subject = "/O=Société/OU=Unit",
       .Extensions = {"keyUsage = digitalSignature, decipherOnly",
                      "extendedKeyUsage = critical, clientAuth",
                      "subjectAltName = DNS:*.a.example, email:a@b.example, IP:10.0.0.1, IP:::1"}});
  const TScCertificate& leaf = *issued.Certificate;
  EXPECT_EQ(AsText(leaf.GetRawData()),
            test::OpenSsl({"x509", "-in", issued.CertificateFile, "-outform", "DER"}));
  // The subject has no common name, and the short form then shows the organizational unit.
  EXPECT_EQ(leaf.GetSubject(), "Unit");
  EXPECT_EQ(leaf.GetSubjectName().GetValueByOId(oid::kOrganization), "Société");
  EXPECT_EQ(leaf.GetIssuer(), "Test Root");
  EXPECT_EQ(leaf.GetNotBefore(), std::chrono::sys_days(2020y / 1 / 1));
  // The default end is the last second of 2099, so one second more is the start of 2100.
  EXPECT_EQ(leaf.GetNotAfter() + 1s, std::chrono::sys_days(2100y / 1 / 1));
  EXPECT_EQ(leaf.GetKey().GetBitCount(), 256);
  // The signed part comes first inside the outer SEQUENCE. Four bytes are skipped because a
  // content of 256 to 65535 bytes has a header of one tag byte and three length bytes.
  EXPECT_TRUE(AsText(leaf.GetRawData()).substr(4).starts_with(AsText(leaf.GetSignedData())));
  EXPECT_FALSE(leaf.GetSelfSigned());
  EXPECT_TRUE(root.Certificate->GetSelfSigned());

  const TScExtensions& extensions = leaf.GetExtensions();
  EXPECT_EQ(extensions.FindExtensionByClass<TScCertBasicConstraintsExtension>(), nullptr);
  // decipherOnly is bit 8 of the key usage, the first one in the second byte, so this also shows
  // that reading goes on past the first byte.
  EXPECT_EQ(extensions.FindExtensionByClass<TScCertKeyUsageExtension>()->KeyUsages,
            TEnumSet({kfDigitalSignature, kfDecipherOnly}));
  const auto* purposes = extensions.FindExtensionByClass<TScCertExtendedKeyUsageExtension>();
  EXPECT_TRUE(purposes->Critical && purposes->Lists(oid::kClientAuth) &&
              !purposes->Lists(oid::kServerAuth));
  // The match is exact, so it also shows that the email address is left out of the list.
  EXPECT_THAT(
      extensions.FindExtensionByClass<TScCertSubjectAlternativeNameExtension>()->GeneralNames,
      ElementsAre(FieldsAre("DNSName", "*.a.example"), FieldsAre("IPAddress", "10.0.0.1"),
                  FieldsAre("IPAddress", "::1")));
}

TEST_F(Certificate, KeepsANulInsideAName) {
  const auto issued = factory.Issue(root, {.Extensions = {"subjectAltName = DER:30058203610062"}});
  const auto* names = issued.Certificate->GetExtensions()
                          .FindExtensionByClass<TScCertSubjectAlternativeNameExtension>();
  // The suffix makes a string of three characters; a plain literal would end at the NUL and
  // compare as "a".
  EXPECT_EQ(names->GeneralNames.at(0).Value, "a\0b"s);
}

TEST_F(Certificate, TakesOnlyItsOwnPrivateKey) {
  const auto issued = factory.Issue(root);
  // The key comes before the certificate, so the import has to pass over it. It does not attach it
  // either, as the refusal to sign below shows.
  TMemoryStream stream(
      ToBytes(test::ReadFile(issued.KeyFile) + test::ReadFile(issued.CertificateFile)));
  TScCertificate leaf;
  leaf.ImportFromStream(stream);
  EXPECT_FAILS_WITH(leaf.Sign({}, haSHA2_256, pmNone), seCannotSignData);
  EXPECT_FAILS_WITH(leaf.AttachPrivateKey(root.Certificate->GetKey()), seCertKeyCannotBeChanged);
  leaf.AttachPrivateKey(issued.Certificate->GetKey());
  EXPECT_TRUE(leaf.VerifySign({}, leaf.Sign({}, haSHA2_256, pmNone), haSHA2_256, pmNone));
  EXPECT_FAILS_WITH(leaf.ImportFromFile(issued.KeyFile), seNonCertificate);
}

// Damage may be noticed while parsing or only by the signature check, but one of the two must
// catch it, for every byte of the certificate.
TEST_F(Certificate, NeverVerifiesOnceAByteHasChanged) {
  const TBytes good = factory.Issue(root).Certificate->GetRawData();
  for (size_t i = 0; i < good.size(); ++i) {
    TScCertificate certificate;
    // Covers every proper prefix, from no bytes at all to all but the last one.
    EXPECT_FAILS_WITH(certificate.ImportFromDer(TByteView(good).first(i)), seWrongDataFormat);
    // Flips the lowest and then the highest bit of the byte.
    for (const uint8_t change : {0x01, 0x80}) {
      TBytes data = good;
      data[i] ^= change;
      try {
        // Only the library's own exception counts as a refusal; one of another type would escape
        // the loop and fail the test.
        certificate.ImportFromDer(data);
      } catch (const EScError&) {
        continue;
      }
      ASSERT_FALSE(certificate.IsSignedBy(root.Certificate->GetKey())) << i;
    }
  }
}

TEST(DistinguishedName, IgnoresStringTypeCaseAndBlanks) {
  // Builds a name of one attribute, with the string type given by the tag.
  const auto name = [](uint8_t tag, std::string_view value,
                       std::string_view id = oid::kCommonName) {
    const TBytes attribute =
        der::Encode(der::kSequence, {der::EncodeOid(id), der::Encode(tag, {AsBytes(value)})});
    TScDistinguishedName result;
    result.Decode(der::Encode(der::kSequence, {der::Encode(der::kSet, {attribute})}));
    return result;
  };
  const TScDistinguishedName plain = name(der::kUtf8String, "é b");
  // The byte E9 is é in Latin-1. Blanks at the start are dropped, a run of them inside counts as
  // one, and case is folded, so this equals "é b".
  EXPECT_TRUE(plain.Equals(name(der::kTeletexString, " \xE9  B")));
  // Two bytes for each character, high byte first. The suffix keeps the zero bytes in the string.
  EXPECT_TRUE(plain.Equals(name(der::kBmpString, "\0\xE9\0 \0b"s)));
  // A run of blanks may shrink to one blank but not to none, and a NUL at the end is not a blank.
  EXPECT_FALSE(plain.Equals(name(der::kUtf8String, "éb")));
  EXPECT_FALSE(plain.Equals(name(der::kUtf8String, "é b\0"s)));
  EXPECT_FALSE(plain.Equals(name(der::kUtf8String, "é b", oid::kOrganization)));
  EXPECT_FALSE(plain.Equals({}));
}

// Each new certificate goes to the front and is signed by the key of the one before it. P-256 thus
// signs Level 1, RSA signs Level 2, and so on up to the second RSA key, which signs Level 6.
TEST_F(Certificate, ChainsThroughEveryKindOfSignature) {
  std::vector<TIssuedCertificate> chain{root};
  for (const char* key : {"RSA", "P-384", "ED25519", "RSA-PSS", "RSA", "P-521"}) {
    TCertificateRequest request = AuthorityRequest(Format("/CN=Level %d", chain.size()), key);
    request.Digest = "sha384";
    // Asks for PSS on the P-521 certificate because its issuer has the plain RSA key; the padding
    // belongs to the issuer's signature, not to the key being certified. The suffix makes this a
    // comparison of text rather than of pointers.
    request.SignWithPss = key == "P-521"s;
    chain.insert(chain.begin(), factory.Issue(chain.front(), request));
  }
  EXPECT_THAT(Problems(chain), IsEmpty());
  EXPECT_EQ(chain.front().Certificate->GetSignatureAlgorithm().PaddingMode, pmPSS);
  // An empty chain is an error that throws, not a flag in the status.
  EXPECT_FAILS_WITH(Problems({}), seCertificateNotExists);
}

TEST_F(Certificate, ChainFlagsDatesAtEitherEnd) {
  const auto leaf = factory.Issue(root, {.NotAfter = test::kLongAgo});
  const TScCertificateTime end = leaf.Certificate->GetNotAfter();
  // The last second of the validity still counts as valid. The same flag stands for a certificate
  // whose time has not yet come, as the case from 2099 shows.
  EXPECT_THAT(Problems({leaf, root}, end), IsEmpty());
  EXPECT_THAT(Problems({leaf, root}, end + 1s), ElementsAre(csExpired));
  EXPECT_THAT(Problems({factory.Issue(root, {.NotBefore = "20990101000000Z"}), root}),
              ElementsAre(csExpired));

  TCertificateRequest request = AuthorityRequest();
  request.NotAfter = test::kLongAgo;
  const auto old_root = factory.SelfSign(request);
  // The leaf itself is still valid here, so the flag comes from the root: the dates of the anchor
  // are checked too.
  EXPECT_THAT(Problems({factory.Issue(old_root), old_root}), ElementsAre(csExpired));
}

TEST_F(Certificate, ChainFlagsForgeriesAndUnknownAlgorithms) {
  // The second authority has the same name as root but another key, so the names match and only
  // the signature gives the forgery away.
  EXPECT_THAT(Problems({factory.Issue(factory.SelfSign(AuthorityRequest())), root}),
              ElementsAre(csInvalidSignature));
  EXPECT_THAT(Problems({factory.Issue(factory.SelfSign(AuthorityRequest("/CN=Other"))), root}),
              ElementsAre(csIssuerNotEqualSubject, csInvalidSignature));
  // The signature is genuine, but the library cannot check this algorithm and must not let it
  // pass.
  const auto unknown = factory.SelfSign(AuthorityRequest("/CN=Unknown", "ED448"));
  EXPECT_THAT(Problems({factory.Issue(unknown), unknown}), ElementsAre(csInvalidSignature));
}

TEST_F(Certificate, ChainFlagsIssuersWithoutTheRight) {
  const std::string authority = "basicConstraints = CA:true";
  EXPECT_THAT(ProblemsUnder({authority, "1.2.3.4 = DER:0500"}), IsEmpty());
  EXPECT_THAT(ProblemsUnder({"basicConstraints = CA:false"}),
              ElementsAre(csInvalidBasicConstraints));
  // Such an issuer also claims a right that it lacks, as openssl's strict checks find too.
  EXPECT_THAT(ProblemsUnder({"keyUsage = keyCertSign"}),
              ElementsAre(csInvalidBasicConstraints, csInvalidKeyUsage));
  EXPECT_THAT(ProblemsUnder({authority, "keyUsage = digitalSignature"}),
              ElementsAre(csInvalidKeyUsage));
  // The list names neither server authentication nor any purpose, so it shuts out the purpose that
  // Problems asks for.
  EXPECT_THAT(ProblemsUnder({authority, "extendedKeyUsage = emailProtection, clientAuth"}),
              ElementsAre(csInvalidKeyUsage));
  for (const std::string purpose : {"serverAuth", "anyExtendedKeyUsage"}) {
    EXPECT_THAT(ProblemsUnder({authority, "extendedKeyUsage = critical, " + purpose}), IsEmpty());
  }
  // The same extension passed above when it was not critical.
  EXPECT_THAT(ProblemsUnder({authority, "1.2.3.4 = critical, DER:0500"}),
              ElementsAre(csUnknownCriticalExtension));
  // Name constraints are flagged here in the same way even though this extension is not marked
  // critical.
  EXPECT_THAT(ProblemsUnder({authority, "nameConstraints = permitted;DNS:example.org"}),
              ElementsAre(csUnknownCriticalExtension));
}

TEST_F(Certificate, OnlyARootMayIssueWithoutExtensions) {
  // Signs the certificate's key and name again, without extensions and so as version 1.
  const auto of_version_1 = [&](TIssuedCertificate issued, const std::vector<std::string>& signer) {
    const std::string request = test::OpenSsl(
        {"x509", "-x509toreq", "-in", issued.CertificateFile, "-key", issued.KeyFile});
    const auto sign = [&](std::vector<std::string> command) {
      command.insert(command.end(), signer.begin(), signer.end());
      auto certificate = std::make_shared<TScCertificate>();
      certificate->ImportFrom(AsBytes(test::OpenSsl(command, request)));
      return certificate;
    };
    auto certificate = sign({"x509", "-req"});
    if (certificate->GetVersion() != 1) {
      // OpenSSL 3.2 and later add key identifiers unless asked for version 1, which 3.0 cannot.
      certificate = sign({"req", "-config", "/dev/null", "-in", "-", "-x509v1"});
    }
    EXPECT_EQ(certificate->GetVersion(), 1);
    issued.Certificate = certificate;
    return issued;
  };
  const auto middle = factory.Issue(root, AuthorityRequest("/CN=Middle"));
  const auto leaf = factory.Issue(middle);
  const auto old_root = of_version_1(root, {"-key", root.KeyFile});
  const auto old_middle =
      of_version_1(middle, {"-CA", root.CertificateFile, "-CAkey", root.KeyFile});
  // The old root has the same name and key as root, so the intermediate still verifies under it.
  // As the anchor it needs no extensions.
  EXPECT_THAT(Problems({leaf, middle, old_root}), IsEmpty());
  // The intermediate is properly signed by root, so the only fault left is that nothing says it is
  // an authority.
  EXPECT_THAT(Problems({leaf, old_middle, root}), ElementsAre(csInvalidBasicConstraints));
}

TEST_F(Certificate, ChainFlagsAPathThatIsTooLong) {
  // A path length of 0 lets this authority issue leaves but allows no further intermediate below
  // it.
  const auto limited = factory.Issue(
      root, {.Subject = "/CN=Limited", .Extensions = {"basicConstraints = CA:true, pathlen:0"}});
  EXPECT_THAT(Problems({factory.Issue(limited), limited, root}), IsEmpty());
  const auto below = factory.Issue(limited, AuthorityRequest("/CN=Below"));
  EXPECT_THAT(Problems({factory.Issue(below), below, limited, root}),
              ElementsAre(csInvalidBasicConstraints));
  // Has the same subject as its issuer, and such a certificate does not count towards the path
  // length. This chain is as long as the one refused above and yet passes.
  const auto renewed = factory.Issue(limited, AuthorityRequest("/CN=Limited"));
  EXPECT_THAT(Problems({factory.Issue(renewed), renewed, limited, root}), IsEmpty());
}

// The root is signed with MD5 by its own key and is accepted all the same, while the hash under
// the leaf is judged. SHA-1 and MD5 there have different flags, and PSS padding does not excuse
// SHA-1. The root has an RSA key because PSS needs one.
TEST_F(Certificate, ChainFlagsWeakHashesExceptOnTheAnchor) {
  TCertificateRequest request = AuthorityRequest("/CN=Old Root", "RSA");
  request.Digest = "md5";
  const auto old = factory.SelfSign(request);
  EXPECT_THAT(Problems({factory.Issue(old), old}), IsEmpty());
  EXPECT_THAT(Problems({factory.Issue(old, {.Digest = "sha1"}), old}),
              ElementsAre(csInsecureSignature));
  EXPECT_THAT(Problems({factory.Issue(old, {.Digest = "sha1", .SignWithPss = true}), old}),
              ElementsAre(csInsecureSignature));
  EXPECT_THAT(Problems({factory.Issue(old, {.Digest = "md5"}), old}),
              ElementsAre(csForbiddenSignature));
}

}  // namespace
}  // namespace xelvantis
