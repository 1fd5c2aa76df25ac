#pragma once

#include <chrono>
#include <functional>
#include <thread>

namespace xelvantis::test {

// Polls until `condition` holds; false when it never does. The limit only ends a hang, so it is
// far above what a loaded machine needs.
inline bool Eventually(const std::function<bool()>& condition,
                       std::chrono::seconds limit = std::chrono::seconds(60)) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (!condition()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return true;
}

}  // namespace xelvantis::test
