/*
 * Checks the helpers for bytes and words on small values worked out by hand: comparison,
 * scrambling, byte swaps, and the ranges that the other helpers are given. Several calls read and
 * write the same buffer.
 */
#include "crypto/byte_utils.h"

#include "crypto/error.h"
#include "support/raises.h"

namespace xelvantis::test {
namespace {

TEST(ByteUtils, ComparisonsGiveTheSecondMinusTheFirstAndSeeEveryByte) {
  const TBytes a = {1, 200, 9}, b = {1, 203, 0};
  EXPECT_EQ(MemCompare(a, b), 3);
  EXPECT_EQ(CompareBuffers(b, a), -3);
  EXPECT_EQ(MemCompare(a, a), 0);
  // The XORs of all the pairs are ORed together: 200 ^ 203 = 3 and 9 ^ 0 = 9 give 11.
  EXPECT_EQ(ConstantTimeCompare(a, b), 3 | 9);
  EXPECT_EQ(ConstantTimeCompare(a, a), 0);
  EXPECT_RAISES(ConstantTimeCompare(a, TBytes(2)), Exception, "Invalid input arguments");
}

TEST(ByteUtils, ScramblingFeedsEachByteIntoTheSequence) {
  TBytes bytes = {0, 0, 0xff};
  // Each byte is XORed into the state before it steps: 0 gives 1, then 0x08088406, whose low byte
  // 0x06 ^ 0xff is the 0xf9 here.
  EXPECT_EQ(Scramble(0, bytes), uint32_t{0x080884f9} * 134775813 + 1);
  EXPECT_THAT(bytes, testing::ElementsAre(0, 8, testing::_));
}

TEST(ByteUtils, WordsSwapInPlace) {
  std::array<uint32_t, 2> narrow = {0x01020304, SwapBytes32(5)};
  SwapWords32(narrow, narrow);
  EXPECT_THAT(narrow, testing::ElementsAre(0x04030201, 5));
  std::array<uint64_t, 2> wide = {0x0102030405060708, SwapBytes64(9)};
  SwapWords64(wide, wide);
  EXPECT_THAT(wide, testing::ElementsAre(0x0807060504030201, 9));
}

TEST(ByteUtils, ARangeMustLieInsideItsBytes) {
  TBytes bytes = {1, 2, 3, 4};
  ReverseBytes(WritableRangeOf(bytes, 1, 3));
  XorBytes(bytes, RangeOf(TBytes{0, 8}, 1, 1));
  EXPECT_THAT(bytes, testing::ElementsAre(9, 4, 3, 2));
  // An offset past the end fails even for no bytes, and 2 + SIZE_MAX would wrap to 1, so the sum
  // can't be what is tested.
  for (const auto& range : {std::pair<size_t, size_t>(5, 0), {2, 3}, {2, SIZE_MAX}}) {
    const size_t offset = range.first;  // a lambda of Clang 14 can't capture a binding
    const size_t count = range.second;
    EXPECT_RAISES(WritableRangeOf(bytes, offset, count), EScError, "Invalid input arguments");
  }
}

}  // namespace
}  // namespace xelvantis::test
