#pragma once

#include <functional>
#include <string_view>

namespace xelvantis::bench {

// Does one round of the work and returns the seconds that count, so that set-up can stay outside.
using TRound = std::function<double()>;

// The seconds that `work` takes.
double Seconds(const std::function<void()>& work);

// Runs both sides in turn several times and prints the ratio of their best times:
// `NAME ratio=1.23 goal=1.50 ours=... peer=...`. Within RunInPasses each pass runs a share of the
// rounds, and the line, with each side's best of all passes, comes in the last pass.
void Compare(std::string_view name, double goal, const TRound& ours, const TRound& peer,
             int rounds = 7);

// The passes of RunInPasses.
constexpr int kPasses = 3;

// Calls `group`, which compares a bench's rows, once for each of kPasses passes, so that each
// row's rounds are spread over the whole run: a moment in which the machine runs slow then costs
// a row the rounds of one pass at most, not its figure. What `group` sets up it sets up each pass.
void RunInPasses(const std::function<void()>& group);

// Whether this is the first or the last pass of RunInPasses; outside it, the only pass is both.
bool FirstPass();
bool LastPass();

// Makes Compare skip the rows whose names do not hold `text`, as a bench's argument asks.
void TimeOnlyRowsHolding(std::string_view text);

// Keeps the compiler from dropping the computation of `value`.
template <class T>
void KeepAlive(const T& value) {
  asm volatile("" : : "r,m"(value) : "memory");
}

}  // namespace xelvantis::bench
