/*
 * Tests the vector reader itself on small files written to a temporary folder. Most tests run the
 * reader inside FailuresOf, which catches the failures it reports, and then compare both those
 * messages and the cases that the check saw. An expectation that fails inside a check is caught as
 * well, so the comparison with the expected messages is what brings it to light.
 */
#include "crypto/vectors.h"

#include <gmock/gmock.h>
#include <gtest/gtest-spi.h>

#include "runtime/text/text.h"
#include "support/paths.h"

namespace xelvantis::test {
namespace {

using testing::AllOf;
using testing::ElementsAre;
using testing::HasSubstr;

// The messages of the failures that `run` reports.
std::vector<std::string> FailuresOf(const std::function<void()>& run) {
  testing::TestPartResultArray results;
  {
    // While this reporter lives, failures of the current thread go to results and do not fail the
    // running test. Its block ends before the messages are read.
    const testing::ScopedFakeTestPartResultReporter reporter(
        testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD, &results);
    run();
  }
  std::vector<std::string> messages;
  for (int i = 0; i < results.size(); ++i)
    messages.emplace_back(results.GetTestPartResult(i).message());
  return messages;
}

TEST(VectorFiles, GiveEachCaseItsSectionAndItsDeclaredKeys) {
  const TTempDir dir;
  // Covers a comment, a header that holds for two cases, a bare word, a quoted value, two headers
  // in a row and an empty value. Keys are written in mixed case but looked up in lower case.
  WriteFile(dir / "cases.rsp",
            "# A comment\n[P-256,SHA-256]\n\nCount = 0\nMsg = 00ff\nFAIL\n\n"
            "Count = 1\nMsg = \"ab\"\n\n[Keylen = 128]\n[IVlen = 96]\nCount = 2\nMsg =\n");
  std::vector<std::string> seen;
  const auto failures = FailuresOf([&] {
    ForEachVectorIn(
        dir / "cases.rsp", {{"count", "msg"}, {"fail", "iv"}}, [&](const TVector& vector) {
          // iv is declared optional and appears in no case, so it reads as empty, while the
          // undeclared tag must throw.
          seen.push_back(vector.Section + "|" + vector.Text("count") + "|" +
                         ToHex(vector.Bytes("msg")) + "|" + std::to_string(vector.Has("fail")) +
                         "|" + ToHex(vector.Bytes("iv")));
          EXPECT_THROW(vector.Bytes("tag"), std::out_of_range);
        });
  });
  EXPECT_THAT(failures, ElementsAre());
  EXPECT_THAT(seen, ElementsAre("P-256,SHA-256|0|00FF|1|", "P-256,SHA-256|1|6162|0|",
                                "Keylen = 128,IVlen = 96|2||0|"));
}

TEST(VectorFiles, GiveEachCaseTheSharedKeysAboveIt) {
  const TTempDir dir;
  // n stands above the first SHAAlg, so without the shared list it would start the cases, and the
  // second SHAAlg would be a repeated key. The change to 0d must leave the first two cases at 0b.
  WriteFile(dir / "cases.rsp",
            "[mod = 8]\nn = 0b\n\nSHAAlg = SHA1\nS = 01\n\nSHAAlg = SHA256\nS = 02\n\n"
            "n = 0d\n\nSHAAlg = SHA1\nS = 03\n");
  std::vector<std::string> seen;
  const auto failures = FailuresOf([&] {
    ForEachVectorIn(
        dir / "cases.rsp", {.Required = {"shaalg", "s"}, .Shared = {"n"}},
        [&](const TVector& vector) {
          seen.push_back(vector.Text("n") + "|" + vector.Text("shaalg") + "|" + vector.Text("s"));
        });
  });
  EXPECT_THAT(failures, ElementsAre());
  EXPECT_THAT(seen, ElementsAre("0b|SHA1|01", "0b|SHA256|02", "0d|SHA1|03"));
}

TEST(VectorFiles, FailOnAMissingOrUnknownKey) {
  const TTempDir dir;
  WriteFile(dir / "cases.txt", "COUNT = 0\nKEY = 00\n\nCOUNT = 1\nKEY = 01\nIV = 02\n");
  int checked = 0;
  const auto failures = FailuresOf([&] {
    ForEachVectorIn(dir / "cases.txt", {{"count", "key", "tag"}},
                    [&](const TVector&) { ++checked; });
  });
  // Neither case has a tag, so the check never runs. The second case gets two messages, as the key
  // test goes on after its first finding.
  EXPECT_EQ(checked, 0);
  EXPECT_THAT(failures, ElementsAre(HasSubstr("cases.txt:1: the case lacks the key tag"),
                                    HasSubstr("cases.txt:4: the case lacks the key tag"),
                                    HasSubstr("cases.txt:4: the case has the unknown key iv")));
}

TEST(VectorFiles, ReadOneCaseALineInTheOrderOfTheKeys) {
  const TTempDir dir;
  WriteFile(dir / "lines", "00:01:\n02:03\n\n04:05:\n");
  std::vector<std::string> seen;
  const auto failures = FailuresOf([&] {
    EXPECT_EQ(
        ForEachVectorIn(dir / "lines", {{"a", "b", "end"}, {}, ':'},
                        [&](const TVector& vector) {
                          seen.push_back(vector.Text("a") + vector.Text("b") + vector.Text("end"));
                        }),
        2U);
  });
  EXPECT_THAT(failures, ElementsAre(HasSubstr("lines:2: the case has 2 values, not 3")));
  EXPECT_THAT(seen, ElementsAre("0001", "0405"));
}

TEST(VectorFiles, ReportEveryFailingCaseWithItsPlaceAndGoOn) {
  const TTempDir dir;
  WriteFile(dir / "cases.txt",
            "COUNT = 0\nMSG = 0g\n\nCOUNT = 1\nMSG = \"open\n\nCOUNT = 2\nMSG = 00\n\n"
            "COUNT = 3\nMSG = 01\nMSG = 02\n\nCOUNT = 4\nMSG = 03\n");
  std::vector<std::string> checked;
  const auto failures = FailuresOf([&] {
    ForEachVectorIn(dir / "cases.txt", {{"count", "msg"}}, [&](const TVector& vector) {
      // Recorded before anything can throw, so the list shows that every case was reached.
      checked.push_back(vector.Text("count"));
      const TBytes message = vector.Bytes("msg");
      EXPECT_NE(vector.Number("count"), 4U) << "a plain failure";
    });
  });
  EXPECT_THAT(checked, ElementsAre("0", "1", "2", "3", "4"));
  EXPECT_THAT(failures,
              ElementsAre(HasSubstr("cases.txt:12: the case has the key msg twice"),
                          AllOf(HasSubstr("cases.txt:1 []"), HasSubstr("\"0g\""),
                                HasSubstr("the value of msg is not hexadecimal: 0g")),
                          AllOf(HasSubstr("cases.txt:4 []"),
                                HasSubstr("the value of msg has no closing quote")),
                          AllOf(HasSubstr("cases.txt:14 []"), HasSubstr("a plain failure"))));
}

TEST(VectorFiles, FailWhenNoFileMatches) {
  // The check may be null here, since without a case it is never called.
  const auto failures = FailuresOf([] { ForEachVector("no such folder/*", {{"count"}}, nullptr); });
  EXPECT_THAT(failures, ElementsAre(HasSubstr("no vectors in no such folder/*")));
}

}  // namespace
}  // namespace xelvantis::test
