#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

#include "crypto/error_codes.h"
#include "runtime/streams/stream.h"
#include "runtime/text/bytes.h"

namespace xelvantis {

// Decrypted data that waits for its reader, in a queue of blocks so that no byte is ever moved.
// Thread-safe.
class TReceiveBuffer {
 public:
  using TEvent = std::function<void()>;

  explicit TReceiveBuffer(size_t block_size);

  // Appends, and then calls OnReceive on this thread. Does nothing for no data.
  void Write(TByteView data);
  // These never wait, and return how many bytes they took.
  size_t Read(TByteSpan buffer);
  size_t Discard(size_t count);
  size_t ReadToStream(TStream& stream);

  size_t Available() const;
  // seSuccess once `count` bytes are available; otherwise seSocketClosed or seConnectionTimeout.
  TScErrorCode WaitForData(size_t count, uint32_t milliseconds);
  // Positions count from the next byte to read. Peek raises seNotEnoughData past the end.
  uint8_t Peek(size_t index) const;
  std::optional<size_t> Search(uint8_t value, size_t start) const;

  // No more will come, which ends all waits. What is left can still be read.
  void Close() { SetClosed(true); }
  void Reopen() { SetClosed(false); }

  // Both wait for a call that is running on another thread.
  TEvent GetOnReceive() const;
  void SetOnReceive(TEvent handler);

 private:
  void SetClosed(bool closed);
  // The bytes from a position to the end of its block, or of the data. Needs the lock.
  TByteView RunAt(size_t index) const;
  size_t Consume(size_t count, const auto& take);

  const size_t block_size_;

  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<std::unique_ptr<uint8_t[]>> blocks_;  // Oldest first.
  size_t read_position_ = 0;                       // In the oldest.
  size_t available_ = 0;
  bool closed_ = false;

  mutable std::recursive_mutex callback_mutex_;
  TEvent on_receive_;
};

}  // namespace xelvantis
