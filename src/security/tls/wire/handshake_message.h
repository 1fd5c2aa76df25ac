#pragma once

#include <cstddef>
#include <cstdint>

#include "runtime/text/bytes.h"
#include "security/tls/wire/alerts.h"
#include "security/tls/wire/codes.h"

namespace xelvantis {

// Reads big-endian fields from borrowed bytes. Every field of a peer's goes through one of these;
// reading past the end, or a vector whose length lies outside its bounds, throws the alert
// decode_error with the name of the message being read.
class TMessageReader {
 public:
  // The longest vectors that a length of one, two or three bytes can give.
  static constexpr size_t kMax8 = 0xFF;
  static constexpr size_t kMax16 = 0xFFFF;
  static constexpr size_t kMax24 = 0xFFFFFF;

  // `name`, such as "ServerHello", must outlive the reader and every reader made from it.
  TMessageReader(TByteView data, const char* name) : data_(data), name_(name) {}

  uint8_t ReadInt8() { return ReadBytes(1)[0]; }
  uint16_t ReadInt16() { return static_cast<uint16_t>(ReadInt(2)); }
  uint32_t ReadInt24() { return static_cast<uint32_t>(ReadInt(3)); }
  uint32_t ReadInt32() { return static_cast<uint32_t>(ReadInt(4)); }
  uint64_t ReadInt64() { return ReadInt(8); }

  TByteView ReadBytes(size_t count);
  TByteView ReadRest() { return ReadBytes(RestCount()); }
  void Skip(size_t count) { ReadBytes(count); }

  // Bytes behind a length of one, two or three bytes. The length must lie between `min` and
  // `max`, the bounds that the message's definition gives the vector, as <1..2^8-1>.
  TByteView ReadBuf8(size_t min, size_t max) { return ReadVector(1, min, max); }
  TByteView ReadBuf16(size_t min, size_t max) { return ReadVector(2, min, max); }
  TByteView ReadBuf24(size_t min, size_t max) { return ReadVector(3, min, max); }
  // The same, as a reader of the same message.
  TMessageReader ReadVector16(size_t min, size_t max) { return Within(ReadBuf16(min, max)); }
  TMessageReader ReadVector24(size_t min, size_t max) { return Within(ReadBuf24(min, max)); }
  // A reader of `part`, which lies in this message.
  TMessageReader Within(TByteView part) const { return {part, name_}; }

  size_t RestCount() const { return data_.size() - offset_; }
  bool AtEnd() const { return RestCount() == 0; }
  void ExpectEnd() const { Require(AtEnd()); }
  // Throws decode_error for this message unless `condition` holds.
  void Require(bool condition) const;
  // What has been read so far.
  TByteView Consumed() const { return data_.first(offset_); }

 private:
  uint64_t ReadInt(size_t width);
  TByteView ReadVector(size_t width, size_t min, size_t max);

  TByteView data_;
  size_t offset_ = 0;
  const char* name_;
};

// A handshake message that is being written. A vector too long for its length field raises
// seInvalidInputArgs.
class THandshakeMessage {
 public:
  static constexpr size_t kHeaderSize = 4;

  explicit THandshakeMessage(TScHandshakeType type) : bytes_{type, 0, 0, 0} {}

  TScHandshakeType HandshakeType() const { return static_cast<TScHandshakeType>(bytes_[0]); }

  void WriteInt8(uint8_t value) { bytes_.push_back(value); }
  void WriteInt16(uint16_t value) { AppendBE<uint16_t>(bytes_, value); }
  void WriteInt32(uint32_t value) { AppendBE<uint32_t>(bytes_, value); }
  void WriteInt64(uint64_t value) { AppendBE<uint64_t>(bytes_, value); }
  void WriteBytes(TByteView bytes) { Append(bytes_, bytes); }

  // Bytes behind a length of one, two or three bytes.
  void WriteBuf8(TByteView bytes) { WriteBuf(1, bytes); }
  void WriteBuf16(TByteView bytes) { WriteBuf(2, bytes); }
  void WriteBuf24(TByteView bytes) { WriteBuf(3, bytes); }
  // The same for whatever `write` appends.
  void WriteVector8(const auto& write) { WriteVector(1, write); }
  void WriteVector16(const auto& write) { WriteVector(2, write); }
  void WriteVector24(const auto& write) { WriteVector(3, write); }

  // Both views last until the next write.
  TByteView Body() const { return TByteView(bytes_).subspan(kHeaderSize); }
  // Fills in the header and returns the whole message.
  TByteSpan Complete();

 private:
  void WriteBuf(size_t width, TByteView bytes);
  void WriteVector(size_t width, const auto& write) {
    const size_t start = bytes_.size();
    bytes_.resize(start + width);
    write();
    PatchLength(start, width);
  }
  // Stores at `position` how many bytes follow the length field there.
  void PatchLength(size_t position, size_t width);

  TBytes bytes_;
};

}  // namespace xelvantis
