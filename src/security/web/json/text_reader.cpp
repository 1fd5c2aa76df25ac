#include "security/web/json/text_reader.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <utility>
#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include "crypto/base64.h"
#include "foundation/base/text/encoding.h"
#include "foundation/lexer/messages.h"
#include "runtime/errors/not_overridden.h"
#include "runtime/format/format.h"
#include "runtime/numbers/number.h"
#include "runtime/scope_exit.h"
#include "runtime/text/bytes.h"
#include "runtime/text/unicode.h"
#include "runtime/time/date_time_text.h"
#include "security/web/bson/decimal128.h"
#include "security/web/json/checks.h"
#include "security/web/json/text_utils.h"

namespace xelvantis {
namespace {

using namespace json_messages;

constexpr std::pair<std::string_view, TCRJSONTag> kExtendedKinds[] = {
    {json_keys::kOid, jtObjectId},
    {json_keys::kNumberLong, jtInt64},
    {json_keys::kDate, jtDateTime},
    {json_keys::kRegex, jtRegex},
    {json_keys::kTimestamp, jtTimestamp},
    {json_keys::kBinary, jtBinary},
    {json_keys::kUndefined, jtUndefined},
    {json_keys::kCode, jtJavaCode},
    {json_keys::kScope, jtJavaScopeCode},
    {json_keys::kMinKey, jtMinKey},
    {json_keys::kMaxKey, jtMaxKey},
    {json_keys::kRef, jtDBPointer},
    {json_keys::kNumberDecimal, jtDecimal128}};

// The kinds that ReadTag leaves unread.
constexpr TJSONTagSet kLookedAt{jtString, jtNumber, jtBoolean};

// Four letters as one little-endian word.
constexpr uint32_t FourLetters(std::string_view letters) {
  return static_cast<uint32_t>(static_cast<uint8_t>(letters[0])) |
         static_cast<uint32_t>(static_cast<uint8_t>(letters[1])) << 8 |
         static_cast<uint32_t>(static_cast<uint8_t>(letters[2])) << 16 |
         static_cast<uint32_t>(static_cast<uint8_t>(letters[3])) << 24;
}

// Setting each byte's case bit makes a letter lower case and no other byte one.
constexpr uint32_t kCaseBits = 0x20202020;

TCRJSONTag WordTag(std::string_view word) {
  if (word.size() == 4) {
    const uint32_t letters = Load<uint32_t>(word.data()) | kCaseBits;
    if (letters == FourLetters("true")) return jtBoolean;
    if (letters == FourLetters("null")) return jtNull;
  } else if (word.size() == 5 && (Load<uint32_t>(word.data()) | kCaseBits) == FourLetters("fals") &&
             (word[4] | 0x20) == 'e') {
    return jtBoolean;
  }
  return jtString;
}

// How the lexer of JSON classes a byte: a word or a number goes on while the byte is one of the
// first two kinds.
enum TCharKind : uint8_t { ckWord, ckDigit, ckBlank, ckControl, ckQuote, ckSlash, ckSymbol };

constexpr auto kCharKinds = [] {
  std::array<TCharKind, 256> kinds{};
  for (int c = 0; c < 256; ++c) {
    const auto ch = static_cast<char>(c);
    kinds[c] = IsAsciiLetter(ch) || ch == '_' || c >= 0x80           ? ckWord
               : IsDigit(ch)                                         ? ckDigit
               : ch == ' ' || ch == '\t' || ch == '\n' || ch == '\r' ? ckBlank
               : c < ' '                                             ? ckControl
               : ch == '"' || ch == '\''                             ? ckQuote
               : ch == '/'                                           ? ckSlash
                                                                     : ckSymbol;
  }
  return kinds;
}();

// The tag of each code of the lexer from lcComment on; kTagOfText where the lexeme's text decides.
constexpr int kCodeTagLow = lcComment;
constexpr TCRJSONTag kTagOfText = jtPair;  // a tag that ReadTag never gives
constexpr auto kCodeTags = [] {
  std::array<TCRJSONTag, lxRightSquareBracket - kCodeTagLow + 1> tags{};
  const auto set = [&](int code, TCRJSONTag tag) {
    tags[static_cast<size_t>(code - kCodeTagLow)] = tag;
  };
  set(lxComma, jtComma);
  set(lxColon, jtColon);
  set(lxLeftSquareBracket, jtArray);
  set(lxRightSquareBracket, jtArrayEnd);
  set(lcNumber, jtNumber);
  set(lxPlus, jtNumber);
  set(lxMinus, jtNumber);
  set(lcString, kTagOfText);
  set(lcIdent, kTagOfText);
  set(lcSymbol, kTagOfText);
  return tags;
}();

// The code of each symbol that is a lexeme by itself.
constexpr auto kSymbolCodes = [] {
  std::array<int8_t, 256> codes{};
  codes.fill(static_cast<int8_t>(lcSymbol));
  codes[','] = lxComma;
  codes[':'] = lxColon;
  codes['['] = lxLeftSquareBracket;
  codes[']'] = lxRightSquareBracket;
  codes['+'] = lxPlus;
  codes['-'] = lxMinus;
  return codes;
}();

// What a byte is to the rest of a number: part of it, what may come after it, or neither.
enum TNumberRest : uint8_t { nrOther, nrPart, nrAfter };

constexpr auto kNumberRest = [] {
  std::array<TNumberRest, 256> rest{};
  for (const char ch : std::string_view("0123456789.+-eE")) rest[static_cast<uint8_t>(ch)] = nrPart;
  for (const char ch : std::string_view(" \t\n\r,]}")) rest[static_cast<uint8_t>(ch)] = nrAfter;
  return rest;
}();

// The bytes that stop the plain run of a double-quoted string: its quote, a backslash, the control
// characters and those beyond ASCII.
constexpr auto kStringStops = [] {
  std::array<uint8_t, 256> stops{};
  for (int c = 0; c < 256; ++c) stops[c] = c < ' ' || c >= 0x80 || c == '"' || c == '\\';
  return stops;
}();

#ifdef __SSE2__
// The bits of the sixteen bytes at `text` that stop the plain run of a double-quoted string: its
// quote, a backslash, a control character or a byte beyond ASCII, which compared as signed are
// below the blank too.
[[gnu::always_inline]] inline unsigned StringStops(const char* text) {
  const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text));
  const __m128i stops = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(bytes, _mm_set1_epi8('"')),
                                                  _mm_cmpeq_epi8(bytes, _mm_set1_epi8('\\'))),
                                     _mm_cmplt_epi8(bytes, _mm_set1_epi8(' ')));
  return static_cast<unsigned>(_mm_movemask_epi8(stops));
}
#endif

