#pragma once

#include <bitset>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <algorithm>

#include "runtime/text/bytes.h"

namespace xelvantis {

// The position, counted from 1, of `part` in `text` at or after `offset`; 0 if absent or empty.
size_t PosEx(std::string_view part, std::string_view text, size_t offset = 1);
// The quoted text at the start of `text`, doubled quotes made single; other text as it is.
std::string DequoteStr(std::string_view text, char quote);

// The text before the first `delimiter`, or all of it. Extract also removes both from `text`.
std::string_view GetFirstWord(std::string_view text, std::string_view delimiter);
std::string_view ExtractFirstWord(std::string_view& text, std::string_view delimiter);
// The pieces between any of the characters `delimiters`, empty ones included; none for no text.
std::vector<std::string_view> SplitText(std::string_view text, std::string_view delimiters);
bool IsWholeNumber(std::string_view text);

// The first and the last `count` characters, or all of them.
inline std::string_view LeftPart(std::string_view text, size_t count) {
  return text.substr(0, count);
}
inline std::string_view RightPart(std::string_view text, size_t count) {
  return text.substr(text.size() - std::min(count, text.size()));
}

using TCharSet = std::bitset<256>;
inline bool CharInSet(char c, const TCharSet& set) { return set[static_cast<uint8_t>(c)]; }
// The terminator counts as a character of any text that is not empty.
inline bool CharInText(char c, std::string_view text) {
  return c == '\0' ? !text.empty() : text.find(c) != std::string_view::npos;
}

inline void FillString(std::string& text, char c, size_t count) { text.assign(count, c); }
inline void FillWideString(std::u16string& text, char16_t c, size_t count) {
  text.assign(count, c);
}

std::string TwoDigitText(int number);
// "Hour", "Day", "Month" and "True" for 1 to 4; otherwise "False".
std::string_view UnitCodeToText(uint8_t code);

// A divisor of `n`, not above `limit`, made of its factors 7, 5, 3 and 2, the largest first.
int FindDivisorBelow(int n, int limit);

// Bob Jenkins's lookup3 hash, seeded with four times the length. Not for security.
uint32_t HashLookup3(TByteView bytes, uint32_t initial_value);
inline uint32_t HashString(std::string_view text, uint32_t initial_value) {
  return HashLookup3(AsBytes(text), initial_value);
}
inline uint32_t HashWideString(std::u16string_view text, uint32_t initial_value) {
  return HashLookup3(AsBytes(text), initial_value);
}

}  // namespace xelvantis
