#pragma once

// A switch that makes the stand-in's functions fail as the client library can, for the tests of
// error paths. Each function that takes a status vector asks it first; while no test has touched
// it, that costs one relaxed load.

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "library.h"

namespace standin {

using TStatus = intptr_t;  // ISC_STATUS, without Firebird's header

extern std::atomic<bool> faults_in_use;

enum class TFaultAction {
  kForward,         // the call goes on to Firebird
  kFail,            // the call answers the failure without reaching Firebird
  kForwardAndFail,  // the call reaches Firebird, then answers the failure
};

// What to do with this call of `function`; for the failures, `failure` receives the vector to
// answer with.
TFaultAction DecideFault(const char* function, TStatus* failure);

// Runs `call`, Firebird's function, unless a fault is set for it, and answers the status.
template <class Call>
TStatus Guarded(const char* function, TStatus* status, Call call) {
  if (!faults_in_use.load(std::memory_order_relaxed)) [[likely]] {
    return call();
  }
  constexpr size_t kStatusLength = 20;
  TStatus failure[kStatusLength];
  const TFaultAction action = DecideFault(function, failure);
  if (action == TFaultAction::kForward) return call();
  if (action == TFaultAction::kForwardAndFail) call();
  for (size_t i = 0; i < kStatusLength; ++i) status[i] = failure[i];
  return status[1];
}

}  // namespace standin

// The first statement of a function of the stand-in that translates its call.
#define STANDIN_FAULT(name, status)                                                 \
  if (standin::faults_in_use.load(std::memory_order_relaxed)) {                     \
    const auto forward = [] { return standin::TStatus{0}; };                        \
    if (const standin::TStatus failed = standin::Guarded(#name, status, forward)) { \
      return failed;                                                                \
    }                                                                               \
  }

// The control interface, which the tests look up by name:
//
// standin_fault_set(function, call, mode, status) makes `function` ("*" for any function) fail
// at its `call`th call from now on, 1 being the next, with the status vector `status` (ended by
// isc_arg_end; its strings are copied). Mode kFaultOnwards fails every call after that one too.
// Mode kFaultLost reports a lost connection instead of `status`, and from then on every call of
// every function reports it; those that release a handle still pass it to Firebird first. Rules
// add up; the first that matches a call decides. Answers 0, or -1 for a vector that does not
// begin with an error code or does not fit.
//
// standin_fault_reset() forgets every rule and the lost connection, and counts calls from 0.
// standin_fault_calls(function) answers the calls of `function` ("*" for all) counted since.
// standin_fault_fired(name, size) copies into `name`, ended by a zero byte and cut to `size`, the
// name of the function that the last failure fell on, or an empty text; it answers the name's
// whole length, so that a caller whose buffer was too small can ask again with a larger one.
enum : int { kFaultOnwards = 1, kFaultLost = 2 };
