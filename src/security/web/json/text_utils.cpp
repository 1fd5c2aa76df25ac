#include "security/web/json/text_utils.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cstring>
#ifdef __SSE2__
#include <emmintrin.h>
#endif
#include <utility>

#include "runtime/numbers/parsing.h"
#include "runtime/text/unicode.h"
#include "security/web/json/checks.h"

namespace xelvantis {
namespace {

// The characters that have a short escape, and their letters.
constexpr std::string_view kEscaped = "\"\\/\b\f\n\r\t";
constexpr std::string_view kEscapeLetters = "\"\\/bfnrt";

constexpr size_t kUnitEscapeSize = 6;  // \uXXXX

// The letter of each character's short escape, and 0 for those that have none.
constexpr auto kEscapeLetterOf = [] {
  std::array<char, 256> letters{};
  for (size_t i = 0; i < kEscaped.size(); ++i) {
    letters[static_cast<uint8_t>(kEscaped[i])] = kEscapeLetters[i];
  }
  return letters;
}();

}  // namespace

size_t WriteEscape(char* out, std::string_view& text) {
  if (const auto byte = static_cast<uint8_t>(text[0]); byte < 0x80) {
    // A quote, a backslash, a slash or a control character.
    text.remove_prefix(1);
    out[0] = '\\';
    if (const char letter = kEscapeLetterOf[byte]) {
      out[1] = letter;
      return 2;
    }
    const char unit[] = {'u', '0', '0', HexDigit(byte >> 4), HexDigit(byte)};
    std::copy(std::begin(unit), std::end(unit), out + 1);
    return kMaxEscapeSize;
  }
  const std::string_view rest = text;
  if (TakeCodePoint(text)) {
    // Well-formed UTF-8 is its own encoding.
    return static_cast<size_t>(std::copy(rest.data(), text.data(), out) - out);
  }
  constexpr std::string_view kReplacement = "\xEF\xBF\xBD";  // U+FFFD
  static_assert(kReplacement.size() <= kMaxEscapeSize);
  return static_cast<size_t>(std::copy(kReplacement.begin(), kReplacement.end(), out) - out);
}

namespace {

// The UTF-16 unit of the escape that `text` starts with.
std::optional<char16_t> UnitEscape(std::string_view text) {
  if (text.size() < kUnitEscapeSize || !text.starts_with("\\u")) return std::nullopt;
  const auto high = HexPairValue(text[2], text[3]);
  const auto low = HexPairValue(text[4], text[5]);
  if (!high || !low) return std::nullopt;
  return static_cast<char16_t>(*high << 8 | *low);
}

// The character of each short escape's letter, and 0 for other letters.
constexpr auto kUnescaped = [] {
  std::array<char, 256> unescaped{};
  for (size_t i = 0; i < kEscapeLetters.size(); ++i) {
    unescaped[static_cast<uint8_t>(kEscapeLetters[i])] = kEscaped[i];
  }
  return unescaped;
}();

// `text` starts with a backslash.
void TakeEscape(std::string& out, std::string_view& text) {
  if (text.size() >= 2 && text[1] != 'u') {
    if (const char unescaped = kUnescaped[static_cast<uint8_t>(text[1])]) {
      out += unescaped;
    } else {
      out.append(text.data(), 2);
    }
    text.remove_prefix(2);
    return;
  }
  std::u16string units;
  for (; const auto unit = UnitEscape(text); text.remove_prefix(kUnitEscapeSize)) units += *unit;
  if (!units.empty()) {
    out += ToUtf8(units);
    return;
  }
  const std::string_view escape = text.substr(0, 2);
  text.remove_prefix(escape.size());
  if (const size_t index = kEscapeLetters.find(escape.back()); index != kEscapeLetters.npos) {
    out += kEscaped[index];
  } else {
    out += escape;
  }
}

TCRJSONTag IntegerKindOf(std::string_view text) {
  SkipChar(text, '+');
  int64_t value = 0;
  if (std::from_chars(text.begin(), text.end(), value).ec != std::errc()) return jtDouble;
  return std::in_range<int32_t>(value) ? jtInt32 : jtInt64;
}

constexpr uint64_t kEachByte = 0x0101010101010101;

// Whether one of eight bytes is a control character or not ASCII.
constexpr bool HasUnusual(uint64_t bytes) {
  return (((bytes - kEachByte * 0x20) & ~bytes) | bytes) & (kEachByte * 0x80);
}

// The offset of the first byte of `text` that is a control character or begins ill-formed UTF-8,
// or npos. JSON text is UTF-8, and a string escapes every control character (RFC 8259, sections 7
// and 8.1).
}  // namespace

size_t FindUnreadable(std::string_view text) {
  for (size_t at = 0; at < text.size();) {
    if (at + sizeof(uint64_t) <= text.size() && !HasUnusual(Load<uint64_t>(&text[at]))) {
      at += sizeof(uint64_t);
      continue;
    }
    const auto byte = static_cast<uint8_t>(text[at]);
    if (byte < ' ') return at;
    if (byte < 0x80) {
      ++at;
      continue;
    }
    const size_t size = Utf8SequenceSize(text.substr(at));
    if (size == 0) return at;
    at += size;
  }
  return text.npos;
}

size_t SkipPlainString(std::string_view text, size_t at) {
#ifdef __SSE2__
  // Sixteen bytes at a time; compared as signed, those not ASCII are below the blank too.
  const __m128i quote = _mm_set1_epi8('"');
  const __m128i backslash = _mm_set1_epi8('\\');
  const __m128i blank = _mm_set1_epi8(' ');
  while (at + sizeof(__m128i) <= text.size()) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(&text[at]));
    const __m128i stops =
        _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(bytes, quote), _mm_cmpeq_epi8(bytes, backslash)),
                     _mm_cmplt_epi8(bytes, blank));
    if (const int mask = _mm_movemask_epi8(stops)) {
      return at + static_cast<size_t>(std::countr_zero(static_cast<unsigned>(mask)));
    }
    at += sizeof(__m128i);
  }
