/*
 * Compares the buffer with a plain string through random writes, reads and discards, then checks
 * how a blocked wait ends.
 */
#include "security/tls/record/receive_buffer.h"

#include <gmock/gmock.h>

#include <random>
#include <thread>

#include "runtime/threads/event.h"
#include "security/core/fails_with.h"
#include "support/random_seed.h"

namespace xelvantis::test {
namespace {

TEST(ReceiveBuffer, AgreesWithAStringOverRandomOperations) {
  const TRandomSeed seed;
  std::mt19937 random(seed.Value());
  TReceiveBuffer buffer(8);
  std::string model;
  for (int step = 0; step < 5000; ++step) {
    TBytes bytes(random() % 20);
    if (random() % 2 == 0) {
      // Only 32 values occur, so the byte 5 that Search looks for turns up often.
      for (uint8_t& byte : bytes) byte = random() % 32;
      buffer.Write(bytes);
      model += AsText(bytes);
    } else if (random() % 4 == 0) {
      // Discard may drop fewer bytes than asked, so the model erases the count it returns.
      model.erase(0, buffer.Discard(bytes.size()));
    } else {
      const std::string expected = model.substr(0, bytes.size());
      bytes.resize(buffer.Read(bytes));
      ASSERT_EQ(AsText(bytes), expected);
      model.erase(0, bytes.size());
    }
    ASSERT_EQ(buffer.Available(), model.size());
    // The index may be one past the end, where Search must find nothing and Peek is left out
    // because it throws.
    const size_t index = random() % (model.size() + 1);
    ASSERT_EQ(buffer.Search(5, index).value_or(model.npos), model.find(5, index));
    ASSERT_TRUE(index == model.size() || buffer.Peek(index) == static_cast<uint8_t>(model[index]));
  }
  EXPECT_FAILS_WITH(buffer.Peek(model.size()), seNotEnoughData);
  TMemoryStream stream;
  EXPECT_EQ(buffer.ReadToStream(stream), model.size());
}

TEST(ReceiveBuffer, AWaitEndsWithDataFromAnotherThreadOrWithClose) {
  TReceiveBuffer buffer(8);
  buffer.Write(AsBytes("abc"));
  EXPECT_EQ(buffer.WaitForData(5, 1), seConnectionTimeout);
  // Declared after the buffer, so the thread is joined before the buffer goes.
  const std::jthread writer([&] {
    buffer.Write(AsBytes("de"));
    buffer.Close();
  });
  // The 3 bytes and 2 more make 5, which counts as success even if Close has already run.
  EXPECT_EQ(buffer.WaitForData(5, kInfinite), seSuccess);
  EXPECT_EQ(buffer.WaitForData(6, kInfinite), seSocketClosed);
}

}  // namespace
}  // namespace xelvantis::test
