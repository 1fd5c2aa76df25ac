/*
 * The tests drive the frame writer, the frame reader and the receive queue directly on bytes in
 * memory, without a connection. Writer tests inspect each frame inside the callback that
 * SendFrames calls; reader tests feed hexadecimal frames and call ReadFrame until it gives nothing
 * or throws. Writer and reader both remember whether a message is open, so calls on one object
 * depend on those before it, and cases that must be independent make a new object.
 */
#include "security/web/websocket/frames.h"

#include <algorithm>

#include "runtime/text/text.h"
#include "security/web/web_server.h"
#include "security/web/websocket/handshake.h"
#include "security/web/websocket/receive_queue.h"
#include "support/process.h"
#include "support/raises.h"

namespace xelvantis {
namespace {

using testing::ElementsAre;

TEST(WebSocketFrames, AcceptMatchesRfc6455) {
  EXPECT_EQ(WebSocketAcceptOf("dGhlIHNhbXBsZSBub25jZQ=="), "s3pPLMBiTxaQ9kYGzzhZRbK+xOo=");
}

TEST(WebSocketFrames, WritesLengthsAndFragments) {
  TScWebSocketFrameWriter writer;
  // Returns what precedes the four-byte masking key and the payload. With a limit the payload of a
  // single frame isn't known here, so just two bytes are taken, which is the whole header while
  // fragments stay below 126 bytes.
  const auto headers = [&](size_t size, TScWebSocketFrameType type, bool end, uint32_t limit = 0) {
    std::vector<std::string> result;
    writer.SendFrames(TBytes(size), type, end, limit, [&](TByteView frame) {
      result.push_back(ToHex(frame.first(limit != 0 ? 2 : frame.size() - size - 4)));
    });
    return result;
  };
  EXPECT_THAT(headers(0, ftText, true), ElementsAre("8180"));
  EXPECT_THAT(headers(125, ftText, true), ElementsAre("81FD"));
  // The second byte is the mask bit 0x80 plus a length code. Up to 125 the code is the length
  // itself; 126 announces two more bytes of length and 127 announces eight, so 126 is the first
  // size to give FE and 65536 the first to give FF.
  EXPECT_THAT(headers(126, ftText, true), ElementsAre("81FE007E"));
  EXPECT_THAT(headers(65535, ftText, true), ElementsAre("81FEFFFF"));
  EXPECT_THAT(headers(65536, ftText, true), ElementsAre("81FF0000000000010000"));
  // From here the calls share one open message. Neither fragment has the end bit 0x80, and the
  // second has opcode 0 because it continues the first.
  EXPECT_THAT(headers(20, ftBinary, false, 10), ElementsAre("028A", "008A"));
  // A ping may come inside the open message and ignores the limit: 20 bytes stay one frame, 0x80 +
  // 20 = 0x94.
  EXPECT_THAT(headers(20, ftPing, true, 10), ElementsAre("8994"));
  EXPECT_RAISES(headers(1, ftText, true), WebSocketException, "not equal to the previous");
  EXPECT_RAISES(headers(126, ftPing, true), WebSocketException, "Invalid input argument: Data");
  // The two refused calls left the binary message open, so these 15 bytes continue it as 10 and 5,
  // and the last fragment carries the end bit. The next call therefore starts a message with
  // opcode 2 again.
  EXPECT_THAT(headers(15, ftBinary, true, 10), ElementsAre("008A", "8085"));
  EXPECT_THAT(headers(10, ftBinary, true, 10), ElementsAre("828A"));
}

TEST(WebSocketFrames, MasksEachFrameWithAKeyOfItsOwn) {
  // Sizes off and on a multiple of eight, and under each length's form.
  for (const size_t size : {1, 7, 16, 21, 130, 70001}) {
    SCOPED_TRACE(size);
    TScWebSocketFrameWriter writer;
    const TBytes payload = ToBytes(test::NumberedText(size));
    // The key follows the two fixed bytes and the extended length: at 2 for size 16, at 4 for 130
    // and at 10 for 70001.
    const size_t key_at = 2 + (size > UINT16_MAX ? 8 : size > 125 ? 2 : 0);
    std::vector<TBytes> keys;
    for (int i = 0; i < 2; ++i) {
      writer.SendFrames(payload, ftBinary, /*end_of_message=*/true, 0, [&](TByteView frame) {
        ASSERT_EQ(frame.size(), key_at + 4 + payload.size());
        EXPECT_EQ(frame[1] & 0x80, 0x80);
        const TByteView key = frame.subspan(key_at, 4);
        TBytes unmasked = ToBytes(frame.subspan(key_at + 4));
        // XOR undoes itself, so applying the key again, repeated every four bytes, restores the
        // payload.
        for (size_t j = 0; j < unmasked.size(); ++j) unmasked[j] ^= key[j % 4];
        EXPECT_EQ(unmasked, payload);
        keys.push_back(ToBytes(key));
      });
    }
    // A failed ASSERT in the callback leaves just the callback, so at() is what stops the test if
    // a key was not recorded.
    EXPECT_NE(keys.at(0), keys.at(1));
  }
}

// Keys are drawn a block at a time: the next block is new, and a forked child, which has the
// parent's memory, never sends the keys that the parent has yet to send.
TEST(WebSocketFrames, DrawsNewKeysForEachBlockAndEachFork) {
  TScWebSocketFrameWriter writer;
  const auto next_key = [&writer] {
    TBytes key;
    writer.SendFrames({}, ftPing, /*end_of_message=*/true, 0,
                      [&](TByteView frame) { key = ToBytes(frame.subspan(2, 4)); });
    return key;
  };
  std::vector<TBytes> keys;
  // Makes 512 keys of four bytes, then compares the first 1024 bytes with the next 1024. A
  // repeated block whose length divides 1024 would make the halves equal.
  for (int i = 0; i < 2048 / 4; ++i) keys.push_back(next_key());
  EXPECT_FALSE(std::equal(keys.begin(), keys.begin() + 256, keys.begin() + 256));
  next_key();  // The fork comes within a block.

  // The child starts from the writer's state at the fork, so the parent must draw its next key
  // afterwards: both then draw from the same position, where a shared block would give equal keys.
  const TBytes in_child = test::InForkedChild(next_key, 4);
  EXPECT_NE(next_key(), in_child);
}

TEST(WebSocketFrames, ReadsFramesThatArriveByteByByte) {
  TScWebSocketFrameReader reader;
  std::vector<std::string> frames;
  // A text fragment, a ping inside the message, the final fragment with its length of 2 in the
  // two-byte form, and a separate text message.
  const TBytes bytes = *TryFromHex(
      "010348656C"
      "8900"
      "807E00026C6F"
      "8102C3A9");
  for (const uint8_t byte : bytes) {
    reader.Feed({&byte, 1});
    // One read for each byte is enough, since a single byte can complete at most one frame.
    if (const auto frame = reader.ReadFrame()) {
      // Type prints as the number of the enumerator, not as the opcode on the wire: the ping,
      // opcode 9, shows as 4.
      frames.push_back(Format("%d %d %s", frame->Type, int{frame->Fin}, AsText(frame->Payload)));
    }
  }
  EXPECT_THAT(frames, ElementsAre("1 0 Hel", "4 1 ", "0 1 lo", "1 1 \xC3\xA9"));
}

// Each failure names the status that the connection closes with.
TEST(WebSocketFrames, RefusesMalformedFrames) {
  // Some rows need a valid frame first: 01008200 starts a binary message inside an open text
  // message, and 0101C3800141 follows the lead byte C3 with 41, which cannot complete it. EDA080
  // encodes a surrogate. The close codes are big-endian: 03E7 is 999, 03EC to 03EE are 1004 to
  // 1006, 03F7 is 1015 and 1388 is 5000.
  for (const auto& [hex, error, status] :
       std::vector<std::tuple<std::string, std::string, TScWebSocketCloseStatus>>{
           {"8300", "type is invalid", csProtocolError},
           {"0900", "type is invalid", csProtocolError},
           {"01008200", "type is invalid", csProtocolError},
           {"8000", "type is invalid", csProtocolError},
           {"810080008000", "type is invalid", csProtocolError},
           {"8180", "masked frame", csProtocolError},
           {"C100", "reserved bits are set", csProtocolError},
           {"A200", "reserved bits are set", csProtocolError},
           {"0100D000", "reserved bits are set", csProtocolError},
           {"897E007E", "length is invalid", csProtocolError},
           {"827F0000000100000001", "length is invalid", csMessageTooBig},
           {"827F0000000080000000", "length is invalid", csMessageTooBig},
           {"8101FF", "not UTF-8", csInvalidPayloadData},
           {"8103EDA080", "not UTF-8", csInvalidPayloadData},
           {"8101C3", "not UTF-8", csInvalidPayloadData},
           {"0101C3800141", "not UTF-8", csInvalidPayloadData},
           {"0101E28900800182", "not UTF-8", csInvalidPayloadData},
           // Before the rest of the frame has come.
           {"810A41FF", "not UTF-8", csInvalidPayloadData},
           {"010141000AC328", "not UTF-8", csInvalidPayloadData},
           {"880103", "length is invalid", csProtocolError},
           {"880203E7", "close code is invalid", csProtocolError},
           {"880203EC", "close code is invalid", csProtocolError},
           {"880203ED", "close code is invalid", csProtocolError},
           {"880203EE", "close code is invalid", csProtocolError},
           {"880203F7", "close code is invalid", csProtocolError},
           {"88021388", "close code is invalid", csProtocolError},
           {"880303E8FF", "not UTF-8", csInvalidPayloadData},
           {"880403E8E282", "not UTF-8", csInvalidPayloadData}}) {
    TScWebSocketFrameReader reader;
    reader.Feed(*TryFromHex(hex));
    // Valid leading frames are read and dropped. Running out of frames without an exception is the
    // failure.
    try {
      while (reader.ReadFrame()) continue;
      ADD_FAILURE() << hex;
    } catch (const WebSocketProtocolException& breach) {
      EXPECT_THAT(breach.Message(), testing::HasSubstr(error)) << hex;
      EXPECT_EQ(breach.Status, status) << hex;
    }
  }
}

// A character may be cut between fragments, and a control frame may come between them. Binary
// data is not text; nor is a message that an agreed extension marked.
TEST(WebSocketFrames, ReadsTextAsUtf8AcrossFragments) {
  // The third row spreads the four bytes F0 98 9F 80 over three fragments. In the last two, bit
  // 0x40 of the first byte is the extension's mark; set on the first fragment, it also covers the
  // continuation.
  for (const auto& [hex, extension_agreed] :
       std::vector<std::pair<std::string, bool>>{{"8102C3A9", false},
                                                 {"0101C389008001A9", false},
                                                 {"0101F000019880029F80", false},
                                                 {"8201FF", false},
                                                 {"C101FF", true},
                                                 {"4101FF8001FF", true}}) {
    TScWebSocketFrameReader reader(extension_agreed);
    reader.Feed(*TryFromHex(hex));
    std::string text;
    while (const auto frame = reader.ReadFrame()) text += AsText(frame->Payload);
    EXPECT_FALSE(text.empty()) << hex;
  }
  // Agreeing on an extension does not switch the check off by itself: 81 lacks the mark, so its
  // text must still be UTF-8.
  TScWebSocketFrameReader reader(/*extension_agreed=*/true);
  reader.Feed(*TryFromHex("8101FF"));
  EXPECT_RAISES(reader.ReadFrame(), WebSocketException, "not UTF-8");
}

TEST(WebSocketFrames, SendsOnlyCloseCodesThatMayBeSent) {
  using R = TScWebSocketCloseReason;
  EXPECT_EQ(ToHex(R{4000, "a"}.ToPayload()), "0FA061");
  // Two bytes of code and 123 of the 200 letters fill the 125 bytes that a control frame may hold.
  EXPECT_EQ((R{1000, std::string(200, 'a')}.ToPayload().size()), 125);
  for (const int code : {0, 1005, 1006, 1015, 2999})
    EXPECT_TRUE((R{code, "a"}.ToPayload().empty()));
  // An absent code is read as 1005, which is itself a code that ToPayload refuses to write.
  EXPECT_EQ(R::FromPayload({}).Code, 1005);
  // What may be sent is what is read.
  for (const std::string hex :
       {"8800", "880203E8", "880203F3", "88020BB8", "88041387C3A9", "880403E8C3A9"}) {
    TScWebSocketFrameReader reader;
    reader.Feed(*TryFromHex(hex));
    const auto frame = reader.ReadFrame();
    ASSERT_TRUE(frame) << hex;
    EXPECT_EQ(frame->Type, ftClose) << hex;
  }
}

// The unfinished text is not a message yet, and the close that follows must neither complete it
// nor be joined to it.
TEST(WebSocketQueue, KeepsACloseApartFromTheMessageThatItCuts) {
  TScWebSocketReceiveQueue queue;
  queue.Push({ToBytes("half"), 0, mtText, false});
  EXPECT_FALSE(queue.HasMessage());
  queue.Push({ToBytes("bye"), 0, mtClose, true});
  TBytes buffer(10);
  // Reads from a copy, so the queue still holds both parts for TakeMessage. The buffer has room
  // for all seven bytes, but the read stops at the four of the text.
  EXPECT_EQ(TScWebSocketReceiveQueue(queue).Read(buffer).Count, 4);
  EXPECT_EQ(queue.TakeMessage().Data, ToBytes("bye"));
}

}  // namespace
}  // namespace xelvantis
