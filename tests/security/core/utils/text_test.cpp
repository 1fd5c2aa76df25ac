/*
 * Tests text helpers, file name masks, line reading on streams, the stream region record and
 * queries about the environment. Most cases pass a short input and compare the exact result, edge
 * cases included. The environment tests change TZ and HOME for the whole process.
 */
#include <cerrno>
#include <ctime>

#include "runtime/errors/exception.h"
#include "security/core/utils/environment.h"
#include "security/core/utils/mask.h"
#include "security/core/utils/stream_utils.h"
#include "security/core/utils/text_utils.h"
#include "support/raises.h"

namespace xelvantis::test {
namespace {

using testing::ElementsAre;

TEST(TextUtils, SplitQuoteSearchAndEncode) {
  // Without trimming, only truly empty parts are dropped and a lone space stays. With trimming,
  // that space becomes empty and goes too.
  EXPECT_THAT(SplitToStrings("a;; b ; ", ';', false), ElementsAre("a", " b ", " "));
  EXPECT_THAT(SplitToStrings("a;; b c\t; ", ';', true), ElementsAre("a", "b c"));
  EXPECT_EQ(RemoveSpaces(" a b\t"), "ab\t");
  EXPECT_EQ(AddAngleBrackets("") + AddAngleBrackets("<a") + AddAngleBrackets("b>"), "<a><b>");
  EXPECT_EQ(UnquoteText("\"a\"b"), "a");
  EXPECT_EQ(UnquoteText("\"ab"), "ab");
  EXPECT_EQ(UnquoteText("a\"b\""), "a\"b\"");
  // Positions count from 1 and 0 means not found. The characters to look for come first, then the
  // text and the start.
  EXPECT_EQ(FindFirstOf("ab", "a-b", 2), 3U);
  EXPECT_EQ(FindFirstOf("", "a"), 0U);
  EXPECT_EQ(FindFirstNotOf("", "abc", 3), 3U);
  EXPECT_EQ(FindFirstNotOf("", "abc", 4), 0U);
  EXPECT_EQ(UrlEncode("aZ9-._~ /%é"), "aZ9-._~%20%2F%25%C3%A9");
}

TEST(Mask, MatchesWholeNamesInEitherCase) {
  // In a.pem.pem the star must stretch past the first .pem for the mask to reach the end. A
  // question mark or a set, even a negated one, needs a character to match.
  const std::tuple<const char*, const char*, bool> cases[] = {
      {"*.pem", "CA.PEM", true},
      {"*.pem", "ca.pem.bak", false},
      {"*.pem", "a.pem.pem", true},
      {"", "", true},
      {"", "a", false},
      {"**", "", true},
      {"*?", "", false},
      {"a*?b", "ab", false},
      {"a*?b", "axb", true},
      {"?", "", false},
      {"[a-c_]*.[0-9]", "B1.0", true},
      {"[!a-c]*", "Beta", false},
      {"[!a-c]*", "delta", true},
      {"[!a]", "", false},
  };
  for (const auto& [mask, name, matches] : cases)
    EXPECT_EQ(MatchesMask(name, mask), matches) << mask << " " << name;
}

TEST(Mask, RefusesMalformedMasksAndWithstandsHostileOnes) {
  EXPECT_RAISES(TScMask("a[]"), Exception, "'a[]' is an invalid mask at (3)");
  for (const char* mask : {"[", "[!", "[ab", "[-a]", "[a-", "[a-]"})
    EXPECT_RAISES(TScMask{mask}, Exception, "invalid mask");

  // Trying every way to split 5000 letters among 30 stars would practically never end, so this
  // also checks that matching stays fast. One more repeat makes the mask invalid.
  std::string stars;
  for (int i = 0; i < 30; ++i) stars += "*a";
  EXPECT_FALSE(MatchesMask(std::string(5000, 'a'), stars + "b"));
  EXPECT_RAISES(TScMask(stars + "*a"), Exception, "invalid mask");
}

TEST(StreamLines, ReadsEveryLineEndWhereverItFalls) {
  TStreamUtils reader;
  // Each length moves the line ends by one byte, so a CR and its LF also get tested when split
  // between two reads. CR LF counts as one end, while LF alone and each of the two CRs count
  // separately.
  for (size_t length = 0; length < 600; ++length) {
    const std::string first(length, 'x');
    TMemoryStream stream(ToBytes(first + "\r\n\na\r\rb"));
    std::vector<std::string> lines;
    while (const auto line = reader.ReadLine(stream)) lines.push_back(*line);
    ASSERT_THAT(lines, ElementsAre(first, "", "a", "", "b"));
  }
}

TEST(StreamLines, LeavesTheRestOfALongLineAndReadsWhatWasWritten) {
  TMemoryStream stream;
  TStreamUtils::WriteLine(stream, "abcdé");
  TStreamUtils::WriteLine(stream, "");
  stream.SetPosition(0);
  TStreamUtils reader;
  // The limit counts bytes, and é takes two in UTF-8. The stream stays right after the returned
  // part, and a line that exactly fills the limit has its end consumed as well.
  EXPECT_EQ(reader.ReadLine(stream, 3), "abc");
  EXPECT_EQ(stream.Position(), 3);
  EXPECT_EQ(reader.ReadLine(stream, 3), "dé");
  EXPECT_EQ(AsText(stream.ReadToEnd()), "\n");
}

TEST(StreamRegion, CopiesItsThreeFields) {
  TMemoryStream stream;
  TScStreamInfo region, copy;
  region.AssignRec({&stream, 2, 3});
  copy.Assign(&region);
  // Clearing the source afterwards shows that the copy keeps its own values.
  region.Init(nullptr, 0, 0);
  EXPECT_THAT(copy, testing::FieldsAre(&stream, 2, 3));
  EXPECT_RAISES(copy.Assign(nullptr), Exception, "Invalid input arguments");
}

TEST(Environment, UnixTimeIgnoresTheTimeZone) {
  setenv("TZ", "Asia/Kolkata", 1);
  // Makes the C library take up the new TZ. Its offset of 5.5 hours is 19800 seconds, far beyond
  // the tolerance of 600 below.
  tzset();
  EXPECT_DOUBLE_EQ(GetLocalTimeZoneOffset(), 5.5 / 24);
  EXPECT_NEAR(GetLocalUnixTime(), std::time(nullptr), 600);
}

TEST(Environment, GivesTheHomeFolderAndTheLastError) {
  setenv("HOME", "/home/someone", 1);
  EXPECT_EQ(GetHomePath(), "/home/someone");
  unsetenv("HOME");
  EXPECT_EQ(GetHomePath(), "");
  // An empty name makes setenv fail with EINVAL. The code must be read right away, before another
  // call can overwrite it.
  EXPECT_EQ(setenv("", "", 1), -1);
  EXPECT_EQ(GetOSErrorCode(), EINVAL);
}

}  // namespace
}  // namespace xelvantis::test
