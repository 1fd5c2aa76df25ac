/*
 * Serves small reads and writes from one memory block and passes transfers of at least the buffer
 * size straight to the file. The logical position is kept apart from the file's own, which runs
 * ahead after a block is read. Flush brings the two together: it writes a changed block back where
 * it belongs and starts an empty one at the logical position.
 */
#include "foundation/base/streams/buffered_file_stream.h"

#include "runtime/errors/exception.h"

namespace xelvantis {

TBufferedFileStream::TBufferedFileStream(const std::string& file_name, TFileMode mode,
                                         size_t buffer_size, unsigned rights)
    : file_(file_name, mode, rights), buffer_size_(buffer_size) {}

TBufferedFileStream::~TBufferedFileStream() {
  try {
    Flush();
  } catch (const EStreamError&) {
  }
}

bool TBufferedFileStream::Covers(size_t count, size_t limit) const {
  // A position before the buffer wraps to a huge unsigned offset, so the first test rejects it.
  const auto offset = static_cast<size_t>(position_ - buffer_start_);
  return offset <= buffer_.Bytes().size() && offset + count <= limit;
}

size_t TBufferedFileStream::Read(TByteSpan buffer) {
  TStream* source = &buffer_;
  if (buffer.size() >= buffer_size_) {
    Flush();
    source = &file_;
  } else if (Covers(buffer.size(), buffer_.Bytes().size())) {
    buffer_.SetPosition(position_ - buffer_start_);
  } else {
    // Flush leaves the file and the start of the buffer at the position, so the new block mirrors
    // the file from there.
    Flush();
    TBytes block(buffer_size_);
    block.resize(file_.Read(block));
    buffer_ = TMemoryStream(std::move(block));
  }
  const size_t count = source->Read(buffer);
  position_ += static_cast<int64_t>(count);
  return count;
}

size_t TBufferedFileStream::Write(TByteView bytes) {
  if (bytes.size() >= buffer_size_) {
    Flush();
    file_.WriteBuffer(bytes);
  } else if (!bytes.empty()) {
    if (!Covers(bytes.size(), buffer_size_)) Flush();
    buffer_.SetPosition(position_ - buffer_start_);
    buffer_.Write(bytes);
    modified_ = true;
  }
  position_ += std::ssize(bytes);
  return bytes.size();
}

int64_t TBufferedFileStream::Seek(int64_t offset, TSeekOrigin origin) {
  if (origin == soEnd) {
    Flush();
  } else if (origin == soCurrent) {
    // A relative offset must count from the logical position, not from the end of the block last
    // read.
    file_.SetPosition(position_);
  }
  return position_ = file_.Seek(offset, origin);
}

void TBufferedFileStream::SetSize(int64_t size) {
  Flush();
  file_.SetSize(size);
  position_ = file_.Position();
}

void TBufferedFileStream::Flush() {
  if (modified_) {
    file_.SetPosition(buffer_start_);
    file_.WriteBuffer(buffer_.Bytes());
    modified_ = false;
  }
  buffer_.SetSize(0);
  buffer_start_ = position_;
  file_.SetPosition(position_);
}

}  // namespace xelvantis
