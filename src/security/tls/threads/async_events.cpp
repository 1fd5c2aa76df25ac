/*
 * Queues handlers and events from any thread and starts them oldest first, on the main thread or
 * on a thread that calls ProcessEvents; the two may work at the same time, so handlers can
 * overlap. The queue must be started before anything is added. An item moves from queue_ to
 * running_ while it executes, and Remove uses both lists to drop what is queued and wait for what
 * runs. mutex_ guards all of this state except the atomic processing_.
 */
#include "security/tls/threads/async_events.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <list>
#include <mutex>
#include <optional>
#include <thread>

#include "runtime/errors/exception.h"
#include "runtime/threads/immortal.h"
#include "runtime/threads/process.h"
#include "security/tls/threads/messages.h"
#include "security/tls/threads/report.h"

namespace xelvantis {
namespace {

// A handler, or an event together with its owner.
struct TQueuedEvent {
  TScEventHandler handler;
  std::unique_ptr<TScAsyncEvent> event;
};

// Handlers run, and events are destroyed, outside the lock: both may call back in.
class TEventQueue {
 public:
  TEventQueue() { TakeAtEachFork(mutex_); }

  void Start() {
    const std::lock_guard lock(mutex_);
    started_ = true;
  }

  void Stop() {
    // Declared before the lock, so that the dropped events are destroyed after it is released.
    std::deque<TQueuedEvent> dropped;
    const std::lock_guard lock(mutex_);
    started_ = false;
    dropped.swap(queue_);
  }

  void Add(TQueuedEvent item) {
    const std::lock_guard lock(mutex_);
    if (!started_) throw Exception(kEventProcessorNotStarted);
    const auto same = [&](const TQueuedEvent& queued) { return queued.handler == item.handler; };
    // A handler that is already waiting is not queued twice, but one that is running has left the
    // queue and may be added again. Events are not compared.
    if (!item.event &&
        (!item.handler.Function || std::any_of(queue_.begin(), queue_.end(), same))) {
      return;
    }
    queue_.push_back(std::move(item));
    CallMainThread();
  }

  template <class Predicate>
  void Remove(const Predicate& matches) {
    std::deque<TQueuedEvent> dropped;
    std::unique_lock lock(mutex_);
    // Dropping comes after each wait too, since a running handler may queue itself again.
    finished_.wait(lock, [&] {
      const auto kept = std::stable_partition(
          queue_.begin(), queue_.end(), [&](const auto& item) { return !matches(item.handler); });
      std::move(kept, queue_.end(), std::back_inserter(dropped));
      queue_.erase(kept, queue_.end());
      // Waits for matching handlers on other threads. The caller's own thread is excepted, or a
      // handler that removes itself would wait forever.
      return std::none_of(running_.begin(), running_.end(), [&](const TRunning& running) {
        return matches(running.handler) && running.thread != std::this_thread::get_id();
      });
    });
  }

  void ProcessEvents() {
    // A nested or concurrent call returns at once, even though items may remain.
    if (processing_.exchange(true)) return;
    while (RunOldest()) continue;
    processing_ = false;
  }

 private:
  struct TRunning {
    TScEventHandler handler;
    std::thread::id thread;
  };

  // One call is outstanding at a time, which keeps the handlers from nesting when one of them
  // services the main thread.
  void CallMainThread() {
    if (main_thread_called_ || queue_.empty()) return;
    QueueMethod([this] { RunOnMainThread(); });
    // Set last, so that a throw from QueueMethod leaves the next Add free to try again.
    main_thread_called_ = true;
  }

  // Runs no more than were queued at the start, so that the host gets its thread back.
  void RunOnMainThread() {
    // If three are queued and one of them queues itself again, three run now and the fourth waits
    // for the next call.
    for (size_t left = QueuedCount(); left > 0 && RunOldest();) --left;
    const std::lock_guard lock(mutex_);
    main_thread_called_ = false;
    CallMainThread();
  }

  size_t QueuedCount() {
    const std::lock_guard lock(mutex_);
    return queue_.size();
  }

  bool RunOldest() {
    TQueuedEvent item;
    std::list<TRunning>::iterator running;
    {
      const std::lock_guard lock(mutex_);
      if (queue_.empty()) return false;
      // Entered in running_ under the same lock that takes it off the queue, so Remove finds the
      // item in one list or the other.
      running =
          running_.insert(running_.end(), {queue_.front().handler, std::this_thread::get_id()});
      item = std::move(queue_.front());
      queue_.pop_front();
    }
    RunAndReport(
        [&] { item.event ? item.event->Execute() : item.handler.Function(item.handler.Owner); });
    // The event is destroyed before running_ forgets it, so Remove waits for its destructor too.
    item.event.reset();

    const std::lock_guard lock(mutex_);
    running_.erase(running);
    finished_.notify_all();
    return true;
  }

  std::mutex mutex_;
  std::condition_variable finished_;
  std::deque<TQueuedEvent> queue_;
  std::list<TRunning> running_;
  bool started_ = false;
  bool main_thread_called_ = false;
  std::atomic<bool> processing_ = false;
};

TEventQueue& Queue() { return Immortal<TEventQueue>(); }

}  // namespace

void TScAsyncEvent::Notify(std::unique_ptr<TScAsyncEvent> event, TScEventCallMode mode) {
  switch (mode) {
    // Braced initializers are evaluated left to right, so the owner is read before the event is
    // moved away.
    case ecAsynchronous: return Queue().Add({{event->owner_}, std::move(event)});
    case ecSynchronous: return SynchronizeMethod([&] { event->Execute(); });
    case ecDirectly: return event->Execute();
  }
}

void InitAsyncEventProcessor() { Queue().Start(); }

void FreeAsyncEventProcessor() { Queue().Stop(); }

void AddAsyncEventHandler(TScEventHandler handler) { Queue().Add({handler, nullptr}); }

void RemoveAsyncEventHandler(TScEventHandler handler) {
  if (handler.Function)
    Queue().Remove([&](const TScEventHandler& other) { return other == handler; });
}

void RemoveAsyncEventsOf(const void* owner) {
  Queue().Remove([&](const TScEventHandler& handler) { return handler.Owner == owner; });
}

void TScAsyncEventProcessor::ProcessEvents() { Queue().ProcessEvents(); }

}  // namespace xelvantis
