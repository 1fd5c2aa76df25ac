/*
 * Checks the queue that carries handlers and events to the main thread, and the interval timer
 * with its own thread. Work is queued from any thread and runs when CheckSynchronize or
 * ProcessEvents is called, so the tests decide when it happens. The fixture starts the processor
 * before each queue test and gathers results and reported exceptions in one string, whose order is
 * the thing checked.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <future>

#include "foundation/base/errors.h"
#include "runtime/threads/event.h"
#include "runtime/threads/process.h"
#include "security/tls/threads/async_events.h"
#include "security/tls/threads/interval_processor.h"
#include "security/tls/threads/report.h"
#include "support/raises.h"
#include "support/wait.h"

namespace xelvantis::test {
namespace {

struct TListener {
  std::function<void()> action;

  void Run() { action(); }
  // The handler points at this listener, which therefore has to outlive its place in the queue.
  TScEventHandler Handler() { return TScEventHandler::Of<&TListener::Run>(this); }
};

void Notify(TScEventCallMode mode, std::function<void()> action, void* owner = nullptr) {
  TScAsyncEvent::Notify(std::make_unique<TScExecMethodAsyncEvent>(owner, std::move(action)), mode);
}

class AsyncEventThreads : public testing::Test {
 protected:
  AsyncEventThreads() {
    InitAsyncEventProcessor();
    SetApplicationExceptionHandler([this](auto error) { log_ += "!" + ExceptionMessage(error); });
  }
  ~AsyncEventThreads() override {
    // Empties the queue while log_ still exists. One test has already freed the processor, so this
    // can be a second call.
    FreeAsyncEventProcessor();
    SetApplicationExceptionHandler(nullptr);
  }

  std::function<void()> Logging(std::string text) {
    return [this, text] { log_ += text; };
  }

  std::string log_;
};

TEST_F(AsyncEventThreads, HandlersRunOnceAndInOrderWhenTheMainThreadAsks) {
  TListener a{Logging("a")}, b{Logging("b")}, removed{Logging("r")};
  int owner = 0;
  std::jthread([&] {
    // `a` is queued twice but runs once, at its first place.
    for (TListener* listener : {&a, &removed, &b, &a}) AddAsyncEventHandler(listener->Handler());
    Notify(ecAsynchronous, [] { throw EAbort("silent"); });
    Notify(ecAsynchronous, [] { throw Exception("loud"); });
    Notify(ecAsynchronous, Logging("o"), &owner);
    Notify(ecAsynchronous, [&] { log_ += IsMainThread() ? "main" : "other"; });
  }).join();
  RemoveAsyncEventHandler(removed.Handler());
  // Drops the event that logs "o", as it was queued with this owner.
  RemoveAsyncEventsOf(&owner);
  EXPECT_EQ(log_, "");
  CheckSynchronize();
  // EAbort leaves no trace, while the other exception reaches the application's handler, which
  // adds the "!".
  EXPECT_EQ(log_, "ab!loudmain");
}

TEST_F(AsyncEventThreads, RemovalWaitsForAHandlerThatItselfUsesTheQueue) {
  TEvent running;
  std::atomic<bool> finished = false;
  TListener slow;
  slow.action = [&] {
    // Runs inside the handler being removed, so waiting for it to finish here would be a deadlock.
    RemoveAsyncEventHandler(slow.Handler());
    running.SetEvent();
    // Gives the remover time to enter its call while the handler still runs. That call may return
    // only after `finished` is set.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    AddAsyncEventHandler(slow.Handler());
    finished = true;
  };
  AddAsyncEventHandler(slow.Handler());
  const std::jthread remover([&] {
    running.WaitFor();
    RemoveAsyncEventHandler(slow.Handler());
    EXPECT_TRUE(finished);
  });
  CheckSynchronize();
}

TEST_F(AsyncEventThreads, ProcessEventsTakesOverFromTheMainThreadWithoutNesting) {
  Notify(ecAsynchronous, [&] {
    Notify(ecAsynchronous, Logging("2"));
    // The nested call must return without running "2"; otherwise the log would read "21".
    TScAsyncEventProcessor::ProcessEvents();
    log_ += "1";
  });
  std::jthread(TScAsyncEventProcessor::ProcessEvents).join();
  CheckSynchronize();
  EXPECT_EQ(log_, "12");
}

TEST_F(AsyncEventThreads, FreeingTheProcessorDropsWhatIsQueued) {
  const auto payload = std::make_shared<int>();
  Notify(ecAsynchronous, [payload] { ADD_FAILURE(); });
  FreeAsyncEventProcessor();
  // A count of 1 shows that the queued closure and its copy of the pointer were destroyed, not
  // just skipped.
  EXPECT_EQ(payload.use_count(), 1);
  CheckSynchronize();
  EXPECT_RAISES(Notify(ecAsynchronous, [] {}), Exception, "Async event processor must be started");
}

TEST_F(AsyncEventThreads, ASynchronousEventRunsOnTheMainThreadAndFailsToItsCaller) {
  const std::jthread raiser([] {
    EXPECT_RAISES(Notify(ecSynchronous, [] { throw Exception(IsMainThread() ? "main" : "other"); }),
                  Exception, "main");
  });
  // The raiser is blocked until its event has run here. Without this call the join at the end of
  // the test would not return.
  EXPECT_TRUE(CheckSynchronize(kInfinite));
}

TEST(IntervalThread, CallsTheLatestHandlerOnlyWhileActive) {
  std::atomic<int> old_calls = 0, calls = 0;
  TScIntervalProcessor timer;
  // An interval of 0 keeps the timer idle while the handlers are swapped, so the first one must
  // not see a single call.
  timer.SetInterval(0);
  timer.SetOnTimer([&](auto&) { ++old_calls; });
  timer.SetOnTimer([&](TScIntervalProcessor& sender) {
    if (++calls == 3) sender.SetEnabled(false);
  });
  timer.SetInterval(1);
  ASSERT_TRUE(Eventually([&] { return !timer.Enabled(); }));
  // Leaves time for a stray fourth call to show itself.
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_EQ(calls, 3);
  EXPECT_EQ(old_calls, 0);

  timer.SetInterval(INT32_MAX);
  timer.SetEnabled(true);  // and destruction cuts the period short
}

TEST(IntervalThread, AHandlerMayDestroyItsTimerAndItsFailureIsReported) {
  std::atomic<int> reports = 0;
  SetApplicationExceptionHandler([&](auto) { ++reports; });
  auto timer = std::make_unique<TScIntervalProcessor>();
  timer->SetInterval(1);
  timer->SetOnTimer([&](auto&) {
    // Destroys the timer on its own thread, so its destructor cannot wait for that thread. The
    // exception comes after the timer is gone and must still be reported.
    timer.reset();
    throw Exception();
  });
  EXPECT_TRUE(Eventually([&] { return reports == 1; }));
  // The handler refers to the local `reports`, so it has to go before the test returns.
  SetApplicationExceptionHandler(nullptr);
}

}  // namespace
}  // namespace xelvantis::test
