#pragma once

#include <algorithm>

#include "runtime/streams/stream.h"

namespace xelvantis {

// A growable byte buffer whose position always lies within what it holds.
class MemoryStream {
 public:
  explicit MemoryStream(size_t capacity = 0) { data_.Reserve(capacity); }

  int64_t Length() { return data_.Size(); }
  int64_t Position() { return data_.Position(); }
  // A position beyond the length grows the stream to it, with zeros.
  void SetPosition(int64_t position) {
    if (position > Length()) data_.SetSize(position);
    data_.SetPosition(position);
  }
  // An offset from the end counts backwards. The result is clamped to the stream.
  int64_t Seek(int32_t offset, TSeekOrigin origin) {
    const int64_t target = origin == soBeginning ? offset
                           : origin == soCurrent ? Position() + offset
                                                 : Length() - offset;
    return data_.Seek(std::clamp<int64_t>(target, 0, Length()), soBeginning);
  }

  size_t Read(TByteSpan buffer) { return data_.Read(buffer); }
  // Throws EStreamError at the end.
  uint8_t ReadByte() {
    uint8_t byte = 0;
    data_.ReadBuffer({&byte, 1});
    return byte;
  }
  void Write(TByteView bytes) { data_.Write(bytes); }
  void WriteByte(uint8_t byte) { Write({&byte, 1}); }

  TByteView GetBuffer() const { return data_.Bytes(); }
  // The bytes before the position.
  TBytes ToArray() { return ToBytes(GetBuffer().first(Position())); }
  void Close() { data_.Clear(); }

 private:
  TMemoryStream data_;
};

}  // namespace xelvantis
