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

}  // namespace xelvantis
