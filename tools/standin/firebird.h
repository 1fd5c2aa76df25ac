#pragma once

// How the stand-in reaches Firebird's client library, and how it exports a function of its own.

// Declared visible, so that defining one of Firebird's functions exports it.
#pragma GCC visibility push(default)
#include <ibase.h>
#pragma GCC visibility pop

#include <tuple>
#include <type_traits>

// Firebird deprecates some of the functions that the stand-in has to present.
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"

#include "faults.h"
#include "library.h"

namespace standin {

template <class Function>
struct Signature;

template <class R, class... Arguments>
struct Signature<R(Arguments...)> {
  using Result = R;
  template <size_t kIndex>
  using Argument = std::tuple_element_t<kIndex, std::tuple<Arguments...>>;
};

// Whether a function answers a status vector that it takes first, and so can be failed.
template <class Function>
constexpr bool kTakesStatus = false;

template <class... Arguments>
constexpr bool kTakesStatus<ISC_STATUS(ISC_STATUS*, Arguments...)> = true;

// Calls `forward`, through the fault switch when `Function` takes a status vector first.
template <class Function, class Forward, class First>
auto Forwarded(const char* name, Forward forward, First first) {
  if constexpr (kTakesStatus<Function>) {
    return Guarded(name, first, forward);
  } else {
    return forward();
  }
}

}  // namespace standin

// Firebird's own function `name`, looked up once.
#define FIREBIRD(name)                                                                         \
  ([] {                                                                                        \
    static auto* function = reinterpret_cast<decltype(&name)>(standin::FirebirdSymbol(#name)); \
    return function;                                                                           \
  }())

// FORWARD(name, n) exports `name`, a function of n arguments that only calls Firebird's, unless
// the fault switch fails it.
#define FORWARD(name, count)                                                                       \
  standin::Signature<decltype(name)>::Result name(STANDIN_EACH_##count(STANDIN_PARAMETER, name)) { \
    const auto forward = [&] {                                                                     \
      return FIREBIRD(name)(STANDIN_EACH_##count(STANDIN_ARGUMENT, name));                         \
    };                                                                                             \
    return standin::Forwarded<decltype(name)>(#name, forward, argument0);                          \
  }

#define STANDIN_PARAMETER(name, i) standin::Signature<decltype(name)>::Argument<i> argument##i
#define STANDIN_ARGUMENT(name, i) argument##i
#define STANDIN_EACH_1(f, name) f(name, 0)
#define STANDIN_EACH_2(f, name) STANDIN_EACH_1(f, name), f(name, 1)
#define STANDIN_EACH_3(f, name) STANDIN_EACH_2(f, name), f(name, 2)
#define STANDIN_EACH_4(f, name) STANDIN_EACH_3(f, name), f(name, 3)
#define STANDIN_EACH_5(f, name) STANDIN_EACH_4(f, name), f(name, 4)
#define STANDIN_EACH_6(f, name) STANDIN_EACH_5(f, name), f(name, 5)
#define STANDIN_EACH_7(f, name) STANDIN_EACH_6(f, name), f(name, 6)
#define STANDIN_EACH_8(f, name) STANDIN_EACH_7(f, name), f(name, 7)
#define STANDIN_EACH_9(f, name) STANDIN_EACH_8(f, name), f(name, 8)
