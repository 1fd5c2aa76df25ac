#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/format/format.h"  // IWYU pragma: export
#include "runtime/text/bytes.h"
#include "runtime/text/unicode.h"  // IWYU pragma: export

// Plain text. Case here is ASCII case and no locale has a say; see unicode.h for other letters.
namespace xelvantis {

constexpr bool IsDigit(char32_t c) { return c >= '0' && c <= '9'; }
constexpr bool IsAsciiLetter(char32_t c) { return (c | 0x20) >= 'a' && (c | 0x20) <= 'z'; }
constexpr char UpperCase(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; }
constexpr char LowerCase(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; }

std::string UpperCase(std::string_view text);
std::string LowerCase(std::string_view text);

// Orders the upper-case forms byte by byte: -1, 0 or 1.
int CompareText(std::string_view a, std::string_view b);
bool SameText(std::string_view a, std::string_view b);
bool StartsText(std::string_view text, std::string_view prefix);
bool EndsText(std::string_view text, std::string_view suffix);
// The position of `part` in `text`, whatever its case, or npos.
size_t FindText(std::string_view text, std::string_view part, size_t from = 0);

// The part of `text` without the blanks and control characters at its ends; nothing is copied.
std::string_view Trim(std::string_view text);
std::string_view TrimLeft(std::string_view text);
std::string_view TrimRight(std::string_view text);
std::u16string_view Trim(std::u16string_view text);
std::u16string_view TrimLeft(std::u16string_view text);
std::u16string_view TrimRight(std::u16string_view text);

std::string PadLeft(std::string_view text, size_t width, char fill);
std::string ReplaceAll(std::string_view text, std::string_view from, std::string_view to);

// The pieces between separators, empty ones included. They borrow from `text`.
std::vector<std::string_view> Split(std::string_view text, char separator);
// The lines of `text`, each ended by CR, LF, CR LF or the end. They borrow from `text`.
std::vector<std::string_view> SplitLines(std::string_view text);
std::string Join(const std::vector<std::string>& pieces, std::string_view separator);

// `text` between quotes, with each quote inside it doubled.
std::string QuotedStr(std::string_view text, char quote = '\'');

// The value of a hexadecimal digit in either case, or -1.
constexpr int HexDigitValue(char32_t c) {
  if (IsDigit(c)) return static_cast<int>(c - '0');
  return (c | 0x20) >= 'a' && (c | 0x20) <= 'f' ? static_cast<int>((c | 0x20) - 'a' + 10) : -1;
}
constexpr std::optional<uint8_t> HexPairValue(char32_t high, char32_t low) {
  if (HexDigitValue(high) < 0 || HexDigitValue(low) < 0) return std::nullopt;
  return static_cast<uint8_t>(HexDigitValue(high) << 4 | HexDigitValue(low));
}
// The upper-case digit of the low four bits.
constexpr char HexDigit(unsigned value) { return "0123456789ABCDEF"[value & 0x0F]; }
// Upper-case digits, padded with zeros to at least `digits`.
std::string IntToHex(uint64_t value, size_t digits);
// Two upper-case digits for each byte.
std::string ToHex(TByteView bytes);
// Nothing unless `text` is an even number of hexadecimal digits.
std::optional<TBytes> TryFromHex(std::string_view text);

}  // namespace xelvantis
