#pragma once

#include <optional>

#include "foundation/lexer/parser.h"
#include "security/web/json/reader.h"

namespace xelvantis {

// The lexer of JSON, in which a string ends at the first quote that no backslash escapes.
class TJSONParser final : public TParser {
 public:
  explicit TJSONParser(std::string_view text);
  explicit TJSONParser(TStream& stream, int64_t size = -1);

  // Whether the last string read had its closing quote.
  bool StringClosed() const { return string_closed_; }

 protected:
  void SkipToChar(char quote) override;
  void ScanToChar(char quote) override { SkipToChar(quote); }

 private:
  void InitParser();

  bool string_closed_ = true;
};

// Reads JSON text, and the extended forms that TJSONTextWriter writes; the first member of an
// object decides whether it is one. Unquoted words are strings, and true, false and null may be in
// any case. Comments and single quotes are refused.
//
// ReadTag consumes punctuation and null but only looks at a string, a number or a Boolean, so a
// loop over tags must read those or fail.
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
  std::string ReadDecimal128() override;

  // Text never has these two kinds; they throw Exception.
  int32_t ReadInt32() override;
  double ReadDouble() override;

  // Makes the last lexeme the next one again.
  void Back() { repeat_lexeme_ = true; }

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
  TCRJSONTag ReadObjectKind();
  bool ReadIf(int code);
  std::string ReadNumberText();

  // Each reads what it names, or throws JSONException with `message`.
  void ExpectSymbol(char symbol, const char* message);
  std::string ExpectString(const char* message);
  void ExpectKey(std::string_view key, const char* message);
  int32_t ExpectTimestampPart(std::string_view key);

  std::optional<TJSONParser> parser_;
  int64_t stream_start_ = 0;
  int code_ = lcEnd;
  std::string_view lexeme_;
  bool repeat_lexeme_ = false;
};

}  // namespace xelvantis
