/*
 * Tests read-only sequences, which present a range over linked memory segments as one run of
 * bytes, together with the memory references, the stream and the block pool around them. The
 * fixture links five segments and starts and ends the range inside two of them. Results are
 * compared with a flat string, so that mistakes at segment boundaries, at empty segments or just
 * outside the range show up.
 */
#include "security/tls/pipe/sequence.h"

#include <gtest/gtest.h>

#include "crypto/error.h"
#include "foundation/base/errors.h"
#include "support/raises.h"

namespace xelvantis {
namespace {

// "bcdefghi" across four segments, one of them empty, with bytes outside it at both ends.
class Sequence : public testing::Test {
 protected:
  static constexpr std::string_view kText = "bcdefghi";

  Sequence() {
    const std::string_view pieces[] = {"abc", "", "def", "ghij", "klm"};
    for (size_t i = 0; i < segments_.size(); ++i) {
      // A block of its own for each piece, so that neighbours in the sequence need not be
      // neighbours in memory.
      segments_[i].SetMemory(TScMemoryPool::Shared().Rent(1));
      CopyBytes(AsBytes(pieces[i]), segments_[i].AvailableMemory().data());
      segments_[i].SetEnd(std::ssize(pieces[i]));
      if (i > 0) segments_[i - 1].SetNext(&segments_[i]);
    }
    // From offset 1 of "abc" to offset 3 of "ghij". The "klm" segment stays linked behind the end,
    // so a walk that goes too far finds real bytes.
    all_ = {{&segments_[0], 1}, {&segments_[3], 3}};
  }

  static std::string Text(const TScReadOnlySequence& sequence) {
    const TBytes bytes = sequence.ToArray();
    // Checks the computed length against the bytes copied whenever a test compares text.
    EXPECT_EQ(sequence.GetLength(), std::ssize(bytes));
    return std::string(AsText(bytes));
  }

