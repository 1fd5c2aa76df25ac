#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

#include "foundation/lexer/lexeme_codes.h"
#include "foundation/lexer/lexeme_list.h"
#include "foundation/lexer/text_window.h"

namespace xelvantis {

// The one lexer of the system: gives a text or a stream as lexemes, each a code and a text. A
// dialect overrides the character classes and sets its lists and options in its constructor.
//
// A string, quoted name or comment that is never closed runs to the end of the text. A control
// character outside them throws Exception. Positions count the bytes before a place, so
// `text.substr(LexemStart(), CurrPos() - LexemStart())` is the lexeme as it was written.
class TParser {
 public:
  explicit TParser(std::string_view text);

  // Reads `size` bytes (all the rest when -1) of the borrowed stream, UTF-8 unless told otherwise.
  explicit TParser(TStream& stream, int64_t size = -1, const Encoding* encoding = nullptr);

  virtual ~TParser() = default;
  TParser(const TParser&) = delete;
  TParser& operator=(const TParser&) = delete;

  bool OmitBlank = true;
  bool OmitComment = false;
  bool InlineCommentsOff = false;
  bool Uppercase = true;            // a keyword's text comes in upper case
  bool QuotedString = false;        // a string's text keeps its quotes
  bool TrackLinesInQuotes = false;  // always so for a stream
  bool QQuoteStrings = false;       // q'[...]'
  bool DollarQuoteStrings = false;  // $tag$...$tag$
  char DecimalSeparator = '.';
  std::string CommentBegin = "/*";  // empty for no block comments
  std::string CommentEnd = "*/";

  void SetText(std::string_view text);
  void ToBegin();
  TStream* Stream() const { return text_.Stream(); }

  // Each reads one lexeme and returns its code; lcEnd at the end and ever after.
  int GetNextCode() { return Read(/*find_keywords=*/true); }
  int GetNext(std::string& lexeme);
  int GetNextOmitKeywords(std::string& lexeme);

  // The lexeme read last. The view lasts until the next read.
  int Code() const { return code_; }
  std::string_view Lexeme() const { return lexeme_; }

  // Makes the next read give the last lexeme again. Goes back one step only.
  void Back() { at_ = scan_start_; }

  // Read up to the code, or to lcEnd, and return it. `skip_brackets` and ToLexemOneOf pass over
  // what stands in round brackets; `stop_at_close` also stops at a ")" that has no partner.
  int ToLexem(int code, bool skip_brackets = false);
  int ToLexemOneOf(std::initializer_list<int> codes, bool stop_at_close = false);

  // Reads up to the word (in any case), number or symbol `text`; false at the end.
  bool ToLexemText(std::string_view text);

  static bool IsSymbolCode(int code) { return code >= lxExclamation && code <= lxBackquote; }
  std::string GetSymbolText(int code) const;

  size_t LexemStart() const { return lexeme_start_; }
  size_t CurrPos() const { return at_.Pos; }          // the end of the last lexeme
  size_t PrevPos() const { return scan_start_.Pos; }  // the end of the one before
  size_t PrevPrevPos() const { return previous_scan_start_; }

  // Lines and columns count from 0.
  size_t CurrLine() const { return at_.Line; }
  size_t PrevLine() const { return scan_start_.Line; }
  size_t CurrCol() const { return at_.Pos - at_.LineStart; }
  size_t PrevCol() const { return scan_start_.Pos - scan_start_.LineStart; }

 protected:
  virtual bool IsSymbol(char ch) const;
  virtual bool IsAlpha(char ch) const;
  virtual bool IsNumber(char ch) const;
  virtual bool IsStringQuote(char ch) const;
  virtual bool IsIdentQuote(char ch) const;
  virtual bool IsInlineComment(char ch, size_t pos);

  // Both move to the next `ch` or to the end. SkipToChar counts lines on the way. ScanToChar finds
  // the closing quote of a string or name; it counts them only for a stream or when asked to.
  virtual void SkipToChar(char ch);
  virtual void ScanToChar(char ch);

  // For dialects: the next character stands at CurrPos(). Beyond the end GetChar gives 0.
  char GetChar(size_t pos) { return text_.At(pos); }
  bool AtEnd() { return !text_.Has(at_.Pos); }

  // Steps over one character, or over a CR LF pair, counting lines. Not at the end.
  void Advance();

  const TLexemList* symbols_ = &SymbolLexems();
  const TLexemList* keywords_ = &KeywordLexems();

 private:
  struct TPlace {
    size_t Pos = 0;
    size_t Line = 0;
    size_t LineStart = 0;
  };

  int Read(bool find_keywords);
  int InternalGetNext();
  bool SkipBlanks();
  bool SkipComment();
  bool SkipPast(std::string_view closing);
  int ReadWord();
  int ReadNumber();
  int ReadQuoted(int code, bool keep_quotes);
  int ReadQQuoted();
  int ReadDollarQuoted();
  int ReadSymbol();
  int Take(int code, size_t skip_front = 0, size_t skip_back = 0);
  int TakeString(size_t opening_size, size_t closing_size);

  TTextWindow text_;
  TPlace at_;
  TPlace scan_start_;
  size_t previous_scan_start_ = 0;
  size_t lexeme_start_ = 0;
  int code_ = lcBlank;
  std::string_view lexeme_;
};

}  // namespace xelvantis
