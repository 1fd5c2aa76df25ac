#include "harness.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <limits>
#include <string>

namespace xelvantis::bench {

namespace {
std::string row_filter;
}  // namespace

void TimeOnlyRowsHolding(std::string_view text) { row_filter = text; }

double Seconds(const std::function<void()>& work) {
  const auto start = std::chrono::steady_clock::now();
  work();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void Compare(std::string_view name, double goal, const TRound& ours, const TRound& peer,
             int rounds) {
  if (name.find(row_filter) == std::string_view::npos) return;
  double best_ours = std::numeric_limits<double>::infinity();
  double best_peer = best_ours;
  for (int round = 0; round < rounds; ++round) {
    best_ours = std::min(best_ours, ours());
    best_peer = std::min(best_peer, peer());
  }
  std::printf("%.*s ratio=%.2f goal=%.2f ours=%.3fms peer=%.3fms\n", static_cast<int>(name.size()),
              name.data(), best_ours / best_peer, goal, best_ours * 1e3, best_peer * 1e3);
  std::fflush(stdout);
}

}  // namespace xelvantis::bench