constexpr std::pair<std::string_view, int> kKeywords[] = {
    {"AND", lxGenericAND}, {"NOT", lxGenericNOT}, {"OR", lxGenericOR}};

template <class T>
T Converted(const std::optional<T>& value, const char* message) {
  if (!value) throw JSONException(message);
  return *value;
}

}  // namespace

TJSONParser::TJSONParser(TStream& stream, int64_t size) : origin_(stream.Position()) {
  if (const std::optional<TByteView> memory = BytesInMemory(stream)) {
    const std::string_view bytes = AsText(*memory);
    const std::string_view rest = bytes.substr(std::min<size_t>(stream.Position(), bytes.size()));
    const std::string_view text = rest.substr(0, size < 0 ? rest.size() : size);
    stream.Seek(static_cast<int64_t>(text.size()), soCurrent);
    data_ = text.data();
    end_ = text.size();
  } else {
    text_.emplace(stream, size, &Encoding::UTF8());
    Cache();
  }
  // A byte order mark may stand before the text, and is no part of it (RFC 8259 section 8.1).
  if (At(0) == '\xEF' && At(1) == '\xBB' && At(2) == '\xBF') pos_ = 3;
}

bool TJSONParser::Load(size_t pos) {
  if (!text_ || !text_->Has(pos)) return false;
  Cache();
  return true;
}

void TJSONParser::Cache() {
  const std::string_view loaded = text_->Loaded();
  data_ = loaded.data();
  start_ = text_->LoadedStart();
  end_ = start_ + loaded.size();
}

