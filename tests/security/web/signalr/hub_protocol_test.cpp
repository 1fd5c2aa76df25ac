/*
 * Exercises the hub message protocol, the handshake and the message classes on records of JSON
 * that end in the byte 1E. Inputs are laid out over two linked segments or pushed through a pipe,
 * because a record may arrive in pieces: an incomplete one yields nothing and is left in place, a
 * complete one is removed from the front of the sequence. TBinder tells the parser which types a
 * target's arguments, results and stream items have. Several tests read a record and write it
 * again, comparing the bytes; others check error texts, value binding and callbacks.
 */
#include "security/web/signalr/hub_protocol.h"

#include <cmath>

#include "security/web/json/documents.h"
#include "security/web/mapping/property.h"
#include "security/web/signalr/handshake.h"
#include "support/raises.h"

namespace xelvantis::test {
namespace {

struct TPoint : TSerializedObject {
  int32_t X = 0;

  const TPropertyList& Properties() const override {
    static const TPropertyList list{Property("X", &TPoint::X)};
    return list;
  }
};

class TBinder : public IScInvocationBinder {
 public:
  // Sum sets the flag, and its callers then send one array of integers, as in [[1,2,null]]. An
  // unknown target yields no types; the message still arrives, but with its arguments dropped.
  std::optional<TScParameterTypes> GetParameterTypes(const std::string& target) override {
    if (target == "Send") return {{{{varInt64}, {varString}}}};
    if (target == "Move") return {{{{varObjectReference, ObjectClassOf<TPoint>()}}}};
    if (target == "Sum") return {{{{varInteger}}, true}};
    return std::nullopt;
  }
  // A result of 1 is therefore read as a double and written back as 1.0.
  TExtTypeInfo GetReturnType(const std::string& /*id*/) override { return {varDouble}; }
  TExtTypeInfo GetStreamItemType(const std::string& /*id*/) override { return {varInteger}; }
};

// Bytes in two segments, as a transport may leave them.
class TSplitInput {
 public:
  // With the default split of 0 the first segment is empty and the second holds the bytes, so even
  // an unsplit input makes the parser step over an empty segment.
  explicit TSplitInput(std::string_view bytes, size_t split = 0) {
    Fill(first_, bytes.substr(0, split));
    Fill(second_, bytes.substr(split));
    first_.SetNext(&second_);
  }

  // Sequences point at the segments inside this object, which must outlive them.
  TScReadOnlySequence First() const { return {{&first_, 0}, {&first_, first_.End()}}; }
  TScReadOnlySequence Whole() const { return {{&first_, 0}, {&second_, second_.End()}}; }

 private:
  static void Fill(TScBufferSegment& segment, std::string_view bytes) {
    segment.SetMemory(TScMemoryPool::Shared().Rent(bytes.size()));
    CopyBytes(AsBytes(bytes), segment.AvailableMemory().data());
    segment.SetEnd(std::ssize(bytes));
  }

