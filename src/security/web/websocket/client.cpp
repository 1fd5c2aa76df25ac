#include "security/web/websocket/client.h"

#include <algorithm>
#include <chrono>
#include <thread>
#include <utility>

#include "foundation/base/errors.h"
#include "runtime/scope_exit.h"
#include "runtime/threads/event.h"
#include "runtime/threads/process.h"
#include "security/web/http/messages.h"
#include "security/web/websocket/handshake.h"
#include "security/web/websocket/interval_thread.h"
#include "security/web/websocket/messages.h"
#include "security/web/websocket/session.h"

namespace xelvantis {
namespace {

constexpr int kLongestCloseWait = 30000;  // Milliseconds: the default read and write timeout.
constexpr std::chrono::milliseconds kCloseWaitStep{1};
constexpr std::chrono::microseconds kWatchBeforeSleep{100};
constexpr unsigned kTurnsPerClockReading = 64;

// Tells the processor that this is a wait, which lets its other thread run.
void Relax() {
#if defined(__x86_64__) || defined(__i386__)
  __builtin_ia32_pause();
#elif defined(__aarch64__)
  asm volatile("yield");
#endif
}

}  // namespace

TScWebSocketClient::TScWebSocketClient(std::string request_uri)
    : request_uri_(std::move(request_uri)) {}

TScWebSocketClient::~TScWebSocketClient() {
  {
    const std::lock_guard lock(mutex_);
    destroying_ = true;
  }
  Abort();
  // No thread starts any more, so the list can be read without the lock.
  for (const auto& thread : threads_) thread.wait();
  RemoveAsyncEventsOf(this);
}

void TScWebSocketClient::Assign(const TScWebSocketClient& source) {
  SetRequestUri(source.request_uri_);
  SetEventsCallMode(source.events_call_mode_);
  options_.Assign(source.options_);
  SetProxy(source.proxy_);
  SetSSLOptions(source.ssl_options_);
  heart_beat_options_.Assign(source.heart_beat_options_);
  watch_dog_options_.Assign(source.watch_dog_options_);
}

void TScWebSocketClient::ChangeOption(const std::function<void()>& change) {
  const std::lock_guard lock(mutex_);
  if (!IsClosed()) throw WebSocketException(kOptionWhileOpen);
  change();
}

void TScWebSocketClient::SetRequestUri(const std::string& value) {
  if (value != request_uri_) ChangeOption([&] { request_uri_ = value; });
}

void TScWebSocketClient::SetEventsCallMode(TScEventCallMode value) {
  if (value != events_call_mode_) ChangeOption([&] { events_call_mode_ = value; });
}

void TScWebSocketClient::SetProxy(const TScWebProxy& value) {
  if (&value != &proxy_) ChangeOption([&] { proxy_.Assign(value); });
}

void TScWebSocketClient::SetSSLOptions(const TScSSLClientOptions& value) {
  if (&value != &ssl_options_) ChangeOption([&] { ssl_options_ = value; });
}

TScWebSocketState TScWebSocketClient::State() const {
  const std::lock_guard lock(mutex_);
  return state_;
}

bool TScWebSocketClient::IsSecure() const {
  const TSessionPtr session = Session();
  return session && session->connection->GetIsSecure();
}

TScWebSocketCloseStatus TScWebSocketClient::CloseStatus() const {
  const std::lock_guard lock(mutex_);
  return CloseStatusFromCode(close_reason_.Code);
}

std::string TScWebSocketClient::CloseStatusDescription() const {
  const std::lock_guard lock(mutex_);
  return close_reason_.Description;
}

TScWebHeaderCollection TScWebSocketClient::ResponseHeaders() const {
  const std::lock_guard lock(mutex_);
  return response_headers_;
}

std::string TScWebSocketClient::SubProtocol() const {
  return ResponseHeaders().GetValueByKey(kSubProtocolHeader);
}

std::string TScWebSocketClient::NegotiatedExtensions() const {
  return ResponseHeaders().GetValueByKey(kExtensionsHeader);
}

TScWebSocketClient::TSessionPtr TScWebSocketClient::Session() const {
  const std::lock_guard lock(mutex_);
  return session_;
}

bool TScWebSocketClient::HasEnded(const TScWebSocketSession& session) const {
  const std::lock_guard lock(mutex_);
  return session.ended;
}

// The caller holds the lock. Only the destructor waits for a thread that is still running, so a
// handler may close and connect from any of them.
void TScWebSocketClient::StartThread(std::function<void()> work) {
  threads_.remove_if([](const auto& thread) {
    return thread.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
  });
  threads_.push_back(std::async(std::launch::async, std::move(work)));
}

// Waits for something that the receive thread brings about; see Deliver.
bool TScWebSocketClient::WaitUntil(TLock& lock, int milliseconds,
                                   const std::function<bool()>& ready) {
  ++blocked_callers_;
  changed_.notify_all();
  const TScopeExit leave([this] { --blocked_callers_; });
  return WaitUntilReady(changed_, lock, milliseconds < 0 ? kInfinite : milliseconds, ready);
}

// The receive thread answers a waiting caller within a round trip, which on a fast network is
// shorter than the time that it takes to put a thread to sleep and wake it. A caller that watches
// for a moment first hands that time back, and costs nothing while nobody waits. Held to one
// processor, it would only keep the receive thread from running.
bool TScWebSocketClient::AwaitChange(TLock& lock, int milliseconds) {
  if (milliseconds == 0 || !HasProcessorsToSpare()) return false;
  const uint64_t seen = changes_.load(std::memory_order_relaxed);
  lock.unlock();
  const auto deadline = std::chrono::steady_clock::now() + kWatchBeforeSleep;
  bool changed = false;
  for (unsigned turn = 1; !changed; ++turn) {
    changed = changes_.load(std::memory_order_acquire) != seen;
    Relax();
    if (turn % kTurnsPerClockReading == 0 && std::chrono::steady_clock::now() >= deadline) break;
  }
  lock.lock();
  return changed;
}

void TScWebSocketClient::Connect(TScCancellationToken* token) {
  Open(token, std::nullopt);
  if (AfterConnect) AfterConnect(*this);
}

void TScWebSocketClient::Connect(const std::string& request_uri, TScCancellationToken* token) {
  SetRequestUri(request_uri);
  Connect(token);
}

TScWebSocketClient::TSessionPtr TScWebSocketClient::Open(TScCancellationToken* token,
                                                         std::optional<uint64_t> watch) {
  const auto request = BeginConnecting(watch);
  try {
    if (BeforeConnect) BeforeConnect(*this);
    if (!watch) key_ = GenerateWebSocketKey();
    request->SetProxy(proxy_);
    request->SetSSLOptions(ssl_options_);
    PrepareUpgradeRequest(*request, options_, key_);
    const auto response = request->GetResponse(token);
    CheckUpgradeResponse(*response, options_, key_);
    return FinishConnecting(*response, watch.has_value());
  } catch (...) {
    const std::lock_guard lock(mutex_);
    upgrade_request_.reset();
    state_ = sAborted;
    changed_.notify_all();
    throw;
  }
}

std::shared_ptr<TScHttpWebRequest> TScWebSocketClient::BeginConnecting(
    std::optional<uint64_t> watch) {
  // The last connection may count as closed and still be winding up.
  for (;;) {
    TSessionPtr previous;
    {
      const std::lock_guard lock(mutex_);
      if (request_uri_.empty()) throw WebSocketException(kRequestUriEmpty);
      if (!IsClosed()) throw WebSocketException(kClientIsOpen);
      if (destroying_ || (watch && watch != watch_)) {
        throw OperationCanceledException(kRequestCanceled);
      }
      if (!session_ || session_->ended) {
        upgrade_request_ = std::make_shared<TScHttpWebRequest>(request_uri_);
        state_ = sConnecting;
        connecting_thread_ = std::this_thread::get_id();
        session_.reset();
        queue_ = {};
        close_reason_ = {};
        response_headers_.Clear();
        pending_error_ = nullptr;
        return upgrade_request_;
      }
      previous = session_;
    }
    Finish(*previous);
  }
}

TScWebSocketClient::TSessionPtr TScWebSocketClient::FinishConnecting(TScHttpWebResponse& response,
                                                                     bool reconnecting) {
  auto session = std::make_shared<TScWebSocketSession>();
  session->connection = TScHttpWebResponseHelper::TakeSecureConnection(response);

  const std::lock_guard lock(mutex_);
  if (destroying_ || !std::exchange(upgrade_request_, nullptr)) {
    throw OperationCanceledException(kRequestCanceled);
  }
  StartThread([this, session] { RunReceiveThread(*session); });
  if (!reconnecting) EndWatch();
  if (!reconnecting && (heart_beat_options_.Enabled() || watch_dog_options_.Enabled())) {
    StartThread(
        [thread = TScWSConnectionIntervalThread(*this, watch_), session] { thread.Run(session); });
    watched_ = true;
  }
  response_headers_ = response.Headers();
  session_ = session;
  state_ = sOpen;
  return session;
}

// The caller holds the lock.
void TScWebSocketClient::EndWatch() {
  ++watch_;
  watched_ = false;
  changed_.notify_all();
}

// Ends the interval thread and fails a running Connect. False when there was neither.
bool TScWebSocketClient::StopConnecting() {
  TLock lock(mutex_);
  const bool active = watched_ || state_ == sConnecting;
  EndWatch();
  if (const auto request = std::exchange(upgrade_request_, nullptr)) request->Abort();
  if (connecting_thread_ != std::this_thread::get_id()) {
    WaitUntil(lock, options_.TimeoutMilliseconds(), [this] { return state_ != sConnecting; });
  }
  return active;
}

void TScWebSocketClient::Close(TScWebSocketCloseStatus status, std::string_view description) {
  const bool was_connecting = StopConnecting();
  const TSessionPtr session = Session();
  if (!session) {
    if (!was_connecting) throw WebSocketException(kClientIsClosed);
    return;
  }

  try {
    SendClose(*session, {CloseStatusToCode(status), std::string(description)});
  } catch (...) {
    Finish(*session);
    throw;
  }
  {
    TLock lock(mutex_);
    const int timeout = options_.TimeoutMilliseconds();
    if (session->receive_thread == std::this_thread::get_id()) {
      if (timeout >= 0) session->close_deadline = GetTickCount() + timeout;
      return;
    }
    // A handler of the end itself would otherwise wait for its own return.
    if (session->finishing_thread == std::this_thread::get_id()) return;
    WaitUntil(lock, timeout, [&] { return session->finished; });
  }
  Finish(*session);
}

void TScWebSocketClient::Abort() {
  StopConnecting();
  TSessionPtr session;
  {
    const std::lock_guard lock(mutex_);
    session = session_;
    if (session) state_ = sAborted;
  }
  if (session) Finish(*session);
}

// Does nothing unless a close frame is still owed.
void TScWebSocketClient::SendClose(TScWebSocketSession& session,
                                   const TScWebSocketCloseReason& reason) {
  const std::lock_guard send_lock(session.send_mutex);
  {
    const std::lock_guard lock(mutex_);
    if (session.ended || !session.may_send || IsClosed()) return;
    close_reason_ = reason;
    if (state_ == sOpen) state_ = sCloseSent;
  }
  WriteFrames(session, reason.ToPayload(), ftClose, /*end_of_message=*/true);
}

// Gives up a connection that has failed. The watchdog goes on.
void TScWebSocketClient::Drop(TScWebSocketSession& session, TScWebSocketCloseStatus status) {
  const bool was_open = [&] {
    const std::lock_guard lock(mutex_);
    if (session.ended || state_ != sOpen) return false;
    state_ = sAborted;
    session.dropping = true;
    return true;
  }();
  // The peer is owed the close frame even while the application is sending: the frame under way
  // is finished first, and no other starts. A send stuck on a dead peer is waited for no longer
  // than the write timeout, or the default one where there is none. The lock is tried in steps:
  // a failure is rare, and the thread sanitizer does not follow a timed lock.
  const int timeout = options_.TimeoutMilliseconds();
  const auto deadline = std::chrono::steady_clock::now() +
                        std::chrono::milliseconds(timeout > 0 ? std::min(timeout, kLongestCloseWait)
                                                              : kLongestCloseWait);
  TLock sending(session.send_mutex, std::defer_lock);
  while (was_open && !sending.try_lock() && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(kCloseWaitStep);
  }
  if (sending.owns_lock()) {
    try {
      const TScWebSocketCloseReason reason{CloseStatusToCode(status), {}};
      WriteFrames(session, reason.ToPayload(), ftClose, /*end_of_message=*/true);
    } catch (const Exception&) {
      // The frame is a courtesy to a peer that may be gone.
    }
  }
  Finish(session);
}

// Closes the connection and, the first time, settles the state and announces the end.
void TScWebSocketClient::Finish(TScWebSocketSession& session) {
  {
    const std::lock_guard lock(mutex_);
    if (std::exchange(session.ended, true)) return;
    session.finishing_thread = std::this_thread::get_id();
    state_ = state_ == sCloseReceived || state_ == sClosed ? sClosed : sAborted;
    if (state_ == sAborted) close_reason_.Code = CloseStatusToCode(csAbnormalClosure);
    changed_.notify_all();
  }
  changes_.fetch_add(1, std::memory_order_release);
  session.connection->Close();
  Notify(AfterDisconnect);
  const std::lock_guard lock(mutex_);
  session.finished = true;
  changed_.notify_all();
}

void TScWebSocketClient::Send(TByteView data, TScWebSocketMessageType type, bool end_of_message) {
  if (type == mtClose) throw WebSocketException(kUseCloseMethod);
  SendFrames(Session(), data, type == mtText ? ftText : ftBinary, end_of_message);
}

void TScWebSocketClient::SendPing() { SendFrames(Session(), {}, ftPing); }

void TScWebSocketClient::SendPong(TByteView data) { SendFrames(Session(), data, ftPong); }

void TScWebSocketClient::Ping(TByteView data) {
  const TSessionPtr session = Session();
  const uint64_t pongs = [&] {
    const std::lock_guard lock(mutex_);
    return session ? session->pongs : 0;
  }();
  SendFrames(session, data, ftPing);
  TLock lock(mutex_);
  WaitUntil(lock, options_.TimeoutMilliseconds(),
            [&] { return session->pongs != pongs || session->ended; });
  if (session->pongs == pongs) throw WebSocketException(kPongTimeout);
}

void TScWebSocketClient::SendFrames(const TSessionPtr& session, TByteView data,
                                    TScWebSocketFrameType type, bool end_of_message) {
  if (!session || !TrySendFrames(*session, data, type, end_of_message)) {
    throw WebSocketException(kClientIsClosed);
  }
}

bool TScWebSocketClient::TrySendFrames(TScWebSocketSession& session, TByteView data,
                                       TScWebSocketFrameType type, bool end_of_message) {
  const std::lock_guard send_lock(session.send_mutex);
  if (!session.may_send) return false;
  {
    const std::lock_guard lock(mutex_);
    if (session.ended || session.dropping) return false;
  }
  WriteFrames(session, data, type, end_of_message);
  return true;
}

// The caller holds the send lock.
void TScWebSocketClient::WriteFrames(TScWebSocketSession& session, TByteView data,
                                     TScWebSocketFrameType type, bool end_of_message) {
  if (type == ftClose) session.may_send = false;
  const auto write = [&](TByteView frame) {
    try {
      session.connection->Write(frame);
    } catch (...) {
      // Nothing can follow half a frame.
      session.connection->Abort();
      throw;
    }
  };
  session.writer.SendFrames(data, type, end_of_message, options_.MaxFragmentSize, write);
}

// The caller holds the lock.
TScWebSocketClient::TSessionPtr TScWebSocketClient::SessionToReceiveFrom() const {
  if (!session_) throw WebSocketException(kClientIsClosed);
  if (OnMessage) throw WebSocketException(kReceiveWithOnMessage);
  return session_;
}

TScWebSocketReceiveResult TScWebSocketClient::Receive(TByteSpan buffer) {
  TLock lock(mutex_);
  const TSessionPtr session = SessionToReceiveFrom();
  const int limit = options_.TimeoutMilliseconds();
  if (queue_.FrameCount() == 0 && !session->ended) AwaitChange(lock, limit);
  if (!WaitUntil(lock, limit, [&] { return queue_.FrameCount() > 0 || session->ended; })) {
    return {};
  }
  if (queue_.FrameCount() == 0) throw WebSocketException(kNoMessageData);
  return queue_.Read(buffer);
}

TScWebSocketMessage TScWebSocketClient::ReceiveMessage(std::optional<int> milliseconds) {
  TLock lock(mutex_);
  const TSessionPtr session = SessionToReceiveFrom();
  const int limit = milliseconds.value_or(options_.TimeoutMilliseconds());
  bool watch = true;
  while (!queue_.HasMessage()) {
    // Watching lets the lock go, and the message may have come, the connection ended after it,
    // in the meantime: the queue is looked at again before the end is.
    if (watch && !session->ended) {
      watch = AwaitChange(lock, limit);
      continue;
    }
    watch = true;
    const size_t frames = queue_.FrameCount();
    if (session->ended ||
        !WaitUntil(lock, limit, [&] { return queue_.FrameCount() != frames || session->ended; })) {
      throw WebSocketException(kNoMessageData);
    }
  }
  return queue_.TakeMessage();
}

TScWebSocketMessageType TScWebSocketClient::ReceiveMessage(TStream& stream,
                                                           std::optional<int> milliseconds) {
  const TScWebSocketMessage message = ReceiveMessage(milliseconds);
  stream.WriteBuffer(message.Data);
  return message.MessageType;
}

}  // namespace xelvantis
