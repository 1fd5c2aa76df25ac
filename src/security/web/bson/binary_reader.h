#pragma once

#include <vector>

#include "security/web/json/reader.h"

namespace xelvantis {

// Reads one BSON document and leaves the stream just behind it. Each length is checked against the
// enclosing document and the bytes left before anything is allocated for it. A memory stream is
// read where it lies, so it must not change between BeginRead and EndRead; its position moves
// behind the document once the document's end is read, and at EndRead.
class TJSONBinaryReader : public TJSONStreamReader {
 public:
  void BeginRead() override;
  void EndRead() override { KeepStreamPosition(); }

  // The first tag is jtObject, for the root, unless there are no bytes at all.
  TCRJSONTag ReadTag() override;
  TCRJSONTag ReadValueTag(TCRJSONTag tag) override { return tag; }
  bool AtEnd() const override { return position_ >= input_end_; }
  int64_t CurrentPosition() const override { return position_; }
  bool EndsArray(TCRJSONTag tag) const override { return tag == jtObjectEnd; }
  bool BeginsMember(TCRJSONTag tag) const override { return tag != jtNone; }

  int32_t ReadObjectSize() override;
  int32_t ReadArraySize() override;
  int32_t ReadCodeWithScopeSize() override;
  void ReadElementName() override;

  std::string ReadAnsiString(bool as_name, bool unescape) override;
  TJSONWideText ReadWideString(bool as_name, bool unescape) override;
  bool ReadBoolean() override;
  TJSONOid ReadObjectId() override;
  int32_t ReadInt32() override;
  int64_t ReadInt64() override;
  TDateTime ReadDateTime() override;
  // The increment is stored first, so the first of these reads both.
  int32_t ReadTimestampTime() override;
  int32_t ReadTimestampIncrement() override { return increment_; }
  TJSONOid ReadDBPointerId() override;
  TJSONCodeText ReadJavaScript() override {
    return {ReadAnsiString(/*as_name=*/false, /*unescape=*/false), false};
  }
  TJSONBinaryData ReadBinary() override;
  double ReadDouble() override;
  TJSONDecimalText ReadDecimal128() override;

  // BSON never has this kind; it throws Exception.
  TJSONNumberText ReadNumber() override;

  // The bytes of a memory stream that nothing has been read from yet, from its position to the
  // end of the input, and that position.
  struct TMemoryBytes {
    TByteView Bytes;
    int64_t Origin;
  };
  std::optional<TMemoryBytes> UnreadMemoryBytes() const;
  // Takes the root as read by another, up to `end`, where the stream's position moves.
  void PassRoot(int64_t end);

 private:
  // A value that states its length: a document, an array or code with scope.
  struct TFrame {
    int64_t ContentEnd;  // before the terminator, if there is one
    bool Terminated;
    const char* Message;
  };

  // Moves a memory stream's position to where the reading is.
  void KeepStreamPosition();
  int32_t OpenFrame(int32_t min_size, bool terminated, const char* message);
  void CloseDocument();
  int64_t BytesLeft() const;
  std::string ReadName();
  // The name that starts at the position in memory, which moves past it.
  std::string_view NameInMemory();

  // They throw JSONException with `message` when the frame or the stream has too few bytes.
  void ReadBytes(TByteSpan buffer, const char* message);
  template <class T>
  T ReadFixed(const char* message);
  int32_t ReadLength(int32_t min_length, const char* message);

  std::vector<TFrame> frames_;
  const uint8_t* memory_ = nullptr;  // the bytes of a memory stream, from its position 0
  int64_t position_ = 0;
  int64_t input_end_ = 0;
  int32_t increment_ = 0;
  bool root_returned_ = false;
};

}  // namespace xelvantis
