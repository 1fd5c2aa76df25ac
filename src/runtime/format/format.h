#pragma once

#include <concepts>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>

namespace xelvantis {

// One argument of Format. It borrows text, so it lives no longer than the call.
class TFormatArgument {
 public:
  struct TInteger {
    uint64_t Bits;  // Sign-extended.
    bool Negative;
    int Size;
  };

  template <std::integral T>
  TFormatArgument(T value)
      : Value(TInteger{static_cast<uint64_t>(value), value < T{}, sizeof(T)}) {}
  template <class T>
  requires std::is_enum_v<T> TFormatArgument(T value)
      : TFormatArgument(static_cast<std::underlying_type_t<T>>(value)) {}
  TFormatArgument(char value) : Value(value) {}
  TFormatArgument(double value) : Value(value) {}
  TFormatArgument(const char* value) : Value(std::string_view(value)) {}
  TFormatArgument(std::string_view value) : Value(value) {}
  TFormatArgument(const std::string& value) : Value(std::string_view(value)) {}
  TFormatArgument(const void* value) : TFormatArgument(reinterpret_cast<uintptr_t>(value)) {}

  std::variant<TInteger, char, double, std::string_view> Value;
};

std::string FormatArguments(std::string_view pattern,
                            std::initializer_list<TFormatArgument> arguments);

// Fills in the places "%[index:][-][width][.precision]type" of a message; "%%" is a percent sign.
// Types, in either case: s, d, u, x (upper-case digits), p and f. The precision is an integer's
// least number of digits, or a float's decimals; "*" takes it from the arguments. The argument's
// own type decides how it is read, and a place that has no argument stays as it is written.
template <class... Arguments>
std::string Format(std::string_view pattern, const Arguments&... arguments) {
  return FormatArguments(pattern, {TFormatArgument(arguments)...});
}

}  // namespace xelvantis
