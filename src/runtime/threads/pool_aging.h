#pragma once

#include <algorithm>
#include <array>
#include <cstdint>

namespace xelvantis {

// How the idle connections of a pool grow old. Each is stamped when it is put back; a periodic pass
// drops those left unused for eight passes, and about an eighth of the surplus. Not thread-safe.
class TPoolAging {
 public:
  struct TPass {
    int64_t LastStamp = 0;    // Stamps up to this one have not been used since the previous pass.
    int64_t OldestStamp = 0;  // Stamps up to this one have expired.
    int64_t ToClose = 0;      // The least number to drop.
    int64_t ToVisit = 0;
  };

  int64_t NextStamp() { return ++return_counter_; }

  TPass BeginPass(int64_t idle_count, int min_size) {
    const TPass pass{history_.front(), history_.back(),
                     std::max<int64_t>(0, (surplus_ + kPassesKept - 2) / kPassesKept), idle_count};
    std::shift_right(history_.begin(), history_.end(), 1);
    history_.front() = return_counter_;
    surplus_ = idle_count - min_size - pass.ToClose;
    return pass;
  }

 private:
  static constexpr int kPassesKept = 8;

  int64_t return_counter_ = 0;
  std::array<int64_t, kPassesKept> history_{};  // `return_counter_` at each pass, newest first.
  int64_t surplus_ = 0;  // Idle connections above the minimum after the last pass.
};

}  // namespace xelvantis
