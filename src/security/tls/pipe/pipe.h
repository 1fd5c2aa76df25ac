#pragma once

#include <condition_variable>
#include <cstdint>
#include <exception>
#include <functional>
#include <mutex>
#include <optional>

#include "runtime/threads/event.h"
#include "security/tls/pipe/pipe_buffer.h"
#include "security/tls/threads/async_events.h"

namespace xelvantis {

class TScCancellationToken;
class TScPipe;

struct TScPipeOptions {
  int MinimumSegmentSize = 4096;
  // A flush that brings the bytes that the reader has not examined up to this count makes the
  // writer wait. -1 stands for 64 segments; 0 never pauses.
  int64_t PauseWriterThreshold = -1;
  // The writer goes on when they fall below this count, or none is left. -1 stands for 16 segments.
  int64_t ResumeWriterThreshold = -1;
};

struct TScReadResult {
  bool IsCanceled = false;
  bool IsCompleted = false;    // the writer has completed
  TScReadOnlySequence Buffer;  // valid until AdvanceTo
};

struct TScFlushResult {
  bool IsCanceled = false;
  bool IsCompleted = false;  // the reader has completed
};

using TScContinuation = std::function<void()>;
// Receives the exception that the other end completed with, or null.
using TScOnCompleted = std::function<void(std::exception_ptr error)>;

// The reading end of a pipe. Each result that is not canceled is followed by one AdvanceTo.
class TScPipeReader {
 public:
  // All the bytes that are flushed and not consumed; nothing while there is no news. Throws, once,
  // the exception that the writer completed with.
  std::optional<TScReadResult> TryRead();
  // Waits for news. A time-out or a canceled token throws OperationCanceledException.
  TScReadResult Read(uint32_t milliseconds = kInfinite, TScCancellationToken* token = nullptr);
  // For a continuation: like TryRead, but throws while there is no news.
  TScReadResult GetResult();

  // Gives back the bytes before `consumed`. Once all are examined, reads wait for more.
  void AdvanceTo(TScSequencePosition consumed) { AdvanceTo(consumed, consumed); }
  void AdvanceTo(TScSequencePosition consumed, TScSequencePosition examined);

  // Makes the waiting read, or else the next, return with IsCanceled.
  void CancelPendingRead();
  void Complete(std::exception_ptr error = nullptr);

  // Runs `continuation` once, as soon as a read would not wait.
  void OnCompleted(TScContinuation continuation);
  // The callback takes the writer's exception, which no read then throws. If the writer has
  // already completed it is called at once, with none.
  void OnWriterCompleted(TScOnCompleted callback);

 private:
  friend class TScPipe;
  explicit TScPipeReader(TScPipe& pipe) : pipe_(pipe) {}

  TScPipe& pipe_;
};

// The writing end of a pipe.
class TScPipeWriter {
 public:
  // Room for at least `size_hint` bytes, and at least one. Advance says how many were written.
  TScMemoryRef GetMemory(int64_t size_hint = 0);
  void Advance(int64_t count);
  // Copies `source` in through the two above, without flushing.
  void Append(TByteView source);

  // Shows the bytes to the reader, then waits while the reader is too far behind. A time-out or a
  // canceled token throws OperationCanceledException, and the bytes stay flushed. Throws, once, the
  // exception that the reader completed with.
  TScFlushResult Flush(uint32_t milliseconds = kInfinite, TScCancellationToken* token = nullptr);
  // Copies `source` in and flushes.
  TScFlushResult Write(TByteView source, uint32_t milliseconds = kInfinite,
                       TScCancellationToken* token = nullptr);
  // For a continuation: the outcome of the flush. Throws while the writer is paused.
  TScFlushResult GetResult();

  // Makes the waiting flush, or else the next, return with IsCanceled.
  void CancelPendingFlush();
  // Flushes what was advanced, without waiting.
  void Complete(std::exception_ptr error = nullptr);

  // The counterparts of the reader's.
  void OnCompleted(TScContinuation continuation);
  void OnReaderCompleted(TScOnCompleted callback);

 private:
  friend class TScPipe;
  explicit TScPipeWriter(TScPipe& pipe) : pipe_(pipe) {}

  TScPipe& pipe_;
};

// A byte queue with back-pressure, between one writing and one reading thread. Any thread may
// cancel. Callbacks run outside its lock and may call back in. Misuse throws
// InvalidOperationException.
class TScPipe {
 public:
  explicit TScPipe(const TScPipeOptions& options = {});
  // A read or flush that is waiting throws OperationCanceledException, and has left on return.
  ~TScPipe();

  TScPipeReader& Reader() { return reader_end_; }
  TScPipeWriter& Writer() { return writer_end_; }

  // Opens the pipe afresh, once both ends have completed.
  void Reset();

  // How continuations and completion callbacks are delivered. Set it before the pipe is shared.
  TScEventCallMode EventsCallMode = ecDirectly;

 private:
  friend class TScPipeReader;
  friend class TScPipeWriter;
  class TWaiter;
  using TLock = std::unique_lock<std::mutex>;

  enum TScPipeState : uint8_t { sAwaiting = 1, sCanceled = 2, sComplited = 4 };
  enum TReadOperation { soNone, soReading, soTryReading };

  struct TSide {
    uint8_t state = 0;
    TScContinuation continuation;
    TScOnCompleted on_completed;  // registered by the other side
    std::exception_ptr error;
    std::condition_variable wake;

    bool Is(TScPipeState flag) const { return state & flag; }
    bool Blocked() const { return Is(sAwaiting) && !Is(sCanceled); }
    bool TakeCanceled();
    // Wakes the side and returns its continuation, to be run once the lock is released.
    TScContinuation Wake();
    TScContinuation Resume();
  };

  // The caller holds the lock.
  TScContinuation Commit();
  TScFlushResult TakeFlushResult();
  TScReadResult TakeReadResult();
  void CheckReadable() const;
  void CheckWritable() const;

  // The caller does not.
  TScFlushResult Flush(uint32_t milliseconds, TScCancellationToken* token);
  void Cancel(TSide& side);
  void Complete(TSide& side, std::exception_ptr error);
  void OnResumed(TSide& side, TScContinuation continuation);
  void OnSideCompleted(TSide& side, TScOnCompleted callback);

  const int64_t pause_writer_threshold_;
  const int64_t resume_writer_threshold_;
  TScPipeReader reader_end_{*this};
  TScPipeWriter writer_end_{*this};

  std::mutex mutex_;
  TScPipeBuffer buffer_;
  TSide reader_;
  TSide writer_;
  TReadOperation read_operation_ = soNone;
  bool destroying_ = false;
  int waiters_ = 0;
  std::condition_variable waiter_left_;
};

}  // namespace xelvantis
