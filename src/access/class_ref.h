#pragma once

#include <memory>
#include <utility>

namespace xelvantis {

// A class used as a factory: calling it makes an instance. A driver answers the model's
// `Get...Class` functions with `return ClassOf<TMyCommand>;`.
template <class Base, class... Args>
using TClassRef = std::unique_ptr<Base> (*)(Args...);

template <class T>
struct TClassOf {
  template <class Base, class... Args>
  constexpr operator TClassRef<Base, Args...>() const {  // NOLINT(google-explicit-constructor)
    return [](Args... args) -> std::unique_ptr<Base> {
      return std::make_unique<T>(std::forward<Args>(args)...);
    };
  }
};

template <class T>
inline constexpr TClassOf<T> ClassOf{};

}  // namespace xelvantis
