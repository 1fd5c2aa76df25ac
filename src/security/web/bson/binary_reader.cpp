/*
 * Decodes a BSON document into tags and values that the caller pulls one at a time. After
 * BeginRead, ReadTag says what comes next, and the caller must read that element's name and value
 * before asking for another tag. The size methods push a frame for the document, array or code
 * they open; ReadTag closes a document's frame once its content is used up. Lengths are checked
 * against the innermost frame, and bytes come straight from memory if the stream has them there,
 * else through Source().Read.
 */
#include "security/web/bson/binary_reader.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "runtime/errors/not_overridden.h"
#include "runtime/text/unicode.h"
#include "security/web/bson/decimal128.h"
#include "security/web/bson/format.h"
#include "security/web/json/checks.h"

namespace xelvantis {

using namespace json_messages;

void TJSONBinaryReader::BeginRead() {
  position_ = Source().Position();
  input_end_ = Source().Size();
  // Count is compared with the bytes left instead of being added first, so a huge one cannot
  // overflow the sum.
  if (Count() >= 0 && Count() < input_end_ - position_) input_end_ = position_ + Count();
  frames_.clear();
  tag_ = jtNone;
  root_returned_ = false;
  const std::optional<TByteView> memory = BytesInMemory(Source());
  memory_ = memory ? memory->data() : nullptr;
}

std::optional<TJSONBinaryReader::TMemoryBytes> TJSONBinaryReader::UnreadMemoryBytes() const {
  // Once the root's tag has been returned, the frames and the position belong to a reading under
  // way, which nobody else may take over.
  if (!memory_ || root_returned_) return std::nullopt;
  const int64_t size = std::max<int64_t>(input_end_ - position_, 0);
  return TMemoryBytes{{memory_ + position_, static_cast<size_t>(size)}, position_};
}

void TJSONBinaryReader::PassRoot(int64_t end) {
  root_returned_ = true;
  frames_.clear();
  // As the root's terminator leaves them.
  tag_position_ = end - 1;
  tag_ = jtObjectEnd;
  position_ = end;
  KeepStreamPosition();
}

void TJSONBinaryReader::KeepStreamPosition() {
  if (memory_) Source().SetPosition(position_);
}

// Without a frame the limit is the end of the input, which is the case for the root's own length
// and for its terminator.
int64_t TJSONBinaryReader::BytesLeft() const {
  return (frames_.empty() ? input_end_ : frames_.back().ContentEnd) - position_;
}

void TJSONBinaryReader::ReadBytes(TByteSpan buffer, const char* message) {
  CheckJSON(std::ssize(buffer) <= BytesLeft(), message);
  if (memory_) {
    // An empty buffer may have no address, which memcpy must not be given.
    if (!buffer.empty()) std::memcpy(buffer.data(), memory_ + position_, buffer.size());
    position_ += std::ssize(buffer);
    return;
  }
  // A stream may return less than was asked for, so it is read until the buffer is full; a count
  // of zero means that it ended early.
  position_ += std::ssize(buffer);
  while (!buffer.empty()) {
    const size_t count = Source().Read(buffer);
    CheckJSON(count > 0, message);
    buffer = buffer.subspan(count);
  }
}

template <class T>
T TJSONBinaryReader::ReadFixed(const char* message) {
  std::array<uint8_t, sizeof(T)> bytes{};
  ReadBytes(bytes, message);
  return Load<T>(bytes.data());
}

int32_t TJSONBinaryReader::ReadLength(int32_t min_length, const char* message) {
  const auto length = ReadFixed<int32_t>(message);
  CheckJSON(length >= min_length && length <= BytesLeft(), message);
  return length;
}

// A stated size includes its own four bytes, so the room is measured before they are read. A
// document at position 100 with size 20 has its content end at 119, where the terminator lies;
// code with scope, which has none, ends at 120.
int32_t TJSONBinaryReader::OpenFrame(int32_t min_size, bool terminated, const char* message) {
  const int64_t start = position_;
  const int64_t room = BytesLeft();
  const auto size = ReadFixed<int32_t>(message);
  CheckJSON(size >= min_size && size <= room, message);
  frames_.push_back({start + size - (terminated ? 1 : 0), terminated, message});
  return size;
}

void TJSONBinaryReader::CloseDocument() {
  const char* message = frames_.back().Message;
  // The frame goes first because its content ends before the terminator: with it in place no byte
  // would be left to read. The terminator is thus checked against the enclosing frame or the
  // input.
  frames_.pop_back();
  CheckJSON(ReadFixed<uint8_t>(message) == btDocumentEnd, message);
  if (frames_.empty()) KeepStreamPosition();
  // Code with scope ends where its scope does.
  if (!frames_.empty() && !frames_.back().Terminated) {
    CheckJSON(BytesLeft() == 0, kInvalidJavaScript);
    frames_.pop_back();
  }
}

TCRJSONTag TJSONBinaryReader::ReadTag() {
  tag_position_ = position_;
  // The root has no type byte in the stream, so its tag is made up here, once, and nothing is
  // consumed for it.
  if (!std::exchange(root_returned_, true)) return tag_ = AtEnd() ? jtNone : jtObject;
  if (frames_.empty()) return tag_ = jtNone;
  if (BytesLeft() == 0) {
    CloseDocument();
    return tag_ = jtObjectEnd;
  }

  const char* message = frames_.back().Message;
  const auto type = ReadFixed<uint8_t>(message);
  // A zero here would be a terminator that comes before the stated size is used up.
  CheckJSON(type != btDocumentEnd, message);
  const auto tag = TagOfBinaryType(type);
  if (!tag) RaiseUnknownTag("TJSONBinaryReader.ReadTag", "Tag", type);
  return tag_ = *tag;
}

int32_t TJSONBinaryReader::ReadObjectSize() {
  return OpenFrame(kBSONFrameSize, /*terminated=*/true, kInvalidObject);
}

int32_t TJSONBinaryReader::ReadArraySize() {
  return OpenFrame(kBSONFrameSize, /*terminated=*/true, kInvalidArray);
}

int32_t TJSONBinaryReader::ReadCodeWithScopeSize() {
  // The least it can hold is its own length, an empty string and an empty document.
  return OpenFrame(sizeof(int32_t) + 2 * kBSONFrameSize, /*terminated=*/false, kInvalidJavaScript);
}

std::string_view TJSONBinaryReader::NameInMemory() {
  const auto* start = reinterpret_cast<const char*>(memory_ + position_);
  // The search stops at the end of the frame, so a name without its zero byte cannot run on into
  // the enclosing document.
  const auto* end = static_cast<const char*>(std::memchr(start, 0, BytesLeft()));
  CheckJSON(end != nullptr, kInvalidValue);
  const std::string_view name(start, end - start);
  CheckJSON(IsValidUtf8(name), kBSONTextNotUtf8);
  position_ += std::ssize(name) + 1;
  return name;
}

std::string TJSONBinaryReader::ReadName() {
  if (memory_) return std::string(NameInMemory());
  std::string name;
  while (const char ch = ReadFixed<char>(kInvalidValue)) name += ch;
  CheckJSON(IsValidUtf8(name), kBSONTextNotUtf8);
  return name;
}

void TJSONBinaryReader::ReadElementName() {
  // An element's name is its index, which nothing keeps.
  if (memory_) {
    NameInMemory();
  } else {
    ReadName();
  }
}

std::string TJSONBinaryReader::ReadAnsiString(bool as_name, bool /*unescape*/) {
  if (as_name) return ReadName();
  // The stored length counts the closing zero byte, hence at least 1: "abc" is stored with 4, and
  // 3 bytes are taken as text. Unlike a name, the text may hold zero bytes.
  const int32_t length = ReadLength(1, kInvalidValue) - 1;
  std::string text;
  if (memory_) {
    text.assign(reinterpret_cast<const char*>(memory_ + position_), length);
    position_ += length;
  } else {
    text.resize(length);
    ReadBytes({reinterpret_cast<uint8_t*>(text.data()), text.size()}, kInvalidValue);
  }
  CheckJSON(ReadFixed<char>(kInvalidValue) == '\0', kInvalidValue);
  CheckJSON(IsValidUtf8(text), kBSONTextNotUtf8);
  return text;
}

TJSONWideText TJSONBinaryReader::ReadWideString(bool as_name, bool unescape) {
  const std::string text = ReadAnsiString(as_name, unescape);
  // The second member is the length in UTF-8 bytes, which differs from that of the UTF-16 text
  // beyond ASCII.
  return {ToUtf16(text), static_cast<int32_t>(text.size())};
}

TJSONNumberText TJSONBinaryReader::ReadNumber() {
  RaiseFunctionNotOverridden("TJSONBinaryReader.ReadNumber");
}

bool TJSONBinaryReader::ReadBoolean() {
  const auto value = ReadFixed<uint8_t>(kInvalidBoolean);
  CheckJSON(value <= 1, kInvalidBoolean);
  return value == 1;
}

TJSONOid TJSONBinaryReader::ReadObjectId() { return ReadFixed<TJSONOid>(kInvalidObjectId); }

int32_t TJSONBinaryReader::ReadInt32() { return ReadFixed<int32_t>(kInvalidInteger); }

int64_t TJSONBinaryReader::ReadInt64() { return ReadFixed<int64_t>(kInvalidInt64); }

TDateTime TJSONBinaryReader::ReadDateTime() {
  return BSONToDateTime(ReadFixed<int64_t>(kInvalidDateTime));
}

int32_t TJSONBinaryReader::ReadTimestampTime() {
  increment_ = ReadFixed<int32_t>(kInvalidTimeStamp);
  return ReadFixed<int32_t>(kInvalidTimeStamp);
}

TJSONOid TJSONBinaryReader::ReadDBPointerId() { return ReadFixed<TJSONOid>(kInvalidDBPointer); }

TJSONBinaryData TJSONBinaryReader::ReadBinary() {
  // Braces evaluate their items from left to right, which the stream's order of length, then
  // subtype, relies on; parentheses would not promise it.
  TJSONBinaryData data{TBytes(ReadLength(0, kInvalidBinary)), ReadFixed<uint8_t>(kInvalidBinary)};
  ReadBytes(data.Bytes, kInvalidBinary);
  // The old binary subtype holds the length of the bytes after it once more.
  if (data.Subtype == bsBinaryOld) {
    // With 10 bytes in all, the inner length must be 6. The size is tested first, as fewer than
    // four bytes could not hold that length.
    const size_t size = data.Bytes.size();
    CheckJSON(size >= sizeof(int32_t) &&
                  Load<int32_t>(data.Bytes.data()) == static_cast<int64_t>(size - sizeof(int32_t)),
              kInvalidBinary);
  }
  return data;
}

double TJSONBinaryReader::ReadDouble() { return ReadFixed<double>(kInvalidDouble); }

TJSONDecimalText TJSONBinaryReader::ReadDecimal128() {
  // The encoding is returned beside its text, so that the exact bits are still at hand after the
  // conversion.
  const auto encoding = ReadFixed<TBinaryDecimal128>(kInvalidDecimal128);
  return {Decimal128ToString(encoding), encoding};
}

}  // namespace xelvantis
