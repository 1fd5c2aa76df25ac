#include "foundation/base/threads/cancellation_token.h"

#include <algorithm>

#include "foundation/base/errors.h"
#include "foundation/base/messages.h"
#include "runtime/threads/event.h"

namespace xelvantis {

TScCancellationToken::~TScCancellationToken() {
  std::unique_lock lock(mutex_);
  ++wake_ups_;
  changed_.notify_all();
  changed_.wait(lock, [this] { return busy_threads_ == 0; });
}

bool TScCancellationToken::ThrowIfCancellationRequested() const {
  if (canceled_) throw OperationCanceledException(kOperationCanceled);
  return false;
}

void TScCancellationToken::WaitForCancellation(uint32_t milliseconds) {
  std::unique_lock lock(mutex_);
  ThrowIfCancellationRequested();
  const uint64_t wake_ups = wake_ups_;
  ++busy_threads_;
  WaitUntilReady(changed_, lock, milliseconds, [&] { return wake_ups_ != wake_ups; });
  --busy_threads_;
  changed_.notify_all();
  ThrowIfCancellationRequested();
}

void TScCancellationToken::Register(TCallback callback, void* data) {
  if (!callback) return;
  {
    const std::lock_guard lock(mutex_);
    if (!canceled_) {
      const TRegistration registration{callback, data};
      if (std::count(registrations_.begin(), registrations_.end(), registration) == 0) {
        registrations_.push_back(registration);
      }
      return;
    }
  }
  callback(data);
}

void TScCancellationToken::Unregister(TCallback callback, void* data) {
  const TRegistration registration{callback, data};
  std::unique_lock lock(mutex_);
  std::erase(registrations_, registration);
  std::erase(due_, registration);
  changed_.wait(lock, [&] {
    return std::none_of(running_.begin(), running_.end(), [&](const TCall& call) {
      return call.Registration == registration && call.Thread != std::this_thread::get_id();
    });
  });
}

void TScCancellationToken::Cancel() {
  {
    const std::lock_guard lock(mutex_);
    if (canceled_) return;
    due_.insert(due_.end(), registrations_.begin(), registrations_.end());
    registrations_.clear();
    canceled_ = true;
    ++wake_ups_;
    ++busy_threads_;
    changed_.notify_all();
  }
  std::vector<std::exception_ptr> errors;
  while (RunNextCallback(errors)) {
  }
  {
    const std::lock_guard lock(mutex_);
    --busy_threads_;
    changed_.notify_all();
  }
  if (!errors.empty()) throw AggregateException(std::move(errors));
}

bool TScCancellationToken::RunNextCallback(std::vector<std::exception_ptr>& errors) {
  TCall call{{}, std::this_thread::get_id()};
  {
    const std::lock_guard lock(mutex_);
    if (due_.empty()) return false;
    call.Registration = due_.front();
    due_.erase(due_.begin());
    running_.push_back(call);
  }
  try {
    call.Registration.Callback(call.Registration.Data);
  } catch (...) {
    errors.push_back(CloneBasicException(std::current_exception()));
  }
  const std::lock_guard lock(mutex_);
  running_.erase(std::find(running_.begin(), running_.end(), call));
  changed_.notify_all();
  return true;
}

void TScCancellationToken::Reset() {
  const std::lock_guard lock(mutex_);
  canceled_ = false;
  registrations_.clear();
}

}  // namespace xelvantis
