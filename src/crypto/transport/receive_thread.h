#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

#include "runtime/text/bytes.h"

namespace xelvantis {

class TCRVio;

// The thread on which a transport waits for data and calls back. It closes the transport when it
// ends. The running thread shares ownership of this object, so a callback may destroy the
// transport.
class TAsyncReceiveThread {
 public:
  static std::shared_ptr<TAsyncReceiveThread> Start(TCRVio& vio);

  // Has `callback` called whenever data is waiting, until Park. False when one is already set.
  bool Arm(std::function<void()> callback, TByteSpan request);

  // Removes the callback and waits for a call of it that runs on another thread. Returns the
  // request that came with it, or nothing when none was set.
  std::optional<TByteSpan> Park();

  void Terminate();
  bool IsCurrent() const { return id_ == std::this_thread::get_id(); }

  // Waits for the thread to end. Any number of threads may, but not this one.
  void Join();

  // For the thread itself, which cannot be waited for: it will not touch the transport again.
  void Abandon();

 private:
  void Run(TCRVio& vio);
  void Receive(TCRVio& vio);

  std::mutex mutex_;
  std::condition_variable changed_;
  std::function<void()> callback_;
  TByteSpan request_;
  std::uint64_t times_armed_ = 0;
  std::uint64_t calls_begun_ = 0;
  std::uint64_t calls_ended_ = 0;
  bool terminated_ = false;
  bool abandoned_ = false;
  bool ended_ = false;
  std::thread thread_;
  std::thread::id id_;
};

}  // namespace xelvantis