  TScBufferSegment first_;
  TScBufferSegment second_;
};

TScHubMessagePtr TryParse(TScReadOnlySequence& input) {
  TBinder binder;
  return TScJsonHubProtocol().TryParseMessage(input, binder);
}

// What `parse` makes of one record.
template <class Parser>
auto ParseRecord(Parser parse, const std::string& json) {
  // The terminator is added here, so callers pass the bare body. The input is a named local
  // because the sequence handed to parse points into it.
  const TSplitInput input(json + '\x1E');
  TScReadOnlySequence sequence = input.Whole();
  return parse(sequence);
}

TScHubMessagePtr Receive(const std::string& json) { return ParseRecord(TryParse, json); }

std::string Written(const TScHubMessage& message) {
  TMemoryStream stream;
  TScJsonHubProtocol().WriteMessage(message, stream);
  return std::string(AsText(stream.Bytes()));
}

TEST(HubProtocol, EveryMessageRoundTripsSplitAtAnyByte) {
  for (const std::string json :
       {(R"({"type":1,"headers":{"a\"":"é\n","b":""},"invocationId":"1\\","target":"Send",)"
         R"("arguments":[{"$numberLong":"42"},"\u001E"],"streamIds":["7","\t"]})"),
        R"({"type":1,"target":"Move","arguments":[{"X":3}]})",
        R"({"type":1,"target":"Sum","arguments":[[1,2,null]]})",
        R"({"type":1,"target":"\"","arguments":[]})", R"({"type":2,"invocationId":"1","item":42})",
        R"({"type":3,"invocationId":"1"})", R"({"type":3,"invocationId":"1","result":0.1})",
        R"({"type":3,"invocationId":"1","result":null})",
        R"({"type":3,"invocationId":"1","error":"It \"failed\""})",
        R"({"type":4,"invocationId":"1","target":"Move","arguments":[null]})",
        R"({"type":5,"headers":{"a":"b"},"invocationId":"1"})", R"({"type":6})", R"({"type":7})",
        R"({"type":7,"error":"x"})"}) {
    const std::string record = json + '\x1E';
    // The split stops before the record's end, so First() lacks at least the terminator: the parse
    // must give nothing and consume nothing. The extra {"ty starts a next record and must be what
    // remains after the whole one is taken.
    for (size_t split = 0; split < record.size(); ++split) {
      const TSplitInput input(record + "{\"ty", split);
      TScReadOnlySequence part = input.First();
      ASSERT_FALSE(TryParse(part));
      ASSERT_EQ(part.GetLength(), split);

      TScReadOnlySequence whole = input.Whole();
      ASSERT_EQ(Written(*TryParse(whole)), record);
      ASSERT_EQ(AsText(whole.ToArray()), "{\"ty");
    }
  }
}

// One protocol searches each message once, however it arrives, and starts afresh elsewhere.
TEST(HubProtocol, OneProtocolTakesMessagesThatArriveInPieces) {
  std::string bytes;
  for (int i = 0; i < 40; ++i) {
    // The padding grows by 150 blanks a message, up to 5850 in the last, so late records outgrow
    // even the 5000-byte piece while such a piece can hold several early ones.
    bytes += R"({"type":3,"invocationId":")" + std::to_string(i) + R"(","result":)" +
             std::string(i * 150, ' ') + "1}\x1E";
  }
  for (const size_t piece : {1, 7, 1000, 4096, 5000}) {
    TScPipe pipe({.PauseWriterThreshold = 0});
    TScJsonHubProtocol protocol;
    TBinder binder;
    std::vector<std::string> ids;
    for (size_t start = 0; start < bytes.size(); start += piece) {
      pipe.Writer().Write(AsBytes(std::string_view(bytes).substr(start, piece)));
      TScReadOnlySequence buffer = pipe.Reader().Read().Buffer;
      // Taken before the loop, since parsing moves the buffer's start. AdvanceTo then reports the
      // bytes up to the new start as consumed and the rest, up to this end, as examined, so the
      // unfinished tail comes back with the next piece.
      const TScSequencePosition end = buffer.GetEnd();
      while (const auto message = protocol.TryParseMessage(buffer, binder))
        ids.push_back(dynamic_cast<TScCompletionMessage&>(*message).InvocationId);
      pipe.Reader().AdvanceTo(buffer.GetStart(), end);
    }
    ASSERT_EQ(ids.size(), 40U) << piece;
    for (int i = 0; i < 40; ++i) EXPECT_EQ(ids[i], std::to_string(i)) << piece;
  }

  TScJsonHubProtocol protocol;
  TBinder binder;
  // The unfinished record leaves the protocol partway through a search. The next sequence lies
  // elsewhere in memory, so a search resumed at the old place could miss its terminator.
  const TSplitInput incomplete(R"({"type":6)");
  TScReadOnlySequence sequence = incomplete.Whole();
  EXPECT_FALSE(protocol.TryParseMessage(sequence, binder));
  const TSplitInput elsewhere("{\"type\":7}\x1E");
  sequence = elsewhere.Whole();
  EXPECT_EQ(protocol.TryParseMessage(sequence, binder)->ToString(), "TScCloseMessage");
}

