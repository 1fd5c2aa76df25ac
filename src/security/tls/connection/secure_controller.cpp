#include "security/tls/connection/secure_controller.h"

#include <algorithm>
#include <cerrno>

#include "runtime/threads/event.h"

namespace xelvantis {
namespace {

// So much of a Write is encrypted before it goes to the transport.
constexpr size_t kWriteSize = 4 * TRecordLayer::kMaxFragmentLength;
// How often a waiting writer looks whether it must drive the handshake itself.
constexpr uint32_t kHandshakePoll = 20;
constexpr int kReadTimeoutCode = 503;

// What is left of a time-out. A negative one, like kNoTimeout, never ends.
class TCountdown {
 public:
  explicit TCountdown(int milliseconds) : limit_(milliseconds) {}

  uint32_t Left() const {
    if (limit_ < 0 || limit_ == TScSecurityOptions::kNoTimeout) return kInfinite;
    return static_cast<uint32_t>(limit_ - std::min<uint64_t>(GetTickCount() - start_, limit_));
  }

 private:
  const int limit_;
  const uint64_t start_ = GetTickCount();
};

}  // namespace

TSecureController::TSecureController(const TScSecurityOptions& options,
                                     THandshakeLayerClass layer_class, TSecureChannel channel)
    : options_(options),
      channel_(std::move(channel)),
      records_(options_, layer_class),
      timeout_(options.Timeout),
      keep_open_(options.DisableCloseSocketOnShutdownAlert) {}

void TSecureController::Connect() {
  if (!channel_.OnSendData || !channel_.OnReceiveData) throw EScError(seInvalidInputArgs);
  try {
    if (options_.CipherSuites.empty()) throw EScError(seInvalidCipherAlgorithm);
    if (!options_.IsServer || !ReceivesInBackground()) RunHandshake();
  } catch (...) {
    Fail(CloneException());
  }
}

void TSecureController::RunHandshake() {
  const std::lock_guard lock(read_mutex_);
  records_.StartHandshake();
  Flush();
  while (!closed_ && records_.HandshakeActive()) Receive(kReadSize);
  if (failed_ || records_.HandshakeActive()) RaiseClosed();
}

void TSecureController::Reconnect(const TScSecurityOptions& options) {
  if (closed_) RaiseClosed();
  options_ = options;
  records_.Reset();
  receive_buffer_.Reopen();
  shut_down_ = false;
  paused_ = false;
  Connect();
}

void TSecureController::Receive(size_t count) {
  try {
    ProcessIncoming(channel_.OnReceiveData(incoming_.EnsureFree(count)));
  } catch (const SocketException& error) {
    if (error.ErrorCode() == ETIMEDOUT) throw;
    CloseWithError(CloneException());
  } catch (...) {
    CloseWithError(CloneException());
  }
}

bool TSecureController::ProcessIncoming(TIoCount count) noexcept {
  try {
    if (count < 1) {
      const bool between_records = incoming_.Unread().empty() && !records_.HandshakeActive();
      if (!between_records || !ReceivesInBackground()) throw EScError(seConnectionClosed);
      Close();
      return false;
    }
    incoming_.Commit(count);
    missing_ = records_.ProcessIncoming(incoming_, receive_buffer_);
    // Flushing for no reason could wait for a writer whose peer waits for us to read.
    const std::exception_ptr unsent = records_.TakeReplyPending() ? TryFlush() : nullptr;
    // A peer that has said close_notify need not stay for the answer.
    if (records_.ShutdownReceived()) {
      EndOfRecords();
      return false;
    }
    if (unsent) std::rethrow_exception(unsent);
    progressed_.notify_all();
    return !closed_;
  } catch (...) {
    if (records_.TakeReplyPending()) TryFlush();
    CloseWithError(CloneException());
    return false;
  }
}

void TSecureController::EndOfRecords() {
  if (!keep_open_) return Close();
  if (!incoming_.Unread().empty()) throw EScError(seDataSentAfterShutdown);
  receive_buffer_.Close();
  shut_down_ = true;
}

size_t TSecureController::Read(TByteSpan buffer) {
  if (buffer.empty()) return 0;
  for (;; AwaitData()) {
    const bool ended = Ended();
    if (const size_t count = receive_buffer_.Read(buffer)) {
      ReadOnIfRoom();
      return count;
    }
    if (!ended) continue;
    if (failed_) RaiseClosed();
    return 0;
  }
}

// The limit holds during a handshake too, or a peer that never answers a renegotiation could fill
// memory with data. The handshake's records that came before are read; those after it wait, like
// the data, until the application has read.
bool TSecureController::ReceiveBufferFull() const {
  return Available() > options_.ReceiveBufferLimit;
}

bool TSecureController::ReadOn() {
  const std::lock_guard lock(pause_mutex_);
  paused_ = ReceiveBufferFull();
  return !paused_;
}

// Decided under the same lock as the pause, so that a read between the two cannot be missed.
void TSecureController::ReadOnIfRoom() {
  {
    const std::lock_guard lock(pause_mutex_);
    if (!paused_ || ReceiveBufferFull()) return;
    paused_ = false;
  }
  if (Ended()) return;
  try {
    ResumeReceive();
  } catch (...) {
    CloseWithError(CloneException());
  }
}

void TSecureController::AwaitData() {
  if (ReceivesInCaller()) {
    const std::lock_guard lock(read_mutex_);
    if (Available() == 0 && !Ended()) Receive(missing_);
    return;
  }
  const int timeout = timeout_;
  if (receive_buffer_.WaitForData(1, TCountdown(timeout).Left()) == seConnectionTimeout) {
    throw SocketException(Format(scconsts::sreadingtimedout, timeout), kReadTimeoutCode);
  }
}

bool TSecureController::WaitForData(size_t count, int milliseconds) {
  return receive_buffer_.WaitForData(count, TCountdown(milliseconds).Left()) == seSuccess;
}

size_t TSecureController::Write(TByteView data) {
  if (const std::exception_ptr unsent = SendAll(data)) Fail(unsent);
  return data.size();
}

// Returns a failure of the transport, for the caller to close with once the lock is free.
std::exception_ptr TSecureController::SendAll(TByteView data) {
  const std::lock_guard lock(write_mutex_);
  do {
    if (closed_) RaiseClosed();
    const TByteView part = data.first(std::min(data.size(), kWriteSize));
    while (!records_.TrySendApplicationData(part)) AwaitHandshake();
    if (std::exception_ptr unsent = TryFlush()) return unsent;
    data = data.subspan(part.size());
  } while (!data.empty());
  return nullptr;
}

void TSecureController::AwaitHandshake() {
  const auto over = [&] { return Ended() || !records_.HandshakeActive(); };
  for (const TCountdown countdown(timeout_); !over();) {
    if (countdown.Left() == 0) throw EScError(seTimeoutSession);
    if (const std::unique_lock reading(read_mutex_, std::try_to_lock);
        reading && ReceivesInCaller() && !ReceiveBufferFull()) {
      if (!over()) DriveHandshake();
      continue;
    }
    std::unique_lock lock(state_mutex_);
    WaitUntilReady(progressed_, lock, std::min(countdown.Left(), kHandshakePoll), over);
  }
  if (Ended()) RaiseClosed();
}

void TSecureController::DriveHandshake() {
  try {
    Receive(missing_);
  } catch (const SocketException&) {
    throw EScError(seTimeoutSession);
  }
}

void TSecureController::Renegotiate() {
  RaisePendingError();
  if (Ended() || records_.HandshakeActive()) throw EScError(seInvalidOperation);
  records_.Renegotiate();
  Flush();
  ReadOnIfRoom();
}

void TSecureController::Shutdown() {
  RaisePendingError();
  if (closed_) return;
  if (records_.HandshakeActive()) throw EScError(seInvalidOperation);
  records_.Shutdown();
  Flush();
}

std::exception_ptr TSecureController::TryFlush() noexcept {
  try {
    records_.TakeReplyPending();
    if (!closed_) records_.Flush(channel_.OnSendData);
    return nullptr;
  } catch (...) {
    return CloneException();
  }
}

void TSecureController::Flush() {
  if (const std::exception_ptr unsent = TryFlush()) Fail(unsent);
}

void TSecureController::CloseWithError(std::exception_ptr error) noexcept {
  {
    const std::lock_guard lock(state_mutex_);
    if (closed_) return;
    failed_ = error != nullptr;
    closed_ = true;
    pending_error_ = std::move(error);
    progressed_.notify_all();
  }
  receive_buffer_.Close();
  try {
    if (channel_.OnClose) channel_.OnClose();
  } catch (...) {
    // The connection has ended whatever its owner makes of that.
  }
}

void TSecureController::Fail(const std::exception_ptr& error) {
  CloseWithError(error);
  RaisePendingError();
  std::rethrow_exception(error);
}

void TSecureController::RaisePendingError() {
  const std::lock_guard lock(state_mutex_);
  if (pending_error_) std::rethrow_exception(std::exchange(pending_error_, nullptr));
}

void TSecureController::RaiseClosed() {
  RaisePendingError();
  throw EScError(seConnectionClosed);
}

std::exception_ptr TSecureController::GetPendingError() const {
  const std::lock_guard lock(state_mutex_);
  return pending_error_;
}

TScCertificatePtr TSecureController::GetPeerCertificate() const {
  const auto session = GetSessionInfo();
  return session ? session->PeerCertificate : nullptr;
}

void TSecureController::SetOnAsyncReceive(TReceiveBuffer::TEvent handler) {
  receive_buffer_.SetOnReceive(std::move(handler));
}

void TSecureSocketController::Connect() {
  TSecureController::Connect();
  try {
    if (ReceivesInBackground() && !Ended()) BeginRead();
  } catch (...) {
    CloseWithError(CloneException());
    throw;
  }
}

void TSecureSocketController::BeginRead() {
  // The callback keeps the controller alive, since a handler may destroy the connection.
  vio_.BeginRead(incoming_.EnsureFree(kReadSize), [weak = weak_from_this()] {
    if (const auto self = weak.lock()) self->CompleteRead();
  });
}

void TSecureSocketController::CompleteRead() noexcept {
  try {
    if (ProcessIncoming(vio_.EndRead()) && ReadOn()) BeginRead();
  } catch (...) {
    CloseWithError(CloneException());
  }
}

bool TSecureSocketController::WaitForData(size_t count, int milliseconds) {
  const std::unique_lock reading(read_mutex_, std::try_to_lock);
  if (!reading || !ReceivesInCaller()) return TSecureController::WaitForData(count, milliseconds);

  // Nobody else is there to turn what arrives into data.
  for (const TCountdown countdown(milliseconds); Available() < count && !Ended();) {
    const uint32_t left = countdown.Left();
    if (!vio_.WaitForData(left == kInfinite ? -1 : static_cast<int>(left))) break;
    Receive(missing_);
  }
  return Available() >= count;
}

}  // namespace xelvantis
