#pragma once

#include <cstddef>
#include <cstdint>

#include "runtime/text/bytes.h"
#include "security/tls/wire/codes.h"

namespace xelvantis {

// The header of a record.
struct TRecordMessageInfo {
  static constexpr size_t kHeaderSize = 5;

  static TRecordMessageInfo ReadHeader(TByteView header);
  void WriteHeader(TByteSpan header) const;

  TScContentType ContentType;
  uint16_t Version;
  size_t RecordLength;  // Of the body.
};

// The bytes that have come from the transport and have not been processed. Records are decrypted
// where they lie.
class TRecordMessage {
 public:
  // Room for `count` more bytes. Ends the life of every span given out before.
  TByteSpan EnsureFree(size_t count);
  // Says how much of that room was filled.
  void Commit(size_t count) { write_offset_ += count; }

  TByteSpan Unread() { return TByteSpan(data_).first(write_offset_).subspan(read_offset_); }
  void Consume(size_t count) { read_offset_ += count; }

 private:
  void Compact();

  TBytes data_;
  size_t read_offset_ = 0;
  size_t write_offset_ = 0;
};

}  // namespace xelvantis
