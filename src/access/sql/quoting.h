#pragma once

#include <string_view>

namespace xelvantis {

// The length of the quoted text that `text` starts with, in which a doubled `right` stands for
// one; 0 when it starts with none or the text is never closed.
constexpr size_t QuotedLength(std::string_view text, char left, char right) {
  if (!text.starts_with(left)) return 0;
  for (size_t pos = text.find(right, 1); pos != std::string_view::npos;
       pos = text.find(right, pos + 2)) {
    if (pos + 1 == text.size() || text[pos + 1] != right) return pos + 1;
  }
  return 0;
}

// Whether `text` is exactly one such quoted text.
constexpr bool IsQuotedWith(std::string_view text, char left, char right) {
  return !text.empty() && QuotedLength(text, left, right) == text.size();
}

}  // namespace xelvantis
