/*
 * Queues bytes in blocks of one size between the thread that decrypts and those that read. Write
 * fills the newest block, wakes the waiters and then calls the handler, while Read, Discard and
 * ReadToStream all go through Consume, each with its own way to take a run. One mutex guards the
 * queue and another the handler; Write lets go of the first before it takes the second, so a
 * handler may read from the buffer.
 */
#include "security/tls/record/receive_buffer.h"

#include <algorithm>

#include "crypto/error.h"
#include "runtime/threads/event.h"

namespace xelvantis {

TReceiveBuffer::TReceiveBuffer(size_t block_size) : block_size_(block_size) {
  // Positions are divided by the block size.
  Require(block_size > 0);
}

void TReceiveBuffer::Write(TByteView data) {
  if (data.empty()) return;
  {
    const std::lock_guard lock(mutex_);
    while (!data.empty()) {
      // Counted from the start of the oldest block. With blocks of 4, a read position of 3 and 5
      // bytes available, the end is 8: both blocks are full, so a third is added and filled from
      // offset 0.
      const size_t end = read_position_ + available_;
      if (end == blocks_.size() * block_size_) {
        blocks_.push_back(std::make_unique_for_overwrite<uint8_t[]>(block_size_));
      }
      const size_t count = std::min(data.size(), block_size_ - end % block_size_);
      CopyBytes(data.first(count), &blocks_.back()[end % block_size_]);
      available_ += count;
      data = data.subspan(count);
    }
    // Wakes all, since each waiter may want a different count.
    changed_.notify_all();
  }
  // Held during the call, so once SetOnReceive returns on another thread the old handler is no
  // longer running. The mutex is recursive to let a handler call SetOnReceive itself.
  const std::lock_guard lock(callback_mutex_);
  // A copy, since the handler may replace itself.
  if (const TEvent handler = on_receive_) handler();
}

TByteView TReceiveBuffer::RunAt(size_t index) const {
  // Needs index < available_. With blocks of 4, a read position of 3 and 5 bytes available, index
  // 1 is position 4, the first byte of the second block, and the run has 4 bytes.
  const size_t position = read_position_ + index;
  const size_t offset = position % block_size_;
  return {&blocks_[position / block_size_][offset],
          std::min(block_size_ - offset, available_ - index)};
}

size_t TReceiveBuffer::Consume(size_t count, const auto& take) {
  const std::lock_guard lock(mutex_);
  size_t total = 0;
  while (total < count && available_ > 0) {
    TByteView run = RunAt(0);
    run = run.first(std::min(run.size(), count - total));
    // Comes before the counters move, so a run whose taking throws stays unread.
    take(run, total);
    total += run.size();
    available_ -= run.size();
    read_position_ += run.size();
    // Tested before the end of the block, so that a read which empties the buffer right there
    // keeps the block for the next Write.
    if (available_ == 0) {
      read_position_ = 0;  // The one block that is left serves again.
    } else if (read_position_ == block_size_) {
      blocks_.pop_front();
      read_position_ = 0;
    }
  }
  return total;
}

size_t TReceiveBuffer::Read(TByteSpan buffer) {
  return Consume(buffer.size(), [&](TByteView run, size_t done) { CopyBytes(run, &buffer[done]); });
}

size_t TReceiveBuffer::Discard(size_t count) {
  return Consume(count, [](TByteView, size_t) {});
}

size_t TReceiveBuffer::ReadToStream(TStream& stream) {
  // Takes all there is. The lock is held while the stream writes, so the stream must not call back
  // into this buffer.
  return Consume(SIZE_MAX, [&](TByteView run, size_t) { stream.WriteBuffer(run); });
}

size_t TReceiveBuffer::Available() const {
  const std::lock_guard lock(mutex_);
  return available_;
}

TScErrorCode TReceiveBuffer::WaitForData(size_t count, uint32_t milliseconds) {
  std::unique_lock lock(mutex_);
  WaitUntilReady(changed_, lock, milliseconds, [&] { return available_ >= count || closed_; });
  // Data goes before closing: a closed buffer that still holds enough reports success.
  if (available_ >= count) return seSuccess;
  return closed_ ? seSocketClosed : seConnectionTimeout;
}

uint8_t TReceiveBuffer::Peek(size_t index) const {
  const std::lock_guard lock(mutex_);
  if (index >= available_) throw EScError(seNotEnoughData);
  return RunAt(index)[0];
}

std::optional<size_t> TReceiveBuffer::Search(uint8_t value, size_t start) const {
  const std::lock_guard lock(mutex_);
  while (start < available_) {
    const TByteView run = RunAt(start);
    const auto hit = std::find(run.begin(), run.end(), value);
    // Without a hit this lands on the start of the next run.
    start += hit - run.begin();
    if (hit != run.end()) return start;
  }
  return std::nullopt;
}

void TReceiveBuffer::SetClosed(bool closed) {
  const std::lock_guard lock(mutex_);
  closed_ = closed;
  changed_.notify_all();
}

TReceiveBuffer::TEvent TReceiveBuffer::GetOnReceive() const {
  const std::lock_guard lock(callback_mutex_);
  return on_receive_;
}

void TReceiveBuffer::SetOnReceive(TEvent handler) {
  const std::lock_guard lock(callback_mutex_);
  on_receive_ = std::move(handler);
}

}  // namespace xelvantis
