#pragma once

#include <optional>

#include "foundation/lexer/lexeme_codes.h"
#include "foundation/lexer/text_window.h"
#include "security/web/json/reader.h"

namespace xelvantis {

// The lexer of JSON text. It keeps the rules of the system's lexer (TParser) for this language, in
// a form that does not look a character up twice: strings, in double or single quotes, keep their
// quotes and end at the first quote that no backslash escapes; the words AND, NOT and OR, in any
// case, are keywords that come in upper case; "//" and "/* */" comments are lexemes; blanks are
// skipped while OmitBlank is set; every other symbol is one character. A string or comment that is
// never closed runs to the end, and a control character outside them throws Exception. Words and
// closed double-quoted strings must be well-formed UTF-8, and such a string must hold no control
// character: either throws JSONException.
//
// Positions count the bytes of the stream's text from where it stood, a byte order mark included.
// A memory stream is lexed where it lies, so it must not change while the lexer lives; its
// position moves to the end of the text at once.
class TJSONParser final {
 public:
  explicit TJSONParser(TStream& stream, int64_t size = -1);

  bool OmitBlank = true;

  // Reads one lexeme and returns its code; lcEnd at the end and ever after.
  int GetNextCode();
  // The view lasts until the next read.
  std::string_view Lexeme() const { return lexeme_; }
  // How many bytes the loaded text holds from the lexeme's start on: the lexeme's and more.
  size_t LoadedFromLexeme() const {
    return end_ - start_ - static_cast<size_t>(lexeme_.data() - data_);
  }
  size_t CurrPos() const { return pos_; }               // the end of the last lexeme
  size_t PrevPos() const { return prev_pos_; }          // the end of the one before
  bool StringClosed() const { return string_closed_; }  // the last string read had its quote
  // False when the last string read holds no backslash; true when it may.
  bool StringMayEscape() const { return string_may_escape_; }
  // After a number or a sign: takes the digits, points, signs and exponent letters that follow it
  // into its lexeme, when a blank, a comma, a closing bracket or brace or the end comes after them,
  // and returns the whole; nothing, and no move, otherwise. Such text lexes as those same
  // characters in more lexemes, so a reader that joins them gets it in one step. It may load more
  // text, so Lexeme() is to be taken again either way.
  std::optional<std::string_view> TakeNumberRest();
  // The same for a number that is whole in the loaded text (an optional sign, digits, an optional
  // fraction and an optional exponent) with such a character or the end after it, together with
  // its kind; nothing, and no move, otherwise. The lexeme needs no taking again when it is there.
  std::optional<std::pair<std::string_view, TCRJSONTag>> TakeNumber();
  // The whole text of a memory stream and the position of its first lexeme, before the first
  // read; none for other streams and after it.
  std::optional<std::pair<std::string_view, size_t>> MemoryText() const {
    if (text_ || has_read_) return std::nullopt;
    return std::pair(std::string_view(data_, end_), pos_);
  }

 private:
  // The character at `pos`, or 0 beyond the end. `pos` is not before the current lexeme.
  [[gnu::always_inline]] char At(size_t pos) {
    return pos < end_ || Load(pos) ? data_[pos - start_] : '\0';
  }
  [[gnu::always_inline]] bool AtEnd(size_t pos) { return pos >= end_ && !Load(pos); }
  // Reads on until the text reaches `pos`; false when it ends first.
  [[gnu::noinline]] bool Load(size_t pos);
  void Cache();
  // The position of the next `ch` from `pos` on, or of the end.
  size_t Find(char ch, size_t pos);

  // Kept out of GetNextCode, whose punctuation then needs no registers saved: letting go of the
  // text before the current lexeme, any lexeme wherever the text must be loaded, a slash or a
  // character that no lexeme starts with, and the rest.
  [[gnu::noinline]] void Release();
  [[gnu::noinline]] int ReadAnyLexeme();
  [[gnu::noinline]] int ReadOther(size_t start, char ch);
  [[gnu::noinline]] int ReadWord(size_t start);
  // The size of the true, false or null, in any case, that starts at `pos` in the loaded text and
  // is a whole word there; 0 for any other.
  size_t LiteralSize(size_t pos) const;
  [[gnu::noinline]] int ReadNumber(size_t start);
  // The position of the first byte from `pos` on that is no digit.
  size_t SkipDigits(size_t pos);
  [[gnu::noinline]] int ReadString(size_t start, char quote);
  // Reads a double-quoted string that is closed within the loaded text and holds no control
  // character or ill-formed UTF-8, in one pass; false, and no move, for any other, which the
  // general path reads and refuses as it must.
  bool ReadLoadedString(size_t start);
  [[gnu::noinline]] int ReadAnyString(size_t start, char quote);
  [[gnu::noinline]] int ReadComment(size_t start);
  int Take(int code, size_t start);
  // Throws JSONException, naming the place, when `text`, which starts at `start`, holds a control
  // character or ill-formed UTF-8.
  void CheckReadable(std::string_view text, size_t start) const;

