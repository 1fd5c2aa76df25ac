#pragma once

#include <cstring>
#include <string>
#include <typeinfo>
#include <utility>

#include "runtime/scope_exit.h"
#include "security/web/json/writer.h"

namespace xelvantis {

// Writes compact UTF-8 JSON, with the kinds of BSON in their extended forms. It never seeks while
// it writes: a comma is held back until the next token, and dropped if that closes an object.
// A number that JSON cannot express throws JSONException.
class TJSONTextWriter : public TJSONStreamWriter {
 public:
  // Writes into a memory stream of its own.
  TJSONTextWriter() : TJSONStreamWriter(std::make_unique<TMemoryStream>()) {}
  explicit TJSONTextWriter(TStream& stream) : TJSONStreamWriter(stream) {}

  void Reset() override;
  TCRJSONTag LastTag() const { return last_tag_; }

  // Runs `write` with the tokens gathered and written out in blocks rather than one by one, for a
  // caller who looks at the stream only once it returns. Also when `write` throws, what it wrote
  // is in the stream. A derived class, whose WriteRaw may write to the stream itself, writes token
  // by token all the same.
  template <class Write>
  void Gathered(Write&& write) {
    gathering_ = OverridesNothing();
    RunThenFinish(std::forward<Write>(write), [this] { WriteGathered(); });
  }

  // Runs `write` and returns the text that it writes, gathered in one string from the first token
  // on, with room for `expected` bytes, for a caller who wants that text alone: the stream is left
  // as it was. A derived class writes through its stream all the same, which it empties first.
  template <class Write>
  std::string WrittenText(Write&& write, size_t expected) {
    if (!OverridesNothing()) {
      Reset();
      Gathered(std::forward<Write>(write));
      return GetText();
    }
    last_tag_ = jtNone;
    token_.clear();
    gathered_ = 0;
    token_.reserve(expected);
    gathering_ = true;
    flush_size_ = std::string::npos;
    // Also when `write` throws, which leaves nothing gathered for the next text.
    const TScopeExit stop([this] {
      gathering_ = false;
      flush_size_ = kJSONGatheredSize;
      token_ = std::string();
      gathered_ = 0;
    });
    std::forward<Write>(write)();
    token_.resize(gathered_);
    return std::exchange(token_, {});
  }

  // The whole content of the stream.
  TBytes GetBytes() const;
  std::string GetText() const;

  void WriteBytes(TByteView bytes, bool escape);
  virtual void WriteRaw(std::string_view text, bool escape) { WriteBytes(AsBytes(text), escape); }
  void WriteRawWide(std::u16string_view text);
  void WriteQuoted(std::string_view text, bool escape);

  // A comma unless this is the first member, the escaped name and a colon.
  void WriteMemberName(std::string_view name);

  void WriteBeginObject(int32_t /*size*/) override { WriteToken('{', jtObject); }
  void WriteEndObject() override;
  void WriteBeginArray(int32_t /*size*/) override { WriteToken('[', jtArray); }
  void WriteEndArray() override { WriteToken(']', jtArrayEnd); }

  void WriteBeginJavaCode() override { Open(json_keys::kCode, jtJavaCode); }
  void WriteEndJavaCode() override { WriteToken('}', jtJavaCode); }
  void WriteBeginScope() override { WriteKey(json_keys::kScope, jtJavaScopeCode); }
  void WriteEndScope() override { last_tag_ = jtJavaScopeCode; }
  void WriteBeginRegex() override { Open(json_keys::kRegex, jtRegex); }
  void WriteEndRegexPattern() override { last_tag_ = jtRegex; }
  void WriteRegexOptions() override { WriteKey(json_keys::kOptions, jtRegex); }
  void WriteEndRegex() override { WriteToken('}', jtRegex); }
  void WriteBeginDBPointer() override { Open(json_keys::kRef, jtDBPointer); }
  void WriteDBPointerId() override { WriteKey(json_keys::kId, jtDBPointer); }
  void WriteEndDBPointer() override { WriteToken('}', jtDBPointer); }
  // Does nothing after an opening mark or another comma.
  void WriteComma() override;
  void WriteColon() override { WriteToken(':', jtColon); }
  void WriteQuote() override { WriteToken('"', jtString); }