#endif
  // Eight bytes at a time.
  while (at + sizeof(uint64_t) <= text.size()) {
    const uint64_t bytes = Load<uint64_t>(&text[at]);
    const uint64_t stops = ZeroBytes(bytes ^ (kEachByte * '"')) |
                           ZeroBytes(bytes ^ (kEachByte * '\\')) |
                           (((bytes - kEachByte * 0x20) | bytes) & (kEachByte * 0x80));
    if (stops != 0) return at + static_cast<size_t>(std::countr_zero(stops)) / 8;
    at += sizeof(uint64_t);
  }
  return at;
}

std::string QuoteString(std::string_view text) {
  return IsQuoted(text) ? std::string(text) : '"' + std::string(text) + '"';
}

namespace {

// The high bit of each of eight bytes that is not a plain character; exact up to the lowest such
// byte.
constexpr uint64_t WordStops(uint64_t bytes) {
  return ZeroBytes(bytes ^ (kEachByte * '"')) | ZeroBytes(bytes ^ (kEachByte * '\\')) |
         ZeroBytes(bytes ^ (kEachByte * '/')) |
         (((bytes - kEachByte * 0x20) | bytes) & (kEachByte * 0x80));
}

#ifdef __SSE2__
// A bit for each of the sixteen bytes at `bytes` that is not a plain character.
unsigned BlockStops(const char* bytes) {
  // Compared as signed, the bytes that are not ASCII are below the blank too.
  const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes));
  const __m128i stops = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(block, _mm_set1_epi8('"')),
                                                  _mm_cmpeq_epi8(block, _mm_set1_epi8('\\'))),
                                     _mm_or_si128(_mm_cmpeq_epi8(block, _mm_set1_epi8('/')),
                                                  _mm_cmplt_epi8(block, _mm_set1_epi8(' '))));
  return static_cast<unsigned>(_mm_movemask_epi8(stops));
}
#endif

