#pragma once

#include <optional>
#include <type_traits>
#include <utility>

namespace xelvantis {

// The result of the last call of a function that depends on its argument alone, for a caller that
// repeats the argument: a command runs the same text again and again.
template <class Key, class Value>
class TLastCall {
  static_assert(std::is_nothrow_move_assignable_v<Key>);

 public:
  // The value for `argument`: the kept one when `argument` equals the last, else `compute()`,
  // which is then kept. A `compute` that throws, or a key that cannot be copied, keeps nothing.
  template <class Argument, class Compute>
  const Value& Get(const Argument& argument, Compute compute) {
    if (!value_ || !(key_ == argument)) {
      Key key(argument);
      value_.reset();
      value_.emplace(compute());
      key_ = std::move(key);
    }
    return *value_;
  }

 private:
  Key key_{};
  std::optional<Value> value_;
};

}  // namespace xelvantis
