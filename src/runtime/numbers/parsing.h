#pragma once

#include <optional>
#include <string_view>

#include "runtime/errors/exception.h"
#include "runtime/text/text.h"

// Steps shared by the readers of numbers and dates. Each takes what it reads off the text.
namespace xelvantis {

inline bool SkipChar(std::string_view& text, char c) {
  if (!text.starts_with(c)) return false;
  text.remove_prefix(1);
  return true;
}

// Takes an optional sign; true for "-".
inline bool TakeSign(std::string_view& text) { return !SkipChar(text, '+') && SkipChar(text, '-'); }

inline std::string_view TakeDigits(std::string_view& text) {
  size_t count = 0;
  while (count < text.size() && IsDigit(text[count])) ++count;
  const std::string_view digits = text.substr(0, count);
  text.remove_prefix(count);
  return digits;
}

// The microseconds of a second's fraction; digits beyond the sixth are dropped.
inline uint32_t FractionToMicroseconds(std::string_view digits) {
  constexpr size_t kDigits = 6;
  uint32_t value = 0;
  for (size_t i = 0; i < kDigits; ++i)
    value = value * 10 + (i < digits.size() ? digits[i] - '0' : 0);
  return value;
}

// The value that a Try form gave, or EConvertError with the formatted message.
template <class T>
T OrRaise(const std::optional<T>& value, std::string_view message, const auto&... arguments) {
  if (!value) throw EConvertError(Format(message, arguments...));
  return *value;
}

}  // namespace xelvantis