size_t TJSONParser::Find(char ch, size_t pos) {
  for (; pos < end_ || Load(pos); pos = end_) {
    const auto* found =
        static_cast<const char*>(std::memchr(data_ + (pos - start_), ch, end_ - pos));
    if (found) return start_ + static_cast<size_t>(found - data_);
  }
  return pos;
}

int TJSONParser::GetNextCode() {
  has_read_ = true;
  prev_pos_ = pos_;
  if (text_) [[unlikely]] {
    Release();
  }
  // Locals, which a store through the text's bytes cannot change.
  const char* const data = data_;
  const size_t start = start_;
  const size_t end = end_;
  // The first byte that is no blank, whose kind then needs no second look.
  size_t pos = pos_;
  char ch;
  TCharKind kind;
  for (;; ++pos) {
    // The end, or blanks that run to the end of what is loaded.
    if (pos >= end) [[unlikely]] {
      return ReadAnyLexeme();
    }
    ch = data[pos - start];
    kind = kCharKinds[static_cast<uint8_t>(ch)];
    if (kind != ckBlank) break;
  }
  if (pos != pos_ && !OmitBlank) [[unlikely]] {
    return ReadAnyLexeme();  // a blank lexeme
  }
  pos_ = pos;
  switch (kind) {
    case ckSymbol:
      pos_ = pos + 1;
      lexeme_ = std::string_view(data + (pos - start), 1);
      return kSymbolCodes[static_cast<uint8_t>(ch)];
    case ckQuote:
#ifdef __SSE2__
      // A string that closes within sixteen bytes, with nothing but plain ASCII before its quote,
      // as a name mostly does, takes one look.
      if (ch == '"' && end - pos > sizeof(__m128i)) {
        const char* const text = data + (pos - start) + 1;
        const unsigned stops = StringStops(text);
        const auto size = static_cast<size_t>(std::countr_zero(stops));
        if (stops != 0 && text[size] == '"') {
          pos_ = pos + size + 2;
          string_closed_ = true;
          string_may_escape_ = false;
          lexeme_ = std::string_view(text - 1, size + 2);
          return lcString;
        }
      }
#endif
      return ReadString(pos, ch);
    case ckWord: return ReadWord(pos);
    case ckDigit: return ReadNumber(pos);
    default: return ReadOther(pos, ch);
  }
}

void TJSONParser::Release() {
  if (text_->ReleaseBefore(pos_)) Cache();
}

int TJSONParser::ReadAnyLexeme() {
  const size_t blanks = pos_;
  while (kCharKinds[static_cast<uint8_t>(At(pos_))] == ckBlank) ++pos_;
  if (pos_ > blanks && !OmitBlank) return Take(lcBlank, blanks);
  const size_t start = pos_;
  if (AtEnd(pos_)) {
    lexeme_ = {};
    return lcEnd;
  }
  const char ch = At(pos_);
  switch (kCharKinds[static_cast<uint8_t>(ch)]) {
    case ckSymbol: ++pos_; return Take(kSymbolCodes[static_cast<uint8_t>(ch)], start);
    case ckQuote: return ReadString(start, ch);
    case ckWord: return ReadWord(start);
    case ckDigit: return ReadNumber(start);
    default: return ReadOther(start, ch);
  }
}

int TJSONParser::ReadOther(size_t start, char ch) {
  if (ch == '/') {
    if (At(pos_ + 1) == '/' || At(pos_ + 1) == '*') return ReadComment(start);
    ++pos_;
    return Take(lcSymbol, start);
  }
  // A control character, or a blank that the lexeme's start never is.
  throw Exception(Format(SParserUnknownSymbol, static_cast<uint8_t>(ch), ch));
}

size_t TJSONParser::LiteralSize(size_t pos) const {
  // The longest, false, and the byte after it.
  if (end_ - pos < 6) return 0;
  const char* const word = data_ + (pos - start_);
  const uint32_t letters = xelvantis::Load<uint32_t>(word) | kCaseBits;
  const size_t size = letters == FourLetters("true") || letters == FourLetters("null") ? 4
                      : letters == FourLetters("fals") && (word[4] | 0x20) == 'e'      ? 5
                                                                                       : 0;
  const auto after = static_cast<uint8_t>(word[size]);
  return size > 0 && kCharKinds[after] > ckDigit && after != '$' ? size : 0;
}

