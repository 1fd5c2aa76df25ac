#include "crypto/transport/web_handler.h"

#include <algorithm>
#include <utility>

#include "crypto/transport/messages.h"
#include "foundation/base/text/encoding.h"
#include "foundation/base/threads/cancellation_token.h"
#include "runtime/streams/stream.h"

namespace xelvantis {
namespace {

constexpr size_t kWriteBufferSize = 16384;
constexpr size_t kDirectWrite = 14336;
constexpr size_t kDirectRead = 2048;
constexpr size_t kMaxLineBuffer = 3276800;
constexpr std::string_view kLineEnd = "\r\n";

const Encoding& OrDefault(const Encoding* encoding) {
  return encoding ? *encoding : Encoding::Default();
}

}  // namespace

bool TCRWebHandler::WaitForData(int /*milliseconds*/) { return UnreadCount() > 0; }

void TCRWebHandler::BeginWriteBuffering() {
  write_buffer_.reserve(kWriteBufferSize);
  write_buffering_ = true;
}

void TCRWebHandler::EndWriteBuffering() {
  write_buffering_ = false;
  if (!write_buffer_.empty()) SendWriteBuffer();
}

void TCRWebHandler::SendWriteBuffer() {
  // Taken out first, so that what a failed write held is not sent again later.
  TBytes data = std::exchange(write_buffer_, {});
  WriteData(data);
  data.clear();
  write_buffer_ = std::move(data);
}

size_t TCRWebHandler::Write(TByteView data) {
  if (!write_buffering_ || (write_buffer_.empty() && data.size() >= kWriteBufferSize)) {
    WriteData(data);
    return data.size();
  }
  const size_t fitting = std::min(data.size(), kWriteBufferSize - write_buffer_.size());
  Append(write_buffer_, data.first(fitting));
  if (write_buffer_.size() == kWriteBufferSize) SendWriteBuffer();
  if (const TByteView rest = data.subspan(fitting); rest.size() >= kDirectWrite) {
    WriteData(rest);
  } else {
    Append(write_buffer_, rest);
  }
  return data.size();
}

void TCRWebHandler::WriteLine(std::string_view text, const Encoding* encoding) {
  Write(OrDefault(encoding).GetBytesOfString(std::string(text).append(kLineEnd)));
}

void TCRWebHandler::ResetReadBuffer() {
  if (read_buffer_.size() > kReadChunk) read_buffer_ = TBytes(kReadChunk);
  read_position_ = read_end_ = 0;
}

bool TCRWebHandler::Fetch(size_t room) {
  if (read_end_ + room > read_buffer_.size()) read_buffer_.resize(read_buffer_.size() + kReadChunk);
  const TIoCount count = ReadData(TByteSpan(read_buffer_).subspan(read_end_));
  if (count > 0) read_end_ += count;
  return count > 0;
}

void TCRWebHandler::Consume(size_t count) {
  read_position_ += count;
  if (UnreadCount() == 0 || read_position_ >= kReadChunk) {
    CopyBytes(Unread(), read_buffer_.data());
    read_end_ = UnreadCount();
    read_position_ = 0;
  }
}

size_t TCRWebHandler::FillReadBuffer(TIoCount count, int milliseconds) {
  if (std::cmp_less(UnreadCount(), count) && (milliseconds < 0 || WaitForData(milliseconds))) {
    Fetch(count);
  }
  return UnreadCount();
}

template <class Sink>
size_t TCRWebHandler::Drain(size_t count, const Sink& sink) {
  const size_t taken = std::min(count, UnreadCount());
  if (taken > 0) sink(Unread().first(taken));
  Consume(taken);
  return taken;
}

template <class Sink>
size_t TCRWebHandler::ReadThroughBuffer(size_t count, const Sink& sink) {
  const size_t taken = Drain(count, sink);
  return taken < count && Fetch(1) ? taken + Drain(count - taken, sink) : taken;
}

size_t TCRWebHandler::Read(TByteSpan buffer) {
  TByteSpan rest = buffer;
  const auto copy = [&rest](TByteView bytes) {
    CopyBytes(bytes, rest.data());
    rest = rest.subspan(bytes.size());
  };
  if (buffer.size() < UnreadCount() + kDirectRead) return ReadThroughBuffer(buffer.size(), copy);
  const size_t taken = Drain(buffer.size(), copy);
  return taken + std::max<TIoCount>(ReadData(rest), 0);
}

size_t TCRWebHandler::ReadToStream(TStream& stream, size_t count) {
  return ReadThroughBuffer(count, [&stream](TByteView bytes) { stream.WriteBuffer(bytes); });
}

size_t TCRWebHandler::Skip(size_t count) {
  return ReadThroughBuffer(count, [](TByteView) {});
}

std::string TCRWebHandler::ReadLineWithEncoding(const Encoding* encoding,
                                                const TScCancellationToken* token) {
  if (!IsConnected()) return {};
  for (size_t scanned = 0;;) {
    if (const size_t end = AsText(Unread()).find(kLineEnd, scanned); end != std::string::npos) {
      std::string line = OrDefault(encoding).GetString(Unread().first(end));
      Consume(end + kLineEnd.size());
      return line;
    }
    // The last byte may be a CR whose LF is still to come.
    scanned = std::max<size_t>(UnreadCount(), 1) - 1;
    if (read_end_ >= kMaxLineBuffer) throw Exception(kStringIsTooLarge);
    if (!Fetch(1)) {
      RaiseLastError();
      throw SocketException(kVioError);
    }
    if (token) token->ThrowIfCancellationRequested();
  }
}

}  // namespace xelvantis
