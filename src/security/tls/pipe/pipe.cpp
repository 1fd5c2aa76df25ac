/*
 * Moves bytes from a writer to a reader through one buffer, with a single mutex over the state of
 * both sides. Commit sets the reader going and may pause the writer, AdvanceTo does the reverse,
 * and Complete releases the other side until Reset. A side waits either as a thread blocked in a
 * waiter or as a stored continuation, and a wake-up reaches both. Continuations and callbacks are
 * collected under the lock and run after it is released.
 */
#include "security/tls/pipe/pipe.h"

#include <algorithm>
#include <utility>

#include "crypto/messages.h"
#include "foundation/base/errors.h"
#include "foundation/base/messages.h"
#include "foundation/base/threads/cancellation_token.h"
#include "runtime/format/format.h"
#include "runtime/scope_exit.h"
#include "security/tls/pipe/messages.h"

namespace xelvantis {
namespace {

// Counted in segments: with the default 4096 bytes each, the writer pauses at 262144 unexamined
// bytes and goes on below 65536.
constexpr int64_t kDefaultPauseSegments = 64;
constexpr int64_t kDefaultResumeSegments = 16;

// Only -1 selects the default, so 0 passes through as a real threshold.
int64_t Threshold(int64_t given, int64_t by_default) { return given == -1 ? by_default : given; }

// Takes the mode rather than the pipe: once the lock is released, the other side may destroy it.
void Deliver(TScEventCallMode mode, TScContinuation method) {
  if (!method) return;
  if (mode == ecDirectly) return method();
  if (mode == ecAsynchronous) InitAsyncEventProcessor();
  TScAsyncEvent::Notify(std::make_unique<TScExecMethodAsyncEvent>(nullptr, std::move(method)),
                        mode);
}

// Releases the lock and delivers `method`.
void DeliverAfter(std::unique_lock<std::mutex> lock, TScEventCallMode mode,
                  TScContinuation method) {
  // The mutex is not recursive and `method` may call back into the pipe, so the lock has to go
  // first.
  lock.unlock();
  Deliver(mode, std::move(method));
}

// The stored pointer is emptied before the throw, so a later call finds nothing to throw.
void RethrowOnce(std::exception_ptr& error) {
  if (error) std::rethrow_exception(std::exchange(error, nullptr));
}

}  // namespace

// A read or flush that has to wait. While it lives the pipe is not destroyed.
class TScPipe::TWaiter {
 public:
  // The caller holds the lock.
  TWaiter(TScPipe& pipe, TSide& side) : pipe_(pipe), side_(side) { ++pipe_.waiters_; }

  // Notifies while still holding the lock, so that the pipe's destructor, which waits for the
  // count to reach zero, cannot go on and destroy the condition variable during the call.
  ~TWaiter() {
    const TLock lock(pipe_.mutex_);
    --pipe_.waiters_;
    pipe_.waiter_left_.notify_all();
  }

  // The caller does not hold the lock, which a token's callback takes. Returns it, held, when the
  // side may go on.
  TLock Wait(uint32_t milliseconds, TScCancellationToken* token, std::string_view time_out_text) {
    {
      if (token) token->Register(OnCancel, this);
      const TScopeExit unregister([&] {
        if (token) token->Unregister(OnCancel, this);
      });
      // Declared after the scope exit, so the mutex is released before Unregister runs.
      TLock lock(pipe_.mutex_);
      const auto released = [&] {
        return !side_.Blocked() || side_.Is(sComplited) || pipe_.destroying_;
      };
      WaitUntilReady(side_.wake, lock, milliseconds, released);
    }
    // The state may have changed while the lock was free, so the outcome is read from it afresh: a
    // release that arrives just after the time-out still counts.
    TLock lock(pipe_.mutex_);
    if (pipe_.destroying_) throw OperationCanceledException(kOperationCanceled);
    if (token && token->IsCancellationRequested()) {
      // The token's callback sets the canceled flag; clearing it here keeps the next call from
      // reporting the same cancellation.
      side_.TakeCanceled();
      token->ThrowIfCancellationRequested();
    }
    if (side_.Blocked() && !side_.Is(sComplited)) {
      throw OperationCanceledException(Format(time_out_text, milliseconds));
    }
    return lock;
  }

