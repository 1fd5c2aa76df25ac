#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

namespace xelvantis {

// Lets one thread ask work on another to stop. The work polls the token, waits on it or registers
// a callback. Every operation may be called from any thread, callbacks included.
class TScCancellationToken {
 public:
  using TCallback = void (*)(void* data);

  TScCancellationToken() = default;
  // Releases any waiter.
  ~TScCancellationToken();

  bool CanBeCanceled() const { return true; }
  bool IsCancellationRequested() const { return canceled_; }
  // Throws OperationCanceledException once canceled; otherwise returns false.
  bool ThrowIfCancellationRequested() const;
  // Sleeps for `milliseconds` (or kInfinite), but throws as soon as the token is canceled.
  void WaitForCancellation(uint32_t milliseconds);

  // Has Cancel call `callback(data)`, once however often the pair is registered. On a token that
  // is already canceled, calls it at once.
  void Register(TCallback callback, void* data);
  // When this returns the callback is not running on another thread and will not be called, so
  // `data` may be destroyed. Hold no lock that the callback takes.
  void Unregister(TCallback callback, void* data);

  // Runs the callbacks in the order of registration, then throws an AggregateException of any
  // that failed. On a canceled token it does nothing.
  void Cancel();
  // Makes the token as new.
  void Reset();

 private:
  struct TRegistration {
    TCallback Callback;
    void* Data;

    bool operator==(const TRegistration&) const = default;
  };

  struct TCall {
    TRegistration Registration;
    std::thread::id Thread;

    bool operator==(const TCall&) const = default;
  };

  // Runs the next callback that is due, adding its failure to `errors`. False when none is due.
  bool RunNextCallback(std::vector<std::exception_ptr>& errors);

  std::mutex mutex_;
  std::condition_variable changed_;
  std::atomic<bool> canceled_ = false;
  uint64_t wake_ups_ = 0;
  int busy_threads_ = 0;  // Those in WaitForCancellation or Cancel, which the destructor awaits.
  std::vector<TRegistration> registrations_;
  std::vector<TRegistration> due_;
  std::vector<TCall> running_;
};

}  // namespace xelvantis
