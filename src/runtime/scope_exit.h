#pragma once

#include <utility>

namespace xelvantis {

// Runs an action, which must not throw, when the scope is left in any way.
template <class TAction>
class TScopeExit {
 public:
  explicit TScopeExit(TAction action) : action_(std::move(action)) {}
  TScopeExit(const TScopeExit&) = delete;
  TScopeExit& operator=(const TScopeExit&) = delete;
  ~TScopeExit() { action_(); }

 private:
  TAction action_;
};

// Runs `work`, then `finish`, also when `work` throws. Unlike TScopeExit, `finish` may throw, as an
// end of update that fires a change does: its failure is the one that the caller sees.
template <class TWork, class TFinish>
void RunThenFinish(TWork&& work, TFinish&& finish) {
  try {
    std::forward<TWork>(work)();
  } catch (...) {
    finish();
    throw;
  }
  finish();
}

}  // namespace xelvantis
