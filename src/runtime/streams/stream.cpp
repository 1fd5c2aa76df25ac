/*
 * Moves bytes between callers and memory, borrowed views or open files. The base class builds
 * whole transfers on the virtual Read and Write: ReadBuffer and WriteBuffer repeat partial moves
 * until done, CopyFrom pumps blocks, and ReadToEnd collects them in a memory stream. The in-memory
 * streams share ReadAt and SeekIn, which advance a position kept in the stream, while a file's
 * position lives in its descriptor.
 */
#include "runtime/streams/stream.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <system_error>

#include "runtime/errors/exception.h"
#include "runtime/format/format.h"
#include "runtime/messages.h"

namespace xelvantis {

// The view stays valid only until the memory stream is next written, resized or destroyed.
std::optional<TByteView> BytesInMemory(TStream& stream) {
  if (const auto* memory = dynamic_cast<const TMemoryStream*>(&stream)) return memory->Bytes();
  if (const auto* view = dynamic_cast<const TByteViewStream*>(&stream)) return view->Bytes();
  return std::nullopt;
}

namespace {

constexpr size_t kCopyBlockSize = 16 * 1024;

// Makes a system call, again when a signal interrupts it, and throws `message` when it fails.
auto FileCall(std::string_view message, const std::string& file_name, auto call) {
  for (;;) {
    const auto result = call();
    // Zero is a success too: for a read it means the end of the file.
    if (result >= 0) return result;
    if (errno != EINTR) {
      throw EStreamError(Format(message, file_name, std::generic_category().message(errno)));
    }
  }
}

int OpenFile(const std::string& file_name, TFileMode mode, unsigned rights) {
  // Indexed by TFileMode, so the order must match that enum.
  constexpr int kFlags[] = {O_RDONLY, O_WRONLY, O_RDWR, O_RDWR | O_CREAT | O_TRUNC};
  return FileCall(mode == fmCreate ? kCannotCreateFile : kCannotOpenFile, file_name, [&] {
    // The system would stop at a zero character and so open another file.
    if (file_name.find('\0') != std::string::npos) {
      // FileCall reads errno after a negative result; a stale EINTR there would make it loop.
      errno = EINVAL;
      return -1;
    }
    return open(file_name.c_str(), kFlags[mode] | O_CLOEXEC, rights);
  });
}

// The reads and seeks of a stream over bytes in memory.
size_t ReadAt(TByteView bytes, size_t& position, TByteSpan buffer) {
  // Seeking past the end is allowed, and the subtraction below would then wrap round.
  if (position >= bytes.size()) return 0;
  const size_t count = std::min(buffer.size(), bytes.size() - position);
  CopyBytes(bytes.subspan(position, count), buffer.data());
  position += count;
  return count;
}

// With 10 bytes, -3 from soEnd gives 7, 5 from soEnd gives 15 and is accepted, and -11 gives -1
// and throws. A failed seek leaves the position unchanged.
int64_t SeekIn(size_t size, size_t& position, int64_t offset, TSeekOrigin origin) {
  const size_t base = origin == soBeginning ? 0 : origin == soCurrent ? position : size;
  int64_t target = 0;
  // The builtin adds the unsigned base and the signed offset as exact integers, so mixing the
  // types cannot distort the sum.
  if (__builtin_add_overflow(base, offset, &target) || target < 0) {
    throw EStreamError(kStreamSeekFailed);
  }
  position = target;
  return target;
}

}  // namespace

// Position and SetPosition go through Seek, so they throw as well on a stream that does not
// override it.
int64_t TStream::Seek(int64_t /*offset*/, TSeekOrigin /*origin*/) {
  throw EStreamError(kStreamSeekFailed);
}

// Finds the size by moving to the end and back, so the position changes for a moment.
int64_t TStream::Size() {
  const int64_t position = Position();
  const int64_t size = Seek(0, soEnd);
  SetPosition(position);
  return size;
}

void TStream::SetSize(int64_t /*size*/) { throw EStreamError(kStreamWriteFailed); }

void TStream::ReadBuffer(TByteSpan buffer) {
  while (!buffer.empty()) {
    const size_t count = Read(buffer);
    // When the data runs out midway, the bytes read so far stay in the buffer and the position has
    // moved past them.
    if (count == 0) throw EStreamError(kStreamReadFailed);
    buffer = buffer.subspan(count);
  }
}

void TStream::WriteBuffer(TByteView bytes) {
  while (!bytes.empty()) {
    const size_t count = Write(bytes);
    if (count == 0) throw EStreamError(kStreamWriteFailed);
    bytes = bytes.subspan(count);
  }
}

// Starts at the current position, not at the beginning.
TBytes TStream::ReadToEnd() {
  TMemoryStream rest;
  rest.CopyFrom(*this);
  return rest.TakeBytes();
}

int64_t TStream::CopyFrom(TStream& source) {
  uint8_t block[kCopyBlockSize];
  int64_t total = 0;
  while (const size_t count = source.Read(block)) {
    WriteBuffer({block, count});
    total += static_cast<int64_t>(count);
  }
  return total;
}

size_t TMemoryStream::Read(TByteSpan buffer) { return ReadAt(bytes_, position_, buffer); }

size_t TMemoryStream::Write(TByteView bytes) {
  // An empty write past the end must not fill the gap.
  if (bytes.empty()) return 0;
  if (position_ == bytes_.size()) {
    // Appending grows the buffer without filling it first.
    bytes_.insert(bytes_.end(), bytes.begin(), bytes.end());
    position_ = bytes_.size();
    return bytes.size();
  }
  // Overwrites, grows or bridges a gap: 3 bytes at position 6 of a 4-byte stream make it 9 long,
  // with bytes 4 and 5 zero. The maximum keeps the tail when writing in the middle.
  bytes_.resize(std::max(bytes_.size(), position_ + bytes.size()));
  CopyBytes(bytes, &bytes_[position_]);
  position_ += bytes.size();
  return bytes.size();
}

int64_t TMemoryStream::Seek(int64_t offset, TSeekOrigin origin) {
  return SeekIn(bytes_.size(), position_, offset, origin);
}

void TMemoryStream::SetSize(int64_t size) {
  if (size < 0) throw EStreamError(kStreamWriteFailed);
  bytes_.resize(size);
  position_ = std::min(position_, bytes_.size());
}

TBytes TMemoryStream::TakeBytes() {
  // A position left behind would make the next write start with a gap of zeros.
  position_ = 0;
  return std::exchange(bytes_, {});
}

size_t TByteViewStream::Read(TByteSpan buffer) { return ReadAt(bytes_, position_, buffer); }

size_t TByteViewStream::Write(TByteView /*bytes*/) { throw EStreamError(kStreamWriteFailed); }

int64_t TByteViewStream::Seek(int64_t offset, TSeekOrigin origin) {
  return SeekIn(bytes_.size(), position_, offset, origin);
}

TFileStream::TFileStream(const std::string& file_name, TFileMode mode, unsigned rights)
    : file_name_(file_name), descriptor_(OpenFile(file_name, mode, rights)) {}

TFileStream::~TFileStream() { close(descriptor_); }

size_t TFileStream::Read(TByteSpan buffer) {
  return FileCall(kFileFailed, file_name_,
                  [&] { return read(descriptor_, buffer.data(), buffer.size()); });
}

size_t TFileStream::Write(TByteView bytes) {
  return FileCall(kFileFailed, file_name_,
                  [&] { return write(descriptor_, bytes.data(), bytes.size()); });
}

int64_t TFileStream::Seek(int64_t offset, TSeekOrigin origin) {
  // Indexed by TSeekOrigin, in the same order.
  constexpr int kWhence[] = {SEEK_SET, SEEK_CUR, SEEK_END};
  return FileCall(kFileFailed, file_name_,
                  [&] { return lseek(descriptor_, offset, kWhence[origin]); });
}

void TFileStream::SetSize(int64_t size) {
  FileCall(kFileFailed, file_name_, [&] { return ftruncate(descriptor_, size); });
  // ftruncate does not move the file offset; this matches the memory stream, whose position never
  // stays beyond a new size.
  if (Position() > size) SetPosition(size);
}

TBytes ReadFileBytes(const std::string& file_name) {
  // The temporary stream closes the file when the statement ends, also on a throw.
  return TFileStream(file_name, fmOpenRead).ReadToEnd();
}

void WriteFileBytes(const std::string& file_name, TByteView bytes, unsigned rights) {
  TFileStream(file_name, fmCreate, rights).WriteBuffer(bytes);
}

}  // namespace xelvantis
