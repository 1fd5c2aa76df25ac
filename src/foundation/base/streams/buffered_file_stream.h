#pragma once

#include <string>

#include "runtime/streams/stream.h"

namespace xelvantis {

// A file read and written through one buffer. Transfers as large as the buffer bypass it.
class TBufferedFileStream : public TStream {
 public:
  TBufferedFileStream(const std::string& file_name, TFileMode mode, size_t buffer_size,
                      unsigned rights = TFileStream::kDefaultRights);
  // Writes what is pending but cannot report a failure; call Flush first to learn of one.
  ~TBufferedFileStream() override;

  size_t Read(TByteSpan buffer) override;
  size_t Write(TByteView bytes) override;
  int64_t Seek(int64_t offset, TSeekOrigin origin) override;
  void SetSize(int64_t size) override;

  // Writes what is pending and empties the buffer. After a failure the bytes are still pending.
  void Flush();

 private:
  // Whether `count` bytes at the position lie within the first `limit` of the buffer and leave no
  // gap after what it holds.
  bool Covers(size_t count, size_t limit) const;

  TFileStream file_;
  size_t buffer_size_;
  TMemoryStream buffer_;  // Mirrors the file from `buffer_start_`.
  int64_t buffer_start_ = 0;
  int64_t position_ = 0;
  bool modified_ = false;
};

}  // namespace xelvantis
