#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "runtime/text/bytes.h"

namespace xelvantis {

enum TSeekOrigin { soBeginning, soCurrent, soEnd };

// A sequence of bytes with a position. Failures throw EStreamError.
class TStream {
 public:
  virtual ~TStream() = default;

  // They return the bytes moved, which may be fewer than asked; Read gives 0 at the end.
  virtual size_t Read(TByteSpan buffer) = 0;
  virtual size_t Write(TByteView bytes) = 0;
  // Returns the new position. Unless overridden, Seek and SetSize throw.
  virtual int64_t Seek(int64_t offset, TSeekOrigin origin);
  virtual int64_t Size();
  virtual void SetSize(int64_t size);

  int64_t Position() { return Seek(0, soCurrent); }
  void SetPosition(int64_t position) { Seek(position, soBeginning); }

  // Move all of the bytes, or throw.
  void ReadBuffer(TByteSpan buffer);
  void WriteBuffer(TByteView bytes);
  TBytes ReadToEnd();
  // Writes what remains of `source` and returns its length.
  int64_t CopyFrom(TStream& source);
};

// A stream over bytes that it owns. A write past the end fills the gap with zeros.
class TMemoryStream : public TStream {
 public:
  TMemoryStream() = default;
  explicit TMemoryStream(TBytes bytes) : bytes_(std::move(bytes)) {}

  size_t Read(TByteSpan buffer) override;
  size_t Write(TByteView bytes) override;
  int64_t Seek(int64_t offset, TSeekOrigin origin) override;
  int64_t Size() override { return static_cast<int64_t>(bytes_.size()); }
  void SetSize(int64_t size) override;

  const TBytes& Bytes() const { return bytes_; }
  // Leaves the stream empty.
  TBytes TakeBytes();
  void Reserve(size_t capacity) { bytes_.reserve(capacity); }
  void Clear() { *this = {}; }

 private:
  TBytes bytes_;
  size_t position_ = 0;
};

// A stream that reads bytes that it borrows, which must outlive it and stay as they are. Writing
// throws EStreamError.
class TByteViewStream : public TStream {
 public:
  explicit TByteViewStream(TByteView bytes) : bytes_(bytes) {}

  size_t Read(TByteSpan buffer) override;
  size_t Write(TByteView bytes) override;
  int64_t Seek(int64_t offset, TSeekOrigin origin) override;
  int64_t Size() override { return static_cast<int64_t>(bytes_.size()); }

  TByteView Bytes() const { return bytes_; }

 private:
  TByteView bytes_;
  size_t position_ = 0;
};

// The bytes of a stream that holds them all in memory: a memory stream or a view of bytes.
std::optional<TByteView> BytesInMemory(TStream& stream);

// fmCreate makes or empties the file and opens it for both reading and writing.
enum TFileMode { fmOpenRead, fmOpenWrite, fmOpenReadWrite, fmCreate };

// An open file, unbuffered.
class TFileStream : public TStream {
 public:
  static constexpr unsigned kDefaultRights = 0666;

  // `rights` are the permission bits of a file that this creates, less the umask.
  TFileStream(const std::string& file_name, TFileMode mode, unsigned rights = kDefaultRights);
  TFileStream(const TFileStream&) = delete;
  TFileStream& operator=(const TFileStream&) = delete;
  ~TFileStream() override;

  size_t Read(TByteSpan buffer) override;
  size_t Write(TByteView bytes) override;
  int64_t Seek(int64_t offset, TSeekOrigin origin) override;
  void SetSize(int64_t size) override;

  const std::string& FileName() const { return file_name_; }

 private:
  std::string file_name_;
  int descriptor_;
};

TBytes ReadFileBytes(const std::string& file_name);
void WriteFileBytes(const std::string& file_name, TByteView bytes,
                    unsigned rights = TFileStream::kDefaultRights);

}  // namespace xelvantis