TEST(HubProtocol, ToleratesOrderBlanksAndUnknownMembers) {
  // In the first case the arguments come before the target that gives their types, so binding has
  // to wait. Sum also accepts its array as text. An empty error counts as none, which lets the
  // result stand, and header keys a and A are one: the first spelling stays with the later value
  // 2.
  const std::pair<const char*, std::string> cases[] = {
      {R"({ "arguments": [ 42, "x" ], "x": {"y": {}}, "target": "Send", "type": 1, "z": 5 } )"
       "\r\n",
       R"({"type":1,"target":"Send","arguments":[{"$numberLong":"42"},"x"]})"},
      {R"({"type":1,"target":"Unknown","arguments":[1]})",
       R"({"type":1,"target":"Unknown","arguments":[]})"},
      {R"({"type":1,"target":"Sum","arguments":["[1]"]})",
       R"({"type":1,"target":"Sum","arguments":[[1]]})"},
      {R"({"type":3,"invocationId":"1","error":"","result":1,"headers":{"a":"1","A":"2"}})",
       R"({"type":3,"headers":{"a":"2"},"invocationId":"1","result":1.0})"}};
  for (const auto& [input, output] : cases) EXPECT_EQ(Written(*Receive(input)), output + '\x1E');

  // An unknown type gives no message and a bad record throws, yet both are consumed; otherwise the
  // third call would meet the same bytes again and not the ping.
  const TSplitInput input("{\"type\":8}\x1E{5}\x1E{\"type\":6}\x1E");
  TScReadOnlySequence sequence = input.Whole();
  EXPECT_FALSE(TryParse(sequence));
  EXPECT_THROW(TryParse(sequence), InvalidDataException);
  EXPECT_EQ(TryParse(sequence)->ToString(), "TScPingMessage");
}

TEST(HubProtocol, BadMessagesSayWhatIsWrong) {
  // Wrong kinds are reported where they are read, before required properties are checked:
  // {"invocationId":1} complains about the string although type is absent too. Syntax errors also
  // surface as InvalidDataException, so a caller has one type to catch.
  const std::pair<std::string, const char*> cases[] = {
      {"", "Unexpected end when reading JSON"},
      {R"({"type":6)", "Unexpected end when reading JSON"},
      {"[]", "Unexpected JSON token type 'jtArray'. Expected a JSON Object"},
      {"{true}", "Unexpected token 'jtBoolean'"},
      {R"({"type" 6})", "Error reading JSON: \r\nInvalid value separator"},
      {"{}", "Missing required property 'type'. "},
      {R"({"type":1,"arguments":[]})", "property 'target'"},
      {R"({"type":1,"target":"Send"})", "property 'arguments'"},
      {R"({"type":4})", "property 'invocationId'"},
      {R"({"type":5})", "property 'invocationId'"},
      {R"({"type":2,"invocationId":"1"})", "property 'item'"},
      {R"({"invocationId":1})", "Expected 'invocationId' to be of type jtString"},
      {R"({"arguments":{}})", "Expected 'arguments' to be of type jtArray"},
      {R"({"streamIds":"1"})", "Expected 'streamIds' to be of type jtArray"},
      {R"({"streamIds":[1]})", "Expected 'streamIds' to be of type jtString"},
      {R"({"headers":{"a":1}})", "Expected header 'a' to be of type jtString"},
      {R"({"headers":{1}})", "Unexpected token 'jtNumber'"},
      {R"({"headers":{)", "Unexpected end when reading message headers"},
      {R"({"type":3,"invocationId":"1","error":"x","result":1})", "but not both"},
      {R"({"type":3,"invocationId":"1","result":"x"})", "Expected a TCRJSONDouble type"},
      {R"({"type":6,"x":[}})", "Invalid value"},
      // A record holds one message and nothing else.
      {R"({"type":6}{"type":7})", "Unexpected token 'jtObject' when reading JSON"},
      {R"({"type":6} xyz)", "Unexpected token 'jtString' when reading JSON"},
      {R"({"type":6} 7)", "Unexpected token 'jtNumber' when reading JSON"},
      {R"({"type":6}})", "Unexpected token 'jtObjectEnd' when reading JSON"},
      {R"({"type":6}/**/)", "Unexpected token 'jtNone' when reading JSON"},
      {R"({"type":6,"x":)" + NestedArrays(kMaxJSONDepth + 1) + '}', "1000 levels"}};
  for (const auto& entry : cases)
    EXPECT_RAISES(Receive(entry.first), InvalidDataException, entry.second);
}

