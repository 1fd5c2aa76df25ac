/*
 * Parses and builds TLS handshake messages. Every read ends in ReadBytes, the one place that moves
 * offset_, so its bounds check covers them all. On the writing side a length field is reserved as
 * zeros and patched once the content behind it is there.
 */
#include "security/tls/wire/handshake_message.h"

#include "security/tls/wire/messages.h"

namespace xelvantis {

TByteView TMessageReader::ReadBytes(size_t count) {
  Require(count <= RestCount());
  offset_ += count;
  return Consumed().last(count);
}

// RFC 8446, section 6: a message that cannot be parsed according to its syntax MUST end the
// connection with decode_error.
void TMessageReader::Require(bool condition) const {
  if (condition) [[likely]] {
    return;
  }
  const EScError error(Format(SDecodeErrorIn, ErrorMessage(seInvalidMessage), name_),
                       seInvalidMessage);
  throw EScAlertError(adDecodeError, error);
}

TByteView TMessageReader::ReadVector(size_t width, size_t min, size_t max) {
  const auto length = static_cast<size_t>(ReadInt(width));
  Require(length >= min && length <= max);
  return ReadBytes(length);
}

uint64_t TMessageReader::ReadInt(size_t width) {
  uint64_t value = 0;
  for (const uint8_t byte : ReadBytes(width)) value = value << 8 | byte;
  return value;
}

TByteSpan THandshakeMessage::Complete() {
  PatchLength(1, kHeaderSize - 1);
  return bytes_;
}

void THandshakeMessage::WriteBuf(size_t width, TByteView bytes) {
  WriteVector(width, [&] { WriteBytes(bytes); });
}

// Fills the field from its last byte back: a length of 300 becomes 01 2C in two bytes, while in
// one byte 2C leaves 1 over and it throws.
void THandshakeMessage::PatchLength(size_t position, size_t width) {
  size_t length = bytes_.size() - position - width;
  for (size_t i = width; i-- > 0; length >>= 8) bytes_[position + i] = static_cast<uint8_t>(length);
  if (length != 0) throw EScError(seInvalidInputArgs);
}

}  // namespace xelvantis
