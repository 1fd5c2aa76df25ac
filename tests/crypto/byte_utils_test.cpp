#include "crypto/byte_utils.h"

#include "runtime/exception.h"
#include "support/raises.h"

namespace xelvantis::test {
namespace {

TEST(ByteUtils, ComparisonsGiveTheSecondMinusTheFirstAndSeeEveryByte) {
  const TBytes a = {1, 200, 9}, b = {1, 203, 0};
  EXPECT_EQ(MemCompare(a, b), 3);
  EXPECT_EQ(MemCompare(b, a), -3);
  EXPECT_EQ(MemCompare(a, a), 0);
  EXPECT_EQ(ConstantTimeCompare(a, b), 3 | 9);
  EXPECT_EQ(ConstantTimeCompare(a, a), 0);
  EXPECT_RAISES(ConstantTimeCompare(a, TBytes(2)), Exception, "Invalid input arguments");
}

TEST(ByteUtils, ScramblingFeedsEachByteIntoTheSequence) {
  TBytes bytes = {0, 0, 0xff};
  EXPECT_EQ(RndXorBuffer(0, bytes), uint32_t{0x080884f9} * 134775813 + 1);
  EXPECT_THAT(bytes, testing::ElementsAre(0, 8, testing::_));
}

}  // namespace
}  // namespace xelvantis::test
