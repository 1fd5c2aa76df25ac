#pragma once

#include <atomic>
#include <memory>

#include "runtime/threads/process.h"

namespace xelvantis {

// A T of each process, made on its first use there. A forked child never touches the parent's copy:
// another thread of the parent may have been changing it at the fork, under a lock that nobody in
// the child would ever release. That copy stays in the child's memory as it was, and the child
// makes a fresh T, even where it has the id of the ancestor that made that copy. Any thread may
// call Get at any time.
template <class T>
class TPerProcess {
 public:
  TPerProcess() = default;
  TPerProcess(const TPerProcess&) = delete;
  TPerProcess& operator=(const TPerProcess&) = delete;
  ~TPerProcess() {
    const TSlot* slot = slot_.load(std::memory_order_acquire);
    if (slot != nullptr && slot->Owner == CurrentProcessMark()) delete slot;
  }

  T& Get() {
    const TProcessMark process = CurrentProcessMark();
    TSlot* slot = slot_.load(std::memory_order_acquire);
    while (slot == nullptr || slot->Owner != process) {
      auto fresh = std::make_unique<TSlot>(process, slot);
      if (slot_.compare_exchange_weak(slot, fresh.get(), std::memory_order_acq_rel,
                                      std::memory_order_acquire)) {
        return fresh.release()->Value;
      }
    }
    return slot->Value;
  }

 private:
  struct TSlot {
    TSlot(TProcessMark owner, const TSlot* inherited) : Owner(owner), Inherited(inherited) {}

    const TProcessMark Owner;
    // The parent's copy, never freed, for it may be half-changed; held so that it is not a leak.
    const TSlot* const Inherited;
    T Value;
  };

  std::atomic<TSlot*> slot_ = nullptr;
};

}  // namespace xelvantis
