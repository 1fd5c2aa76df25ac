/*
 * Text helpers that work on single bytes or units, without regard to locale. The case-blind
 * searches build on one another: FindText tries StartsText at each place, which uses SameText and
 * so CompareText. Trim, Split and SplitLines return views into the caller's text, which must
 * outlive them, while the functions that change or build text return new strings.
 */
#include "runtime/text/text.h"

#include <algorithm>
#include <charconv>

namespace xelvantis {
namespace {

template <class Char>
bool IsTrimmed(Char c) {
  // As a signed char, a byte from 0x80 up would be negative and so be trimmed, cutting into UTF-8
  // characters.
  return static_cast<std::make_unsigned_t<Char>>(c) <= ' ';
}

template <class View>
View WithoutLeadingBlanks(View text) {
  while (!text.empty() && IsTrimmed(text.front())) text.remove_prefix(1);
  return text;
}

template <class View>
View WithoutTrailingBlanks(View text) {
  while (!text.empty() && IsTrimmed(text.back())) text.remove_suffix(1);
  return text;
}

}  // namespace

std::string UpperCase(std::string_view text) {
  std::string result(text);
  for (char& c : result) c = UpperCase(c);
  return result;
}

std::string LowerCase(std::string_view text) {
  std::string result(text);
  for (char& c : result) c = LowerCase(c);
  return result;
}

int CompareText(std::string_view a, std::string_view b) {
  for (size_t i = 0; i < std::min(a.size(), b.size()); ++i) {
    // Unsigned, so that bytes from 0x80 up sort after ASCII.
    const uint8_t left = UpperCase(a[i]);
    const uint8_t right = UpperCase(b[i]);
    if (left != right) return left < right ? -1 : 1;
  }
  return (a.size() > b.size()) - (a.size() < b.size());
}

bool SameText(std::string_view a, std::string_view b) {
  // The length test comes first because it is cheap and settles most unequal pairs.
  return a.size() == b.size() && CompareText(a, b) == 0;
}

bool StartsText(std::string_view text, std::string_view prefix) {
  // substr stops at the end of a shorter text, and SameText then fails on the length.
  return SameText(text.substr(0, prefix.size()), prefix);
}

bool EndsText(std::string_view text, std::string_view suffix) {
  return text.size() >= suffix.size() && SameText(text.substr(text.size() - suffix.size()), suffix);
}

size_t FindText(std::string_view text, std::string_view part, size_t from) {
  // The end itself is tried, so an empty part is found even there; a start beyond the end finds
  // nothing.
  for (size_t at = from; at <= text.size(); ++at) {
    if (StartsText(text.substr(at), part)) return at;
  }
  return std::string_view::npos;
}

std::string_view Trim(std::string_view text) { return TrimLeft(TrimRight(text)); }
std::string_view TrimLeft(std::string_view text) { return WithoutLeadingBlanks(text); }
std::string_view TrimRight(std::string_view text) { return WithoutTrailingBlanks(text); }
std::u16string_view Trim(std::u16string_view text) { return TrimLeft(TrimRight(text)); }
std::u16string_view TrimLeft(std::u16string_view text) { return WithoutLeadingBlanks(text); }
std::u16string_view TrimRight(std::u16string_view text) { return WithoutTrailingBlanks(text); }

std::string PadLeft(std::string_view text, size_t width, char fill) {
  // Taking the minimum keeps the unsigned subtraction from wrapping when the text is already
  // wider, in which case it comes back whole.
  return std::string(width - std::min(width, text.size()), fill).append(text);
}

std::string ReplaceAll(std::string_view text, std::string_view from, std::string_view to) {
  std::string result;
  // An empty `from` would match at 0 for ever, so it leaves the text as it is. Replacements are
  // not searched again: "aaa" with "aa" to "b" gives "ba".
  for (size_t at; !from.empty() && (at = text.find(from)) != std::string_view::npos;) {
    result.append(text.substr(0, at)).append(to);
    text.remove_prefix(at + from.size());
  }
  return result.append(text);
}

std::vector<std::string_view> Split(std::string_view text, char separator) {
  std::vector<std::string_view> pieces;
  for (size_t at; (at = text.find(separator)) != std::string_view::npos;) {
    pieces.push_back(text.substr(0, at));
    text.remove_prefix(at + 1);
  }
  // The rest is a piece even when empty, so an empty text gives one piece and "a," gives two.
  pieces.push_back(text);
  return pieces;
}

std::vector<std::string_view> SplitLines(std::string_view text) {
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    lines.push_back(text.substr(0, text.find_first_of("\r\n")));
    text.remove_prefix(lines.back().size());
    // Takes CR, LF or CR LF as one break. A break at the end starts no further line: "a\r\n\nb\n"
    // gives "a", "" and "b".
    if (text.starts_with('\r')) text.remove_prefix(1);
    if (text.starts_with('\n')) text.remove_prefix(1);
  }
  return lines;
}

std::string Join(const std::vector<std::string>& pieces, std::string_view separator) {
  std::string result;
  for (const std::string& piece : pieces) {
    // Compares addresses, not contents, so a later piece equal to the first still gets its
    // separator.
    if (&piece != &pieces.front()) result += separator;
    result += piece;
  }
  return result;
}

std::string QuotedStr(std::string_view text, char quote) {
  // Quotes inside are doubled: it's becomes 'it''s'.
  return quote + ReplaceAll(text, {&quote, 1}, std::string(2, quote)) + quote;
}

std::string IntToHex(uint64_t value, size_t digits) {
  // Sixteen digits hold any 64-bit value. `digits` is only a minimum: 0x1F with 4 gives "001F",
  // and with 1 gives "1F".
  char buffer[16];
  const char* end = std::to_chars(buffer, std::end(buffer), value, 16).ptr;
  return PadLeft(UpperCase({buffer, end}), digits, '0');
}

std::string ToHex(TByteView bytes) {
  std::string text;
  text.reserve(2 * bytes.size());
  for (const uint8_t byte : bytes) {
    text += HexDigit(byte >> 4);
    text += HexDigit(byte);
  }
  return text;
}

std::optional<TBytes> TryFromHex(std::string_view text) {
  // An odd length is refused, while an empty text gives empty bytes rather than nothing.
  if (text.size() % 2 != 0) return std::nullopt;
  TBytes bytes(text.size() / 2);
  for (size_t i = 0; i < bytes.size(); ++i) {
    const auto byte = HexPairValue(text[2 * i], text[2 * i + 1]);
    if (!byte) return std::nullopt;
    bytes[i] = *byte;
  }
  return bytes;
}

}  // namespace xelvantis