 private:
  static void OnCancel(void* data) {
    auto& waiter = *static_cast<TWaiter*>(data);
    waiter.pipe_.Cancel(waiter.side_);
  }

  TScPipe& pipe_;
  TSide& side_;
};

bool TScPipe::TSide::TakeCanceled() {
  const bool canceled = Is(sCanceled);
  state &= ~sCanceled;
  return canceled;
}

TScContinuation TScPipe::TSide::Wake() {
  wake.notify_all();
  return std::exchange(continuation, nullptr);
}

// Cancel wakes a side but leaves sAwaiting set, so the side blocks again once the cancellation is
// taken. This ends the wait itself.
TScContinuation TScPipe::TSide::Resume() {
  state &= ~sAwaiting;
  return Wake();
}

TScPipe::TScPipe(const TScPipeOptions& options)
    : pause_writer_threshold_(Threshold(options.PauseWriterThreshold,
                                        kDefaultPauseSegments * options.MinimumSegmentSize)),
      resume_writer_threshold_(Threshold(options.ResumeWriterThreshold,
                                         kDefaultResumeSegments * options.MinimumSegmentSize)),
      buffer_(std::max(options.MinimumSegmentSize, 1)) {
  reader_.state = sAwaiting;
}

TScPipe::~TScPipe() {
  TLock lock(mutex_);
  destroying_ = true;
  reader_.wake.notify_all();
  writer_.wake.notify_all();
  waiter_left_.wait(lock, [&] { return waiters_ == 0; });
}

// The buffer needs no clearing, because the second Complete has emptied it. The wait lets threads
// still on their way out of a read or flush leave before the state is set afresh.
void TScPipe::Reset() {
  TLock lock(mutex_);
  if (!reader_.Is(sComplited) || !writer_.Is(sComplited)) {
    throw InvalidOperationException(kResetBeforeCompletion);
  }
  waiter_left_.wait(lock, [&] { return waiters_ == 0; });
  for (TSide* side : {&reader_, &writer_}) {
    side->continuation = nullptr;
    side->error = nullptr;
  }
  reader_.state = sAwaiting;
  writer_.state = 0;
  read_operation_ = soNone;
}

void TScPipe::CheckReadable() const {
  if (reader_.Is(sComplited)) throw InvalidOperationException(kNoReadingAllowed);
}

void TScPipe::CheckWritable() const {
  if (writer_.Is(sComplited)) throw InvalidOperationException(kNoWritingAllowed);
}

// Returns the reader's continuation for the caller to run after unlocking, or null when no bytes
// were advanced. The writer pauses only when this commit crosses the threshold: with a threshold
// of 10, going from 6 to 12 unexamined bytes pauses it. A completed reader would examine nothing
// more, so the writer does not pause for it.
TScContinuation TScPipe::Commit() {
  const int64_t before = buffer_.UnexaminedBytes();
  if (!buffer_.Commit()) return nullptr;
  if (before < pause_writer_threshold_ && pause_writer_threshold_ <= buffer_.UnexaminedBytes() &&
      !reader_.Is(sComplited)) {
    writer_.state |= sAwaiting;
  }
  return reader_.Resume();
}

TScFlushResult TScPipe::Flush(uint32_t milliseconds, TScCancellationToken* token) {
  TLock lock(mutex_);
  TScContinuation continuation = Commit();
  if (writer_.Blocked()) {
    // Counted before the lock is released, so the pipe cannot be destroyed in between. `released`
    // is destroyed first, which frees the mutex that the waiter's destructor locks.
    TWaiter waiter(*this, writer_);
    DeliverAfter(std::move(lock), EventsCallMode, std::move(continuation));
    const TLock released = waiter.Wait(milliseconds, token, scconsts::swritingtimedout);
    return TakeFlushResult();
  }

  TScFlushResult result;
  std::exception_ptr error;
  try {
    if (token) token->ThrowIfCancellationRequested();
    result = TakeFlushResult();
  } catch (...) {
    // Held back so that the reader's continuation still runs, as the bytes are already committed.
    error = std::current_exception();
  }
  DeliverAfter(std::move(lock), EventsCallMode, std::move(continuation));
  RethrowOnce(error);
  return result;
}

TScFlushResult TScPipe::TakeFlushResult() {
  const bool canceled = writer_.TakeCanceled();
  RethrowOnce(reader_.error);
  return {canceled, reader_.Is(sComplited)};
}

TScReadResult TScPipe::TakeReadResult() {
  CheckReadable();
  const bool canceled = reader_.TakeCanceled();
  RethrowOnce(writer_.error);
  if (read_operation_ == soReading) throw InvalidOperationException(kReadingInProgress);
  // After a canceled result another read may follow without AdvanceTo; soReading makes that read
  // throw.
  read_operation_ = canceled ? soTryReading : soReading;
  return {canceled, writer_.Is(sComplited), buffer_.Committed()};
}

void TScPipe::Cancel(TSide& side) {
  TLock lock(mutex_);
  // Nothing has to be waiting: the flag stays until the next result takes it.
  side.state |= sCanceled;
  TScContinuation continuation = side.Wake();
  DeliverAfter(std::move(lock), EventsCallMode, std::move(continuation));
}

void TScPipe::Complete(TSide& side, std::exception_ptr error) {
  TSide& other = &side == &reader_ ? writer_ : reader_;
  // Copied because the other side may destroy the pipe once the lock is released; nothing after
  // the locked block touches a member.
  const TScEventCallMode mode = EventsCallMode;
  TScContinuation completion;
  TScContinuation continuation;
  {
    const TLock lock(mutex_);
    // Advanced but unflushed bytes become readable here. The result is not needed, since the
    // reader is resumed below in any case.
    if (&side == &writer_) buffer_.Commit();
    side.state |= sComplited;
    side.wake.notify_all();
    if (side.on_completed) {
      completion = [callback = std::exchange(side.on_completed, nullptr), error] {
        callback(error);
      };
    } else if (error) {
      side.error = std::move(error);
    }
    // The second side to complete empties the buffer; until then the reader can still drain what a
    // completed writer left.
    if (other.Is(sComplited)) buffer_.Clear();
    continuation = other.Resume();
  }

  std::exception_ptr failure;
  try {
    Deliver(mode, std::move(completion));
  } catch (...) {
    failure = std::current_exception();
  }
  // Runs even when the completion callback threw, because the continuation has already been taken
  // from its side and would be lost.
  Deliver(mode, std::move(continuation));
  RethrowOnce(failure);
}

void TScPipe::OnResumed(TSide& side, TScContinuation continuation) {
  TLock lock(mutex_);
  if (side.Blocked()) {
    // There is one slot: a later continuation replaces an earlier one that has not run.
    side.continuation = std::move(continuation);
  } else {
    DeliverAfter(std::move(lock), EventsCallMode, std::move(continuation));
  }
}

void TScPipe::OnSideCompleted(TSide& side, TScOnCompleted callback) {
  if (!callback) throw ArgumentException("Event");
  TLock lock(mutex_);
  if (side.Is(sComplited)) {
    // An exception that is still stored stays in `side.error`, for the other side's next read or
    // flush to throw.
    DeliverAfter(std::move(lock), EventsCallMode, [callback] { callback(nullptr); });
  } else {
    side.on_completed = std::move(callback);
  }
}

std::optional<TScReadResult> TScPipeReader::TryRead() {
  const std::lock_guard lock(pipe_.mutex_);
  pipe_.CheckReadable();
  if (pipe_.reader_.Blocked()) return std::nullopt;
  return pipe_.TakeReadResult();
}

TScReadResult TScPipeReader::Read(uint32_t milliseconds, TScCancellationToken* token) {
  TScPipe::TLock lock(pipe_.mutex_);
  pipe_.CheckReadable();
  if (token) token->ThrowIfCancellationRequested();
  if (!pipe_.reader_.Blocked()) return pipe_.TakeReadResult();

  TScPipe::TWaiter waiter(pipe_, pipe_.reader_);
  lock.unlock();
  const TScPipe::TLock released = waiter.Wait(milliseconds, token, scconsts::sreadingtimedout);
  return pipe_.TakeReadResult();
}

TScReadResult TScPipeReader::GetResult() {
  const auto result = TryRead();
  if (!result) throw InvalidOperationException(kAwaiterNotCompleted);
  return *result;
}

void TScPipeReader::AdvanceTo(TScSequencePosition consumed, TScSequencePosition examined) {
  TScPipe::TLock lock(pipe_.mutex_);
  pipe_.CheckReadable();
  // Checked before anything changes, so a rejected position leaves the read open for another
  // AdvanceTo.
  pipe_.buffer_.CheckRelease(consumed, examined);
  if (pipe_.read_operation_ == TScPipe::soNone) throw InvalidOperationException(kNoReadToComplete);
  pipe_.read_operation_ = TScPipe::soNone;

  const bool examined_all = pipe_.buffer_.Release(consumed, examined);
  // No more bytes come after the writer completes, so reads then return at once instead of
  // waiting.
  if (examined_all && !pipe_.writer_.Is(TScPipe::sComplited))
    pipe_.reader_.state |= TScPipe::sAwaiting;
  // Examining everything resumes the writer whatever the threshold. With a threshold of 0 the
  // count could never fall below it, and both sides would wait.
  if (examined_all || pipe_.buffer_.UnexaminedBytes() < pipe_.resume_writer_threshold_) {
    TScContinuation continuation = pipe_.writer_.Resume();
    DeliverAfter(std::move(lock), pipe_.EventsCallMode, std::move(continuation));
  }
}

void TScPipeReader::CancelPendingRead() { pipe_.Cancel(pipe_.reader_); }

void TScPipeReader::Complete(std::exception_ptr error) {
  pipe_.Complete(pipe_.reader_, std::move(error));
}

void TScPipeReader::OnCompleted(TScContinuation continuation) {
  pipe_.OnResumed(pipe_.reader_, std::move(continuation));
}

void TScPipeReader::OnWriterCompleted(TScOnCompleted callback) {
  pipe_.OnSideCompleted(pipe_.writer_, std::move(callback));
}

TScMemoryRef TScPipeWriter::GetMemory(int64_t size_hint) {
  // A negative hint becomes a huge unsigned size that no room satisfies, so it reaches the check
  // below. Completing the writer ends the reservation, so later calls reach CheckWritable.
  if (const TScMemoryRef room = pipe_.buffer_.Reserved(size_hint); !room.empty()) return room;
  const std::lock_guard lock(pipe_.mutex_);
  pipe_.CheckWritable();
  if (size_hint < 0) throw ArgumentException("SizeHint");
  return pipe_.buffer_.Reserve(size_hint);
}

void TScPipeWriter::Advance(int64_t count) {
  const std::lock_guard lock(pipe_.mutex_);
  pipe_.buffer_.Advance(count);
}

TScFlushResult TScPipeWriter::Flush(uint32_t milliseconds, TScCancellationToken* token) {
  return pipe_.Flush(milliseconds, token);
}

TScFlushResult TScPipeWriter::Write(TByteView source, uint32_t milliseconds,
                                    TScCancellationToken* token) {
  Append(source);
  return Flush(milliseconds, token);
}

void TScPipeWriter::Append(TByteView source) {
  // Runs once even for an empty source, so a completed writer is still reported. With 4096-byte
  // blocks and an empty pipe, 10000 bytes go in as 4096, 4096 and 1808.
  do {
    const TScMemoryRef room = GetMemory();
    const size_t count = std::min(room.size(), source.size());
    CopyBytes(source.first(count), room.data());
    Advance(static_cast<int64_t>(count));
    source = source.subspan(count);
  } while (!source.empty());
}

TScFlushResult TScPipeWriter::GetResult() {
  const std::lock_guard lock(pipe_.mutex_);
  if (pipe_.writer_.Blocked()) throw InvalidOperationException(kAwaiterNotCompleted);
  return pipe_.TakeFlushResult();
}

void TScPipeWriter::CancelPendingFlush() { pipe_.Cancel(pipe_.writer_); }

void TScPipeWriter::Complete(std::exception_ptr error) {
  pipe_.Complete(pipe_.writer_, std::move(error));
}

void TScPipeWriter::OnCompleted(TScContinuation continuation) {
  pipe_.OnResumed(pipe_.writer_, std::move(continuation));
}

void TScPipeWriter::OnReaderCompleted(TScOnCompleted callback) {
  pipe_.OnSideCompleted(pipe_.reader_, std::move(callback));
}

}  // namespace xelvantis
