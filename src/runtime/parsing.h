#pragma once

#include <optional>
#include <string_view>

#include "runtime/exception.h"
#include "runtime/text.h"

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

// The value that a Try form gave, or EConvertError with the formatted message.
template <class T>
T OrRaise(const std::optional<T>& value, std::string_view message, const auto&... arguments) {
  if (!value) throw EConvertError(Format(message, arguments...));
  return *value;
}

}  // namespace xelvantis