  std::array<TScBufferSegment, 5> segments_;
  TScReadOnlySequence all_;
};

TEST_F(Sequence, EveryWayToSliceAgreesWithAFlatString) {
  // A start equal to the length is included and gives an empty slice.
  for (int64_t start = 0; start <= std::ssize(kText); ++start) {
    EXPECT_EQ(Text(all_.SliceFrom(start)), kText.substr(start));
    for (int64_t count = 0; start + count <= std::ssize(kText); ++count) {
      SCOPED_TRACE(testing::Message() << start << '+' << count);
      const std::string_view expected = kText.substr(start, count);
      const auto slice = all_.Slice(start, count);
      EXPECT_EQ(Text(slice), expected);
      const TScReadOnlySequence head = all_.Slice(0, start);
      // One offset can have two forms: for 2 they are the start of "def" and the end of "abc".
      // Both must be accepted and give the same bytes.
      for (const auto begin : {all_.GetPosition(start), head.GetEnd()}) {
        EXPECT_EQ(Text(all_.SlicePositionCount(begin, count)), expected);
        EXPECT_EQ(Text(all_.SliceFromPosition(begin)), kText.substr(start));
        const TScReadOnlySequence through = all_.Slice(0, start + count);
        for (const auto end : {all_.GetPosition(start + count), through.GetEnd()}) {
          EXPECT_EQ(Text(all_.SlicePositions(begin, end)), expected);
          EXPECT_EQ(Text(all_.SliceToPosition(start, end)), expected);
        }
      }
      // "a", "j" and "k" lie in the segments but outside the sequence, so they must not be found.
      for (const char c : std::string_view("abdgijk")) {
        const auto found = slice.PositionOf(c);
        // Positions count from a common origin, so the difference is the index within the slice.
        EXPECT_EQ(found ? found.Absolute() - slice.GetStart().Absolute() : std::string::npos,
                  expected.find(c));
      }
      // Refused even where the whole sequence has more bytes: a slice is bounded by its own end.
      EXPECT_THROW(slice.Slice(0, count + 1), ArgumentException);
      EXPECT_THROW(slice.GetPosition(count + 1), ArgumentException);
    }
  }
}

TEST_F(Sequence, AStartOnABoundaryMovesOnButAnEndStays) {
  // Offset 2 follows "bc". A start skips the empty segment and lands on "def".
  EXPECT_EQ(all_.GetPosition(2), (TScSequencePosition{&segments_[2], 0}));
  EXPECT_EQ(all_.Slice(0, 2).GetEnd(), (TScSequencePosition{&segments_[0], 3}));
  EXPECT_EQ(AsText(all_.GetFirst()), "bc");
}

TEST_F(Sequence, RefusesWhatLiesOutsideIt) {
  EXPECT_RAISES(all_.Slice(-1, 1), ArgumentException, "Start, Count");
  // The range from 3 to 2 would have a length of -1.
  EXPECT_RAISES(all_.SliceToPosition(3, all_.GetPosition(2)), ArgumentException, "Start");
  EXPECT_RAISES(all_.SlicePositionCount(all_.GetEnd(), 1), ArgumentException, "Count");
  // This is the "a" in front of the start, in a segment that the sequence does use.
  EXPECT_RAISES(all_.SliceFromPosition({&segments_[0], 0}), ArgumentException, "out of range");
  EXPECT_RAISES(all_.SlicePositions(all_.GetEnd(), all_.GetStart()), ArgumentException,
                "out of range");
  // Cuts the chain after "def", so the walk ends before the segment that holds the end. This
  // breaks the fixture and therefore comes after the other uses of it.
  segments_[2].SetNext(nullptr);
  EXPECT_RAISES(all_.ToArray(), InvalidOperationException, "End position was not reached");

  const TScMemoryRef memory = segments_[0].Memory();
  TBytes two(2);
  EXPECT_RAISES(TScMemoryRefHelper::Slice(memory, -1), ArgumentException, "Offset");
  EXPECT_RAISES(TScMemoryRefHelper::Slice(memory, 1, -1), ArgumentException, "Offset");
  // The memory holds "abc", so two bytes from offset 2 would pass its end.
  EXPECT_RAISES(TScMemoryRefHelper::Read(memory, 2, two), ArgumentException, "Offset");
  EXPECT_RAISES(TScMemoryRefHelper::CopyTo(memory, two), ArgumentException,
                "Destination too short");
}

TEST(MemoryRef, FindsAByteOnlyWithinTheRangeAsked) {
  TBytes bytes = ToBytes("abcabc");
  const TScMemoryRef memory(bytes);
  // Start, count, byte and expected index, which is relative to the start: the second "a" of
  // "abcabc", searched from 3, gives 0.
  const std::tuple<int64_t, int64_t, char, int64_t> cases[] = {{0, 6, 'c', 2},   {3, 3, 'a', 0},
                                                               {1, 1, 'a', -1},  {0, 0, 'a', -1},
                                                               {2, -1, 'c', -1}, {6, 0, 'a', -1}};
  for (const auto& [start, count, value, index] : cases) {
    EXPECT_EQ(TScMemoryRefHelper::IndexOf(memory, start, count, value), index)
        << start << "+" << count << " " << value;
  }
  EXPECT_EQ(TScMemoryRefHelper::IndexOf(TScMemoryRef(), 0, 1, 'a'), -1);
  // 4 + 3 passes the 6 bytes and raises, whereas the negative count above just finds nothing.
  EXPECT_RAISES(TScMemoryRefHelper::IndexOf(memory, 4, 3, 'a'), ArgumentException, "Offset");
}

TEST_F(Sequence, ReadsAsAStreamThatSeeksOnlyWithinIt) {
  TScReadOnlyStream stream(all_);
  TBytes three(3);
  // Three bytes cross from the first segment over the empty one into "def".
  stream.ReadBuffer(three);
  EXPECT_EQ(AsText(three), "bcd");
  // From 3 to 4, which skips the "e".
  EXPECT_EQ(stream.Seek(1, soCurrent), 4);
  EXPECT_EQ(AsText(stream.ReadToEnd()), "fghi");
  EXPECT_EQ(stream.Read(three), 0u);
  EXPECT_EQ(stream.Seek(0, soEnd), 8);
  EXPECT_RAISES(stream.Seek(9, soBeginning), EScError, "Position can not be more than Size");
  // Position 7 exists, but a negative offset from the end is refused.
  EXPECT_RAISES(stream.Seek(-1, soEnd), ArgumentException, "Offset");
  EXPECT_RAISES(stream.Write(three), Exception, "read-only");
}

TEST(MemoryPool, RoundsUpToASizeAndReusesTheLatestBlock) {
  TScMemoryPool pool;
  EXPECT_EQ(pool.Rent(1).Size, 4096u);
  EXPECT_EQ(pool.Rent(70000).Size, 70000u);
  TScMemoryPiece first = pool.Rent(4097), second = pool.Rent(16384);
  const uint8_t* latest = second.Memory.get();
  pool.Return(std::move(first));
  pool.Return(std::move(second));
  // A request for 5000 gets the block rented for 16384, the one returned last.
  EXPECT_EQ(pool.Rent(5000).Memory.get(), latest);
}

}  // namespace
}  // namespace xelvantis