TEST(HubProtocol, ValuesThatDoNotBindComeBackAsMessages) {
  // The failure travels inside a message that keeps the id 9, so the invocation it belongs to
  // stays known; rethrowing the stored exception shows its type and text.
  const std::pair<std::string, const char*> cases[] = {
      {R"("Move","arguments":[1,2])", "Invocation provides 2 argument(s) but target expects 1"},
      {R"("Move","arguments":[{"X":"a"}])", "Error binding arguments."},
      {R"("Sum","arguments":[1])", "Error binding arguments."}};
  for (const auto& entry : cases) {
    const auto message = Receive(R"({"type":1,"invocationId":"9","target":)" + entry.first + '}');
    const auto& failure = dynamic_cast<TScInvocationBindingFailureMessage&>(*message);
    EXPECT_EQ(failure.InvocationId, "9");
    EXPECT_RAISES(std::rethrow_exception(failure.BindingFailure), InvalidDataException,
                  entry.second);
  }
  const auto item = Receive(R"({"type":2,"invocationId":"9","item":"a"})");
  EXPECT_EQ(dynamic_cast<TScStreamBindingFailureMessage&>(*item).Id, "9");
  EXPECT_RAISES(Written(*item), InvalidOperationException,
                "Unsupported message type: TScStreamBindingFailureMessage");
}

TEST(HubProtocol, AFailedWriteLeavesTheStreamUntouched) {
  TMemoryStream stream;
  // NaN has no JSON form. A record cut short in the stream would run into the one after it, so
  // nothing may be written until the whole message has succeeded.
  EXPECT_THROW(TScJsonHubProtocol().WriteMessage(TScStreamItemMessage("1", NAN), stream),
               JSONException);
  EXPECT_EQ(stream.Size(), 0);
}

TEST(Handshake, RoundTripsThroughAPipeSplitAtAnyByte) {
  TScPipe pipe;
  TScHandshakeProtocol::WriteRequestMessage({"json", 1}, pipe.Writer());
  TScHandshakeProtocol::WriteResponseMessage(TScHandshakeResponseMessage(0), pipe.Writer());
  TScHandshakeProtocol::WriteResponseMessage(TScHandshakeResponseMessage(2, "\"no\""),
                                             pipe.Writer());
  pipe.Writer().Flush();
  const std::string bytes(AsText(pipe.Reader().Read().Buffer.ToArray()));
  // Three records went through the pipe at once; the empty error of the second is left out of its
  // text and reads back below as an empty string.
  EXPECT_EQ(bytes,
            "{\"protocol\":\"json\",\"version\":1}\x1E{\"minorVersion\":0}\x1E"
            R"({"error":"\"no\"","minorVersion":2})"
            "\x1E");

  // Both ends are included, leaving one segment empty. The buffer is shared by the four parses, so
  // their order must follow the writes; the last finds no bytes and gives nothing.
  for (size_t split = 0; split <= bytes.size(); ++split) {
    const TSplitInput input(bytes, split);
    TScReadOnlySequence buffer = input.Whole();
    const auto request = TScHandshakeProtocol::TryParseRequestMessage(buffer).value();
    EXPECT_EQ(std::pair(request.Protocol, request.Version), std::pair(std::string("json"), 1));
    EXPECT_EQ(TScHandshakeProtocol::TryParseResponseMessage(buffer).value().Error, "");
    const auto refusal = TScHandshakeProtocol::TryParseResponseMessage(buffer).value();
    EXPECT_EQ(std::pair(refusal.Error, refusal.MinorVersion), std::pair(std::string("\"no\""), 2));
    EXPECT_FALSE(TScHandshakeProtocol::TryParseResponseMessage(buffer));
  }
}

TEST(Handshake, BadMessagesSayWhatIsWrong) {
  const auto request = TScHandshakeProtocol::TryParseRequestMessage;
  const auto response = TScHandshakeProtocol::TryParseResponseMessage;
  EXPECT_RAISES(ParseRecord(request, R"({"protocol":"json"})"), InvalidDataException,
                R"(Missing required property 'version'. Message content: {"protocol":"json"})");
  EXPECT_RAISES(ParseRecord(request, "{5}"), InvalidDataException,
                "'jtNumber' when reading handshake request JSON. Message content: {5}");
  EXPECT_RAISES(ParseRecord(response, "{[}"), InvalidDataException,
                "'jtArray' when reading handshake response");
  // A type member marks a hub message where a handshake response is due; the unknown x before it
  // is skipped.
  EXPECT_RAISES(ParseRecord(response, R"({"x":{},"type":6})"), InvalidDataException,
                "Expected a handshake response from the server");
  EXPECT_RAISES(ParseRecord(response, R"({"minorVersion":0}{})"), InvalidDataException,
                "Unexpected token 'jtObject' when reading handshake response JSON");
  EXPECT_RAISES(ParseRecord(request, R"({"protocol":"json","version":1},)"), InvalidDataException,
                "Unexpected token 'jtComma' when reading handshake request JSON");
}