  int64_t origin_;                   // the stream's position at the first byte
  std::optional<TTextWindow> text_;  // none for a memory stream
  const char* data_ = nullptr;       // the loaded text, which holds positions start_ to end_
  size_t start_ = 0;
  size_t end_ = 0;
  size_t pos_ = 0;
  size_t prev_pos_ = 0;
  std::string_view lexeme_;
  bool string_closed_ = true;
  bool string_may_escape_ = true;
  bool has_read_ = false;
  size_t integral_end_ = 0;  // where the digits before any point of the last number end
};

// Reads JSON text, and the extended forms that TJSONTextWriter writes; the first member of an
// object decides whether it is one. Unquoted words are strings, and true, false and null may be in
// any case. Comments and single quotes are refused.
//
// ReadTag consumes punctuation and null but only looks at a string, a number or a Boolean, so a
// loop over tags must read those or fail. A memory stream that it reads must not change between
// BeginRead and EndRead.
class TJSONTextReader : public TJSONStreamReader {
 public:
  void BeginRead() override;
  void EndRead() override { parser_.reset(); }

  TCRJSONTag ReadTag() override;
  TCRJSONTag ReadValueTag(TCRJSONTag /*tag*/) override { return ReadTag(); }
  bool AtEnd() const override { return code_ == lcEnd; }
  int64_t CurrentPosition() const override;
  bool EndsArray(TCRJSONTag tag) const override { return tag == jtArrayEnd; }
  bool BeginsMember(TCRJSONTag tag) const override;

  bool ReadColon() override { return ReadIf(lxColon); }
  bool ReadComma() override { return ReadIf(lxComma); }
  void ReadUndefined() override;
  void ReadMinMaxKey() override;
  void ReadRegexOptionsName() override;
  void ReadRegexEnd() override;
  void ReadScopeBegin() override;
  void ReadJavaScriptEnd() override;

  std::string ReadAnsiString(bool /*as_name*/, bool unescape) override {
    return ReadLexemText(unescape);
  }
  TJSONWideText ReadWideString(bool as_name, bool unescape) override;
  TJSONNumberText ReadNumber() override;
  bool ReadBoolean() override;
  TJSONOid ReadObjectId() override;
  int64_t ReadInt64() override;
  TDateTime ReadDateTime() override;
  int32_t ReadTimestampTime() override;
  int32_t ReadTimestampIncrement() override;
  TJSONOid ReadDBPointerId() override;
  TJSONCodeText ReadJavaScript() override;
  TJSONBinaryData ReadBinary() override;
  TJSONDecimalText ReadDecimal128() override;

  // Text never has these two kinds; they throw Exception.
  int32_t ReadInt32() override;
  double ReadDouble() override;

  // Makes the last lexeme the next one again.
  void Back() { repeat_lexeme_ = true; }

  // The text of a memory stream that nothing has been read from yet: where its first lexeme
  // starts, after a byte order mark, and the stream's position at its first byte.
  struct TMemoryText {
    std::string_view Text;
    size_t Start;
    int64_t Origin;
  };
  std::optional<TMemoryText> UnreadMemoryText() const;

  // Skips the rest of the one value whose tag was just read, which stands at nesting `level`.
  void SkipValue(size_t level = 0);

 protected:
  // A string without its quotes, a word or a number; empty at the end.
  virtual std::string ReadLexemText(bool unescape);
  virtual void NextLexem();

 private:
  bool IsString() const;
  bool IsSymbol(char symbol) const { return code_ == lcSymbol && lexeme_[0] == symbol; }
  TCRJSONTag LexemeTag() const;
  // After "{": the kind that the first member's name gives, or jtObject.
  [[gnu::noinline]] TCRJSONTag ReadObjectKind();
  bool ReadIf(int code);
  // A number's text; `kind` is its kind, or nothing when it is no number.
  std::string ReadNumberText(std::optional<TCRJSONTag>& kind);

  // Each reads what it names, or throws JSONException with `message`.
  void ExpectSymbol(char symbol, const char* message);
  std::string ExpectString(const char* message);
  // A string or an unquoted word, unescaped.
  std::string ExpectText(const char* message);
  void ExpectKey(std::string_view key, const char* message);
  int32_t ExpectTimestampPart(std::string_view key);

  std::optional<TJSONParser> parser_;
  int64_t stream_start_ = 0;
  int code_ = lcEnd;
  std::string_view lexeme_;
  bool repeat_lexeme_ = false;
};

}  // namespace xelvantis
