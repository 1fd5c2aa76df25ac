/*
 * Looks certificates up in a list by name and subject, and has a file storage read, import into
 * and drop a folder. The fixture signs a new root for each test, and the tests build their folders
 * and bundles from its files. Names() asks the storage for its list and returns the names in the
 * list's order.
 */
#include "security/pki/storage.h"

#include <gmock/gmock.h>

#include <filesystem>
#include <thread>

#include "security/core/fails_with.h"
#include "security/pki/certificate_factory.h"

namespace xelvantis {
namespace {

namespace fs = std::filesystem;

class Storage : public ::testing::Test {
 protected:
  static std::vector<std::string> Names(TScStorage& storage) {
    std::vector<std::string> names;
    for (const auto& item : storage.Certificates().Items()) names.push_back(item->Name());
    return names;
  }

  test::TCertificateFactory factory;
  const test::TIssuedCertificate root = factory.SelfSign(test::AuthorityRequest());
  const test::TTempDir dir;
};

TEST_F(Storage, FindsByNameAndBySubject) {
  TScCertificateList list;
  TScCertificate certificate = *root.Certificate;
  certificate.SetName("Root");
  list.Add(certificate);
  EXPECT_FAILS_WITH(list.Add(certificate), seDuplicateCertificateName);
  EXPECT_FAILS_WITH(list.Add({}), seCertificateNameMissing);

  const TScCertificatePtr leaf = factory.Issue(root).Certificate;
  // The certificate was added as "Root", so lookup by name ignores case.
  ASSERT_NE(list.FindCertificate("root"), nullptr);
  EXPECT_EQ(list.FindCertificateBySubject(leaf->GetIssuerName()), list.FindCertificate("root"));
  EXPECT_EQ(list.FindCertificateBySubject(leaf->GetSubjectName()), nullptr);

  // A second self-signed certificate from the same request has the same subject. Both must be
  // found, in the order they were added.
  TScCertificate renewed = *factory.SelfSign(test::AuthorityRequest()).Certificate;
  renewed.SetName("Renewed");
  list.Add(renewed);
  EXPECT_THAT(list.FindCertificatesBySubject(leaf->GetIssuerName()),
              testing::ElementsAre(list.FindCertificate("root"), list.FindCertificate("renewed")));
}

TEST_F(Storage, ReadsAFolderOnceForAllThreadsAndLeavesItAlone) {
  fs::create_symlink(root.CertificateFile, dir / "linked.0");
  test::WriteFile(dir / "binary.0", AsText(root.Certificate->GetRawData()));
  fs::copy_file(root.CertificateFile, dir / "other.pem");
  test::WriteFile(dir / "a-broken.0", "not a certificate");
  fs::create_symlink("nowhere", dir / "dangling.0");
  fs::create_directory(dir / "folder.0");

  TScFileStorage storage;
  storage.SetPath(dir / "missing");
  storage.SetCertificateExt("0");
  EXPECT_EQ(storage.Certificates().Count(), 0);
  // The storage has already given an empty list for the missing folder, so the new path must make
  // it read again.
  storage.SetPath(dir.Path());
  {
    // The block ends by joining the threads, so DropStorage cannot run while one still reads.
    std::array<std::jthread, 4> threads;
    for (std::jthread& thread : threads) {
      thread = std::jthread(
          [&] { EXPECT_THAT(Names(storage), ::testing::ElementsAre("binary", "linked")); });
    }
  }
  storage.DropStorage();
  EXPECT_EQ(storage.Certificates().Count(), 0);
  EXPECT_TRUE(fs::exists(dir / "binary.0"));
}

TEST_F(Storage, ImportsWhatABundleTrusts) {
  const auto with = [&](const char* option, const char* purpose) {
    return test::OpenSsl({"x509", "-in", root.CertificateFile, option, purpose});
  };
  // The number in each name counts the bundle's blocks, skipped ones too: 0 is the plain root, 1
  // breaks off, 2 is trusted for servers, 3 is rejected for them, 4 is trusted for mail only and 5
  // has just an alias. So ca0, ca2 and ca5 remain.
  const std::string bundle = "# A comment\n" + test::ReadFile(root.CertificateFile) +
                             "-----BEGIN CERTIFICATE-----\nAAAA\n" +
                             with("-addtrust", "serverAuth") + with("-addreject", "serverAuth") +
                             with("-addtrust", "emailProtection") + with("-setalias", "name");
  TScFileStorage storage;
  storage.SetPath(dir / "unpacked");
  fs::create_directory(storage.Path());
  storage.ImportCertificatesFromFile(factory.Save(bundle), "ca");
  EXPECT_THAT(Names(storage), ::testing::ElementsAre("ca0", "ca2", "ca5"));
  EXPECT_FAILS_WITH(storage.ImportCertificatesFromFile(root.KeyFile, "key"), seNonCertificate);
  storage.DropStorage();
  EXPECT_FALSE(fs::exists(storage.Path()));
}

}  // namespace
}  // namespace xelvantis
