#pragma once

#include <bit>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "runtime/text/bytes.h"
#include "runtime/text/text.h"
#include "security/web/json/tag.h"

namespace xelvantis {

// These three look only at the enclosing double quotes and escape nothing.
constexpr bool IsQuoted(std::string_view text) {
  return text.size() > 1 && text.front() == '"' && text.back() == '"';
}
constexpr std::string_view UnquoteString(std::string_view text) {
  return IsQuoted(text) ? text.substr(1, text.size() - 2) : text;
}
std::string QuoteString(std::string_view text);

// The inside of a JSON string (RFC 8259, section 7) is written in pieces: the plain characters
// and well-formed UTF-8 that the text starts with, which go out as they stand, then the escape of
// the character after them, and so on. The slash is escaped too, and ill-formed UTF-8 becomes
// U+FFFD. This is the length of the first piece.
size_t PlainRun(std::string_view text);
// The longest escape that WriteEscape writes.
inline constexpr size_t kMaxEscapeSize = 6;  // \uXXXX
// Writes at `out` the escape of the character that `text` starts with, which is no plain one, and
// takes that character from `text`. Returns how many bytes it wrote.
size_t WriteEscape(char* out, std::string_view& text);

// The reverse. A lone surrogate becomes U+FFFD; an unknown escape stays as it is written.
std::string Unescape(std::string_view text);
// The same into `out`, whose room can so serve many texts.
void UnescapeInto(std::string& out, std::string_view text);

// A copy of the first `size` bytes of `room`, which holds at least kShortCopyRoom bytes, for a
// `size` of at most kShortCopyRoom: a string keeps as many in itself, so the copy takes them all at
// once, without a call or a branch on the size, and then keeps `size`.
constexpr size_t kShortCopyRoom = 15;
[[gnu::flatten]] inline std::string ShortCopy(const char* room, size_t size) {
  std::string copy(room, kShortCopyRoom);
  copy.resize(size);
  return copy;
}

// The offset of the first byte of `text` that is a control character or begins ill-formed UTF-8,
// or npos. JSON text is UTF-8, and a string escapes every control character (RFC 8259, sections 7
// and 8.1).
size_t FindUnreadable(std::string_view text);

// The offset from `at` on of the first quote, backslash, control character or byte that is not
// ASCII in `text`, or of a place fewer than eight bytes before its end, from which the caller goes
// on byte by byte: what a string may hold as it stands runs up to there.
size_t SkipPlainString(std::string_view text, size_t at);

// The high bit of each of eight bytes that is zero; exact up to the lowest such byte.
constexpr uint64_t ZeroBytes(uint64_t bytes) {
  constexpr uint64_t kEachByte = 0x0101010101010101;
  return (bytes - kEachByte) & ~bytes & (kEachByte * 0x80);
}

// The high bit of each of eight bytes that is no ASCII digit. Bytes are compared with digits by
// their halves, which adding 6 to the low one keeps from carrying into the next byte.
constexpr uint64_t NonDigits(uint64_t bytes) {
  constexpr uint64_t kEachByte = 0x0101010101010101;
  const uint64_t apart = bytes ^ (kEachByte * '0');  // a digit is 0 to 9 now
  const uint64_t above_nine =
      ((apart & (kEachByte * 0x0F)) + kEachByte * 0x06) & (kEachByte * 0x10);
  const uint64_t other = (apart & (kEachByte * 0xF0)) | (above_nine << 3);
  // The high bit of each byte that is not zero.
  return (((other & (kEachByte * 0x7F)) + kEachByte * 0x7F) | other) & (kEachByte * 0x80);
}

// The offset from `at` on of the first byte of `text` that is no ASCII digit, or its size.
[[gnu::always_inline]] inline size_t SkipDigits(std::string_view text, size_t at) {
  for (; at + sizeof(uint64_t) <= text.size(); at += sizeof(uint64_t)) {
    if (const uint64_t stops = NonDigits(Load<uint64_t>(&text[at]))) {
      return at + static_cast<size_t>(std::countr_zero(stops)) / 8;
    }
  }
  if (at >= text.size()) return at;
  if (text.size() >= sizeof(uint64_t)) {
    // The last eight bytes, shifted so that those before `at` fall out and zeros, which are no
    // digits, come in after the end.
    const size_t rest = text.size() - at;
    const uint64_t bytes =
        Load<uint64_t>(&text[text.size() - sizeof(uint64_t)]) >> (8 * (sizeof(uint64_t) - rest));
    return at + static_cast<size_t>(std::countr_zero(NonDigits(bytes))) / 8;
  }
  while (at < text.size() && IsDigit(text[at])) ++at;
  return at;
}

inline std::string JSONBytesToHex(TByteView bytes) { return ToHex(bytes); }

// Reads 24 hexadecimal digits, bare or as {"$oid": "..."}. Throws JSONException.
TJSONOid TextToObjectId(std::string_view text);

// The number that starts at `at` in `text`: where an optional sign, digits, an optional fraction
// and an optional exponent end, and the narrowest of jtInt32, jtInt64 and jtDouble that holds it.
// Nothing when a sign, a point or an exponent letter has no digits after it.
struct TJSONNumberSpan {
  size_t End;
  TCRJSONTag Kind;
};
std::optional<TJSONNumberSpan> ScanNumber(std::string_view text, size_t at);
// The same after the digits and the fraction, which end at `at`: where the number starts, where
// its digits start and where those before any point end.
struct TJSONNumberStart {
  size_t Start;
  size_t Digits;
  size_t IntegralEnd;
};
std::optional<TJSONNumberSpan> ScanNumberEnd(std::string_view text, TJSONNumberStart number,
                                             size_t at);

// The kind that ScanNumber gives a text that is all one number; nothing for any other text.
std::optional<TCRJSONTag> NumberKindOf(std::string_view text);
// Whether NumberKindOf gives `text` a kind, which this does not work out.
bool IsNumberText(std::string_view text);

}  // namespace xelvantis
