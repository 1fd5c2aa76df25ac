#include "foundation/base/text/utf8_buffers.h"

#include <algorithm>
#include <bit>

#include "foundation/base/errors.h"
#include "foundation/base/messages.h"
#include "runtime/text/text.h"

namespace xelvantis {
namespace {

constexpr size_t kLongestSequence = 6;

}  // namespace

size_t UnicodeToUtf8(std::span<char> dest, std::u16string_view source) {
  if (!source.data()) return 0;
  const std::string text = ToUtf8(source);
  if (!dest.data()) return text.size() + 1;
  return TruncateUtf8(text, dest.size()).copy(dest.data(), dest.size()) + 1;
}

size_t UnicodeToUtf8Safe(std::span<char> dest, std::u16string_view source) {
  const std::string text = ToUtf8(source);
  if (!dest.data()) return text.size();
  size_t count = TruncateUtf8(text, dest.size()).copy(dest.data(), dest.size());
  if (count < text.size() && count < dest.size()) dest[count++] = '?';
  return count;
}

size_t Utf8ToUnicodeSafe(std::span<char16_t> dest, std::string_view source) {
  source.remove_suffix(GetIncompleteUtf8Tail(source));
  const std::u16string text = ToUtf16(source);
  if (!dest.data()) return text.size();
  return TruncateUtf16(text, dest.size()).copy(dest.data(), dest.size());
}

ptrdiff_t GetLastUtf8CharStart(std::string_view text) {
  for (size_t back = 1; back <= std::min(text.size(), kLongestSequence); ++back) {
    if (!IsUtf8Continuation(text[text.size() - back])) return std::ssize(text) - back;
  }
  return std::ssize(text) - 1;
}

size_t GetIncompleteUtf8Tail(std::string_view text) {
  if (text.empty()) return 0;
  const std::string_view last = text.substr(GetLastUtf8CharStart(text));
  const size_t announced = std::countl_one(static_cast<uint8_t>(last.front()));
  return std::min(announced, kLongestSequence) > last.size() ? last.size() : 0;
}

size_t NextCharIndex(std::string_view text, size_t index) {
  Require(index >= 1 && index <= text.size());
  std::string_view rest = text.substr(index - 1);
  TakeCodePoint(rest);
  return text.size() - rest.size() + 1;
}

char32_t ConvertToUtf32(std::string_view text, size_t index) {
  if (index < 1 || index > text.size()) {
    throw EArgumentOutOfRangeException(Format(kStringIndexOutOfRange, index, 1, text.size()));
  }
  return static_cast<uint8_t>(text[index - 1]);
}

}  // namespace xelvantis
