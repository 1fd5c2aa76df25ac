/*
 * Cuts a text into lexemes, one per read. Read notes the starting place for Back, calls
 * InternalGetNext and then, if asked, looks an identifier up among the keywords. InternalGetNext
 * passes blanks and comments, and picks a reader by the next character. The readers move at_.Pos
 * and finish through Take, which slices from lexeme_start_ to that position, so both must be right
 * before it runs. The searching methods read on until they meet their target or the end.
 */
#include "foundation/lexer/parser.h"

#include <algorithm>

#include "foundation/lexer/messages.h"
#include "runtime/errors/exception.h"
#include "runtime/text/text.h"

namespace xelvantis {
namespace {

bool IsLineBreak(char ch) { return ch == '\n' || ch == '\r'; }

// Brackets close with their partner and other characters with themselves: q'[a]' ends at ]' and
// q'!a!' at !'.
char ClosingDelimiter(char opening) {
  switch (opening) {
    case '(': return ')';
    case '<': return '>';
    case '[': return ']';
    case '{': return '}';
    default: return opening;
  }
}

}  // namespace

TParser::TParser(std::string_view text) : text_(text) {}

TParser::TParser(TStream& stream, int64_t size, const Encoding* encoding)
    : text_(stream, size, encoding) {}

void TParser::SetText(std::string_view text) {
  text_ = TTextWindow(text);
  ToBegin();
}

void TParser::ToBegin() {
  text_.Rewind();
  at_ = scan_start_ = {};
  previous_scan_start_ = lexeme_start_ = 0;
  code_ = lcBlank;
  lexeme_ = {};
}

int TParser::GetNext(std::string& lexeme) {
  Read(/*find_keywords=*/true);
  lexeme = lexeme_;
  return code_;
}

int TParser::GetNextOmitKeywords(std::string& lexeme) {
  Read(/*find_keywords=*/false);
  lexeme = lexeme_;
  return code_;
}

int TParser::ToLexem(int code, bool skip_brackets) {
  for (int depth = 0; GetNextCode() != lcEnd;) {
    // The count changes before the test. In (a, b), c a search for the comma passes the first at
    // depth 1 and stops at the second at depth 0.
    if (skip_brackets) depth += (code_ == lxLeftBracket) - (code_ == lxRightBracket);
    if (code_ == code && depth == 0) break;
  }
  return code_;
}

int TParser::ToLexemOneOf(std::initializer_list<int> codes, bool stop_at_close) {
  for (int depth = 0; GetNextCode() != lcEnd;) {
    // Brackets are handled first, so a bracket listed in `codes` never matches.
    if (code_ == lxLeftBracket) {
      ++depth;
    } else if (code_ == lxRightBracket) {
      if (--depth < 0 && stop_at_close) break;
    } else if (depth == 0 && std::find(codes.begin(), codes.end(), code_) != codes.end()) {
      break;
    }
  }
  return code_;
}

bool TParser::ToLexemText(std::string_view text) {
  while (Read(/*find_keywords=*/false) != lcEnd) {
    // Strings are passed over first, also because an empty one has no front character to look at.
    if (code_ == lcString || code_ == lcComment || code_ == lcBlank) continue;
    if (!IsIdentQuote(lexeme_.front()) && SameText(lexeme_, text)) return true;
  }
  return false;
}

std::string TParser::GetSymbolText(int code) const {
  for (int index = 0; index < symbols_->Count(); ++index) {
    if (symbols_->GetValue(index) == code) return symbols_->GetString(index);
  }
  return {};
}

bool TParser::IsSymbol(char ch) const {
  const auto byte = static_cast<uint8_t>(ch);
  return byte > ' ' && !TParser::IsAlpha(ch) && !TParser::IsNumber(ch);
}

bool TParser::IsAlpha(char ch) const {
  // Every byte of a multi-byte UTF-8 character is 0x80 or above, so such characters stay whole
  // within a word.
  return IsAsciiLetter(ch) || ch == '_' || static_cast<uint8_t>(ch) >= 0x80;
}

bool TParser::IsNumber(char ch) const { return IsDigit(ch); }

bool TParser::IsStringQuote(char ch) const { return ch == '"' || ch == '\''; }

bool TParser::IsIdentQuote(char) const { return false; }

bool TParser::IsInlineComment(char ch, size_t pos) { return ch == '/' && GetChar(pos + 1) == '/'; }

void TParser::SkipToChar(char ch) {
  while (!AtEnd()) {
    const char next = GetChar(at_.Pos);
    // Line breaks are tested first, so one can never be the character sought.
    if (IsLineBreak(next)) {
      Advance();
    } else if (next == ch) {
      return;
    } else {
      ++at_.Pos;
    }
  }
}

void TParser::ScanToChar(char ch) {
  if (TrackLinesInQuotes || Stream()) {
    SkipToChar(ch);
  } else {
    // This jump counts no lines, so CurrLine lags after a string that spans several.
    at_.Pos = text_.Find(ch, at_.Pos);
  }
}

void TParser::Advance() {
  const char ch = GetChar(at_.Pos++);
  if (!IsLineBreak(ch)) return;
  if (ch == '\r' && GetChar(at_.Pos) == '\n') ++at_.Pos;
  ++at_.Line;
  at_.LineStart = at_.Pos;
}

int TParser::Read(bool find_keywords) {
  previous_scan_start_ = scan_start_.Pos;
  scan_start_ = at_;
  lexeme_ = {};
  // Text before this read's start is given up, so Back, which returns to that start, can go no
  // further.
  text_.ReleaseBefore(at_.Pos);

  code_ = InternalGetNext();
  // Quoted names are lcIdent too, but they keep their quotes and so match none of the plain
  // keywords.
  if (code_ == lcIdent && find_keywords) {
    if (const int index = keywords_->FindLexem(lexeme_); index >= 0) {
      code_ = keywords_->GetValue(index);
      if (Uppercase) lexeme_ = keywords_->GetString(index);
    }
  }
  return code_;
}

int TParser::InternalGetNext() {
  for (;;) {
    lexeme_start_ = at_.Pos;
    if (SkipBlanks() && !OmitBlank) return Take(lcBlank);
    lexeme_start_ = at_.Pos;
    if (AtEnd()) return lcEnd;
    if (!SkipComment()) break;
    if (!OmitComment) return Take(lcComment);
  }

  const char ch = GetChar(at_.Pos);
  if (IsAlpha(ch)) return ReadWord();
  if (IsNumber(ch)) return ReadNumber();
  if (!IsSymbol(ch)) {
    throw Exception(Format(SParserUnknownSymbol, static_cast<uint8_t>(ch), ch));
  }
  // Tested before the name quote, so a character accepted by both starts a string.
  if (IsStringQuote(ch)) return ReadQuoted(lcString, QuotedString);
  if (IsIdentQuote(ch)) return ReadQuoted(lcIdent, /*keep_quotes=*/true);
  // $1 and a lone $ at the end stay symbols.
  if (DollarQuoteStrings && ch == '$' && text_.Has(at_.Pos + 1) &&
      !IsNumber(GetChar(at_.Pos + 1))) {
    return ReadDollarQuoted();
  }
  return ReadSymbol();
}

bool TParser::SkipBlanks() {
  const size_t start = at_.Pos;
  for (char ch = GetChar(at_.Pos); ch == ' ' || ch == '\t' || IsLineBreak(ch);
       ch = GetChar(at_.Pos)) {
    Advance();
  }
  return at_.Pos > start;
}

bool TParser::SkipComment() {
  const char ch = GetChar(at_.Pos);
  if (!InlineCommentsOff && IsInlineComment(ch, at_.Pos)) {
    while (!AtEnd() && !IsLineBreak(GetChar(at_.Pos))) ++at_.Pos;
    return true;
  }
  if (!CommentBegin.starts_with(ch) || !text_.Matches(at_.Pos, CommentBegin)) return false;
  at_.Pos += CommentBegin.size();
  SkipPast(CommentEnd);
  return true;
}

// Moves behind the next `closing`; false when the text ends first.
bool TParser::SkipPast(std::string_view closing) {
  // Advance keeps the line count right inside block comments and delimited strings.
  for (; !AtEnd(); Advance()) {
    if (text_.Matches(at_.Pos, closing)) {
      at_.Pos += closing.size();
      return true;
    }
  }
  return false;
}

int TParser::ReadWord() {
  const char first = GetChar(at_.Pos);
  char ch = GetChar(++at_.Pos);
  if (QQuoteStrings && (first == 'q' || first == 'Q') && IsStringQuote(ch)) return ReadQQuoted();
  while (IsAlpha(ch) || IsNumber(ch) || ch == '$') ch = GetChar(++at_.Pos);
  return Take(lcIdent);
}

int TParser::ReadNumber() {
  while (IsNumber(GetChar(at_.Pos))) ++at_.Pos;
  // 1.5 is one number, while 1.x gives 1 and leaves the point for the next read.
  if (GetChar(at_.Pos) == DecimalSeparator && IsNumber(GetChar(at_.Pos + 1))) {
    ++at_.Pos;
    while (IsNumber(GetChar(at_.Pos))) ++at_.Pos;
  }
  return Take(lcNumber);
}

int TParser::ReadQuoted(int code, bool keep_quotes) {
  // The opening quote is also the closing one, and the first match ends the lexeme: 'it''s' gives
  // two strings unless ScanToChar is overridden.
  ScanToChar(GetChar(at_.Pos++));
  const bool closed = !AtEnd();
  if (closed) ++at_.Pos;
  return keep_quotes ? Take(code) : Take(code, 1, closed ? 1 : 0);
}

int TParser::ReadQQuoted() {
  const char quote = GetChar(at_.Pos++);
  const std::string closing{ClosingDelimiter(GetChar(at_.Pos)), quote};
  if (!AtEnd()) ++at_.Pos;
  // For q'[it's]' the opening is 3 characters and the closing 2, which leaves it's.
  const size_t opening_size = at_.Pos - lexeme_start_;
  return TakeString(opening_size, SkipPast(closing) ? closing.size() : 0);
}

int TParser::ReadDollarQuoted() {
  ++at_.Pos;
  SkipPast("$");
  // The tag keeps both dollar signs: $x$ab$x$ has a tag of 3 characters and gives ab.
  const std::string tag(text_.Slice(lexeme_start_, at_.Pos));
  return TakeString(tag.size(), SkipPast(tag) ? tag.size() : 0);
}

// Takes the longest listed symbol that starts here, or else the one character.
int TParser::ReadSymbol() {
  // Reaches as far as symbol characters and MaxLength allow, then shrinks. With only < and <=
  // listed, <- is tried whole, fails, and yields <.
  size_t length = 1;
  while (length < symbols_->MaxLength() && IsSymbol(GetChar(at_.Pos + length))) ++length;
  for (; length > 0; --length) {
    if (const int index = symbols_->FindLexem(text_.Slice(at_.Pos, at_.Pos + length)); index >= 0) {
      at_.Pos += length;
      return Take(symbols_->GetValue(index));
    }
  }
  ++at_.Pos;
  return Take(lcSymbol);
}

int TParser::Take(int code, size_t skip_front, size_t skip_back) {
  lexeme_ = text_.Slice(lexeme_start_ + skip_front, at_.Pos - skip_back);
  return code;
}

int TParser::TakeString(size_t opening_size, size_t closing_size) {
  // With QuotedString the whole opening and closing stay, such as q'[ and ]', not just the quotes.
  return QuotedString ? Take(lcString) : Take(lcString, opening_size, closing_size);
}

}  // namespace xelvantis
