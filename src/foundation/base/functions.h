#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/bytes.h"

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
// "Hour", "Day", "Month" and "True" for 1 to 4; otherwise "False".
std::string_view UnitCodeToText(uint8_t code);

// A divisor of `n`, not above `limit`, made of its factors 7, 5, 3 and 2, the largest first.
int FindDivisorBelow(int n, int limit);

// Bob Jenkins's lookup3 hash, seeded with four times the length. Not for security.
uint32_t HashLookup3(TByteView bytes, uint32_t initial_value);

}  // namespace xelvantis
