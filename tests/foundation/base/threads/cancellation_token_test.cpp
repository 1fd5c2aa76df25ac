/*
 * Checks a cancellation token that runs registered callbacks when it is canceled and wakes threads
 * that wait on it. A registration is identified by the function and its data pointer together. The
 * later tests race a canceling thread against a waiting or unregistering one.
 */
#include "foundation/base/threads/cancellation_token.h"

#include <future>

#include "foundation/base/errors.h"
#include "runtime/threads/event.h"
#include "support/raises.h"

namespace xelvantis {
namespace {

void Count(void* counter) { ++*static_cast<int*>(counter); }
void Fail(void* message) { throw ArgumentException(*static_cast<std::string*>(message)); }

TEST(CancellationToken, RunsEachRegisteredCallbackOnce) {
  int kept = 0;
  int dropped = 0;
  TScCancellationToken token;
  token.Register(Count, &kept);
  // The same pair registered again is still one registration, so kept ends at 1.
  token.Register(Count, &kept);
  token.Register(Count, &dropped);
  token.Register(nullptr, nullptr);
  token.Unregister(Count, &dropped);
  token.Cancel();
  token.Cancel();
  EXPECT_EQ(kept, 1);
  EXPECT_EQ(dropped, 0);

  // On a token already canceled, the callback runs at once. After Reset it does not run again with
  // the next Cancel.
  token.Register(Count, &kept);
  EXPECT_EQ(kept, 2);
  token.Reset();
  EXPECT_FALSE(token.ThrowIfCancellationRequested());
  token.Cancel();
  EXPECT_EQ(kept, 2);
}

TEST(CancellationToken, GathersTheFailuresOfItsCallbacks) {
  std::string a = "a";
  std::string b = "b";
  int count = 0;
  TScCancellationToken token;
  token.Register(Fail, &a);
  token.Register(Count, &count);
  token.Register(Fail, &b);
  // A failing callback does not stop the others; the messages are gathered in order of
  // registration.
  EXPECT_RAISES(token.Cancel(), AggregateException, "a\r\nb");
  EXPECT_EQ(count, 1);
  EXPECT_TRUE(token.IsCancellationRequested());
}

TEST(CancellationToken, AWaitingThreadNeverMissesTheCancellation) {
  for (int round = 0; round < 200; ++round) {
    TScCancellationToken token;
    token.WaitForCancellation(0);
    // Cancel may come before or after the wait begins, and both must end in the exception. The
    // waiter uses the token by reference, so get() has to finish before the round ends.
    auto waiter = std::async(std::launch::async, [&] { token.WaitForCancellation(kInfinite); });
    token.Cancel();
    EXPECT_RAISES(waiter.get(), OperationCanceledException, "Operation canceled");
  }
}

TEST(CancellationToken, UnregisteringAwaitsACallbackOnAnotherThread) {
  struct TWork {
    static void Stop(void* data) {
      auto& work = *static_cast<TWork*>(data);
      // Unregistering from within the callback must not wait for that callback, or it would wait
      // for itself.
      work.Token.Unregister(Stop, data);
      work.Started.SetEvent();
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
      work.Stopped = true;
    }

    TScCancellationToken Token;
    TEvent Started;
    // A plain bool is enough only because Unregister in the test thread returns after the callback
    // has ended.
    bool Stopped = false;
  } work;
  work.Token.Register(TWork::Stop, &work);
  const std::jthread canceler([&] { work.Token.Cancel(); });
  work.Started.WaitFor();
  work.Token.Unregister(TWork::Stop, &work);
  EXPECT_TRUE(work.Stopped);
}

}  // namespace
}  // namespace xelvantis
