#pragma once

#include <string>
#include <string_view>

#include "crypto/transport/vio.h"
#include "foundation/base/shared_object.h"

namespace xelvantis {

class Encoding;
class TScCancellationToken;
class TStream;

// Buffered reading and writing of bytes and CR LF lines over a connection that a descendant
// supplies. Serves one thread at a time. A null encoding means UTF-8.
class TCRWebHandler : public TSharedObject {
 public:
  virtual bool IsConnected() = 0;
  // Throws the reason why ReadData brought nothing.
  virtual void RaiseLastError() = 0;
  // Here, whether unread bytes are buffered; a descendant may also wait on its connection.
  virtual bool WaitForData(int milliseconds);

  // Between these two, small writes are collected and sent 16384 bytes at a time.
  void BeginWriteBuffering();
  void EndWriteBuffering();

  // Returns the size of `data`.
  size_t Write(TByteView data);
  void WriteBytes(TByteView data) { Write(data); }
  void WriteLine(std::string_view text, const Encoding* encoding = nullptr);

  // Discards the unread bytes.
  void ResetReadBuffer();
  // Reads once if fewer than `count` bytes are unread, and returns how many are. Unless the
  // time-out is negative it reads only when WaitForData allows. A negative count only asks.
  size_t FillReadBuffer(TIoCount count, int milliseconds);

  // Each takes the buffered bytes, then reads at most once, and returns the count.
  size_t Read(TByteSpan buffer);
  size_t ReadToStream(TStream& stream, size_t count);
  size_t Skip(size_t count);

  // The next line without its CR LF; empty when not connected. Throws when the connection ends
  // first, when the token is canceled, or when no line ends within 3276800 buffered bytes.
  std::string ReadLine(const TScCancellationToken* token = nullptr) {
    return ReadLineWithEncoding(nullptr, token);
  }
  std::string ReadLineWithEncoding(const Encoding* encoding,
                                   const TScCancellationToken* token = nullptr);

 protected:
  // Writes all of `data` or throws.
  virtual size_t WriteData(TByteView data) = 0;
  virtual TIoCount ReadData(TByteSpan buffer) = 0;

  size_t UnreadCount() const { return read_end_ - read_position_; }

 private:
  static constexpr size_t kReadChunk = 32768;

  void SendWriteBuffer();
  TByteView Unread() const { return {read_buffer_.data() + read_position_, UnreadCount()}; }
  // Reads once into the free space, growing the buffer by a chunk if that is under `room` bytes.
  bool Fetch(size_t room);
  void Consume(size_t count);
  template <class Sink>
  size_t Drain(size_t count, const Sink& sink);
  template <class Sink>
  size_t ReadThroughBuffer(size_t count, const Sink& sink);

  TBytes write_buffer_;
  bool write_buffering_ = false;
  TBytes read_buffer_ = TBytes(kReadChunk);
  size_t read_position_ = 0;
  size_t read_end_ = 0;
};

}  // namespace xelvantis
