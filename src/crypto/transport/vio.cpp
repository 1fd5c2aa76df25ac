#include "crypto/transport/vio.h"

#include <algorithm>
#include <chrono>
#include <thread>
#include <utility>

#include "crypto/transport/messages.h"
#include "crypto/transport/receive_thread.h"
#include "runtime/errors/not_overridden.h"
#include "runtime/scope_exit.h"

namespace xelvantis {
namespace {

constexpr std::size_t kReadBufferSize = 32768;
constexpr std::size_t kSmallRead = 2048;
constexpr int kWriteAttempts = 3;
constexpr std::chrono::milliseconds kWriteRetryPause{10};

}  // namespace

struct TCRVio::TCloseHook {
  std::recursive_mutex mutex;
  TVioEvent handler;
};

TCRVio::TBlockingCall::TBlockingCall(TCRVio& vio) : vio_(vio) {
  const std::lock_guard lock(vio_.mutex_);
  ++vio_.blocking_calls_;
}

TCRVio::TBlockingCall::~TBlockingCall() {
  const std::lock_guard lock(vio_.mutex_);
  if (--vio_.blocking_calls_ == 0) vio_.call_left_.notify_all();
}

TCRVio::TCRVio() : close_hook_(std::make_shared<TCloseHook>()) {}

TCRVio::~TCRVio() { CloseOnDestroy(); }

void TCRVio::SetTimeout(int seconds) {
  SetReceiveTimeout(seconds);
  SetConnectionTimeout(seconds);
}

bool TCRVio::TryConnect() {
  // The last connection's thread, were it still running, would close the new one.
  if (closed_) DiscardReceiveThread();
  closed_ = false;
  buffered_ = 0;
  return false;
}

void TCRVio::Close() {
  if (closed_.exchange(true)) {
    StopReceiveThread();
    return;
  }
  RunThenFinish(
      [this] {
        Shutdown();
        StopReceiveThread();
        CloseSocket();
      },
      [this] { FireOnClose(); });
}

void TCRVio::CloseOnDestroy() noexcept {
  try {
    Close();
  } catch (...) {
    // A destructor has nobody to tell.
  }
  DiscardReceiveThread();
  std::unique_lock lock(mutex_);
  call_left_.wait(lock, [&] { return blocking_calls_ == 0; });
}

std::size_t TCRVio::TakeBuffered(TByteSpan buffer) {
  const std::size_t count = std::min<std::size_t>(buffered_, buffer.size());
  if (count == 0) return 0;
  std::copy_n(read_buffer_.data() + read_position_, count, buffer.data());
  read_position_ += count;
  buffered_ -= count;
  return count;
}

TIoCount TCRVio::ReadAhead(TByteSpan buffer) {
  const TBlockingCall call(*this);
  if (const std::size_t count = TakeBuffered(buffer); count > 0 || buffer.empty()) {
    return static_cast<TIoCount>(count);
  }
  if (buffer.size() >= kReadBufferSize) return ReadNoWait(buffer);
  read_buffer_.resize(kReadBufferSize);
  const TIoCount count = ReadNoWait(read_buffer_);
  if (count < 1) return count;
  read_position_ = 0;
  buffered_ = count;
  return static_cast<TIoCount>(TakeBuffered(buffer));
}

std::size_t TCRVio::Read(TByteSpan buffer) {
  const TBlockingCall call(*this);
  std::size_t total = TakeBuffered(buffer);
  if (total < buffer.size() && buffer.size() - total < kSmallRead) {
    read_buffer_.resize(kReadBufferSize);
    const TIoCount count = ReadNoWait(read_buffer_);
    if (count < 1 && LastErrorCode() != 0) return total;
    read_position_ = 0;
    buffered_ = std::max<TIoCount>(count, 0);
    total += TakeBuffered(buffer.subspan(total));
  }
  while (total < buffer.size()) {
    const TIoCount count = ReadNoWait(buffer.subspan(total));
    if (count < 1) break;
    total += count;
  }
  return total;
}

std::size_t TCRVio::Write(TByteView data) {
  const TBlockingCall call(*this);
  std::size_t total = 0;
  for (int attempts = kWriteAttempts; total < data.size();) {
    if (const TIoCount count = WriteNoWait(data.subspan(total)); count > 0) {
      total += count;
      attempts = kWriteAttempts;
    } else if (LastErrorCode() != 0 || --attempts == 0) {
      break;
    } else {
      std::this_thread::sleep_for(kWriteRetryPause);
    }
  }
  return total;
}

bool TCRVio::WaitForData(int /*milliseconds*/) { RaiseFunctionNotOverridden("TCRVio.WaitForData"); }

void TCRVio::BeginRead(TByteSpan buffer, std::function<void()> callback) {
  const auto thread = NeedReceiveThread();
  if (thread && !thread->Arm(std::move(callback), buffer)) throw Exception(kVioError);
}

TIoCount TCRVio::EndRead() {
  const auto thread = ReceiveThread();
  const auto request = thread ? thread->Park() : std::nullopt;
  if (!request) throw Exception(kVioError);

  const TIoCount count = GetConnected() ? ReadNoWait(*request) : 0;
  if (count < 1) {
    const bool failed = !closed_ && !LastError().empty();
    thread->Terminate();
    if (failed) throw LastException();
  }
  return count;
}

void TCRVio::SetAsyncReceiveEnabled(bool enabled) {
  const bool was_enabled = async_receive_enabled_.exchange(enabled);
  if (enabled && was_enabled) return;
  const auto thread = enabled ? NeedReceiveThread() : ReceiveThread();
  if (!thread) {
    async_receive_enabled_ = false;
    return;
  }
  thread->Park();
  if (enabled) thread->Arm([this] { FireOnAsyncReceive(); }, {});
}

void TCRVio::SetOnAsyncReceive(TVioEvent handler) {
  const std::lock_guard lock(mutex_);
  on_async_receive_ = std::move(handler);
}

void TCRVio::FireOnAsyncReceive() {
  const TVioEvent handler = [&] {
    const std::lock_guard lock(mutex_);
    return on_async_receive_;
  }();
  if (handler) handler(*this);
}

void TCRVio::TerminateReceiveThread() {
  if (const auto thread = ReceiveThread()) thread->Terminate();
}

void TCRVio::WaitForEvent() {
  if (const auto thread = ReceiveThread(); thread && !thread->IsCurrent()) thread->Join();
}

std::shared_ptr<TAsyncReceiveThread> TCRVio::ReceiveThread() const {
  const std::lock_guard lock(mutex_);
  return receive_thread_;
}

std::shared_ptr<TAsyncReceiveThread> TCRVio::NeedReceiveThread() {
  const std::lock_guard lock(mutex_);
  if (closed_) return nullptr;
  if (!receive_thread_) receive_thread_ = TAsyncReceiveThread::Start(*this);
  return receive_thread_;
}

void TCRVio::StopReceiveThread() {
  TerminateReceiveThread();
  WaitForEvent();
}

void TCRVio::DiscardReceiveThread() {
  StopReceiveThread();
  if (const auto thread = ReceiveThread(); thread && thread->IsCurrent()) thread->Abandon();
  async_receive_enabled_ = false;
  const std::lock_guard lock(mutex_);
  receive_thread_.reset();
}

TVioEvent TCRVio::GetOnClose() const {
  const std::lock_guard lock(close_hook_->mutex);
  return close_hook_->handler;
}

void TCRVio::SetOnClose(TVioEvent handler) {
  const std::lock_guard lock(close_hook_->mutex);
  close_hook_->handler = std::move(handler);
}

void TCRVio::FireOnClose() {
  const auto hook = close_hook_;
  const std::lock_guard lock(hook->mutex);
  try {
    if (const TVioEvent handler = std::exchange(hook->handler, nullptr)) handler(*this);
  } catch (...) {
    // The transport is closed whatever its listener makes of that.
  }
}

std::string TCRVio::LastError() const {
  const std::lock_guard lock(mutex_);
  return last_error_;
}

int TCRVio::LastErrorCode() const {
  const std::lock_guard lock(mutex_);
  return last_error_code_;
}

SocketException TCRVio::LastException() const {
  const std::lock_guard lock(mutex_);
  return SocketException(last_error_, last_error_code_);
}

void TCRVio::SetLastError(std::string text, int code) {
  const std::lock_guard lock(mutex_);
  last_error_ = std::move(text);
  last_error_code_ = code;
}

}  // namespace xelvantis
