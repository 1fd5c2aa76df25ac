#pragma once

#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <string>
#include <thread>

// What the system knows of the process that hosts it.
namespace xelvantis {

bool IsMainThread();
// The id of this process, without a system call once known. The first call registers the
// process's fork handlers, which renew it in the child of a fork.
pid_t CurrentProcess();

// Tells this process from each process whose memory it has, which an id alone does not: a
// descendant may be given the id of an ancestor that has exited. The generation is the number of
// forks since the fork handlers were registered, which each child counts.
struct TProcessMark {
  pid_t Process = 0;
  uint64_t Generation = 0;

  bool operator==(const TProcessMark&) const = default;
};
TProcessMark CurrentProcessMark();

inline bool IsCurrentThread(std::thread::id thread) { return thread == std::this_thread::get_id(); }
// Whether the process may run on more than one processor, as its affinity said on the first call:
// where it may not, a thread that spins while it waits for another only keeps that one from
// running.
bool HasProcessorsToSpare();

// Runs `method` on the main thread, waits for it and passes on what it throws. From any other
// thread it waits until the main thread calls CheckSynchronize: the host has no loop of ours.
void SynchronizeMethod(const std::function<void()>& method);
// Queues `method`, which must not throw, for the next CheckSynchronize and returns at once.
void QueueMethod(std::function<void()> method);
// For the main thread: waits up to `milliseconds` for a queued method, then runs all that are
// queued. True when it ran any.
bool CheckSynchronize(uint32_t milliseconds = 0);

// The effective user's name, or the user's number when it has none.
std::string GetProcessUserName();
// The file that holds this code, links resolved, and its folder with a final "/". Empty if unknown.
std::string GetLibraryFileName();
std::string GetLibraryFolder();

}  // namespace xelvantis
