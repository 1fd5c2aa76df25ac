#include "binding/services/event_watcher.h"

#include <algorithm>
#include <array>
#include <map>
#include <mutex>
#include <tuple>
#include <utility>

#include "runtime/text/text.h"
#include "runtime/threads/immortal.h"
#include "runtime/threads/per_process.h"

namespace xelvantis {
namespace {

// The client library may call back after a request has been withdrawn, so it is given a key into
// this table rather than an address.
struct TWatchers {
  // Held while queueing and cancelling. The callback may run meanwhile, and never takes it.
  TPerProcess<std::mutex> EventLock;
  // Guards the rest, and each watcher's buffers and wake-up.
  TPerProcess<std::mutex> BufferLock;
  std::map<uintptr_t, TEventWatcher*> ByKey;
  uintptr_t LastKey = 0;
};

TWatchers& Watchers() { return Immortal<TWatchers>(); }

}  // namespace

TEventWatcher::TEventWatcher(TGDSConnection& connection, std::vector<std::string> names,
                             TReport report)
    : connection_(connection),
      gds_(connection.GDS()),
      database_(connection.GetDatabaseHandle()),
      names_(std::move(names)),
      report_(std::move(report)) {
  std::array<std::string, kMaxNames> trimmed;
  std::array<const char*, kMaxNames> arguments{};
  for (size_t i = 0; i < names_.size(); ++i) {
    trimmed.at(i) = Trim(names_[i]);
    arguments[i] = trimmed[i].c_str();
  }
  uint8_t* events = nullptr;
  uint8_t* results = nullptr;
  const auto make_buffers = [&](auto... name) {
    return gds_.isc_event_block(&events, &results, static_cast<uint16_t>(names_.size()), name...);
  };
  buffer_length_ = static_cast<uint16_t>(std::apply(make_buffers, arguments));
  event_buffer_ = TClientBuffer(events, {&gds_});
  result_buffer_ = TClientBuffer(results, {&gds_});
  if (!event_buffer_ || !result_buffer_) throw std::bad_alloc();

  const std::lock_guard lock(Watchers().BufferLock.Get());
  key_ = ++Watchers().LastKey;
  Watchers().ByKey[key_] = this;
}

TEventWatcher::~TEventWatcher() {
  Stop();
  const std::lock_guard lock(Watchers().BufferLock.Get());
  Watchers().ByKey.erase(key_);
}

// The client library calls without a buffer when the connection dies. The counts then stay as
// they were, and the next request fails as any call on a lost connection does.
void TEventWatcher::Notify(void* key, uint16_t length, const uint8_t* updated) {
  const std::lock_guard lock(Watchers().BufferLock.Get());
  const auto found = Watchers().ByKey.find(reinterpret_cast<uintptr_t>(key));
  if (found == Watchers().ByKey.end()) return;
  TEventWatcher& watcher = *found->second;
  if (updated != nullptr) {
    CopyBytes({updated, std::min(length, watcher.buffer_length_)}, watcher.result_buffer_.get());
  }
  watcher.notified_ = true;
  watcher.wake_.notify_one();
}

void TEventWatcher::Run() {
  // The server answers the first request at once, with the counts that later ones start from.
  Queue();
  WaitForCounts();
  while (!stopped_) {
    Queue();
    const std::vector<uint32_t> counts = WaitForCounts();
    for (size_t i = 0; i < counts.size() && !stopped_; ++i) {
      const auto count = static_cast<int32_t>(counts[i]);
      if (count > 0) report_(names_[i], count);
    }
  }
}

void TEventWatcher::Queue() {
  TStatusVector status{};
  {
    const std::lock_guard lock(Watchers().EventLock.Get());
    if (stopped_) return;
    queued_ = gds_.isc_que_events(status.data(), &database_, &event_id_,
                                  static_cast<int16_t>(buffer_length_), event_buffer_.get(),
                                  &Notify, reinterpret_cast<void*>(key_)) == 0;
    if (queued_) return;
  }
  connection_.ProcessError(status.data(), /*raise_error=*/true);
}

std::vector<uint32_t> TEventWatcher::WaitForCounts() {
  std::unique_lock lock(Watchers().BufferLock.Get());
  wake_.wait(lock, [this] { return notified_ || stopped_; });
  if (stopped_) return {};
  notified_ = false;
  // The client library takes this for a status vector.
  std::vector<uint32_t> counts(sizeof(TStatusVector) / sizeof(uint32_t));
  gds_.isc_event_counts(counts.data(), static_cast<int16_t>(buffer_length_), event_buffer_.get(),
                        result_buffer_.get());
  counts.resize(names_.size());
  return counts;
}

void TEventWatcher::Stop() noexcept {
  {
    const std::lock_guard lock(Watchers().BufferLock.Get());
    stopped_ = true;
    wake_.notify_one();
  }
  const std::lock_guard lock(Watchers().EventLock.Get());
  if (!std::exchange(queued_, false) || !gds_.isc_cancel_events.IsLinked()) return;
  // A failure means that the request has been answered or the connection is gone.
  TStatusVector status{};
  gds_.isc_cancel_events(status.data(), &database_, &event_id_);
}

}  // namespace xelvantis