TEST(HubMessages, HaveTextFormsAndCheckTheirArguments) {
  EXPECT_EQ(
      TScInvocationMessage("1", "Send", {"a", Variant::Null()}).ToString(),
      R"(InvocationMessage { InvocationId: "1", Target: "Send", Arguments: [ a, <null> ], StreamIds: [  ] })");
  EXPECT_EQ(
      TScStreamInvocationMessage("1", "Get", {5}, {"2", "3"}).ToString(),
      R"(StreamInvocation { InvocationId: "1", Target: "Get", Arguments: [ 5 ], StreamIds: [ 2, 3 ] })");
  EXPECT_EQ(TScCompletionMessage::WithResult("7", 5).ToString(),
            R"(Completion { InvocationId: "7", Error: <null>, Result: 5 })");
  EXPECT_EQ(TScCompletionMessage::WithError("7", "x").ToString(),
            R"(Completion { InvocationId: "7", Error: "x" })");
  EXPECT_EQ(TScStreamItemMessage("7", {}).ToString(),
            R"(StreamItem { InvocationId: "7", Item: <null> })");
  EXPECT_EQ(TScInvocationMessage("Send", std::vector<Variant>{5}, false).Target, "Send");
  EXPECT_RAISES(TScInvocationMessage("1", "", {}), ArgumentException, "Target");
  EXPECT_RAISES(TScCompletionMessage("1", "x", 5, true), ArgumentException, "but not both");
}

TEST(HubMessages, MessagesMadeInCodeAreWrittenLikeReceivedOnes) {
  TScInvocationMessage invocation("1", "Send", {5});
  TStrValueStringList headers;
  headers.SetValueByKey("a", "b");
  invocation.SetHeaders(&headers);
  // SetHeaders took a copy, so this change must not show. The next line passes the message its own
  // headers, which must survive being both source and destination.
  headers.SetValueByKey("a", "changed later");
  invocation.SetHeaders(&*invocation.Headers);
  EXPECT_EQ(Written(invocation),
            R"({"type":1,"headers":{"a":"b"},"invocationId":"1","target":"Send","arguments":[5]})"
            "\x1E");
  invocation.SetHeaders(nullptr);
  EXPECT_EQ(Written(invocation),
            "{\"type\":1,\"invocationId\":\"1\",\"target\":\"Send\",\"arguments\":[5]}\x1E");
  EXPECT_EQ(Written(TScCompletionMessage::Empty("9")), "{\"type\":3,\"invocationId\":\"9\"}\x1E");
  EXPECT_EQ(Written(TScPingMessage::Instance()), "{\"type\":6}\x1E");

  const TScJsonHubProtocol protocol;
  EXPECT_TRUE(protocol.IsVersionSupported(protocol.Version));
  EXPECT_FALSE(protocol.IsVersionSupported(protocol.Version + 1));
}

TEST(HubMessages, ACallbackThatThrowsIsIgnored) {
  TScInvocationCaller caller;
  int32_t received = 0;
  // The value is stored before the throw, so a 5 shows that the callback ran while its exception
  // stayed inside DoWriteItem. No callback is set for the completion, which must cope with that.
  caller.OnWriteItem = [&](TScInvocationCaller&, const Variant& item) {
    received = item.AsInteger();
    throw HubException("failed");
  };
  caller.DoWriteItem(5);
  caller.DoComplete(6);
  EXPECT_EQ(received, 5);

  std::string failure;
  caller.OnFail = [&](TScInvocationCaller&, const std::exception_ptr& error) {
    failure = ExceptionMessage(error);
    throw HubException("failed again");
  };
  caller.DoFail(std::make_exception_ptr(HubException("lost")));
  EXPECT_EQ(failure, "lost");
}

}  // namespace
}  // namespace xelvantis::test