int TJSONParser::ReadWord(size_t start) {
  // Most words are values, which need no look at their bytes and are no keywords.
  if (const size_t literal = LiteralSize(start)) {
    pos_ = start + literal;
    return Take(lcIdent, start);
  }
  // Letters, digits, '_' and '$' are readable as they stand; only other bytes need a look.
  uint8_t other = 0;
  size_t pos = pos_ + 1;
  for (;;) {
    // In the loaded text, through locals, then across loads.
    const char* const data = data_;
    const size_t loaded_start = start_;
    const size_t loaded_end = end_;
    for (; pos < loaded_end; ++pos) {
      const auto byte = static_cast<uint8_t>(data[pos - loaded_start]);
      if (kCharKinds[byte] > ckDigit && byte != '$') break;
      other |= byte;
    }
    if (pos < loaded_end || !Load(pos)) break;
  }
  pos_ = pos;
  Take(lcIdent, start);
  if ((other | static_cast<uint8_t>(lexeme_[0])) >= 0x80) CheckReadable(lexeme_, start);
  if (lexeme_.size() <= 3) {
    for (const auto& [keyword, code] : kKeywords) {
      if (lexeme_.size() == keyword.size() && SameText(lexeme_, keyword)) {
        lexeme_ = keyword;
        return code;
      }
    }
  }
  return lcIdent;
}

// Inlined into ReadNumber, whose two scans then share their constants.
[[gnu::always_inline]] inline size_t TJSONParser::SkipDigits(size_t pos) {
  // In the loaded text, then across loads.
  const char* const data = data_;
  const size_t start = start_;
  const size_t end = end_;
  if (pos < end)
    pos = start + xelvantis::SkipDigits(std::string_view(data, end - start), pos - start);
  while (IsDigit(At(pos))) ++pos;
  return pos;
}

int TJSONParser::ReadNumber(size_t start) {
  pos_ = SkipDigits(pos_);
  integral_end_ = pos_;
  if (At(pos_) == '.' && IsDigit(At(pos_ + 1))) pos_ = SkipDigits(pos_ + 2);
  return Take(lcNumber, start);
}

std::optional<std::string_view> TJSONParser::TakeNumberRest() {
  const size_t start = pos_ - lexeme_.size();
  size_t end = pos_;
  // In the loaded text, then across loads.
  const char* const data = data_;
  const size_t loaded_start = start_;
  const size_t loaded_end = end_;
  const std::string_view loaded(data, loaded_end - loaded_start);
  for (size_t at = end - loaded_start; at < loaded.size();) {
    at = xelvantis::SkipDigits(loaded, at);
    end = loaded_start + at;
    if (at >= loaded.size() || kNumberRest[static_cast<uint8_t>(loaded[at])] != nrPart) break;
    ++at;
  }
  while (kNumberRest[static_cast<uint8_t>(At(end))] == nrPart) ++end;
  if (kNumberRest[static_cast<uint8_t>(At(end))] != nrAfter && !AtEnd(end)) {
    // Loading may have moved the text.
    lexeme_ = std::string_view(data_ + (start - start_), lexeme_.size());
    return std::nullopt;
  }
  pos_ = end;
  // Given from the registers rather than read back from what was just stored.
  const std::string_view number(data_ + (start - start_), end - start);
  lexeme_ = number;
  return number;
}

std::optional<std::pair<std::string_view, TCRJSONTag>> TJSONParser::TakeNumber() {
  const size_t start = pos_ - lexeme_.size();
  const std::string_view loaded(data_, end_ - start_);
  // A lexeme that starts with a digit holds the digits and the fraction that ReadNumber took.
  const std::optional<TJSONNumberSpan> number =
      IsDigit(lexeme_[0]) ? ScanNumberEnd(loaded,
                                          {.Start = start - start_,
                                           .Digits = start - start_,
                                           .IntegralEnd = integral_end_ - start_},
                                          pos_ - start_)
                          : ScanNumber(loaded, start - start_);
  if (!number) return std::nullopt;
  // A number that runs to the end of what is loaded may go on in what is not.
  if (number->End < loaded.size()
          ? kNumberRest[static_cast<uint8_t>(loaded[number->End])] != nrAfter
          : text_.has_value()) {
    return std::nullopt;
  }
  pos_ = start_ + number->End;
  lexeme_ = std::string_view(data_ + (start - start_), pos_ - start);
  return std::pair(lexeme_, number->Kind);
}