// The count of plain characters at `at`, from one look at the bytes from there, and where fewer
// remain, one more at the last bytes of `text`, which overlap what the first saw: a short tail
// is not taken byte by byte. 0 only when the character at `at` is not plain.
size_t PlainPrefix(std::string_view text, size_t at) {
  const size_t rest = text.size() - at;
  const char* const end = text.data() + text.size();
#ifdef __SSE2__
  if (rest >= sizeof(__m128i)) {
    return static_cast<size_t>(std::countr_zero(BlockStops(&text[at]) | 1U << 16));
  }
  if (text.size() >= sizeof(__m128i)) {
    // The bytes of the last block before `at` fall out, and are plain or passed already.
    const unsigned stops = BlockStops(end - sizeof(__m128i)) >> (sizeof(__m128i) - rest);
    return static_cast<size_t>(std::countr_zero(stops | 1U << rest));
  }
#endif
  // The stop that the look at the last bytes finds lies `rest - 8` bytes further on than its
  // place in the eight that it makes.
  if (rest >= sizeof(uint64_t)) {
    if (const uint64_t first = WordStops(Load<uint64_t>(&text[at]))) {
      return static_cast<size_t>(std::countr_zero(first)) / 8;
    }
    const uint64_t last = WordStops(Load<uint64_t>(end - sizeof(uint64_t)));
    return last ? rest - sizeof(uint64_t) + static_cast<size_t>(std::countr_zero(last)) / 8 : rest;
  }
  if (rest >= sizeof(uint32_t)) {
    // The first four bytes and the last four, as eight.
    const uint64_t stops = WordStops(Load<uint32_t>(&text[at]) |
                                     uint64_t{Load<uint32_t>(end - sizeof(uint32_t))} << 32);
    if (stops == 0) return rest;
    const size_t index = static_cast<size_t>(std::countr_zero(stops)) / 8;
    return index < sizeof(uint32_t) ? index : rest - sizeof(uint64_t) + index;
  }
  if (rest == 0) return 0;
  // The first, the middle and the last byte, which are all there are, and plain ones after them.
  const uint64_t bytes = static_cast<uint8_t>(text[at]) |
                         uint64_t{static_cast<uint8_t>(text[at + rest / 2])} << 8 |
                         uint64_t{static_cast<uint8_t>(end[-1])} << 16 | (kEachByte * 'a') << 24;
  const uint64_t stops = WordStops(bytes);
  if (stops == 0) return rest;
  switch (std::countr_zero(stops) / 8) {
    case 0: return 0;
    case 1: return rest / 2;
    default: return rest - 1;
  }
}

}  // namespace

size_t PlainRun(std::string_view text) {
  size_t run = 0;
  while (run < text.size()) {
    if (const size_t plain = PlainPrefix(text, run)) {
      run += plain;
      continue;
    }
    const size_t size =
        static_cast<uint8_t>(text[run]) >= 0x80 ? Utf8SequenceSize(text.substr(run)) : 0;
    if (size == 0) break;
    run += size;
  }
  return run;
}

std::string Unescape(std::string_view text) {
  std::string out;
  UnescapeInto(out, text);
  return out;
}

void UnescapeInto(std::string& out, std::string_view text) {
  out.clear();
  const char* from = text.data();
  const char* const end = from + text.size();
  // An empty view may hold no pointer, which memchr must not be given.
  const auto* slash =
      text.empty() ? nullptr : static_cast<const char*>(std::memchr(from, '\\', text.size()));
  if (slash == nullptr) {
    out = text;
    return;
  }
  // No escape is shorter than what it stands for, so the text is room enough.
  out.resize(text.size());
  char* to = out.data();
  for (;;) {
    to = std::copy(from, slash, to);
    from = slash;
    if (end - from >= 2 && from[1] != 'u') {
      if (const char unescaped = kUnescaped[static_cast<uint8_t>(from[1])]) {
        *to++ = unescaped;
      } else {
        to = std::copy(from, from + 2, to);
      }
      from += 2;
    } else {
      std::string piece;
      std::string_view rest(from, static_cast<size_t>(end - from));
      TakeEscape(piece, rest);
      to = std::copy(piece.begin(), piece.end(), to);
      from = rest.data();
    }
    slash = static_cast<const char*>(std::memchr(from, '\\', static_cast<size_t>(end - from)));
    if (slash == nullptr) break;
  }
  to = std::copy(from, end, to);
  out.resize(static_cast<size_t>(to - out.data()));
}

