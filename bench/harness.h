#pragma once

#include <functional>
#include <string_view>

namespace xelvantis::bench {

// Does one round of the work and returns the seconds that count, so that set-up can stay outside.
using TRound = std::function<double()>;

// The seconds that `work` takes.
double Seconds(const std::function<void()>& work);

// Runs both sides in turn several times and prints the ratio of their best times:
// `NAME ratio=1.23 goal=1.50 ours=... peer=...`.
void Compare(std::string_view name, double goal, const TRound& ours, const TRound& peer,
             int rounds = 7);

// Makes Compare skip the rows whose names do not hold `text`, as a bench's argument asks.
void TimeOnlyRowsHolding(std::string_view text);

// Keeps the compiler from dropping the computation of `value`.
template <class T>
void KeepAlive(const T& value) {
  asm volatile("" : : "r,m"(value) : "memory");
}

}  // namespace xelvantis::bench
