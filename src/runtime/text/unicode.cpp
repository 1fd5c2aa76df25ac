/*
 * Decodes, checks, cuts and converts UTF-8 and UTF-16, and maps letter case beyond ASCII.
 * Conversion and case mapping share one loop: TakeCodePoint consumes a character from the front of
 * a view, and AppendCodePoint writes it to the result. The checks build no text and pass ASCII
 * eight bytes at a time. The case tables are made on first use and then shared by the process,
 * while TUtf8Validator keeps its own state from piece to piece.
 */
#include "runtime/text/unicode.h"

#include <locale.h>
#include <wctype.h>

#include "runtime/text/text.h"
#include "runtime/threads/first_use.h"

namespace xelvantis {
namespace {

constexpr char32_t kFirstSupplementary = 0x10000;

// The C library's case tables, taken without touching the process's locale. Null if it has none.
locale_t CaseTables() {
  // A failed newlocale leaves a null that counts as made, so it is not tried again.
  static constinit TFirstUse<locale_t> tables(
      [] { return newlocale(LC_CTYPE_MASK, "C.UTF-8", nullptr); });
  return tables.Get();
}

template <class To, class View>
To Transcode(View text) {
  To result;
  result.reserve(text.size());
  while (!text.empty()) {
    if (static_cast<char32_t>(text.front()) < 0x80) {
      result.push_back(static_cast<typename To::value_type>(text.front()));
      text.remove_prefix(1);
    } else {
      AppendCodePoint(result, TakeCodePoint(text).value_or(kReplacementCharacter));
    }
  }
  return result;
}

template <class Char>
std::basic_string<Char> MapCase(std::basic_string_view<Char> text, char32_t (*map)(char32_t)) {
  std::basic_string<Char> result;
  result.reserve(text.size());
  // Names and keywords are nearly always ASCII, which maps one unit to one unit.
  while (!text.empty() && static_cast<char32_t>(text.front()) < 0x80) {
    result.push_back(static_cast<Char>(map(text.front())));
    text.remove_prefix(1);
  }
  while (!text.empty()) {
    // TakeCodePoint moves the view on even when it fails, so the units from `start` to the new
    // front are just the ill-formed ones.
    const Char* start = text.data();
    if (const auto c = TakeCodePoint(text)) {
      AppendCodePoint(result, map(*c));
    } else {
      result.append(start, text.data());
    }
  }
  return result;
}

constexpr uint64_t kHighBits = 0x8080808080808080;  // Of eight bytes.
using utf8_ranges::HighestSecond;
using utf8_ranges::IsLeadByte;
using utf8_ranges::kFirstContinuation;
using utf8_ranges::kLastContinuation;
using utf8_ranges::LowestSecond;

constexpr size_t kSurrogateSize = 3;

// The surrogate that `text` starts with in three bytes, or 0.
char32_t SurrogateAt(std::string_view text) {
  if (text.size() < kSurrogateSize || text[0] != '\xED') return 0;
  if (!IsUtf8Continuation(text[1]) || !IsUtf8Continuation(text[2])) return 0;
  // ED 80 80 to ED 9F BF give 0xD000 to 0xD7FF, which are no surrogates, so callers must still
  // test the range.
  return 0xD000 | (text[1] & 0x3F) << 6 | (text[2] & 0x3F);
}

}  // namespace

std::optional<char32_t> TakeSurrogatePair(std::string_view& text) {
  const char32_t high = SurrogateAt(text);
  const char32_t low = IsHighSurrogate(high) ? SurrogateAt(text.substr(kSurrogateSize)) : 0;
  if (!IsLowSurrogate(low)) return std::nullopt;
  text.remove_prefix(2 * kSurrogateSize);
  // ED A0 BD ED B8 80 holds 0xD83D and 0xDE00: 0x10000 + (0x3D << 10 | 0x200) is U+1F600.
  return 0x10000 + ((high & 0x3FF) << 10 | (low & 0x3FF));
}

std::string JoinSurrogatePairs(std::string_view text) {
  std::string joined;
  joined.reserve(text.size());
  while (!text.empty()) {
    if (const std::optional<char32_t> character = TakeSurrogatePair(text)) {
      AppendCodePoint(joined, *character);
    } else {
      joined += text.front();
      text.remove_prefix(1);
    }
  }
  return joined;
}

std::optional<char32_t> TakeCodePoint(std::string_view& text) {
  const uint8_t lead = text.front();
  text.remove_prefix(1);
  if (lead < 0x80) return lead;
  if (!IsLeadByte(lead)) return std::nullopt;

  uint8_t low = LowestSecond(lead);
  uint8_t high = HighestSecond(lead);
  // E2 has three leading ones, so two bytes remain and the mask 0x0F keeps its low four bits. E2
  // 82 AC then builds 0x2, 0x82 and 0x20AC.
  int remaining = std::countl_one(lead) - 1;
  char32_t code_point = lead & (0x3F >> remaining);
  for (; remaining > 0; --remaining, low = kFirstContinuation, high = kLastContinuation) {
    if (text.empty()) return std::nullopt;
    const uint8_t byte = text.front();
    // The unfit byte stays in `text`, as it may begin the next character: E2 82 41 gives nothing,
    // then 'A'.
    if (byte < low || byte > high) return std::nullopt;
    code_point = code_point << 6 | (byte & 0x3F);
    text.remove_prefix(1);
  }
  return code_point;
}

std::optional<char32_t> TakeCodePoint(std::u16string_view& text) {
  const char32_t first = text.front();
  text.remove_prefix(1);
  if (IsLowSurrogate(first)) return std::nullopt;
  if (!IsHighSurrogate(first)) return first;
  if (text.empty() || !IsLowSurrogate(text.front())) return std::nullopt;
  const char32_t second = text.front();
  text.remove_prefix(1);
  return kFirstSupplementary + ((first & 0x3FF) << 10 | (second & 0x3FF));
}

void AppendCodePoint(std::string& text, char32_t code_point) {
  if (code_point < 0x80) return text.push_back(static_cast<char>(code_point));
  int remaining = code_point < 0x800 ? 1 : code_point < kFirstSupplementary ? 2 : 3;
  // The low byte of 0xFF80 >> remaining marks the length: C0, E0 or F0. U+20AC has two bytes
  // remaining, so it becomes E0 | 2, then 82 and AC.
  text.push_back(static_cast<char>(0xFF80 >> remaining | code_point >> 6 * remaining));
  while (remaining-- > 0) {
    text.push_back(static_cast<char>(0x80 | (code_point >> 6 * remaining & 0x3F)));
  }
}

void AppendCodePoint(std::u16string& text, char32_t code_point) {
  if (code_point < kFirstSupplementary) return text.push_back(static_cast<char16_t>(code_point));
  // U+1F600 less 0x10000 is 0xF600, whose top ten bits, 0x3D, give 0xD83D. The subtraction leaves
  // the low ten bits alone, so the next line skips it.
  text.push_back(static_cast<char16_t>(0xD800 | (code_point - kFirstSupplementary) >> 10));
  text.push_back(static_cast<char16_t>(0xDC00 | (code_point & 0x3FF)));
}

bool IsAscii(std::string_view text) {
  // Eight bytes at a time: a fetched row tests every text that it holds.
  uint64_t bits = 0;
  size_t at = 0;
  // A high bit set in one byte survives the OR, so a single test at the end serves, whatever the
  // byte order.
  for (; at + sizeof bits <= text.size(); at += sizeof bits) bits |= Load<uint64_t>(&text[at]);
  for (; at < text.size(); ++at) bits |= static_cast<uint8_t>(text[at]);
  return (bits & kHighBits) == 0;
}

bool IsValidUtf8(std::string_view text) {
  for (size_t at = 0; at < text.size();) {
    // Eight bytes at a time through ASCII, which most text is.
    if (at + sizeof(uint64_t) <= text.size() && (Load<uint64_t>(&text[at]) & kHighBits) == 0) {
      at += sizeof(uint64_t);
    } else if (static_cast<uint8_t>(text[at]) < 0x80) {
      ++at;
    } else if (const size_t size = Utf8SequenceSize(text.substr(at))) {
      at += size;
    } else {
      return false;
    }
  }
  return true;
}

bool TUtf8Validator::Feed(std::string_view text) {
  for (size_t at = 0; at < text.size() && !failed_;) {
    // Eight bytes at a time through ASCII, which most text is.
    if (pending_ == 0 && at + sizeof(uint64_t) <= text.size() &&
        (Load<uint64_t>(&text[at]) & kHighBits) == 0) {
      // Only between characters: with bytes pending, an ASCII byte is an error that this jump
      // would hide.
      at += sizeof(uint64_t);
      continue;
    }
    const uint8_t byte = text[at++];
    if (pending_ > 0) {
      failed_ = byte < low_ || byte > high_;
      low_ = kFirstContinuation;
      high_ = kLastContinuation;
      --pending_;
    } else if (byte >= 0x80) {
      // After a bad lead the values below mean nothing, but `failed_` ends the loop. If a piece
      // ends with E2 82, `pending_` stays 1 and the next piece must open with 80 to BF.
      failed_ = !IsLeadByte(byte);
      pending_ = std::countl_one(byte) - 1;
      low_ = LowestSecond(byte);
      high_ = HighestSecond(byte);
    }
  }
  return !failed_;
}

std::string_view TruncateUtf8(std::string_view text, size_t limit) {
  constexpr size_t kMostContinuations = 3;
  if (text.size() <= limit) return text;
  // The byte at limit - back is the first one cut off, and the cut splits nothing if it is no
  // continuation. For 61 E2 82 AC and limit 3, AC and 82 are passed and E2 leaves one byte.
  for (size_t back = 0; back <= kMostContinuations && back <= limit; ++back) {
    if (!IsUtf8Continuation(text[limit - back])) return text.substr(0, limit - back);
  }
  // Reached when the bytes stepped over cannot belong to one character, so there is none to keep
  // whole.
  return text.substr(0, limit);
}

std::u16string_view TruncateUtf16(std::u16string_view text, size_t limit) {
  // The bounds are tested before the indexing. A lone surrogate is no pair, so the cut stays at
  // `limit`.
  const bool splits_pair = limit > 0 && limit < text.size() && IsHighSurrogate(text[limit - 1]) &&
                           IsLowSurrogate(text[limit]);
  return text.substr(0, splits_pair ? limit - 1 : limit);
}

std::u16string ToUtf16(std::string_view text) { return Transcode<std::u16string>(text); }
std::string ToUtf8(std::u16string_view text) { return Transcode<std::string>(text); }

std::u16string LoadUtf16(TByteView bytes) {
  std::u16string text(bytes.size() / sizeof(char16_t), u'\0');
  CopyBytes(bytes.first(text.size() * sizeof(char16_t)), text.data());
  return text;
}

char32_t UnicodeUpperCase(char32_t c) {
  if (c < 0x80) return UpperCase(static_cast<char>(c));
  return CaseTables() ? towupper_l(c, CaseTables()) : c;
}

char32_t UnicodeLowerCase(char32_t c) {
  if (c < 0x80) return LowerCase(static_cast<char>(c));
  return CaseTables() ? towlower_l(c, CaseTables()) : c;
}

// The type of MapCase's `map` picks the char32_t overload, so this does not call itself.
std::string UnicodeUpperCase(std::string_view text) { return MapCase(text, UnicodeUpperCase); }
std::string UnicodeLowerCase(std::string_view text) { return MapCase(text, UnicodeLowerCase); }

std::u16string UnicodeUpperCase(std::u16string_view text) {
  return MapCase(text, UnicodeUpperCase);
}

std::u16string UnicodeLowerCase(std::u16string_view text) {
  return MapCase(text, UnicodeLowerCase);
}

}  // namespace xelvantis
