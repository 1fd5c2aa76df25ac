/*
 * Times two sides of a row in alternation and prints the ratio of their best times. RunInPasses
 * sets the pass counters and repeats the group; Compare reads them to size its share of rounds,
 * and holds the best times by name until the last pass prints them. This state is shared without
 * locks, so use one thread.
 */
#include "harness.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <limits>
#include <map>
#include <string>

namespace xelvantis::bench {

namespace {
std::string row_filter;

int pass = 0;
// Outside RunInPasses these values make a lone Compare run all its rounds and print at once.
int passes = 1;

// Each side's best time so far of a row that later passes still run.
struct TBest {
  double Ours = std::numeric_limits<double>::infinity();
  double Peer = std::numeric_limits<double>::infinity();
};
std::map<std::string, TBest, std::less<>> bests;
}  // namespace

void TimeOnlyRowsHolding(std::string_view text) { row_filter = text; }

double Seconds(const std::function<void()>& work) {
  const auto start = std::chrono::steady_clock::now();
  work();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

bool FirstPass() { return pass == 0; }

bool LastPass() { return pass == passes - 1; }

void RunInPasses(const std::function<void()>& group) {
  bests.clear();
  passes = kPasses;
  for (pass = 0; pass < passes; ++pass) group();
  pass = 0;
  passes = 1;
}

void Compare(std::string_view name, double goal, const TRound& ours, const TRound& peer,
             int rounds) {
  if (name.find(row_filter) == std::string_view::npos) return;
  auto found = bests.find(name);
  if (found == bests.end()) found = bests.emplace(name, TBest{}).first;
  TBest& best = found->second;
  // The same share of the rounds in every pass.
  const int share = (rounds + passes - 1) / passes;
  // Rounded up: 7 rounds over 3 passes give 3 in each, 9 in all.
  for (int round = 0; round < share; ++round) {
    best.Ours = std::min(best.Ours, ours());
    best.Peer = std::min(best.Peer, peer());
  }
  if (!LastPass()) return;
  std::printf("%.*s ratio=%.2f goal=%.2f ours=%.3fms peer=%.3fms\n", static_cast<int>(name.size()),
              name.data(), best.Ours / best.Peer, goal, best.Ours * 1e3, best.Peer * 1e3);
  std::fflush(stdout);
  bests.erase(found);
}

}  // namespace xelvantis::bench
