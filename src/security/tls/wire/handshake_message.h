#pragma once

#include <cstddef>
#include <cstdint>

#include "runtime/text/bytes.h"
#include "security/tls/wire/alerts.h"
#include "security/tls/wire/codes.h"

namespace xelvantis {

// Reads big-endian fields from borrowed bytes. Every field of a peer's goes through one of these;
// reading past the end throws the alert decode_error.
class TMessageReader {
 public:
  explicit TMessageReader(TByteView data) : data_(data) {}

  uint8_t ReadInt8() { return ReadBytes(1)[0]; }
  uint16_t ReadInt16() { return static_cast<uint16_t>(ReadInt(2)); }
  uint32_t ReadInt24() { return static_cast<uint32_t>(ReadInt(3)); }
  uint32_t ReadInt32() { return static_cast<uint32_t>(ReadInt(4)); }
  uint64_t ReadInt64() { return ReadInt(8); }

  TByteView ReadBytes(size_t count);
  TByteView ReadRest() { return ReadBytes(RestCount()); }
  void Skip(size_t count) { ReadBytes(count); }

  // Bytes behind a length of one, two or three bytes.
  TByteView ReadBuf8() { return ReadBytes(ReadInt8()); }
  TByteView ReadBuf16() { return ReadBytes(ReadInt16()); }
  TByteView ReadBuf24() { return ReadBytes(ReadInt24()); }
  TMessageReader ReadVector8() { return TMessageReader(ReadBuf8()); }
  TMessageReader ReadVector16() { return TMessageReader(ReadBuf16()); }
  TMessageReader ReadVector24() { return TMessageReader(ReadBuf24()); }

  size_t RestCount() const { return data_.size() - offset_; }
  bool AtEnd() const { return RestCount() == 0; }
  void ExpectEnd() const { RequireDecodable(AtEnd()); }
  // What has been read so far.
  TByteView Consumed() const { return data_.first(offset_); }

 private:
  uint64_t ReadInt(size_t width);

  TByteView data_;
  size_t offset_ = 0;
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