int TJSONParser::ReadString(size_t start, char quote) {
  if (quote == '"' && ReadLoadedString(start)) return lcString;
  return ReadAnyString(start, quote);
}

int TJSONParser::ReadAnyString(size_t start, char quote) {
  for (pos_ = Find(quote, pos_ + 1);; pos_ = Find(quote, pos_ + 1)) {
    if (AtEnd(pos_)) break;
    // The opening quote ends the run at the latest.
    size_t backslashes = 0;
    while (At(pos_ - backslashes - 1) == '\\') ++backslashes;
    if (backslashes % 2 == 0) break;
  }
  string_closed_ = !AtEnd(pos_);
  string_may_escape_ = true;
  if (string_closed_) ++pos_;
  Take(lcString, start);
  // A string that is read; one in single quotes, or never closed, is refused as it stands.
  if (string_closed_ && quote == '"')
    CheckReadable(lexeme_.substr(1, lexeme_.size() - 2), start + 1);
  return lcString;
}

bool TJSONParser::ReadLoadedString(size_t start) {
  const char* const text = data_;
  const size_t size = end_ - start_;
  size_t at = start - start_ + 1;
  bool escaped = false;
  for (;;) {
    bool stopped = false;
#ifdef __SSE2__
    // Sixteen bytes at a time up to a byte that stops the plain run.
    for (; at + sizeof(__m128i) <= size; at += sizeof(__m128i)) {
      if (const unsigned mask = StringStops(text + at)) {
        at += static_cast<size_t>(std::countr_zero(mask));
        stopped = true;
        break;
      }
    }
#endif
    if (!stopped) {
      while (at < size && kStringStops[static_cast<uint8_t>(text[at])] == 0) ++at;
      if (at >= size) return false;
    }
    auto byte = static_cast<uint8_t>(text[at]);
    if (byte == '"') break;
    if (byte == '\\') {
      // The escaped character is looked at as any other, unless it would end the string.
      escaped = true;
      ++at;
      if (at < size && (text[at] == '"' || text[at] == '\\')) ++at;
      continue;
    }
    // Characters beyond ASCII, one after another, or a control character.
    while (byte >= 0x80) {
      const size_t bytes = Utf8SequenceSize(std::string_view(text + at, size - at));
      if (bytes == 0) return false;
      at += bytes;
      if (at >= size) return false;
      byte = static_cast<uint8_t>(text[at]);
    }
    if (byte < ' ') return false;
  }
  pos_ = start_ + at + 1;
  string_closed_ = true;
  string_may_escape_ = escaped;
  Take(lcString, start);
  return true;
}

void TJSONParser::CheckReadable(std::string_view text, size_t start) const {
  const size_t at = FindUnreadable(text);
  if (at == text.npos) [[likely]] {
    return;
  }
  const int64_t offset = origin_ + static_cast<int64_t>(start + at);
  const auto byte = static_cast<uint8_t>(text[at]);
  if (byte < ' ') throw JSONException(Format(kControlInString, byte, offset));
  throw JSONException(Format(kInvalidUtf8, offset));
}

int TJSONParser::ReadComment(size_t start) {
  if (At(pos_ + 1) == '/') {
    while (!AtEnd(pos_) && At(pos_) != '\n' && At(pos_) != '\r') ++pos_;
    return Take(lcComment, start);
  }
  for (pos_ += 2; !AtEnd(pos_); ++pos_) {
    if (At(pos_) == '*' && At(pos_ + 1) == '/') {
      pos_ += 2;
      break;
    }
  }
  return Take(lcComment, start);
}

int TJSONParser::Take(int code, size_t start) {
  lexeme_ = std::string_view(data_ + (start - start_), pos_ - start);
  return code;
}

void TJSONTextReader::BeginRead() {
  stream_start_ = Source().Position();
  parser_.emplace(Source(), Count());
  tag_ = jtNone;
  repeat_lexeme_ = false;
}

