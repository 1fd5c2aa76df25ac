/*
 * Checks a memory stream by fixed examples, and a buffered file stream by playing the same random
 * operations on it and on a memory stream that serves as the model. The file's buffer is given 16
 * bytes while reads and writes run up to 19, so requests both fit in it and exceed it. The last
 * test covers a flush that fails.
 */
#include <random>

#include "foundation/base/streams/buffered_file_stream.h"
#include "foundation/base/streams/memory_stream.h"
#include "runtime/errors/exception.h"
#include "support/paths.h"
#include "support/raises.h"
#include "support/random_seed.h"

namespace xelvantis {
namespace {

TEST(MemoryStream, IsBoundedByItsLengthNotItsCapacity) {
  MemoryStream stream(100);
  stream.Write(TBytes{1, 2, 3});
  // Seeks are clamped: 50 becomes 3, the length. With soEnd the offset counts backwards, so 1
  // gives 3 - 1 = 2. ToArray then stops at the position, though the third byte can still be read.
  EXPECT_EQ(stream.Seek(50, soBeginning), 3);
  EXPECT_EQ(stream.Seek(1, soEnd), 2);
  EXPECT_EQ(stream.ToArray(), (TBytes{1, 2}));
  TBytes buffer(10);
  EXPECT_EQ(stream.Read(buffer), 1);
  EXPECT_THROW(stream.ReadByte(), EStreamError);

  stream.SetPosition(4);
  stream.WriteByte(9);
  EXPECT_EQ(stream.ToArray(), (TBytes{1, 2, 3, 0, 9}));
  EXPECT_EQ(stream.Seek(-9, soCurrent), 0);
}

TEST(BufferedFileStream, MatchesMemoryOverRandomOperations) {
  const test::TTempDir dir;
  TMemoryStream model;
  {
    TBufferedFileStream file(dir / "data", fmCreate, 16);
    const test::TRandomSeed seed;
    std::mt19937 random(seed.Value());
    for (int step = 0; step < 20'000; ++step) {
      TBytes bytes(random() % 20, static_cast<uint8_t>(step));
      TBytes expected = bytes;
      const auto place = static_cast<int64_t>(random() % 64);
      switch (random() % 8) {
        case 0: ASSERT_EQ(file.Seek(place, soBeginning), model.Seek(place, soBeginning)); break;
        case 1: ASSERT_EQ(file.Seek(place % 3, soCurrent), model.Seek(place % 3, soCurrent)); break;
        case 2:
          if (place % 4 == 0) file.SetSize(place), model.SetSize(place);
          ASSERT_EQ(file.Size(), model.Size());
          break;
        case 3:
        case 4:
          ASSERT_EQ(file.Read(bytes), model.Read(expected));
          ASSERT_EQ(bytes, expected) << step;
          break;
        default: ASSERT_EQ(file.Write(bytes), model.Write(bytes));
      }
    }
  }
  // The file stream has left its scope by now, so its pending bytes must have reached the disk.
  EXPECT_EQ(ReadFileBytes(dir / "data"), model.Bytes());
}

TEST(BufferedFileStream, KeepsBytesPendingAfterAFailedFlush) {
  TBufferedFileStream file("/dev/full", fmOpenWrite, 16);
  file.Write(TBytes{1});
  EXPECT_THROW(file.Flush(), EStreamError);
  // The second throw shows that the first failure did not drop the byte.
  EXPECT_THROW(file.Flush(), EStreamError);
}

}  // namespace
}  // namespace xelvantis
