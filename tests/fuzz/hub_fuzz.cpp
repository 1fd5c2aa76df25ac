// Hub messages and handshakes, and through their arguments the object mapping.

#include "security/web/mapping/property.h"
#include "security/web/mapping/text_deserializer.h"
#include "security/web/signalr/handshake.h"
#include "security/web/signalr/hub_protocol.h"

namespace {

using namespace xelvantis;

// Gives the mapping a nullable date, an array and a nested object to fill. Each node owns the
// next, so nested "x" objects build a chain.
struct TNode : TSerializedObject {
  DateTimeNullable Date;
  std::vector<int16_t> Numbers;
  std::unique_ptr<TNode> Next;

  const TPropertyList& Properties() const override {
    // The entries name members rather than addresses in one node, so a single list, built on the
    // first call, serves them all.
    static const TPropertyList list{Property("d", &TNode::Date), Property("n", &TNode::Numbers),
                                    Property("x", &TNode::Next)};
    return list;
  }
};

struct TBinder : IScInvocationBinder {
  std::optional<TScParameterTypes> GetParameterTypes(const std::string& target) override {
    // Every target takes one TNode. The flag beside it follows the name's length, false for "a"
    // and true for "ab", so the input chooses it.
    return {{{{varObjectReference, ObjectClassOf<TNode>()}}, target.size() > 1}};
  }
  TExtTypeInfo GetReturnType(const std::string& /*id*/) override { return {varDate}; }
  TExtTypeInfo GetStreamItemType(const std::string& /*id*/) override { return {varUInt64}; }
};

void ReadMessage(TScReadOnlySequence input) {
  TBinder binder;
  TScJsonHubProtocol protocol;
  // A message that parses is written out again, which takes the writer through values from the
  // input.
  if (const auto message = protocol.TryParseMessage(input, binder))
    protocol.GetMessageBytes(*message);
}

void ReadRequest(TScReadOnlySequence input) { TScHandshakeProtocol::TryParseRequestMessage(input); }

void ReadResponse(TScReadOnlySequence input) {
  TScHandshakeProtocol::TryParseResponseMessage(input);
}

void ReadObject(TScReadOnlySequence input) {
  TTextToObjectDeserializer().FromJSON<TNode>(AsText(input.ToArray()));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Everything is written before the first read on this same thread, so a writer that paused for
  // its reader would never go on.
  TScPipe pipe({.PauseWriterThreshold = 0});
  pipe.Writer().Append({data, size});
  // Ends the last record even when the input holds no separator.
  pipe.Writer().Write({&kRecordSeparator, 1});
  const TScReadOnlySequence input = pipe.Reader().Read().Buffer;
  for (const auto read : {ReadMessage, ReadRequest, ReadResponse, ReadObject}) {
    try {
      read(input);
    } catch (const Exception&) {
      // Refusing is the right answer to most inputs.
    }
  }
  return 0;
}