TJSONOid TextToObjectId(std::string_view text) {
  std::string digits(text);
  std::erase_if(digits,
                [](char c) { return std::string_view(" \":{}").find(c) != std::string::npos; });
  const auto bytes = TryFromHex(ReplaceAll(digits, json_keys::kOid, ""));
  CheckJSON(bytes && bytes->size() == sizeof(TJSONOid), json_messages::kInvalidObjectId);
  return Load<TJSONOid>(bytes->data());
}

namespace {

// Where the exponent that may follow at `at` ends; nothing when its letter or sign has no digits
// after it.
[[gnu::always_inline]] inline std::optional<size_t> SkipExponent(std::string_view text, size_t at) {
  if (at < text.size() && (text[at] == 'e' || text[at] == 'E')) {
    ++at;
    if (at < text.size() && (text[at] == '+' || text[at] == '-')) ++at;
    const size_t exponent = at;
    at = SkipDigits(text, at);
    if (at == exponent) return std::nullopt;
  }
  return at;
}

// An optional sign, digits and an optional fraction from `at` on: where they start and end.
struct TMantissa {
  TJSONNumberStart Number;
  size_t End;
};
[[gnu::always_inline]] inline std::optional<TMantissa> ScanMantissa(std::string_view text,
                                                                    size_t at) {
  const size_t start = at;
  if (at < text.size() && (text[at] == '+' || text[at] == '-')) ++at;
  const size_t digits = at;
  at = SkipDigits(text, at);
  if (at == digits) return std::nullopt;
  const size_t integral_end = at;
  if (at < text.size() && text[at] == '.') {
    const size_t fraction = ++at;
    at = SkipDigits(text, at);
    if (at == fraction) return std::nullopt;
  }
  return TMantissa{{.Start = start, .Digits = digits, .IntegralEnd = integral_end}, at};
}

}  // namespace

std::optional<TJSONNumberSpan> ScanNumber(std::string_view text, size_t at) {
  const std::optional<TMantissa> mantissa = ScanMantissa(text, at);
  if (!mantissa) return std::nullopt;
  return ScanNumberEnd(text, mantissa->Number, mantissa->End);
}

std::optional<TJSONNumberSpan> ScanNumberEnd(std::string_view text, TJSONNumberStart number,
                                             size_t at) {
  const std::optional<size_t> end = SkipExponent(text, at);
  if (!end) return std::nullopt;
  at = *end;
  if (at != number.IntegralEnd) return TJSONNumberSpan{at, jtDouble};
  // Nine digits or fewer fit 32 bits with either sign, and eleven to eighteen without a leading
  // zero fit 64 bits but not 32.
  const size_t count = at - number.Digits;
  if (count <= 9) return TJSONNumberSpan{at, jtInt32};
  if (count >= 11 && count <= 18 && text[number.Digits] != '0') return TJSONNumberSpan{at, jtInt64};
  return TJSONNumberSpan{at, IntegerKindOf(text.substr(number.Start, at - number.Start))};
}

bool IsNumberText(std::string_view text) {
  const std::optional<TMantissa> mantissa = ScanMantissa(text, 0);
  return mantissa && SkipExponent(text, mantissa->End) == text.size();
}

std::optional<TCRJSONTag> NumberKindOf(std::string_view text) {
  const std::optional<TJSONNumberSpan> number = ScanNumber(text, 0);
  if (!number || number->End != text.size()) return std::nullopt;
  return number->Kind;
}

}  // namespace xelvantis
