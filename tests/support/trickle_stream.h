#pragma once

#include <algorithm>
#include <string_view>

#include "runtime/streams/stream.h"

namespace xelvantis::test {

// A read-only stream of a text that is no memory stream, and gives at most `most` bytes a read, a
// different number each time: what a socket or a pipe may do.
class TTrickleStream final : public TStream {
 public:
  explicit TTrickleStream(std::string_view text, size_t most = 997)
      : bytes_(ToBytes(text)), most_(most) {}

  size_t Read(TByteSpan buffer) override {
    return bytes_.Read(buffer.first(std::min(buffer.size(), 1 + reads_++ % most_)));
  }
  size_t Write(TByteView /*bytes*/) override { return 0; }
  int64_t Seek(int64_t offset, TSeekOrigin origin) override { return bytes_.Seek(offset, origin); }
  int64_t Size() override { return bytes_.Size(); }

 private:
  TMemoryStream bytes_;
  size_t most_;
  size_t reads_ = 0;
};

}  // namespace xelvantis::test
