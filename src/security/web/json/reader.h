#pragma once

#include <memory>
#include <string>

#include "runtime/streams/stream.h"
#include "runtime/time/date_time.h"
#include "security/web/bson/decimal128.h"
#include "security/web/json/tag.h"

namespace xelvantis {

struct TJSONWideText {
  std::u16string Text;
  int32_t Size;  // in UTF-16 units for text, in stored bytes for BSON
};

struct TJSONNumberText {
  std::string Text;
  TCRJSONTag Kind;  // jtInt32, jtInt64 or jtDouble
};

struct TJSONCodeText {
  std::string Code;
  bool HasScope;  // a scope follows that the tag did not announce
};

struct TJSONBinaryData {
  TBytes Bytes;
  int32_t Subtype;
};

struct TJSONDecimalText {
  std::string Text;
  std::optional<TBinaryDecimal128> Encoding;  // the bytes it was read from, if it was
};

// A pull reader of JSON text or BSON. Between BeginRead and EndRead the caller asks for the next
// tag and then calls the operations for that kind. Bad input throws JSONException, after which the
// position is undefined. A mark that only one of the forms has is taken as read in the other.
class TCustomJSONReader {
 public:
  virtual ~TCustomJSONReader() = default;

  virtual void BeginRead() = 0;
  virtual void EndRead() {}

  // jtNone at the end of the input, and for what cannot be read: AtEnd tells which.
  virtual TCRJSONTag ReadTag() = 0;
  // After a member's name: the tag of its value. `tag` is the one that began the member.
  virtual TCRJSONTag ReadValueTag(TCRJSONTag tag) = 0;
  virtual bool AtEnd() const = 0;

  // The last tag, and the position at which the search for it began.
  TCRJSONTag Tag() const { return tag_; }
  int64_t TagPosition() const { return tag_position_; }
  virtual int64_t CurrentPosition() const = 0;
  virtual TStream* Stream() const { return nullptr; }

  // What a tag means inside an array or an object.
  virtual bool EndsArray(TCRJSONTag tag) const = 0;
  virtual bool BeginsMember(TCRJSONTag tag) const = 0;

  // The marks of BSON.
  virtual int32_t ReadObjectSize() { return 0; }
  virtual int32_t ReadArraySize() { return 0; }
  virtual int32_t ReadCodeWithScopeSize() { return 0; }
  virtual void ReadElementName() {}

  // The marks of text. The first two leave any other token unread and answer false.
  virtual bool ReadColon() { return true; }
  virtual bool ReadComma() { return true; }
  virtual void ReadUndefined() {}
  virtual void ReadMinMaxKey() {}
  virtual void ReadRegexOptionsName() {}
  virtual void ReadRegexEnd() {}
  virtual void ReadScopeBegin() {}
  virtual void ReadJavaScriptEnd() {}

  // `as_name` tells BSON that there is no length in front; `unescape` tells text to decode escapes.
  virtual std::string ReadAnsiString(bool as_name, bool unescape) = 0;
  virtual TJSONWideText ReadWideString(bool as_name, bool unescape) = 0;
  std::string ReadString() { return ReadAnsiString(/*as_name=*/false, /*unescape=*/true); }

  virtual TJSONNumberText ReadNumber() = 0;
  virtual bool ReadBoolean() = 0;
  virtual TJSONOid ReadObjectId() = 0;
  virtual int32_t ReadInt32() = 0;
  virtual int64_t ReadInt64() = 0;
  virtual TDateTime ReadDateTime() = 0;
  virtual int32_t ReadTimestampTime() = 0;
  virtual int32_t ReadTimestampIncrement() = 0;
  virtual TJSONOid ReadDBPointerId() = 0;
  virtual TJSONCodeText ReadJavaScript() = 0;
  virtual TJSONBinaryData ReadBinary() = 0;
  virtual double ReadDouble() = 0;
  virtual TJSONDecimalText ReadDecimal128() = 0;

 protected:
  TCRJSONTag tag_ = jtNone;
  int64_t tag_position_ = 0;
};

// A reader of a stream. Give it a source before each BeginRead.
class TJSONStreamReader : public TCustomJSONReader {
 public:
  // Borrows the stream, to read `count` bytes from its position; all the rest when -1.
  void SetStream(TStream& stream, int64_t count = -1);
  void SetBytes(TBytes bytes);
  void SetText(std::string_view text) { SetBytes(ToBytes(text)); }
  // Reads `text` where it lies, so it must outlive the reading and stay as it is.
  void SetBorrowedText(std::string_view text);

  TStream* Stream() const override { return stream_; }

 protected:
  // Throws ArgumentException when there is none.
  TStream& Source() const;
  int64_t Count() const { return count_; }

 private:
  std::unique_ptr<TStream> own_stream_;
  TStream* stream_ = nullptr;
  int64_t count_ = -1;
};

// Stands for a reader class: `JSONReaderClassOf<TJSONTextReader>`.
using TJSONReaderClass = std::unique_ptr<TJSONStreamReader> (*)();

template <class Reader>
std::unique_ptr<TJSONStreamReader> JSONReaderClassOf() {
  return std::make_unique<Reader>();
}

}  // namespace xelvantis