int64_t TJSONTextReader::CurrentPosition() const {
  Require(parser_.has_value());
  return stream_start_ +
         static_cast<int64_t>(repeat_lexeme_ ? parser_->PrevPos() : parser_->CurrPos());
}

std::optional<TJSONTextReader::TMemoryText> TJSONTextReader::UnreadMemoryText() const {
  const auto memory = parser_ ? parser_->MemoryText() : std::nullopt;
  if (!memory) return std::nullopt;
  return TMemoryText{memory->first, memory->second, stream_start_};
}

bool TJSONTextReader::BeginsMember(TCRJSONTag tag) const { return kLookedAt.Has(tag); }

void TJSONTextReader::NextLexem() {
  Require(parser_.has_value());
  if (std::exchange(repeat_lexeme_, false)) return;
  code_ = parser_->GetNextCode();
  lexeme_ = parser_->Lexeme();
}

bool TJSONTextReader::IsString() const {
  return code_ == lcString && lexeme_[0] == '"' && parser_->StringClosed();
}

bool TJSONTextReader::ReadIf(int code) {
  NextLexem();
  if (code_ != code) Back();
  return code_ == code;
}

std::string TJSONTextReader::ReadLexemText(bool unescape) {
  NextLexem();
  if (code_ == lcString && lexeme_[0] == '"' && parser_->StringClosed()) [[likely]] {
    // Its quotes, which are two bytes, come off.
    const std::string_view text(lexeme_.data() + 1, lexeme_.size() - 2);
    if (unescape && parser_->StringMayEscape()) return Unescape(text);
    if (text.size() <= kShortCopyRoom && parser_->LoadedFromLexeme() > kShortCopyRoom) {
      return ShortCopy(text.data(), text.size());
    }
    return std::string(text);
  }
  CheckJSON(IsString() || code_ == lcIdent || code_ == lcNumber || AtEnd(), kInvalidValue);
  const std::string_view text = UnquoteString(lexeme_);
  return unescape && (code_ != lcString || parser_->StringMayEscape()) ? Unescape(text)
                                                                       : std::string(text);
}

TCRJSONTag TJSONTextReader::ReadTag() {
  tag_position_ = CurrentPosition();
  NextLexem();
  tag_ = LexemeTag();
  if (tag_ == jtObject) {
    tag_ = ReadObjectKind();
  } else if (kLookedAt.Has(tag_)) {
    Back();
  }
  return tag_;
}

TCRJSONTag TJSONTextReader::LexemeTag() const {
  // A table rather than a switch, whose jump the mix of tokens would keep mispredicting.
  if (code_ >= kCodeTagLow && code_ < kCodeTagLow + static_cast<int>(kCodeTags.size())) {
    const TCRJSONTag tag = kCodeTags[static_cast<size_t>(code_ - kCodeTagLow)];
    if (tag != kTagOfText) return tag;
  }
  switch (code_) {
    case lcString: return IsString() ? jtString : jtNone;
    case lcIdent: return WordTag(lexeme_);
    default: return IsSymbol('{') ? jtObject : IsSymbol('}') ? jtObjectEnd : jtNone;
  }
}

TCRJSONTag TJSONTextReader::ReadObjectKind() {
  NextLexem();
  if (IsString() && lexeme_[1] == '$') {
    for (const auto& [key, tag] : kExtendedKinds) {
      if (SameText(UnquoteString(lexeme_), key)) return tag;
    }
  }
  Back();
  return jtObject;
}

TJSONWideText TJSONTextReader::ReadWideString(bool /*as_name*/, bool unescape) {
  std::u16string text = ToUtf16(ReadLexemText(unescape));
  const auto size = static_cast<int32_t>(text.size());
  return {std::move(text), size};
}

