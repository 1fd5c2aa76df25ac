#include "crypto/transport/receive_thread.h"

#include "crypto/transport/vio.h"

namespace xelvantis {

std::shared_ptr<TAsyncReceiveThread> TAsyncReceiveThread::Start(TCRVio& vio) {
  auto self = std::make_shared<TAsyncReceiveThread>();
  const std::lock_guard lock(self->mutex_);
  self->thread_ = std::thread([self, &vio] { self->Run(vio); });
  self->id_ = self->thread_.get_id();
  return self;
}

bool TAsyncReceiveThread::Arm(std::function<void()> callback, TByteSpan request) {
  const std::lock_guard lock(mutex_);
  if (callback_) return false;
  callback_ = std::move(callback);
  request_ = request;
  ++times_armed_;
  changed_.notify_all();
  return true;
}

std::optional<TByteSpan> TAsyncReceiveThread::Park() {
  std::unique_lock lock(mutex_);
  const auto request = callback_ ? std::optional(request_) : std::nullopt;
  callback_ = nullptr;
  if (!IsCurrent())
    changed_.wait(lock, [&, begun = calls_begun_] { return calls_ended_ >= begun; });
  return request;
}

void TAsyncReceiveThread::Terminate() {
  const std::lock_guard lock(mutex_);
  terminated_ = true;
  changed_.notify_all();
}

void TAsyncReceiveThread::Join() {
  std::unique_lock lock(mutex_);
  changed_.wait(lock, [&] { return ended_; });
  if (thread_.joinable()) thread_.join();
}

void TAsyncReceiveThread::Abandon() {
  const std::lock_guard lock(mutex_);
  terminated_ = abandoned_ = true;
  thread_.detach();
}

void TAsyncReceiveThread::Run(TCRVio& vio) {
  try {
    Receive(vio);
  } catch (...) {
    // Nobody here can be told; the owner learns of it through the close notification.
  }
  {
    const std::lock_guard lock(mutex_);
    calls_ended_ = calls_begun_;
    changed_.notify_all();
  }
  try {
    if (!abandoned_) vio.Close();
  } catch (...) {
  }
  const std::lock_guard lock(mutex_);
  callback_ = nullptr;
  ended_ = true;
  changed_.notify_all();
}

void TAsyncReceiveThread::Receive(TCRVio& vio) {
  for (;;) {
    std::uint64_t armed_as = 0;
    {
      std::unique_lock lock(mutex_);
      calls_ended_ = calls_begun_;
      changed_.notify_all();
      changed_.wait(lock, [&] { return terminated_ || callback_; });
      if (terminated_ || vio.IsClosed()) return;
      armed_as = times_armed_;
    }
    if (!vio.WaitForData(-1)) continue;

    std::function<void()> callback;
    {
      const std::lock_guard lock(mutex_);
      // Whoever parked and armed the thread meanwhile may have read the data, so look again.
      if (terminated_ || vio.IsClosed() || !callback_ || armed_as != times_armed_) continue;
      callback = callback_;
      ++calls_begun_;
    }
    callback();
  }
}

}  // namespace xelvantis
