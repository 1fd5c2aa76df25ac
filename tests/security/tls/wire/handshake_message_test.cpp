/*
 * Feeds small hand-made byte strings to TMessageReader and checks that each read stays within the
 * vector it belongs to. One test walks a valid message from start to end; the other runs reads
 * that must fail, and ExpectDecodeError demands the same alert, error code and message name of
 * each of them.
 */
#include "security/tls/wire/handshake_message.h"

#include <gmock/gmock.h>

#include "support/hex.h"

namespace xelvantis::test {
namespace {

// Expects `read` to throw decode_error for the message named ServerHello.
template <class TRead>
void ExpectDecodeError(TRead read) {
  try {
    read();
    ADD_FAILURE() << "no decode error";
  } catch (const EScAlertError& error) {
    EXPECT_EQ(error.Description, adDecodeError);
    EXPECT_EQ(error.ErrorCode, seInvalidMessage);
    EXPECT_EQ(error.Message(), "Protocol error: message is invalid (in ServerHello)");
  }
}

TEST(MessageReader, ReadsVectorsWithinTheirBounds) {
  const TBytes bytes = Hex("02 aabb 0003 010203 00");
  TMessageReader reader(bytes, "ServerHello");
  EXPECT_EQ(ToBytes(reader.ReadBuf8(1, 2)), Hex("aabb"));
  // The length 0003 sets `inner` over 010203 and moves `reader` past them, so the ReadBuf8 below
  // meets the final 00, an empty vector, and ExpectEnd passes.
  TMessageReader inner = reader.ReadVector16(3, 3);
  EXPECT_EQ(inner.ReadInt8(), 1);
  EXPECT_EQ(ToBytes(inner.ReadRest()), Hex("0203"));
  EXPECT_TRUE(reader.ReadBuf8(0, 0).empty());
  reader.ExpectEnd();
}

TEST(MessageReader, NamesTheMessageOfEachDecodeError) {
  const TBytes bytes = Hex("02 aabb");
  const struct {
    const char* Case;
    std::function<void(TMessageReader&)> Read;
  } cases[] = {
      {"shorter than its minimum", [](TMessageReader& r) { r.ReadBuf8(3, 255); }},
      {"longer than its maximum", [](TMessageReader& r) { r.ReadBuf8(0, 1); }},
      {"longer than the rest", [](TMessageReader& r) { r.ReadBuf16(0, 0xFFFF); }},
      {"past the end", [](TMessageReader& r) { r.ReadBytes(4); }},
      {"left over", [](TMessageReader& r) { r.ExpectEnd(); }},
      {"inside a vector",
       [](TMessageReader& r) {
         r.Skip(1);
         // Skip(1) leaves aabb, so `part` holds two bytes, one fewer than ReadInt24 needs; its
         // error must still name ServerHello.
         TMessageReader part = r.Within(r.ReadRest());
         part.ReadInt24();
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Case);
    TMessageReader reader(bytes, "ServerHello");
    ExpectDecodeError([&] { c.Read(reader); });
  }
}

}  // namespace
}  // namespace xelvantis::test
