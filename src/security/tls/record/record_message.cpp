/*
 * Converts record headers to and from their five bytes, and makes room for incoming bytes,
 * dropping processed ones only when room is asked for.
 */
#include "security/tls/record/record_message.h"

#include "security/tls/wire/handshake_message.h"

namespace xelvantis {

TRecordMessageInfo TRecordMessageInfo::ReadHeader(TByteView header) {
  TMessageReader reader(header, "record header");
  // Braces evaluate from left to right, so the reads follow the order on the wire.
  return {TScLayersHelper::ToContentType(reader.ReadInt8()), reader.ReadInt16(),
          reader.ReadInt16()};
}

void TRecordMessageInfo::WriteHeader(TByteSpan header) const {
  header[0] = ContentType;
  StoreBE<uint16_t>(&header[1], Version);
  StoreBE<uint16_t>(&header[3], static_cast<uint16_t>(RecordLength));
}

TByteSpan TRecordMessage::EnsureFree(size_t count) {
  // Compacting an empty buffer moves nothing. Otherwise it waits until the tail is too short: with
  // 10 bytes, offsets 6 and 8, and 4 wanted, the 2 unread bytes move to the front and no growth is
  // needed.
  if (Unread().empty() || write_offset_ + count > data_.size()) Compact();
  if (write_offset_ + count > data_.size()) data_.resize(write_offset_ + count);
  return TByteSpan(data_).subspan(write_offset_, count);
}

void TRecordMessage::Compact() {
  CopyBytes(Unread(), data_.data());
  write_offset_ -= read_offset_;
  read_offset_ = 0;
}

}  // namespace xelvantis
