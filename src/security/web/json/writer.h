#pragma once

#include <memory>
#include <string_view>

#include "runtime/streams/stream.h"
#include "runtime/time/date_time.h"
#include "security/web/bson/decimal128.h"
#include "security/web/json/tag.h"

namespace xelvantis {

class TCRJSONTimestamp;
class TCRJSONValue;

// The operations from which one sequence of calls makes either JSON text or BSON. The caller keeps
// the sequence well-formed. A mark that only one of the forms has does nothing in the other.
class TCustomJSONWriter {
 public:
  virtual ~TCustomJSONWriter() = default;

  // Empties the output.
  virtual void Reset() = 0;

  // `size` is that of the whole value in BSON.
  virtual void WriteBeginObject(int32_t size) = 0;
  virtual void WriteEndObject() = 0;
  virtual void WriteBeginArray(int32_t size) = 0;
  virtual void WriteEndArray() = 0;

  // The marks of BSON.
  virtual void WriteTag(const TCRJSONValue& /*value*/) {}
  virtual void WriteIndexName(int32_t /*index*/) {}
  virtual void WriteBeginCodeWithScope(int32_t /*size*/) {}

  // The marks of text.
  virtual void WriteBeginJavaCode() {}
  virtual void WriteEndJavaCode() {}
  virtual void WriteBeginScope() {}
  virtual void WriteEndScope() {}
  virtual void WriteBeginRegex() {}
  virtual void WriteEndRegexPattern() {}
  virtual void WriteRegexOptions() {}
  virtual void WriteEndRegex() {}
  virtual void WriteBeginDBPointer() {}
  virtual void WriteDBPointerId() {}
  virtual void WriteEndDBPointer() {}
  virtual void WriteComma() {}
  virtual void WriteColon() {}
  virtual void WriteQuote() {}

  // `with_length` asks BSON for a length in front; `escape` asks text for escapes.
  virtual void WriteAnsiString(std::string_view text, bool with_length, bool escape) = 0;
  virtual void WriteWideString(std::u16string_view text, bool with_length, bool escape);
  void WriteString(std::string_view text, bool with_length, bool escape) {
    WriteAnsiString(text, with_length, escape);
  }

  // The bare id inside a DB pointer, and an id as a value.
  virtual void WriteOid(const TJSONOid& oid) = 0;
  virtual void WriteObjectId(const TJSONOid& oid) = 0;

  virtual void WriteNumber(std::string_view text, TCRJSONTag kind) = 0;
  virtual void WriteBoolean(bool value) = 0;
  virtual void WriteNull() = 0;
  virtual void WriteInt32(int32_t value) = 0;
  // `extended` asks text for {"$numberLong":"..."}.
  virtual void WriteInt64(int64_t value, bool extended) = 0;
  virtual void WriteDateTime(TDateTime value) = 0;
  virtual void WriteUndefined() = 0;
  virtual void WriteRegex(std::string_view pattern, std::string_view options) = 0;
  virtual void WriteTimestamp(const TCRJSONTimestamp& value) = 0;
  virtual void WriteBinary(TByteView bytes, uint8_t subtype) = 0;
  virtual void WriteDouble(double value) = 0;
  virtual void WriteMinKey() = 0;
  virtual void WriteMaxKey() = 0;
  virtual void WriteDecimal128(std::string_view text) = 0;
  // A Decimal128 that was read, with the 16 bytes it came from. Only BSON can hold them all.
  virtual void WriteStoredDecimal128(std::string_view text, const TBinaryDecimal128& /*encoding*/) {
    WriteDecimal128(text);
  }
};

// Stands for a writer class: `JSONWriterClassOf<TJSONTextWriter>`.
using TJSONWriterClass = std::unique_ptr<TCustomJSONWriter> (*)();

template <class Writer>
std::unique_ptr<TCustomJSONWriter> JSONWriterClassOf() {
  return std::make_unique<Writer>();
}

// What a writer gathers goes out to its stream once it fills this much.
inline constexpr size_t kJSONGatheredSize = 16384;

// A writer into a stream, which it borrows unless it made the stream itself.
class TJSONStreamWriter : public TCustomJSONWriter {
 public:
  TJSONStreamWriter() = default;
  explicit TJSONStreamWriter(TStream& stream) : stream_(&stream) {}

  // Throws EAssertionFailed while there is none.
  TStream& Stream() const;
  void SetStream(TStream* stream);
  bool OwnsStream() const { return own_stream_ != nullptr; }

  void Reset() override;

 protected:
  explicit TJSONStreamWriter(std::unique_ptr<TStream> stream)
      : own_stream_(std::move(stream)), stream_(own_stream_.get()) {}

 private:
  std::unique_ptr<TStream> own_stream_;
  TStream* stream_ = nullptr;
};

}  // namespace xelvantis
