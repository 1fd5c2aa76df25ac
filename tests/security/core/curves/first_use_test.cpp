#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <functional>
#include <thread>

#include <gtest/gtest.h>

#include "crypto/cpu.h"
#include "crypto/random/system_random.h"
#include "foundation/lexer/lexeme_list.h"
#include "runtime/text/collation.h"
#include "runtime/text/unicode.h"
#include "security/core/curve25519/curve25519.h"
#include "security/core/curves/ec_cryptography.h"
#include "security/core/curves/named_curves.h"
#include "security/core/support/otp_words.h"

namespace xelvantis {
namespace {

bool SignOn(TScECName name, bool wide = true) {
  AllowCpuFeatures(wide);
  const auto curve = CreateCurve(name);
  TScECData key;
  curve->GenerateKeyPair(key, nullptr);
  const TBytes hash(32, 7);
  return curve->Verify(hash, curve->Sign(hash, key.PrivateKey, *key.PublicPoint), *key.PublicPoint);
}

bool SignWithEd25519() {
  const T32Bytes seed{1, 2, 3};
  const T32Bytes public_key = Ed25519PublicKey(seed);
  return Ed25519Verify({}, Ed25519Sign({}, seed, public_key), public_key);
}

bool DrawRandomBytes() {
  TBytes drawn(16);
  RandomSource().Random(drawn);
  return true;
}

// Each of what the library makes on its first use in a process and keeps.
const struct {
  const char* Name;
  bool (*FirstUse)();
} kFirstUses[] = {
    {"P-256 on the wide path", [] { return SignOn(secp256r1); }},
    {"P-256 on the portable path", [] { return SignOn(secp256r1, /*wide=*/false); }},
    {"P-384", [] { return SignOn(secp384r1); }},
    {"P-521", [] { return SignOn(secp521r1); }},
    {"Ed25519", SignWithEd25519},
    {"the processor's features", [] { return UseCpuFeature(cfAes) || !UseCpuFeature(cfAes); }},
    {"the system's random source", DrawRandomBytes},
    {"the words of one-time passwords", [] { return OtpWords().size() == 2048; }},
    {"the collation", [] { return CompareStrIgnoreCase("été", "ÉTÉ") == 0; }},
    {"the case tables", [] { return UnicodeUpperCase("été") == "ÉTÉ"; }},
    {"the SQL keywords", [] { return SQLKeywordLexems().FindLexem("select") >= 0; }},
};

// A process whose thread makes its first use while the process forks, from just before the making
// to just after: the child's own first use must finish, whatever the thread was doing. Each runs
// in a fresh process of its own, where nothing is made yet.
TEST(FirstUse, ServesTheForksOfAProcessMakingItsTables) {
  constexpr unsigned kChildSeconds = 10;
  constexpr int kDelays[] = {0, 20, 50, 100, 150, 200, 300, 400, 500, 700, 1000, 1500, 2000, 3000};
  struct TRun {
    const char* Name;
    int Delay;
    pid_t Process;
  };
  std::vector<TRun> runs;
  for (const auto& use : kFirstUses) {
    for (const int delay : kDelays) {
      const pid_t process = fork();
      ASSERT_NE(process, -1) << std::strerror(errno);
      if (process == 0) {
        alarm(2 * kChildSeconds);
        bool made = false;
        std::thread maker([&] { made = use.FirstUse(); });
        std::this_thread::sleep_for(std::chrono::microseconds(delay));
        const pid_t child = fork();
        if (child == 0) {
          alarm(kChildSeconds);  // A hung child ends by the signal, which its parent sees.
          _exit(use.FirstUse() ? 0 : 1);
        }
        maker.join();
        int status = 0;
        if (child == -1 || waitpid(child, &status, 0) != child) _exit(2);
        if (!made) _exit(3);
        _exit(WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status));
      }
      runs.push_back({use.Name, delay, process});
    }
  }
  for (const TRun& run : runs) {
    int status = 0;
    ASSERT_EQ(waitpid(run.Process, &status, 0), run.Process);
    const int code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    EXPECT_EQ(code, 0) << run.Name << ", forked after " << run.Delay
                       << " us: " << (code == 128 + SIGALRM ? "the child hung" : "it failed");
  }
}

}  // namespace
}  // namespace xelvantis
