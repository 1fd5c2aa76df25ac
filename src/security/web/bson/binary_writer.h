#pragma once

#include <array>
#include <cstring>
#include <typeinfo>
#include <utility>

#include "runtime/scope_exit.h"
#include "security/web/bson/format.h"
#include "security/web/json/writer.h"

namespace xelvantis {

class TCRJSONNumber;

// Writes BSON. What the format cannot hold, such as a zero byte in a name, throws JSONException.
class TJSONBinaryWriter : public TJSONStreamWriter {
 public:
  using TJSONStreamWriter::TJSONStreamWriter;

  // The bytes that `value` takes. Stores them in the Size of every object, array and code with
  // scope, from where they are written, so it runs on the root before each serialization.
  static int32_t CalcSize(TCRJSONValue& value);

  // Runs `write` with the bytes gathered and written out in blocks rather than one by one, for a
  // caller who looks at the stream only once it returns. Also when `write` throws, what it wrote
  // is in the stream. A derived class, which may write to the stream itself, writes piece by piece
  // all the same.
  template <class Write>
  void Gathered(Write&& write) {
    gathering_ = typeid(*this) == typeid(TJSONBinaryWriter);
    RunThenFinish(std::forward<Write>(write), [this] {
      gathering_ = false;
      WriteOutGathered();
    });
  }

  void WriteByte(uint8_t value) { WriteByteArray({&value, 1}); }
  void WriteByteArray(TByteView bytes) {
    if (bytes.empty()) return;  // which may have no address for memcpy
    if (gathering_ && bytes.size() <= gathered_.size() - gathered_size_) [[likely]] {
      std::memcpy(gathered_.data() + gathered_size_, bytes.data(), bytes.size());
      gathered_size_ += bytes.size();
      return;
    }
    WriteOutGathered();
    if (gathering_ && bytes.size() < gathered_.size()) return WriteByteArray(bytes);
    Stream().WriteBuffer(bytes);
  }
  void WriteInt32LE(int32_t value) { WriteFixed(value); }
  void WriteInt64LE(int64_t value) { WriteFixed(value); }

  void WriteBeginObject(int32_t size) override { WriteInt32LE(size); }
  void WriteEndObject() override { WriteByte(btDocumentEnd); }
  void WriteBeginArray(int32_t size) override { WriteInt32LE(size); }
  void WriteEndArray() override { WriteByte(btDocumentEnd); }
  void WriteTag(const TCRJSONValue& value) override;
  void WriteIndexName(int32_t index) override;
  // What WriteTag and then WriteIndexName write, as one piece. Returns the type that `value`
  // goes as.
  TCRJSONTag WriteElementHead(const TCRJSONValue& value, int32_t index);
  void WriteBeginCodeWithScope(int32_t size) override { WriteInt32LE(size); }

  void WriteAnsiString(std::string_view text, bool with_length, bool escape) override;
  void WriteOid(const TJSONOid& oid) override { WriteByteArray(oid); }
  void WriteObjectId(const TJSONOid& oid) override { WriteByteArray(oid); }
  // As `kind`, or as the wider type that the text needs. Other text throws EConvertError.
  void WriteNumber(std::string_view text, TCRJSONTag kind) override;
  // The same for the number's own text, taken from its digits where it holds them.
  void WriteNumberNode(const TCRJSONNumber& number);
  // The same where the type that it goes as is known, as WriteElementHead returned it.
  void WriteNumberNode(const TCRJSONNumber& number, TCRJSONTag stored);
  void WriteBoolean(bool value) override { WriteByte(value ? 1 : 0); }
  void WriteNull() override {}
  void WriteInt32(int32_t value) override { WriteInt32LE(value); }
  void WriteInt64(int64_t value, bool /*extended*/) override { WriteInt64LE(value); }
  void WriteDateTime(TDateTime value) override { WriteInt64LE(DateTimeToBSON(value)); }
  void WriteUndefined() override {}
  void WriteRegex(std::string_view pattern, std::string_view options) override;
  // The next text is the options of a regular expression.
  void WriteRegexOptions() override { options_next_ = true; }
  void Reset() override {
    options_next_ = false;
    gathered_size_ = 0;
    TJSONStreamWriter::Reset();
  }
  void WriteTimestamp(const TCRJSONTimestamp& value) override;
  void WriteBinary(TByteView bytes, uint8_t subtype) override;
  void WriteDouble(double value) override { WriteFixed(value); }
  void WriteMinKey() override {}
  void WriteMaxKey() override {}
  void WriteDecimal128(std::string_view text) override;
  // The bytes themselves while the text is still theirs.
  void WriteStoredDecimal128(std::string_view text, const TBinaryDecimal128& encoding) override;

 private:
  template <class T>
  void WriteFixed(const T& value) {
    WriteByteArray({reinterpret_cast<const uint8_t*>(&value), sizeof(T)});
  }

  void WriteOutGathered() {
    if (gathered_size_ == 0) return;
    Stream().WriteBuffer(TByteView(gathered_).first(gathered_size_));
    gathered_size_ = 0;
  }

  bool options_next_ = false;
  bool gathering_ = false;
  size_t gathered_size_ = 0;
  std::array<uint8_t, kJSONGatheredSize> gathered_;
};

}  // namespace xelvantis
