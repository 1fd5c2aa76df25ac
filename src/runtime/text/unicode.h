#pragma once

#include <bit>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "runtime/text/bytes.h"

// UTF-8 (RFC 3629) and UTF-16 (RFC 2781), and letter case beyond ASCII.
namespace xelvantis {

inline constexpr char32_t kReplacementCharacter = 0xFFFD;

constexpr bool IsHighSurrogate(char32_t c) { return c >= 0xD800 && c <= 0xDBFF; }
constexpr bool IsLowSurrogate(char32_t c) { return c >= 0xDC00 && c <= 0xDFFF; }
constexpr bool IsUtf8Continuation(char c) { return (c & 0xC0) == 0x80; }

// Removes the first character from non-empty `text` and returns it. An ill-formed sequence gives
// nothing, and as much of it is removed as could have begun a character, at least one unit.
std::optional<char32_t> TakeCodePoint(std::string_view& text);
std::optional<char32_t> TakeCodePoint(std::u16string_view& text);
void AppendCodePoint(std::string& text, char32_t code_point);
// Removes a character beyond U+FFFF written as its two surrogates, three bytes each, as
// UNICODE_FSS has it, from the front of `text` and returns it; else leaves `text` and gives
// nothing.
std::optional<char32_t> TakeSurrogatePair(std::string_view& text);
// `text` with each such pair as the character's own four bytes, and all else as it is.
std::string JoinSurrogatePairs(std::string_view text);
void AppendCodePoint(std::u16string& text, char32_t code_point);

bool IsAscii(std::string_view text);
bool IsValidUtf8(std::string_view text);

namespace utf8_ranges {

inline constexpr uint8_t kFirstContinuation = 0x80;
inline constexpr uint8_t kLastContinuation = 0xBF;

constexpr bool IsLeadByte(uint8_t byte) { return byte >= 0xC2 && byte <= 0xF4; }

// The second byte's range shuts out overlong forms, surrogates and values above U+10FFFF.
constexpr uint8_t LowestSecond(uint8_t lead) {
  return lead == 0xE0 ? 0xA0 : lead == 0xF0 ? 0x90 : kFirstContinuation;
}
constexpr uint8_t HighestSecond(uint8_t lead) {
  return lead == 0xED ? 0x9F : lead == 0xF4 ? 0x8F : kLastContinuation;
}

}  // namespace utf8_ranges

// The bytes of the well-formed character beyond ASCII that `text` starts with, by the checks of
// TakeCodePoint; 0 when it starts with none.
inline size_t Utf8SequenceSize(std::string_view text) {
  using namespace utf8_ranges;
  if (text.empty() || !IsLeadByte(static_cast<uint8_t>(text[0]))) return 0;
  const auto lead = static_cast<uint8_t>(text[0]);
  const auto size = static_cast<size_t>(std::countl_one(lead));
  if (text.size() < size) return 0;
  const auto second = static_cast<uint8_t>(text[1]);
  if (second < LowestSecond(lead) || second > HighestSecond(lead)) return 0;
  for (size_t i = 2; i < size; ++i) {
    if (!IsUtf8Continuation(text[i])) return 0;
  }
  return size;
}

// Checks UTF-8 that comes in pieces, which may cut a character anywhere.
class TUtf8Validator {
 public:
  // False once the text so far cannot begin well-formed UTF-8, and from then on.
  bool Feed(std::string_view text);
  // Whether the text so far is well formed and ends with a whole character.
  bool AtBoundary() const { return !failed_ && pending_ == 0; }

 private:
  int pending_ = 0;  // Continuation bytes still to come.
  uint8_t low_ = 0;  // The range of the next one.
  uint8_t high_ = 0;
  bool failed_ = false;
};
// The longest start of `text`, of at most `limit` units, that does not split a character.
std::string_view TruncateUtf8(std::string_view text, size_t limit);
std::u16string_view TruncateUtf16(std::u16string_view text, size_t limit);

// Ill-formed sequences become U+FFFD.
std::u16string ToUtf16(std::string_view text);
std::string ToUtf8(std::u16string_view text);
// Little-endian code units at an address of any alignment; an odd last byte is left out.
std::u16string LoadUtf16(TByteView bytes);

// Unicode's one-to-one case mappings, the same in every locale. Ill-formed units are kept.
char32_t UnicodeUpperCase(char32_t c);
char32_t UnicodeLowerCase(char32_t c);
std::string UnicodeUpperCase(std::string_view text);
std::string UnicodeLowerCase(std::string_view text);
std::u16string UnicodeUpperCase(std::u16string_view text);
std::u16string UnicodeLowerCase(std::u16string_view text);

}  // namespace xelvantis
