/*
 * Tests the pipe between one writer and one reader, on a single thread and across threads. A write
 * hands bytes over and may wait while too many are unexamined; a read returns a buffer and must be
 * closed by AdvanceTo, which says how much was consumed and how much was merely looked at. The
 * tests cover this back pressure, cancellation, completion with errors, misuse, and the stream and
 * duplex adapters on top.
 */
#include <gtest/gtest.h>

#include <future>
#include <random>

#include "foundation/base/errors.h"
#include "foundation/base/threads/cancellation_token.h"
#include "runtime/threads/process.h"
#include "security/tls/pipe/adapters.h"
#include "support/raises.h"
#include "support/random_seed.h"

namespace xelvantis {
namespace {

// A writer pauses when 8 bytes are unexamined and goes on when fewer than 4 are.
constexpr TScPipeOptions kTiny = {16, 8, 4};

std::string Text(const TScReadResult& result) {
  return std::string(AsText(result.Buffer.ToArray()));
}

std::string Drain(TScPipeReader& reader) {
  const TScReadResult result = reader.Read();
  std::string text = Text(result);
  // One position marks the whole buffer as both consumed and examined.
  reader.AdvanceTo(result.Buffer.GetEnd());
  return text;
}

std::exception_ptr Failure(const char* message) {
  return std::make_exception_ptr(Exception(message));
}

TEST(PipeThreads, DeliversEveryByteOnceAndInOrderUnderBackPressure) {
  const test::TRandomSeed seed;
  std::mt19937 random(seed.Value());
  TBytes sent(3'000'000);
  for (uint8_t& byte : sent) byte = static_cast<uint8_t>(random());

  for (const TScPipeOptions options :
       {TScPipeOptions{}, {4096, 10000, 3000}, {4096, 5000, 0}, {4096, 0, 0}}) {
    TScPipe pipe(options);
    // Declared after the pipe, so the thread is joined before the pipe is destroyed.
    const std::jthread producer([&, &writer = pipe.Writer(), rest = TByteView(sent)]() mutable {
      // The producer has its own generator, as the reader draws from the other one at the same
      // time.
      for (std::mt19937 dice(seed.Value() + 1); !rest.empty();) {
        // Three times in four the piece is below 300 bytes, otherwise below 9000. It may be empty.
        const size_t count = std::min<size_t>(dice() % (dice() % 4 ? 300 : 9000), rest.size());
        if (dice() % 2) {
          writer.Write(rest.first(count));
        } else {
          // Asks for 0, 3000 or 6000 bytes more than it fills; the surplus must not reach the
          // reader. Nothing is flushed here, so a later Write or Complete has to hand these bytes
          // over.
          CopyBytes(rest.first(count), writer.GetMemory(count + dice() % 3 * 3000).data());
          writer.Advance(count);
        }
        rest = rest.subspan(count);
      }
      writer.Complete();
    });

    TBytes received;
    for (bool completed = false; !completed;) {
      const TScReadResult result = pipe.Reader().Read();
      completed = result.IsCompleted;
      const int64_t length = result.Buffer.GetLength();
      // The last buffer is taken whole, since no read follows it. Before that, half of the reads
      // take a random part, and the rest must come back with the next one.
      const auto taken =
          result.Buffer.Slice(0, completed || random() % 2 ? length : random() % (length + 1));
      Append(received, taken.ToArray());
      // Everything counts as examined even if little was taken, so a paused writer can go on.
      pipe.Reader().AdvanceTo(taken.GetEnd(), result.Buffer.GetEnd());
    }
    EXPECT_TRUE(received == sent);
  }
}

TEST(Pipe, PausesTheWriterUntilEnoughIsExamined) {
  TScPipe pipe(kTiny);
  auto& reader = pipe.Reader();
  auto& writer = pipe.Writer();
  writer.Write(AsBytes("1234567"));
  // The eighth byte reaches the limit and the wait times out, but the byte stays in the pipe, as
  // the drain below shows.
  EXPECT_RAISES(writer.Write(AsBytes("8"), 5), OperationCanceledException,
                "The writing timed out after 5 milliseconds");
  int resumed = 0;
  writer.OnCompleted([&] { ++resumed; });

  const auto buffer = reader.Read().Buffer;
  // Examining 4 of 8 leaves 4, which is not yet below the resume limit, so the flush is still
  // pending.
  reader.AdvanceTo(buffer.GetStart(), buffer.GetPosition(4));
  EXPECT_RAISES(writer.GetResult(), InvalidOperationException, "Can not GetResult");
  reader.Read();
  // Now 3 are left, and the callback runs inside this call.
  reader.AdvanceTo(buffer.GetStart(), buffer.GetPosition(5));
  EXPECT_EQ(resumed, 1);
  EXPECT_FALSE(writer.GetResult().IsCompleted);

  EXPECT_EQ(Drain(reader), "12345678");
  writer.Flush();
  EXPECT_FALSE(reader.TryRead());
}

TEST(Pipe, RefusesMisuseAndLosesNothing) {
  TScPipe pipe;
  auto& reader = pipe.Reader();
  auto& writer = pipe.Writer();
  using TError = InvalidOperationException;
  EXPECT_RAISES(writer.GetMemory(-1), ArgumentException, "SizeHint");
  EXPECT_RAISES(reader.OnWriterCompleted(nullptr), ArgumentException, "Event");
  EXPECT_RAISES(writer.OnReaderCompleted(nullptr), ArgumentException, "Event");
  // The room is measured because the block may be larger than asked; one byte beyond it must be
  // refused.
  const auto room = std::ssize(writer.GetMemory());
  for (const int64_t count : {int64_t{-1}, room + 1})
    EXPECT_RAISES(writer.Advance(count), ArgumentException, "Count");
  writer.Write(AsBytes("abcdef"));

  const auto buffer = reader.Read().Buffer;
  const auto at = [&](int64_t offset) { return buffer.GetPosition(offset); };
  EXPECT_RAISES(reader.Read(), TError, "Reading is already in progress");
  EXPECT_RAISES(reader.AdvanceTo(at(2), at(1)), TError, "greater than or equal to the consumed");
  // The refused call above left the read open, so this one can close it: "a" is consumed, "abc"
  // examined.
  reader.AdvanceTo(at(1), at(3));
  EXPECT_RAISES(reader.AdvanceTo(at(4)), TError, "No reading operation to complete");
  reader.Read();
  // A single position would move the examined mark back from 3 to 2.
  EXPECT_RAISES(reader.AdvanceTo(at(2)), TError, "less than the previously examined");
  EXPECT_RAISES(reader.AdvanceTo(at(0), at(3)), TError, "already advanced past");
  // Repeating the same marks is allowed.
  reader.AdvanceTo(at(1), at(3));
  EXPECT_EQ(Drain(reader), "bcdef");
  // No read is open here either, but the consumed position is what gets reported.
  EXPECT_RAISES(reader.AdvanceTo(buffer.GetEnd()), TError, "already advanced past");
  EXPECT_RAISES(pipe.Reset(), TError, "Both reader and writer");
}

TEST(Pipe, ACancelIsReportedOnceAndTheNextWaitBlocksAgain) {
  TScPipe pipe(kTiny);
  // No read is waiting yet; the cancel is kept for the next one and used up by it.
  pipe.Reader().CancelPendingRead();
  EXPECT_TRUE(pipe.Reader().Read().IsCanceled);
  EXPECT_RAISES(pipe.Reader().Read(5), OperationCanceledException,
                "The reading timed out after 5 milliseconds");
  pipe.Writer().CancelPendingFlush();
  // Eight bytes would pause the writer, but the stored cancel ends the wait. The next flush finds
  // the pipe still full.
  EXPECT_TRUE(pipe.Writer().Write(AsBytes("12345678")).IsCanceled);
  EXPECT_RAISES(pipe.Writer().Flush(5), OperationCanceledException, "timed out");
}

TEST(Pipe, AFlushWithACanceledTokenStillResumesTheReader) {
  TScCancellationToken token;
  {
    TScPipe gone;
    EXPECT_THROW(gone.Reader().Read(1, &token), OperationCanceledException);
  }
  token.Cancel();  // must not call into that pipe

  TScPipe pipe;
  std::string seen;
  pipe.Reader().OnCompleted([&] { seen = Text(pipe.Reader().GetResult()); });
  // The exception concerns the writer's wait alone: the byte was handed over, and the reader's
  // callback has run.
  EXPECT_RAISES(pipe.Writer().Write(AsBytes("x"), kInfinite, &token), OperationCanceledException,
                "Operation canceled");
  EXPECT_EQ(seen, "x");
}

TEST(PipeThreads, ATokenEndsAWaitWheneverItIsCanceled) {
  TScPipe pipe(kTiny);
  for (int round = 0; round < 300; ++round) {
    TScCancellationToken token;
    // The cancel may come before, during or after the start of the wait, hence the many rounds.
    const std::jthread canceller([&] { token.Cancel(); });
    EXPECT_RAISES(pipe.Reader().Read(kInfinite, &token), OperationCanceledException, "canceled");
  }
  // Three hundred canceled reads must leave no cancel behind for this one.
  pipe.Writer().Write(AsBytes("x"));
  EXPECT_FALSE(pipe.Reader().Read().IsCanceled);
}

TEST(PipeThreads, DestructionReleasesAWaitingWriter) {
  for (int round = 0; round < 100; ++round) {
    TScCancellationToken token;
    auto pipe = std::make_unique<TScPipe>(kTiny);
    auto flush = std::async(std::launch::async, [&token, &writer = pipe->Writer()] {
      writer.Write(AsBytes("12345678"), kInfinite, &token);
    });
    // Returns once the bytes are in the pipe, when the writer is waiting or about to.
    pipe->Reader().Read();
    pipe.reset();
    token.Cancel();
    EXPECT_THROW(flush.get(), OperationCanceledException);
  }
}

TEST(Pipe, ACompletionErrorIsThrownOnceUnlessACallbackTakesIt) {
  TScPipe pipe;
  auto& reader = pipe.Reader();
  auto& writer = pipe.Writer();
  TScPipeWriterStream(writer).Write(AsBytes("tail"));
  // The stream's write does not flush, so the reader sees nothing until Complete.
  EXPECT_FALSE(reader.TryRead());
  writer.Complete(Failure("writer failed"));
  EXPECT_RAISES(writer.GetMemory(), InvalidOperationException, "Writing is not allowed");

  std::vector<std::string> heard;
  const auto listen = [&](std::exception_ptr error) { heard.push_back(ExceptionMessage(error)); };
  // Registered after the completion, it hears an empty message, and the error goes to the next
  // Read instead.
  reader.OnWriterCompleted(listen);
  EXPECT_RAISES(reader.Read(), Exception, "writer failed");
  EXPECT_EQ(Drain(reader), "tail");
  EXPECT_TRUE(reader.Read().IsCompleted);
  reader.Complete();
  EXPECT_RAISES(reader.TryRead(), InvalidOperationException, "Reading is not allowed");
  EXPECT_THROW(writer.Advance(1), ArgumentException);

  // Allowed because both ends are complete; the pipe then starts afresh.
  pipe.Reset();
  EXPECT_FALSE(reader.TryRead());
  pipe.EventsCallMode = ecAsynchronous;
  writer.OnReaderCompleted(listen);
  reader.Complete(Failure("reader failed"));
  // The callback has taken the reader's error, so this write reports completion instead of
  // throwing.
  EXPECT_TRUE(writer.Write(AsBytes("unread")).IsCompleted);
  EXPECT_EQ(heard.size(), 1u);
  // Runs the queued callback, which is why only one message had been heard before.
  CheckSynchronize();
  EXPECT_THAT(heard, testing::ElementsAre("", "reader failed"));
}

TEST(Pipe, AWriterStreamOnlyWrites) {
  TScPipe pipe;
  TScPipeWriterStream stream(pipe.Writer());
  EXPECT_EQ(stream.Write(AsBytes("abc")), 3u);
  EXPECT_EQ(stream.Write({}), 0u);
  TBytes buffer(3);
  EXPECT_RAISES(stream.Read(buffer), Exception, "The stream is write-only");
  EXPECT_EQ(stream.Seek(5, soBeginning), 0);
  EXPECT_EQ(stream.Size(), 0);
  pipe.Writer().Complete();
  EXPECT_EQ(Drain(pipe.Reader()), "abc");
}

TEST(DuplexPipe, EachEndReadsWhatTheOtherWrites) {
  // Two crossed pipes: the output of one end is the input of the other.
  const auto [left, right] = TScDuplexPipe::CreatePair();
  left.Output().Write(AsBytes("ping"));
  right.Output().Write(AsBytes("pong"));
  EXPECT_EQ(Drain(right.Input()), "ping");
  EXPECT_EQ(Drain(left.Input()), "pong");
}

}  // namespace
}  // namespace xelvantis
