/*
 * Small helpers that split, trim, search, quote and percent-encode text. The two searches work in
 * positions that count from 1, which ToIndex and ToPosition convert to and from the zero-based
 * indexes of std::string_view. UnquoteText returns a view into the caller's text, which must
 * outlive it.
 */
#include "security/core/utils/text_utils.h"

#include <algorithm>

namespace xelvantis {
namespace {

constexpr size_t kNone = std::string_view::npos;

std::string_view TrimWhiteSpace(std::string_view text) {
  constexpr std::string_view kWhiteSpace = "\t\n\r ";
  const size_t first = text.find_first_not_of(kWhiteSpace);
  if (first == kNone) return {};
  return text.substr(first, text.find_last_not_of(kWhiteSpace) - first + 1);
}

// Positions 0 and 1 both give index 0, so the subtraction cannot wrap round.
size_t ToIndex(size_t position) { return std::max<size_t>(position, 1) - 1; }
size_t ToPosition(size_t index) { return index == kNone ? 0 : index + 1; }

}  // namespace

std::vector<std::string> SplitToStrings(std::string_view text, char delimiter, bool trim) {
  std::vector<std::string> parts;
  for (std::string_view part : Split(text, delimiter)) {
    // With trim, "a, ,b" gives a and b; without it, the blank between the commas is a part too.
    if (trim) part = TrimWhiteSpace(part);
    if (!part.empty()) parts.emplace_back(part);
  }
  return parts;
}

std::string RemoveSpaces(std::string_view text) { return ReplaceAll(text, " ", ""); }

std::string AddAngleBrackets(std::string_view text) {
  if (text.empty()) return {};
  return (text.starts_with('<') ? "" : "<") + std::string(text) + (text.ends_with('>') ? "" : ">");
}

std::string_view UnquoteText(std::string_view text) {
  if (!text.starts_with('"')) return text;
  text.remove_prefix(1);
  // Without a closing quote, find gives npos and substr takes all the rest.
  return text.substr(0, text.find('"'));
}

size_t FindFirstOf(std::string_view chars, std::string_view text, size_t start_pos) {
  return ToPosition(text.find_first_of(chars, ToIndex(start_pos)));
}

size_t FindFirstNotOf(std::string_view chars, std::string_view text, size_t start_pos) {
  return ToPosition(text.find_first_not_of(chars, ToIndex(start_pos)));
}

std::string UrlEncode(std::string_view text) {
  constexpr std::string_view kUnreservedMarks = "-._~";
  std::string encoded;
  for (const char character : text) {
    if (IsLatinLetter(character) || IsDigit(character) ||
        kUnreservedMarks.find(character) != kNone) {
      encoded += character;
    } else {
      // The cast keeps a byte above 127 from turning negative where char is signed. A blank
      // becomes %20.
      encoded += '%' + IntToHex(static_cast<uint8_t>(character), 2);
    }
  }
  return encoded;
}

}  // namespace xelvantis
