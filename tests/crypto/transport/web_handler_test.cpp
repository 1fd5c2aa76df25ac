/*
 * Runs the buffered reading and writing of a web handler against a connection held in memory. A
 * test queues chunks, the handler pulls them one read at a time, and what it writes is kept
 * together with the size of each write. So the tests can check where the buffer joins or splits
 * data as well as the bytes themselves.
 */
#include "crypto/transport/web_handler.h"

#include <gtest/gtest.h>

#include <deque>

#include "foundation/base/errors.h"
#include "foundation/base/text/encoding.h"
#include "foundation/base/threads/cancellation_token.h"
#include "runtime/streams/stream.h"
#include "support/raises.h"

namespace xelvantis {
namespace {

using testing::ElementsAre;

// Each read brings at most one of the chunks.
struct TChunkedHandler : TCRWebHandler {
  bool IsConnected() override { return true; }
  void RaiseLastError() override {}
  size_t WriteData(TByteView data) override {
    sent += AsText(data);
    return write_sizes.emplace_back(data.size());
  }
  TIoCount ReadData(TByteSpan buffer) override {
    if (chunks.empty()) return -1;
    // A chunk larger than the buffer keeps its rest at the front for the next read.
    const size_t count = chunks.front().copy(reinterpret_cast<char*>(buffer.data()), buffer.size());
    if (chunks.front().erase(0, count).empty()) chunks.pop_front();
    return static_cast<TIoCount>(count);
  }

  std::deque<std::string> chunks;
  std::string sent;
  std::vector<size_t> write_sizes;
};

TEST(WebHandler, LinesSurviveAnySplitAndTheBodyFollows) {
  const std::string text = "one\r\n\r\na\rb\nc\r\nbody";
  for (size_t split = 1; split < text.size(); ++split) {
    TChunkedHandler handler;
    handler.chunks = {text.substr(0, split), text.substr(split)};
    // A lone \r or \n stays within the line, and the split may fall between the \r and the \n of
    // an ending.
    for (const char* line : {"one", "", "a\rb\nc"}) EXPECT_EQ(handler.ReadLine(), line) << split;
    TMemoryStream body;
    EXPECT_EQ(handler.ReadToStream(body, 100), 4u);
    EXPECT_EQ(AsText(body.Bytes()), "body");
  }
}

TEST(WebHandler, ALineFailsAtTheEndTheLimitOrACancel) {
  TChunkedHandler handler;
  handler.chunks = {std::string(100000, 'x') + "\r\nunended"};
  EXPECT_EQ(handler.ReadLine().size(), 100000u);
  EXPECT_THROW(handler.ReadLine(), SocketException);

  handler.chunks = {std::string(3400000, 'x')};
  EXPECT_RAISES(handler.ReadLine(), Exception, "Read string is too large to process");

  handler.ResetReadBuffer();
  TScCancellationToken token;
  token.Cancel();
  EXPECT_THROW(handler.ReadLine(&token), OperationCanceledException);
}

TEST(WebHandler, ReadTakesTheBufferedBytesAndThenReadsOnce) {
  TChunkedHandler handler;
  handler.chunks = {"abcd", "efgh", "ijkl"};
  EXPECT_EQ(handler.FillReadBuffer(2, 0), 0u);
  EXPECT_EQ(handler.FillReadBuffer(2, -1), 4u);
  EXPECT_EQ(handler.Skip(1), 1u);
  TBytes large(5000), small(2);
  // The skip left "bcd", so 3 buffered bytes and one read of 4 make 7, and "ijkl" stays queued.
  ASSERT_EQ(handler.Read(large), 7u);
  EXPECT_EQ(AsText(large).substr(0, 7), "bcdefgh");
  // Takes "ij" and leaves "kl" buffered, which the next two calls still find although the chunks
  // have run out.
  EXPECT_EQ(handler.Read(small), 2u);
  EXPECT_EQ(handler.FillReadBuffer(-1, -1), 2u);
  EXPECT_EQ(handler.Read(large), 2u);
}

TEST(WebHandler, BufferingJoinsSmallWritesAndPassesLargeOnes) {
  TChunkedHandler handler;
  handler.BeginWriteBuffering();
  std::string expected;
  // The two pieces of 100 wait in the buffer; the next piece gives 16184 bytes to fill it to
  // 16384, and its other 15000 go out directly. Then 16000 takes 384 of the last 1000, and ending
  // the buffering sends the remaining 616.
  for (const size_t size : {20000, 100, 100, 16184 + 15000, 16000, 1000}) {
    const std::string piece(size, static_cast<char>('a' + expected.size() % 26));
    handler.Write(AsBytes(piece));
    expected += piece;
  }
  handler.EndWriteBuffering();
  handler.WriteLine("x", &Encoding::Unicode());
  EXPECT_THAT(handler.write_sizes, ElementsAre(20000, 16384, 15000, 16384, 616, 6));
  EXPECT_EQ(handler.sent, expected + std::string("x\0\r\0\n\0", 6));
}

}  // namespace
}  // namespace xelvantis
