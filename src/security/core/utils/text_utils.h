#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "runtime/text/text.h"

namespace xelvantis {

// The parts between delimiters that are not empty; with `trim`, once tabs, line ends and blanks are
// stripped from their ends.
std::vector<std::string> SplitToStrings(std::string_view text, char delimiter, bool trim);

std::string RemoveSpaces(std::string_view text);

constexpr bool IsLatinLetter(char character) { return IsAsciiLetter(character); }

// Adds whichever of "<" and ">" is missing. Empty text stays empty.
std::string AddAngleBrackets(std::string_view text);

// Of text that starts with a double quote, the part up to the next one or the end; other text as it
// is.
std::string_view UnquoteText(std::string_view text);

// The first position at or after `start_pos` whose character is, or is not, one of `chars`.
// Positions count from 1, and 0 means none.
size_t FindFirstOf(std::string_view chars, std::string_view text, size_t start_pos = 1);
size_t FindFirstNotOf(std::string_view chars, std::string_view text, size_t start_pos = 1);

// Percent-encodes every byte but the unreserved characters of RFC 3986.
std::string UrlEncode(std::string_view text);

}  // namespace xelvantis
