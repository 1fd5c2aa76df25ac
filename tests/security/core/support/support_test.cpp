/*
 * Tests the logger, the compression stub, temporary folders, the lookup tables and the
 * Diffie-Hellman primes. The logger tests install handlers and look at what reaches them, also
 * from several threads at once. The primes are compared with the output of the openssl program,
 * which must therefore be installed. File tests work inside a TTempDir, and one of them changes
 * the current folder of the whole process for a while.
 */
#include <filesystem>
#include <set>
#include <thread>

#include "runtime/text/text.h"
#include "security/core/fails_with.h"
#include "security/core/support/charsets.h"
#include "security/core/support/compression.h"
#include "security/core/support/dh_primes.h"
#include "security/core/support/logger.h"
#include "security/core/support/mime_types.h"
#include "security/core/support/otp_words.h"
#include "security/core/support/temp_folder.h"
#include "support/process.h"
#include "support/raises.h"

namespace xelvantis {
namespace {

namespace fs = std::filesystem;

TEST(Logger, PassesEachMessageToItsHandler) {
  TScLogger logger;
  std::vector<std::string> lines;
  const Exception cause("disk full");
  logger.OnMessage2 = [&](TScLogger&, std::string_view message) { lines.emplace_back(message); };
  // The error handler logs through the same logger again, so a message sent from inside a handler
  // must neither deadlock nor get lost.
  logger.OnLogError = [&](TScLogger& sender, std::string_view message, const Exception* error) {
    Log::Message2Fmt(&sender, "%s|%d", {message, error == &cause});
  };
  Log::Message1Fmt(&GlobalLogger(), "nobody listens to %d", {1});
  Log::Message2(nullptr, "no logger");
  Log::Error(&logger, "plain");
  Log::ErrorFmt(&logger, "step %d", {3}, &cause);
  // An error with a cause has the cause's message added after a line break, and the handler gets a
  // pointer to the very same exception object.
  EXPECT_THAT(lines, ::testing::ElementsAre("plain|0", "step 3\r\ndisk full|1"));

  // An exception thrown by a handler must reach the code that logged the message.
  logger.OnMessage3 = [](TScLogger&, std::string_view message) { throw Exception(message); };
  EXPECT_RAISES(Log::Message3Fmt(&logger, "level %d", {3}), Exception, "level 3");
}

TEST(Logger, ServesOneThreadAtATime) {
  const test::TTempDir dir;
  const fs::path previous = fs::current_path();
  fs::current_path(dir.Path());
  TScLogger logger;
  // A plain int is enough only because the logger runs its handler for one thread at a time;
  // overlapping calls could lose counts.
  int calls = 0;
  logger.OnMessage1 = [&](TScLogger&, std::string_view) { ++calls; };
  {
    // The threads join at the end of this block, before the folder is restored and the results are
    // read. 4 threads with 50 rounds each give 200 calls and 200 lines.
    std::array<std::jthread, 4> threads;
    for (std::jthread& thread : threads) {
      thread = std::jthread([&] {
        for (int i = 0; i < 50; ++i) {
          Log::Message1(&logger, "");
          WriteToLogFile("café");
        }
      });
    }
  }
  fs::current_path(previous);
  EXPECT_EQ(calls, 200);
  // The backslash is an ordinary character in a POSIX file name, so it is part of the name looked
  // for. The pattern must match the whole file, so one interleaved line fails it.
  EXPECT_THAT(test::ReadFile(dir / ".\\log.log"),
              ::testing::MatchesRegex("([-0-9/.: ]+\tcafé\r\n){200}"));
}

TEST(Compression, FailsRatherThanLoseData) {
  TScZCompression compression;
  TBytes buffer(8);
  TByteView source = buffer;
  size_t written = 0;
  EXPECT_RAISES(compression.Compress(buffer, buffer, written, true), Exception,
                "Operation is not implemented");
  EXPECT_RAISES(compression.Decompress(source, buffer, written), Exception,
                "Operation is not implemented");
}

TEST(TempFolder, IsNewAndPrivate) {
  const test::TTempDir dir;
  const fs::path folder = GetTempFileNameIn(dir.Path().string());
  EXPECT_EQ(folder.parent_path(), dir.Path());
  EXPECT_EQ(fs::status(folder).permissions(), fs::perms::owner_all);
  EXPECT_NE(GetTempFileNameIn(dir.Path().string()), folder);
  // An empty argument creates the folder outside dir, so the test has to remove it itself.
  EXPECT_TRUE(fs::remove(GetTempFileNameIn("")));
  EXPECT_RAISES(GetTempFileNameIn(dir / "missing"), EStreamError, "missing");
}

TEST(Tables, NameCharacterSetsWordsAndMediaTypes) {
  EXPECT_EQ(GetEncodingByCharset("LaTiN1").CodePage(), 28591);
  EXPECT_EQ(GetEncodingByCharset("csISOLatin1").GetString(TBytes{0xE9}), "é");
  EXPECT_EQ(GetEncodingByCharset("utf-16be").CodePage(), 1201);
  // Only one whole name counts: neither a prefix nor two names in one string match, and both give
  // the default encoding.
  for (const char* name : {"", "latin", "latin1 l1"}) {
    EXPECT_EQ(&GetEncodingByCharset(name), &Encoding::Default()) << name;
  }

  // RFC 2289 writes 9E87 6134 D904 99DD as INCH SEA ANNE LONG AHEM TOUR.
  EXPECT_EQ(std::set(OtpWords().begin(), OtpWords().end()).size(), 2048);
  // Each word stands for 11 bits. The top 11 of 0x9E87 are 1268, and the next 11, taken from the
  // first 32 bits below, are 472.
  EXPECT_EQ(OtpWords()[0x9E87 >> 5], "INCH");
  EXPECT_EQ(OtpWords()[0x9E876134 >> 10 & 0x7FF], "SEA");
  EXPECT_EQ(kMimeTypes[0].Type, "audio/mp4");
}

TEST(DhPrimes, AreThoseOfOpenSsl) {
  const auto expect_group = [](const std::string& name, const TBigInteger& prime) {
    const std::string parameters = test::RunCommand(
        {{"openssl", "genpkey", "-genparam", "-algorithm", "DH", "-pkeyopt", "group:" + name},
         "openssl"});
    // The colon and the line end around the hexadecimal digits make the entire number match, not
    // just a part of it.
    EXPECT_THAT(test::RunCommand({{"openssl", "asn1parse"}, "openssl"}, parameters),
                ::testing::HasSubstr(":" + prime.ToStringRadix(16) + "\n"))
        << name;
  };
  // This size stands outside the loop because there is no ffdhe group of 1536 bits.
  expect_group("modp_1536", ModpPrime(1536));
  for (const int bits : {2048, 3072, 4096, 6144, 8192}) {
    expect_group(Format("modp_%d", bits), ModpPrime(bits));
    expect_group(Format("ffdhe%d", bits), FfdhePrime(bits));
  }
  // OpenSSL has no name for the oldest one, which is a safe prime like the rest.
  EXPECT_TRUE(ModpPrime(1024).IsProbablePrime(4) &&
              ModpPrime(1024).ShiftRight(1).IsProbablePrime(4));
  EXPECT_FAILS_WITH(FfdhePrime(1024), seInvalidInputArgs);
}

}  // namespace
}  // namespace xelvantis
