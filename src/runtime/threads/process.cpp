#include "runtime/threads/process.h"

#include <pthread.h>
#include <pwd.h>
#include <sched.h>
#include <unistd.h>

#include <atomic>
#include <charconv>
#include <deque>
#include <fstream>
#include <future>
#include <mutex>
#include <vector>

#include "runtime/errors/exception.h"
#include "runtime/threads/event.h"
#include "runtime/threads/first_use.h"
#include "runtime/threads/immortal.h"

namespace xelvantis {
namespace {

class TMainThreadQueue {
 public:
  using TTask = std::packaged_task<void()>;

  TMainThreadQueue() { TakeAtEachFork(mutex_); }

  static TMainThreadQueue& Instance() { return Immortal<TMainThreadQueue>(); }

  void Push(TTask task) {
    const std::lock_guard lock(mutex_);
    tasks_.push_back(std::move(task));
    changed_.notify_all();
  }

  std::deque<TTask> TakeAll(uint32_t milliseconds) {
    std::unique_lock lock(mutex_);
    WaitUntilReady(changed_, lock, milliseconds, [this] { return !tasks_.empty(); });
    return std::exchange(tasks_, {});
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<TTask> tasks_;
};

}  // namespace

bool IsMainThread() { return gettid() == getpid(); }

namespace {

std::atomic<pid_t> current_process = 0;
std::atomic<uint64_t> fork_generation = 0;
pthread_once_t fork_handlers = PTHREAD_ONCE_INIT;

// Without a static's guard, which a fork could leave taken in the child when another thread was
// making it. A thread's depth lets a maker use another value made on first use.
constinit std::mutex making;
thread_local unsigned making_depth = 0;

void TakeMaking() noexcept {
  if (making_depth++ == 0) making.lock();
}

void LeaveMaking() noexcept {
  if (--making_depth == 0) making.unlock();
}

// The mutexes that each fork takes, never freed, as the values that hold them are never destroyed.
struct TForkTaken {
  std::mutex* Mutex;
  TForkTaken* Next;
};
constinit std::mutex listing;  // Guards the list, and is held by a fork.
constinit TForkTaken* fork_taken = nullptr;
// For a thread whose fork runs the handlers twice: see RegisterForkHandlers.
thread_local unsigned fork_depth = 0;

void RenewCurrentProcess() noexcept { current_process.store(getpid(), std::memory_order_relaxed); }

// Takes every mutex that a fork takes, and the lock of first uses, in whatever order they come
// free: it never waits for one while it holds another, so a thread that holds one and waits for
// another never waits on the fork.
void TakeForFork() noexcept {
  if (fork_depth++ > 0) return;
  for (;;) {
    listing.lock();
    std::mutex* busy = nullptr;
    TForkTaken* taken_up_to = nullptr;
    for (TForkTaken* each = fork_taken; each != nullptr; each = each->Next) {
      if (!each->Mutex->try_lock()) {
        busy = each->Mutex;
        taken_up_to = each;
        break;
      }
    }
    if (busy == nullptr) {
      if (making_depth > 0 || making.try_lock()) {
        ++making_depth;
        return;
      }
      busy = &making;
    }
    for (TForkTaken* each = fork_taken; each != taken_up_to; each = each->Next) {
      each->Mutex->unlock();
    }
    listing.unlock();
    busy->lock();  // Until it is free, holding nothing.
    busy->unlock();
  }
}

void FreeAfterFork() noexcept {
  if (--fork_depth > 0) return;
  for (TForkTaken* each = fork_taken; each != nullptr; each = each->Next) each->Mutex->unlock();
  listing.unlock();
  LeaveMaking();
}

// The child's one thread is the one that took the locks before the fork.
void AfterForkInChild() noexcept {
  FreeAfterFork();
  fork_generation.fetch_add(1, std::memory_order_relaxed);
  RenewCurrentProcess();
}

// The C library's pthread_once starts over in a child forked while another thread was in it, so a
// child forked just after the registration registers the handlers again: each fork then takes the
// locks twice and leaves them twice, and counts two generations, which is as good.
void RegisterForkHandlers() noexcept {
  if (pthread_atfork(TakeForFork, FreeAfterFork, AfterForkInChild) == 0) RenewCurrentProcess();
}

}  // namespace

// Until the handlers are registered, each call asks the system.
pid_t CurrentProcess() {
  if (const pid_t known = current_process.load(std::memory_order_relaxed); known != 0) return known;
  pthread_once(&fork_handlers, RegisterForkHandlers);
  return getpid();
}

TProcessMark CurrentProcessMark() {
  const pid_t process = CurrentProcess();
  return {process, fork_generation.load(std::memory_order_relaxed)};
}

TFirstUseLock::TFirstUseLock() {
  pthread_once(&fork_handlers, RegisterForkHandlers);
  TakeMaking();
}

TFirstUseLock::~TFirstUseLock() { LeaveMaking(); }

void TakeAtEachFork(std::mutex& mutex) {
  pthread_once(&fork_handlers, RegisterForkHandlers);
  const std::lock_guard lock(listing);
  fork_taken = new TForkTaken{&mutex, fork_taken};
}

void SynchronizeMethod(const std::function<void()>& method) {
  if (IsMainThread()) return method();
  // Not left to the future, so that only this thread holds and frees the exception.
  std::exception_ptr error;
  TMainThreadQueue::TTask task([&] {
    try {
      method();
    } catch (...) {
      error = std::current_exception();
    }
  });
  std::future<void> done = task.get_future();
  TMainThreadQueue::Instance().Push(std::move(task));
  done.get();
  if (error) std::rethrow_exception(error);
}

void QueueMethod(std::function<void()> method) {
  TMainThreadQueue::Instance().Push(TMainThreadQueue::TTask(std::move(method)));
}

bool CheckSynchronize(uint32_t milliseconds) {
  Require(IsMainThread(), "CheckSynchronize called from another thread than the main one");
  auto tasks = TMainThreadQueue::Instance().TakeAll(milliseconds);
  for (auto& task : tasks) task();
  return !tasks.empty();
}

std::string GetProcessUserName() {
  constexpr size_t kEntrySize = 16 * 1024;
  std::vector<char> storage(kEntrySize);
  passwd entry{};
  passwd* found = nullptr;
  getpwuid_r(geteuid(), &entry, storage.data(), storage.size(), &found);
  return found ? found->pw_name : std::to_string(geteuid());
}

std::string GetLibraryFileName() {
  // Each line is "start-end rights offset device inode path". Unlike the name that the loader was
  // given, this path is absolute and resolved.
  const auto here = reinterpret_cast<uintptr_t>(&GetLibraryFileName);
  std::ifstream mappings("/proc/self/maps");
  for (std::string line; std::getline(mappings, line);) {
    const size_t path_at = line.find('/');
    if (path_at == std::string::npos) continue;
    uintptr_t start = 0;
    uintptr_t end = 0;
    const char* dash = std::from_chars(line.data(), &line[path_at], start, 16).ptr;
    std::from_chars(dash + 1, &line[path_at], end, 16);
    if (start <= here && here < end) return line.substr(path_at);
  }
  return {};
}

std::string GetLibraryFolder() {
  const std::string file_name = GetLibraryFileName();
  return file_name.substr(0, file_name.rfind('/') + 1);
}

namespace {

bool MayRunOnSeveralProcessors() {
  cpu_set_t allowed;
  CPU_ZERO(&allowed);
  if (sched_getaffinity(0, sizeof(allowed), &allowed) == 0) return CPU_COUNT(&allowed) > 1;
  return std::thread::hardware_concurrency() > 1;
}

}  // namespace

bool HasProcessorsToSpare() {
  static constinit TFirstUse<bool> spare(MayRunOnSeveralProcessors);
  return spare.Get();
}

}  // namespace xelvantis
