#pragma once

#include <string_view>

#include "foundation/base/memory/buffers.h"
#include "foundation/record/field_value.h"
#include "runtime/text/bytes.h"

// Text and bytes as records keep them.
namespace xelvantis {

// The characters of a text value in either width.
template <class Char>
std::basic_string_view<Char> TextOf(const TValueRef& value) {
  const auto* text = static_cast<const Char*>(value.Content());
  if (text == nullptr) return {};
  return {text, value.Len};
}

inline TByteView BytesOf(const TValueRef& value) { return AsBytes(TextOf<char>(value)); }

inline std::string_view TrimmedIf(bool trim, std::string_view text) {
  return trim ? TrimTrailingToString(text) : text;
}
inline std::u16string_view TrimmedIf(bool trim, std::u16string_view text) {
  return trim ? TrimTrailingToWideString(text) : text;
}

// Writes `text` and a zero character after it.
template <class Char>
void StoreTerminated(std::basic_string_view<Char> text, void* target) {
  CopyBytes(AsBytes(text), target);
  Store(static_cast<uint8_t*>(target) + text.size() * sizeof(Char), Char{});
}

}  // namespace xelvantis
