/*
 * Each pair of row and delay gets its own process, which starts a thread on the row and forks a
 * child while that thread may be halfway. Results travel upwards as exit codes, and only the
 * calling process makes assertions.
 */
#include "support/first_use_forks.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

namespace xelvantis::test {

void ExpectForksServeFirstUses(std::span<const TFirstUseRow> rows) {
  constexpr unsigned kChildSeconds = 10;
  constexpr int kDelays[] = {0, 20, 50, 100, 150, 200, 300, 400, 500, 700, 1000, 1500, 2000, 3000};
  struct TRun {
    const char* Name;
    int Delay;
    pid_t Process;
  };
  std::vector<TRun> runs;
  for (const TFirstUseRow& row : rows) {
    for (const int delay : kDelays) {
      const pid_t process = fork();
      ASSERT_NE(process, -1) << std::strerror(errno);
      if (process == 0) {
        // Twice the child's limit, so a hung child is ended first and this process is left to
        // report it. A fork does not inherit a pending alarm, hence the child sets its own.
        alarm(2 * kChildSeconds);
        if (row.Before != nullptr) row.Before();
        bool made = false;
        std::thread maker([&] { made = row.Use(); });
        std::this_thread::sleep_for(std::chrono::microseconds(delay));
        // The child has a copy of this thread alone: a lock that the maker holds now has no owner
        // there to release it.
        const pid_t child = fork();
        if (child == 0) {
          alarm(kChildSeconds);  // A hung child ends by the signal, which its parent sees.
          _exit(row.Use() ? 0 : 1);
        }
        maker.join();
        int status = 0;
        if (child == -1 || waitpid(child, &status, 0) != child) _exit(2);
        if (!made) _exit(3);
        // A child ended by SIGALRM, signal 14, gives 128 + 14 = 142, which the caller reports as a
        // hang.
        _exit(WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status));
      }
      runs.push_back({row.Name, delay, process});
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

}  // namespace xelvantis::test