// The lexer splits a number at its signs and its exponent, so this joins all up to a delimiter:
// at once where the number is made of what a number may hold, and lexeme by lexeme otherwise.
std::string TJSONTextReader::ReadNumberText(std::optional<TCRJSONTag>& kind) {
  NextLexem();
  const int64_t start = CurrentPosition() - static_cast<int64_t>(lexeme_.size());
  parser_->OmitBlank = false;
  const TScopeExit omit_blanks([this] { parser_->OmitBlank = true; });
  std::optional<std::string_view> number;
  kind.reset();
  if (code_ == lcNumber || code_ == lxMinus || code_ == lxPlus) {
    // A well-formed number, as nearly all are, comes with its kind from the one scan.
    if (const auto whole = parser_->TakeNumber()) {
      number = whole->first;
      kind = whole->second;
    } else {
      number = parser_->TakeNumberRest();
    }
  }
  std::string text(number.value_or(std::string_view()));
  if (number) {
    NextLexem();
  } else {
    lexeme_ = parser_->Lexeme();
  }
  for (; !AtEnd() && code_ != lcBlank; NextLexem()) {
    if (code_ == lxComma || code_ == lxRightSquareBracket || IsSymbol('}')) {
      Back();
      break;
    }
    text += lexeme_;
    kind.reset();
  }
  // A leading zero could be read as the mark of octal digits (RFC 8259, section 6).
  const size_t sign = text.starts_with('-') || text.starts_with('+') ? 1 : 0;
  if (text.size() > sign + 1 && text[sign] == '0' && IsDigit(text[sign + 1])) {
    throw JSONException(Format(kLeadingZero, start + static_cast<int64_t>(sign)));
  }
  if (!kind) kind = NumberKindOf(text);
  return text;
}

TJSONNumberText TJSONTextReader::ReadNumber() {
  std::optional<TCRJSONTag> kind;
  // The text is built where it is returned.
  TJSONNumberText number{ReadNumberText(kind), jtNone};
  number.Kind = Converted(kind, kInvalidNumber);
  return number;
}

bool TJSONTextReader::ReadBoolean() {
  NextLexem();
  CheckJSON(WordTag(lexeme_) == jtBoolean, kInvalidBoolean);
  return lexeme_.size() == 4;  // "true" rather than "false"
}

void TJSONTextReader::ExpectSymbol(char symbol, const char* message) {
  NextLexem();
  CheckJSON(IsSymbol(symbol), message);
}

std::string TJSONTextReader::ExpectString(const char* message) {
  NextLexem();
  CheckJSON(IsString(), message);
  return Unescape(UnquoteString(lexeme_));
}

std::string TJSONTextReader::ExpectText(const char* message) {
  NextLexem();
  CheckJSON(IsString() || code_ == lcIdent, message);
  return Unescape(UnquoteString(lexeme_));
}

void TJSONTextReader::ExpectKey(std::string_view key, const char* message) {
  CheckJSON(SameText(ExpectString(message), key) && ReadColon(), message);
}

TJSONOid TJSONTextReader::ReadObjectId() {
  const TJSONOid oid = TextToObjectId(ExpectString(kInvalidObjectId));
  ExpectSymbol('}', kInvalidObjectId);
  return oid;
}

void TJSONTextReader::ReadUndefined() {
  NextLexem();
  // "true" in any case.
  CheckJSON(lexeme_.size() == 4 && WordTag(lexeme_) == jtBoolean, kInvalidUndefined);
  ExpectSymbol('}', kInvalidUndefined);
}

int32_t TJSONTextReader::ReadInt32() { RaiseFunctionNotOverridden("TJSONTextReader.ReadInt32"); }

double TJSONTextReader::ReadDouble() { RaiseFunctionNotOverridden("TJSONTextReader.ReadDouble"); }

int64_t TJSONTextReader::ReadInt64() {
  const int64_t value = Converted(TryStrToInt64(ExpectString(kInvalidInt64)), kInvalidInt64);
  ExpectSymbol('}', kInvalidInt64);
  return value;
}

TDateTime TJSONTextReader::ReadDateTime() {
  const TDateTime value =
      Converted(TryStrToDateTime(ExpectString(kInvalidDateTime)), kInvalidDateTime);
  ExpectSymbol('}', kInvalidDateTime);
  return value;
}

