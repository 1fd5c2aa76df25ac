// The receive thread of TScWebSocketClient, and the delivery of its events.

#include <algorithm>
#include <utility>

#include "runtime/threads/event.h"
#include "runtime/threads/process.h"
#include "security/tls/threads/report.h"
#include "security/web/websocket/client.h"
#include "security/web/websocket/session.h"

namespace xelvantis {
namespace {

constexpr size_t kReceiveBlockSize = 65536;

// -1 without a deadline.
int MillisecondsUntil(std::optional<uint64_t> deadline) {
  return deadline ? static_cast<int>(*deadline - std::min(*deadline, GetTickCount())) : -1;
}

// What the close frame after a failure of the receive thread gives: a frame that broke the
// protocol says which status.
TScWebSocketCloseStatus CloseStatusOf(const std::exception_ptr& error) {
  try {
    if (error) std::rethrow_exception(error);
  } catch (const WebSocketProtocolException& breach) {
    return breach.Status;
  } catch (...) {
    // Anything else ends the connection with no status.
  }
  return csAbnormalClosure;
}

}  // namespace

void TScWebSocketClient::RunReceiveThread(TScWebSocketSession& session) {
  {
    const std::lock_guard lock(mutex_);
    session.receive_thread = std::this_thread::get_id();
  }
  std::exception_ptr error = FailureOf([&] { ReceiveFrames(session); });
  const TScWebSocketCloseStatus status = CloseStatusOf(error);
  // Closing on this side also fails the read, which is no news to anyone.
  if (!HasEnded(session)) DoAsyncError(std::move(error));
  Drop(session, status);
}

void TScWebSocketClient::ReceiveFrames(TScWebSocketSession& session) {
  TScSecureConnection& connection = *session.connection;
  TScWebSocketFrameReader reader(/*extension_agreed=*/!NegotiatedExtensions().empty());
  while (!HasEnded(session)) {
    if (auto frame = reader.ReadFrame()) {
      if (frame->Type == ftClose) return ProcessCloseFrame(session, std::move(*frame));
      if (frame->Type == ftPing || frame->Type == ftPong) {
        ProcessControlMessage(session, *frame);
      } else {
        ProcessDataFrame(session, std::move(*frame));
      }
      continue;
    }
    // Waiting first keeps the read time-out from ending a connection that is merely quiet.
    size_t count = 0;
    if (session.close_deadline) {
      const int limit = MillisecondsUntil(session.close_deadline);
      if (limit == 0 || !connection.WaitForData(limit)) return;
      count = connection.ReadSome(reader.Space(kReceiveBlockSize));
    } else {
      count = connection.WaitAndReadSome(reader.Space(kReceiveBlockSize));
    }
    if (count == 0) connection.RaiseLastError();
    reader.Commit(count);
  }
}

void TScWebSocketClient::ProcessDataFrame(TScWebSocketSession& session, TScWebSocketFrame frame) {
  if (frame.Type != ftContinue) {
    session.incoming_type = frame.Type == ftText     ? mtText
                            : frame.Type == ftBinary ? mtBinary
                                                     : mtClose;
  }
  TScWebSocketDataFrame data{std::move(frame.Payload), 0, session.incoming_type, frame.Fin};
  if (OnMessage) {
    return Deliver([this, data = std::move(data)] {
      if (OnMessage) OnMessage(*this, data.Data, data.MessageType, data.EndOfMessage);
    });
  }
  {
    const std::lock_guard lock(mutex_);
    if (session.ended) return;
    queue_.Push(std::move(data));
  }
  // Outside the lock, so that the waiter that wakes, or that watches, does not block on it at once.
  changes_.fetch_add(1, std::memory_order_release);
  changed_.notify_all();
}

void TScWebSocketClient::ProcessCloseFrame(TScWebSocketSession& session, TScWebSocketFrame frame) {
  const auto reason = TScWebSocketCloseReason::FromPayload(frame.Payload);
  {
    const std::lock_guard lock(mutex_);
    if (session.ended || state_ == sAborted) return;
    EndWatch();
    close_reason_ = reason;
    state_ = state_ == sCloseSent ? sClosed : sCloseReceived;
  }
  ProcessDataFrame(session, std::move(frame));
  try {
    SendClose(session, reason);
  } catch (const Exception&) {
    // The server need not wait for the answer.
  }
}

void TScWebSocketClient::ProcessControlMessage(TScWebSocketSession& session,
                                               const TScWebSocketFrame& frame) {
  const TScWebSocketControlMessageType type = frame.Type == ftPing ? cmtPing : cmtPong;
  if (type == cmtPong) {
    const std::lock_guard lock(mutex_);
    ++session.pongs;
    changed_.notify_all();
  }
  if (OnControlMessage) {
    Deliver([this, type] {
      if (OnControlMessage) OnControlMessage(*this, type);
    });
  }
  if (type == cmtPing) TrySendFrames(session, frame.Payload, ftPong);
}

// A synchronous event is queued like an asynchronous one and then waited for, but only while
// nobody waits for this thread in turn: that may be the main thread, which would never get to it.
void TScWebSocketClient::Deliver(std::function<void()> event) {
  const TScEventCallMode mode = events_call_mode_;
  if (destroying_) return;
  if (mode == ecDirectly || (mode == ecSynchronous && IsMainThread())) return event();

  const auto done = std::make_shared<bool>(mode == ecAsynchronous);
  auto run = [this, event = std::move(event), done] {
    RunAndReport(event);
    const std::lock_guard running(mutex_);
    *done = true;
    changed_.notify_all();
  };
  InitAsyncEventProcessor();
  TScAsyncEvent::Notify(std::make_unique<TScExecMethodAsyncEvent>(this, std::move(run)),
                        ecAsynchronous);
  TLock lock(mutex_);
  changed_.wait(lock, [&] { return *done || blocked_callers_ > 0 || destroying_; });
}

void TScWebSocketClient::Notify(const TNotifyEvent& event) {
  if (!event) return;
  RunAndReport([&] {
    Deliver([this, &event] {
      if (event) event(*this);
    });
  });
}

std::exception_ptr TScWebSocketClient::FailureOf(const std::function<void()>& work) {
  try {
    work();
    return nullptr;
  } catch (...) {
    return std::current_exception();
  }
}

void TScWebSocketClient::DoAsyncError(std::exception_ptr error) {
  if (!error || !OnAsyncError) return;
  {
    const std::lock_guard lock(mutex_);
    pending_error_ = std::move(error);
  }
  const auto call = [this] {
    const std::exception_ptr last = [this] {
      const std::lock_guard lock(mutex_);
      return std::exchange(pending_error_, nullptr);
    }();
    if (last && OnAsyncError) OnAsyncError(*this, last);
  };
  RunAndReport([&] { Deliver(call); });
}

}  // namespace xelvantis