  void WriteAnsiString(std::string_view text, bool /*with_length*/, bool escape) override {
    WriteQuoted(text, escape);
  }
  void WriteOid(const TJSONOid& oid) override;
  void WriteObjectId(const TJSONOid& oid) override;
  // Leaves out a plus sign and leading zeros, which JSON does not allow.
  void WriteNumber(std::string_view text, TCRJSONTag kind) override;
  void WriteBoolean(bool value) override { WriteRaw(value ? "true" : "false", /*escape=*/false); }
  void WriteNull() override { WriteRaw("null", /*escape=*/false); }
  void WriteInt32(int32_t value) override { WriteInt64(value, /*extended=*/false); }
  void WriteInt64(int64_t value, bool extended) override;
  void WriteDateTime(TDateTime value) override;
  void WriteUndefined() override { WriteMarker(json_keys::kUndefined, "true"); }
  void WriteRegex(std::string_view pattern, std::string_view options) override;
  void WriteTimestamp(const TCRJSONTimestamp& value) override;
  void WriteBinary(TByteView bytes, uint8_t subtype) override;
  // The shortest text that reads back as the same value.
  void WriteDouble(double value) override;
  void WriteMinKey() override { WriteMarker(json_keys::kMinKey, "1"); }
  void WriteMaxKey() override { WriteMarker(json_keys::kMaxKey, "1"); }
  void WriteDecimal128(std::string_view text) override {
    WriteWrapped(json_keys::kNumberDecimal, text);
  }

 private:
  // Whether the writer is of this class or of the sealed one: a derived class's WriteRaw may write
  // to the stream itself.
  bool OverridesNothing() const;

  // A token is gathered behind the comma that is due, after what was gathered before, and goes out
  // in one write. What is gathered is the first `gathered_` bytes of `token_`, and the rest of it
  // is room to write into, so that a character or an escape takes no call.
  void BeginToken() {
    if (!gathering_) gathered_ = 0;
    if (last_tag_ == jtComma) Put(',');
  }
  // Room for `size` more bytes after what is gathered, which the caller writes and then counts.
  char* Room(size_t size) {
    if (token_.size() - gathered_ < size) [[unlikely]] {
      MakeRoom(size);
    }
    return token_.data() + gathered_;
  }
  void MakeRoom(size_t size);
  void Put(char c) {
    *Room(1) = c;
    ++gathered_;
  }
  void Put(std::string_view text) {
    if (token_.size() - gathered_ < text.size()) [[unlikely]] {
      return PutBeyondRoom(text);
    }
    // An empty view may hold no pointer, which memcpy must not be given.
    if (!text.empty()) std::memcpy(token_.data() + gathered_, text.data(), text.size());
    gathered_ += text.size();
  }
  void PutBeyondRoom(std::string_view text);
  void PutEscaped(std::string_view text);
  void AppendText(std::string_view text, bool escape);
  void EndToken(TCRJSONTag tag) {
    last_tag_ = tag;
    if (!gathering_ || gathered_ >= flush_size_) WriteOut();
  }
  // Writes out what has been gathered.
  void WriteOut();
  // The same, and stops gathering.
  void WriteGathered();
  void WriteToken(std::string_view text, TCRJSONTag tag);
  void WriteToken(char c, TCRJSONTag tag) {
    BeginToken();
    Put(c);
    EndToken(tag);
  }

  void WriteKey(std::string_view key, TCRJSONTag tag = jtColon);
  void Open(std::string_view key, TCRJSONTag tag = jtColon);
  // {"key":"text"} and {"key":raw}.
  void WriteWrapped(std::string_view key, std::string_view text);
  void WriteMarker(std::string_view key, std::string_view raw);

  TCRJSONTag last_tag_ = jtNone;
  bool gathering_ = false;
  // What has been gathered goes out once it is this long.
  size_t flush_size_ = kJSONGatheredSize;
  std::string token_;
  size_t gathered_ = 0;
};

// The text writer as it stands, which no class derives from: where the caller knows that a
// writer is of this class, the compiler calls its operations directly.
class TJSONSealedTextWriter final : public TJSONTextWriter {
 public:
  using TJSONTextWriter::TJSONTextWriter;
};

}  // namespace xelvantis
