#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "binding/connection/gds_connection.h"

namespace xelvantis {

// Waits for one group of events. One thread calls Run, and any may call Stop.
class TEventWatcher {
 public:
  // The most names that the client library takes in one request.
  static constexpr size_t kMaxNames = 15;

  using TReport = std::function<void(std::string_view name, int count)>;

  TEventWatcher(TGDSConnection& connection, std::vector<std::string> names, TReport report);
  TEventWatcher(const TEventWatcher&) = delete;
  TEventWatcher& operator=(const TEventWatcher&) = delete;
  ~TEventWatcher();

  // Reports events, with no lock held, until Stop. Throws what the report or the connection throws.
  void Run();
  // Withdraws the request and makes Run return, without waiting for it.
  void Stop() noexcept;

 private:
  struct TFreeBuffer {
    void operator()(uint8_t* buffer) const { Library->isc_free(buffer); }
    const TGDS* Library;
  };
  using TClientBuffer = std::unique_ptr<uint8_t, TFreeBuffer>;

  static void Notify(void* key, uint16_t length, const uint8_t* updated);
  void Queue();
  // How often each event has happened since the last time; empty once stopped.
  std::vector<uint32_t> WaitForCounts();

  TGDSConnection& connection_;
  const TGDS& gds_;
  TClientHandle database_;
  const std::vector<std::string> names_;
  const TReport report_;

  TClientBuffer event_buffer_;
  TClientBuffer result_buffer_;
  uint16_t buffer_length_ = 0;
  uintptr_t key_ = 0;
  ISC_LONG event_id_ = 0;
  bool queued_ = false;

  std::condition_variable wake_;
  bool notified_ = false;
  std::atomic<bool> stopped_ = false;
};

}  // namespace xelvantis
