#include "security/web/json/text_reader.h"

#include <utility>

#include "crypto/base64.h"
#include "foundation/base/text/encoding.h"
#include "runtime/errors/not_overridden.h"
#include "runtime/numbers/number.h"
#include "runtime/scope_exit.h"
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

TCRJSONTag WordTag(std::string_view word) {
  if (SameText(word, "true") || SameText(word, "false")) return jtBoolean;
  return SameText(word, "null") ? jtNull : jtString;
}

template <class T>
T Converted(const std::optional<T>& value, const char* message) {
  if (!value) throw JSONException(message);
  return *value;
}

}  // namespace

TJSONParser::TJSONParser(std::string_view text) : TParser(text) { InitParser(); }

TJSONParser::TJSONParser(TStream& stream, int64_t size) : TParser(stream, size, &Encoding::UTF8()) {
  InitParser();
}

void TJSONParser::InitParser() {
  static const TLexemList symbols{
      {",", lxComma}, {":", lxColon}, {"[", lxLeftSquareBracket}, {"]", lxRightSquareBracket},
      {"+", lxPlus},  {"-", lxMinus}};
  symbols_ = &symbols;
  QuotedString = true;
  // A byte order mark may stand before the text, and is no part of it (RFC 8259 section 8.1).
  if (GetChar(0) == '\xEF' && GetChar(1) == '\xBB' && GetChar(2) == '\xBF') {
    for (int i = 0; i < 3; ++i) Advance();
  }
}

void TJSONParser::SkipToChar(char quote) {
  for (TParser::SkipToChar(quote); !AtEnd(); TParser::SkipToChar(quote)) {
    // The opening quote ends the run at the latest.
    size_t backslashes = 0;
    while (GetChar(CurrPos() - backslashes - 1) == '\\') ++backslashes;
    if (backslashes % 2 == 0) break;
    Advance();
  }
  string_closed_ = !AtEnd();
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
  CheckJSON(IsString() || code_ == lcIdent || code_ == lcNumber || AtEnd(), kInvalidValue);
  const std::string_view text = UnquoteString(lexeme_);
  return unescape ? Unescape(text) : std::string(text);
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
  switch (code_) {
    case lxComma: return jtComma;
    case lxColon: return jtColon;
    case lxLeftSquareBracket: return jtArray;
    case lxRightSquareBracket: return jtArrayEnd;
    case lcString: return IsString() ? jtString : jtNone;
    case lcNumber:
    case lxPlus:
    case lxMinus: return jtNumber;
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

// The lexer splits a number at its signs and its exponent, so this joins all up to a delimiter.
std::string TJSONTextReader::ReadNumberText() {
  NextLexem();
  parser_->OmitBlank = false;
  const TScopeExit omit_blanks([this] { parser_->OmitBlank = true; });
  std::string text;
  for (; !AtEnd() && code_ != lcBlank; NextLexem()) {
    if (code_ == lxComma || code_ == lxRightSquareBracket || IsSymbol('}')) {
      Back();
      break;
    }
    text += lexeme_;
  }
  return text;
}

TJSONNumberText TJSONTextReader::ReadNumber() {
  std::string text = ReadNumberText();
  const TCRJSONTag kind = Converted(NumberKindOf(text), kInvalidNumber);
  return {std::move(text), kind};
}

bool TJSONTextReader::ReadBoolean() {
  NextLexem();
  CheckJSON(WordTag(lexeme_) == jtBoolean, kInvalidBoolean);
  return SameText(lexeme_, "true");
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
  CheckJSON(SameText(lexeme_, "true"), kInvalidUndefined);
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

int32_t TJSONTextReader::ExpectTimestampPart(std::string_view key) {
  ExpectKey(key, kInvalidTimeStamp);
  const std::string text = ReadNumberText();
  CheckJSON(NumberKindOf(text) == jtInt32, kInvalidTimeStamp);
  return Converted(TryStrToInt(text), kInvalidTimeStamp);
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
  std::string code = ReadLexemText(/*unescape=*/true);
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

std::string TJSONTextReader::ReadDecimal128() {
  std::string text = ReadLexemText(/*unescape=*/true);
  CheckJSON(StringToDecimal128(text).has_value(), kInvalidDecimal128);
  ExpectSymbol('}', kInvalidDecimal128);
  return text;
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
