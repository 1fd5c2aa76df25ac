/*
 * Alternates between two phases for one client: KeepAlive pings while a session lasts, and
 * Reconnect replaces it once its end has been announced. Every pause goes through Wait, which
 * watches the client's state under its mutex and reports whether this thread's watch is still the
 * current one. A changed watch number is thus what stops the thread.
 */
#include "security/web/websocket/interval_thread.h"

#include <utility>

#include "crypto/random/system_random.h"
#include "runtime/threads/event.h"
#include "security/web/websocket/client.h"
#include "security/web/websocket/session.h"

namespace xelvantis {
namespace {

constexpr uint32_t kSecond = 1000;
constexpr uint32_t kMaxFirstDelay = 5000;
constexpr uint32_t kDelayStopsGrowing = 120000;

// The remainder is 0 to 4999, so the result is 1 to 5000 milliseconds. It is never 0, which would
// stay 0 when Reconnect grows it.
uint32_t RandomFirstDelay() {
  return Load<uint32_t>(RandomBytes(sizeof(uint32_t)).data()) % kMaxFirstDelay + 1;
}

}  // namespace

void TScWSConnectionIntervalThread::Run(TSessionPtr session) const {
  for (; session; session = Reconnect()) {
    KeepAlive(*session);
    // Waits for finished, not just ended, so that no new connection is tried before the end of the
    // old one has been announced.
    Wait(kInfinite, [&] { return session->finished; });
  }
  const std::lock_guard lock(client_.mutex_);
  // The client may have begun another watch by now, which this thread must not end.
  if (client_.watch_ == watch_) client_.EndWatch();
}

// True also when the time runs out: `ready` only cuts the wait short, and callers must check their
// condition themselves.
bool TScWSConnectionIntervalThread::Wait(uint32_t milliseconds,
                                         const std::function<bool()>& ready) const {
  std::unique_lock lock(client_.mutex_);
  WaitUntilReady(client_.changed_, lock, milliseconds,
                 [&] { return client_.watch_ != watch_ || ready(); });
  return client_.watch_ == watch_;
}

void TScWSConnectionIntervalThread::KeepAlive(TScWebSocketSession& session) const {
  const TScHeartBeatOptions& options = client_.heart_beat_options_;
  bool answered = true;
  uint64_t unanswered_since = 0;
  uint64_t pongs = 0;
  for (int seconds = 1; Wait(kSecond, [&] { return session.ended; }); ++seconds) {
    bool timed_out = false;
    {
      const std::lock_guard lock(client_.mutex_);
      if (session.ended || !options.Enabled()) return;
      // Any rise in the count since the last look answers all pings sent so far.
      if (std::exchange(pongs, session.pongs) != session.pongs) answered = true;
      // Whole seconds are compared, so a Timeout of 120 expires at 121000 ms, not at 120999. The
      // signed-aware comparison keeps a negative Timeout from turning into a huge unsigned one.
      timed_out = !answered && std::cmp_greater((GetTickCount() - unanswered_since) / kSecond,
                                                options.Timeout());
      if (!timed_out && seconds < options.Interval()) continue;
    }
    // Called only after the block above has released the client's lock.
    if (timed_out) return client_.Drop(session);

    // The clock starts at the first unanswered ping; later pings leave it alone, or they would
    // keep putting off the time-out.
    if (std::exchange(answered, false)) unanswered_since = GetTickCount();
    seconds = 0;
    client_.DoAsyncError(
        TScWebSocketClient::FailureOf([&] { client_.TrySendFrames(session, {}, ftPing); }));
  }
}

TScWSConnectionIntervalThread::TSessionPtr TScWSConnectionIntervalThread::Reconnect() const {
  int attempts = 0;
  int interval = 0;
  {
    const std::lock_guard lock(client_.mutex_);
    const TScWatchDogOptions& options = client_.watch_dog_options_;
    if (!options.Enabled()) return nullptr;
    attempts = options.Attempts();
    interval = options.Interval();
  }

  uint32_t delay = interval < 0 ? RandomFirstDelay() : SecondsToMilliseconds(interval);
  // The second wait lets a Connect of the application's own run its course.
  while (Wait(delay, [] { return false; }) &&
         Wait(kInfinite, [&] { return client_.state_ != sConnecting; })) {
    TSessionPtr session;
    std::exception_ptr error = TScWebSocketClient::FailureOf([&] {
      session = client_.Open(nullptr, watch_);
      if (client_.AfterConnect) client_.AfterConnect(client_);
    });
    if (!IsWatching()) break;
    client_.DoAsyncError(std::move(error));
    // The session is set before AfterConnect runs, so an exception from that handler is reported
    // but the connection is kept.
    if (session) return session;
    // With 3 attempts the third failure gives up; a start of 0 or less never gets here.
    if (attempts > 0 && --attempts == 0) {
      client_.Notify(client_.OnConnectFail);
      break;
    }
    // 1000 grows to 1500, then 2250. The limit is tested before growing, so 100000 still becomes
    // 150000 and stays there.
    if (interval < 0 && delay < kDelayStopsGrowing) delay += (delay + 1) / 2;
  }
  return nullptr;
}

bool TScWSConnectionIntervalThread::IsWatching() const {
  return Wait(0, [] { return true; });
}

}  // namespace xelvantis
