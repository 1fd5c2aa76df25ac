#include "runtime/threads/process.h"

#include <sched.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>

#include <future>
#include <string>

#include "runtime/errors/exception.h"
#include "runtime/text/text.h"
#include "runtime/threads/event.h"
#include "runtime/threads/per_process.h"
#include "runtime/time/date_time.h"
#include "support/process.h"
#include "support/raises.h"

namespace xelvantis {
namespace {

TEST(Event, LetsThreadsThroughUntilReset) {
  TEvent event;
  EXPECT_FALSE(event.WaitFor(1));
  auto waiter = std::async(std::launch::async, [&] { return event.WaitFor(); });
  event.SetEvent();
  EXPECT_TRUE(waiter.get());
  EXPECT_TRUE(event.WaitFor(0));
  event.ResetEvent();
  EXPECT_FALSE(event.WaitFor(0));
}

TEST(Ticks, IntervalsSurviveTheWrapOfTheCounter) {
  EXPECT_EQ(GetTickInterval(10, 25), 15u);
  EXPECT_EQ(GetTickInterval(4294967290U, 5), 11U);
  EXPECT_EQ(GetTickInterval64(5, 1ULL << 40), (1ULL << 40) - 5);
  const uint64_t start = GetTickCount();
  EXPECT_LE(start, GetTickCount());
}

TEST(MainThread, RunsAnotherThreadsMethodAndHandsBackItsFailure) {
  bool ran_on_main = false;
  auto worker = std::async(std::launch::async, [&] {
    SynchronizeMethod([&] {
      ran_on_main = IsMainThread();
      throw EAbort("stop");
    });
  });
  EXPECT_TRUE(CheckSynchronize(kInfinite));
  EXPECT_THROW(worker.get(), EAbort);
  EXPECT_TRUE(ran_on_main);
  EXPECT_FALSE(CheckSynchronize());
  EXPECT_THROW(SynchronizeMethod([] { throw EAbort("at once"); }), EAbort);
}

TEST(Process, KnowsItsUserAndItsFile) {
  EXPECT_EQ(GetProcessUserName(), Trim(test::RunCommand({{"id", "-un"}})));
  const auto program = std::filesystem::canonical("/proc/self/exe");
  EXPECT_EQ(GetLibraryFileName(), program);
  EXPECT_EQ(GetLibraryFolder(), program.parent_path() / "");
}

TEST(Process, KnowsItsIdInTheChildOfAFork) {
  EXPECT_EQ(CurrentProcess(), getpid());
  const pid_t child = fork();
  ASSERT_NE(child, -1);
  if (child == 0) _exit(CurrentProcess() == getpid() ? 0 : 1);
  int status = -1;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_EQ(CurrentProcess(), getpid());
}

struct TGuarded {
  std::mutex Mutex;
  int Value = 0;
};

// A thread holds the lock, having changed the value, while the process forks: the child takes a
// fresh value and lock at once, and the parent keeps its own.
TEST(PerProcess, AForkedChildTakesALockThatAThreadHeldAtTheFork) {
  TPerProcess<TGuarded> guarded;
  std::promise<void> locked;
  std::promise<void> release;
  std::jthread holder([&] {
    const std::lock_guard lock(guarded.Get().Mutex);
    guarded.Get().Value = 7;
    locked.set_value();
    release.get_future().wait();
  });
  locked.get_future().wait();
  const pid_t child = fork();
  ASSERT_NE(child, -1);
  if (child == 0) {
    alarm(10);  // A hung child ends by the signal.
    TGuarded& own = guarded.Get();
    const std::lock_guard lock(own.Mutex);
    _exit(own.Value == 0 ? 0 : 1);
  }
  release.set_value();
  holder.join();
  int status = -1;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  const std::lock_guard lock(guarded.Get().Mutex);
  EXPECT_EQ(guarded.Get().Value, 7);
}

constexpr int kCannotChooseIds = 77;

// The exit status of a child, or 128 and the signal that ended it.
int StatusOf(pid_t child) {
  int status = 0;
  if (waitpid(child, &status, 0) != child) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// The first process of a namespace of its own: its child P makes a copy and keeps its lock, forks C
// and exits; C then forks G under P's id. G must make a copy of its own.
int RunGrandchildUnderAnExitedId(TPerProcess<TGuarded>& guarded) {
  const pid_t exited = fork();
  if (exited == 0) {
    guarded.Get().Mutex.lock();
    guarded.Get().Value = 7;
    const pid_t former = getpid();
    if (fork() != 0) _exit(0);
    // The id is free once the namespace's first process has taken P's status.
    while (kill(former, 0) == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    if (!(std::ofstream("/proc/sys/kernel/ns_last_pid") << former - 1).flush()) {
      _exit(kCannotChooseIds);
    }
    const pid_t grandchild = fork();
    if (grandchild == 0) {
      alarm(10);  // A hung child ends by the signal.
      if (getpid() != former) _exit(kCannotChooseIds);
      TGuarded& own = guarded.Get();
      if (!own.Mutex.try_lock()) _exit(1);
      _exit(own.Value == 0 ? 0 : 2);
    }
    _exit(StatusOf(grandchild));
  }
  if (StatusOf(exited) != 0) return 3;
  // C, whose parent has gone, is now a child of this process.
  int last = 4;
  for (int status = 0; waitpid(-1, &status, 0) > 0;) {
    last = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }
  return last;
}

// Moves this process into a namespace of process ids of its own, where the processes that it makes
// next take their ids from 1 and it may choose them through ns_last_pid. Root does so as it is; any
// other user first takes a namespace of users where it is root.
bool EnterANamespaceOfIds() {
  if (geteuid() == 0) return unshare(CLONE_NEWPID) == 0;
  const uid_t user = geteuid();
  const gid_t group = getegid();
  if (unshare(CLONE_NEWUSER | CLONE_NEWPID) != 0) return false;
  const auto write = [](const char* path, const std::string& text) {
    return static_cast<bool>((std::ofstream(path) << text).flush());
  };
  return write("/proc/self/setgroups", "deny") &&
         write("/proc/self/uid_map", "0 " + std::to_string(user) + " 1") &&
         write("/proc/self/gid_map", "0 " + std::to_string(group) + " 1");
}

TEST(PerProcess, AGrandchildGivenTheIdOfAnExitedProcessMakesItsOwnCopy) {
  TPerProcess<TGuarded> guarded;
  const pid_t outer = fork();
  ASSERT_NE(outer, -1);
  if (outer == 0) {
    // No process but ours takes an id in the new namespace.
    if (!EnterANamespaceOfIds()) _exit(kCannotChooseIds);
    const pid_t first = fork();
    if (first == 0) _exit(RunGrandchildUnderAnExitedId(guarded));
    _exit(StatusOf(first));
  }
  // Debian gives a plain user namespaces of users; a system that gives none fails here by name
  // rather than leave the reuse of an id untested.
  const int status = StatusOf(outer);
  ASSERT_NE(status, kCannotChooseIds)
      << "Choosing a process's id needs a namespace of process ids, ns_last_pid and, but for root, "
         "a namespace of users (sysctl kernel.unprivileged_userns_clone=1)";
  EXPECT_EQ(status, 0) << "1: the copy's lock was held; 2: the copy was changed";
}

TEST(Process, KnowsItsThreadAndZone) {
  EXPECT_TRUE(IsCurrentThread(std::this_thread::get_id()));
  EXPECT_TRUE(CreateEvent(true)->WaitFor(0));
  setenv("TZ", "NST3:30", 1);
  tzset();
  EXPECT_EQ(GetTimeZoneSeconds(), -12'600);
  EXPECT_EQ(GetUtcOffsetMinutes(), -210);
}

}  // namespace
}  // namespace xelvantis