// An unsigned 32-bit number, returned as its bits. A negative one is the same bits as earlier
// writers gave them.
int32_t TJSONTextReader::ExpectTimestampPart(std::string_view key) {
  ExpectKey(key, kInvalidTimeStamp);
  std::optional<TCRJSONTag> kind;
  const std::string text = ReadNumberText(kind);
  CheckJSON(kind.has_value() && *kind != jtDouble, kInvalidTimeStamp);
  const int64_t value = Converted(TryStrToInt64(text), kInvalidTimeStamp);
  CheckJSON(std::in_range<int32_t>(value) || std::in_range<uint32_t>(value), kInvalidTimeStamp);
  return static_cast<int32_t>(static_cast<uint32_t>(value));
}

int32_t TJSONTextReader::ReadTimestampTime() {
  ExpectSymbol('{', kInvalidTimeStamp);
  return ExpectTimestampPart(json_keys::kTime);
}

int32_t TJSONTextReader::ReadTimestampIncrement() {
  const int32_t increment = ExpectTimestampPart(json_keys::kIncrement);
  ExpectSymbol('}', kInvalidTimeStamp);
  ExpectSymbol('}', kInvalidTimeStamp);
  return increment;
}

void TJSONTextReader::ReadMinMaxKey() {
  NextLexem();
  CheckJSON(lexeme_ == "1", kInvalidKey);
  ExpectSymbol('}', kInvalidKey);
}

TJSONOid TJSONTextReader::ReadDBPointerId() {
  ExpectKey(json_keys::kId, kInvalidDBPointer);
  return ReadObjectId();
}

void TJSONTextReader::ReadRegexOptionsName() { ExpectKey(json_keys::kOptions, kInvalidRegex); }

void TJSONTextReader::ReadRegexEnd() { ExpectSymbol('}', kInvalidRegex); }

TJSONCodeText TJSONTextReader::ReadJavaScript() {
  CheckJSON(ReadColon(), kInvalidJavaScript);
  std::string code = ExpectText(kInvalidJavaScript);
  const bool has_scope = ReadComma();
  if (has_scope) {
    ExpectKey(json_keys::kScope, kInvalidJavaScript);
  } else {
    ExpectSymbol('}', kInvalidJavaScript);
  }
  return {std::move(code), has_scope};
}

void TJSONTextReader::ReadScopeBegin() { ExpectSymbol('{', kInvalidJavaScript); }

void TJSONTextReader::ReadJavaScriptEnd() { ExpectSymbol('}', kInvalidJavaScript); }

TJSONBinaryData TJSONTextReader::ReadBinary() {
  TBytes bytes = TBase64::Decode(ExpectString(kInvalidBinary));
  CheckJSON(ReadComma(), kInvalidBinary);
  ExpectKey(json_keys::kType, kInvalidBinary);
  const int32_t subtype = Converted(TryStrToInt(ExpectString(kInvalidBinary)), kInvalidBinary);
  // The subtype is one byte in BSON and in the tree; a wider number would come back as another.
  CheckJSON(std::in_range<uint8_t>(subtype), kInvalidBinary);
  ExpectSymbol('}', kInvalidBinary);
  return {std::move(bytes), subtype};
}

TJSONDecimalText TJSONTextReader::ReadDecimal128() {
  std::string text = ExpectText(kInvalidDecimal128);
  CheckJSON(StringToDecimal128(text).has_value(), kInvalidDecimal128);
  ExpectSymbol('}', kInvalidDecimal128);
  return {std::move(text), std::nullopt};
}

void TJSONTextReader::SkipValue(size_t level) {
  std::vector<TCRJSONTag> closers;
  for (TCRJSONTag tag = tag_;; tag = ReadTag()) {
    switch (tag) {
      case jtNone: throw JSONException(AtEnd() ? kUnexpectedEnd : kInvalidValue);
      case jtNull: break;
      case jtString:
      case jtBoolean: NextLexem(); break;
      case jtNumber: ReadNumber(); break;
      case jtComma:
      case jtColon: CheckJSON(!closers.empty(), kInvalidValue); break;
      case jtObjectEnd:
      case jtArrayEnd:
        CheckJSON(!closers.empty() && closers.back() == tag, kInvalidValue);
        closers.pop_back();
        break;
      default:  // An array, an object or an extended form.
        NestedLevel(level + closers.size());
        closers.push_back(tag == jtArray ? jtArrayEnd : jtObjectEnd);
    }
    if (closers.empty()) return;
  }
}

}  // namespace xelvantis
