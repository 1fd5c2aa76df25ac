/*
 * Turns a hub message into one JSON record. GetMessageBytes has a TMessageWriter build the object
 * in memory and adds the separator; WriteMessage sends the finished bytes on. The writer finds the
 * kind of message by its dynamic type and writes the type first, then the headers and the
 * invocation id where the kind has them, then the members of that kind. Empty optional members are
 * left out, which the parser reads back as absent.
 */
#include "foundation/base/errors.h"
#include "runtime/errors/class_name.h"
#include "runtime/format/format.h"
#include "security/web/mapping/object_serializer.h"
#include "security/web/signalr/hub_protocol.h"
#include "security/web/signalr/members.h"
#include "security/web/signalr/messages.h"

namespace xelvantis {
namespace {

using namespace hub_members;

class TMessageWriter {
 public:
  explicit TMessageWriter(TStream& stream) : writer_(stream) {}

  void Write(const TScHubMessage& message) {
    writer_.WriteBeginObject(0);
    WriteMembers(message);
    writer_.WriteEndObject();
  }

 private:
  // The tested classes do not derive from one another, so the order of the tests does not matter.
  // A new kind of message needs a branch here; without one it ends in the exception, as handshake
  // and binding-failure messages do.
  void WriteMembers(const TScHubMessage& message) {
    if (const auto* call = dynamic_cast<const TScInvocationMessage*>(&message)) {
      WriteCall(kInvocation, *call);
    } else if (const auto* stream = dynamic_cast<const TScStreamInvocationMessage*>(&message)) {
      WriteCall(kStreamInvocation, *stream);
    } else if (const auto* item = dynamic_cast<const TScStreamItemMessage*>(&message)) {
      WriteHead(kStreamItem, *item);
      WriteValue(kItem, item->Item);
    } else if (const auto* completion = dynamic_cast<const TScCompletionMessage*>(&message)) {
      WriteHead(kCompletion, *completion);
      WriteIfAny(kError, completion->Error);
      // The fields are public and can change after the constructor's check, so the rule is applied
      // again and an error wins over a result. HasResult decides, so a null result is still
      // written.
      if (completion->Error.empty() && completion->HasResult)
        WriteValue(kResult, completion->Result);
    } else if (const auto* cancel = dynamic_cast<const TScCancelInvocationMessage*>(&message)) {
      WriteHead(kCancelInvocation, *cancel);
    } else if (dynamic_cast<const TScPingMessage*>(&message)) {
      WriteValue(kType, kPing);
    } else if (const auto* close = dynamic_cast<const TScCloseMessage*>(&message)) {
      WriteValue(kType, kClose);
      WriteIfAny(kError, close->Error);
    } else {
      throw InvalidOperationException(
          Format(hub_texts::kUnsupportedMessage, ClassName(typeid(message))));
    }
  }

  // Starts each message that belongs to an invocation. The id is left out when no answer is
  // expected, and an empty header list is treated like none.
  void WriteHead(TMessageType type, const TScHubInvocationMessage& message) {
    WriteValue(kType, type);
    if (message.Headers && message.Headers->Count() > 0) {
      writer_.WriteMemberName(kHeaders);
      writer_.WriteBeginObject(0);
      for (const auto& header : *message.Headers) WriteValue(header.Key, header.Value);
      writer_.WriteEndObject();
    }
    WriteIfAny(kInvocationId, message.InvocationId);
  }

  void WriteCall(TMessageType type, const TScHubMethodInvocationMessage& call) {
    WriteHead(type, call);
    WriteValue(kTarget, call.Target);
    writer_.WriteMemberName(kArguments);
    // Arguments 1 and 2 are written as [1,2], or as [[1,2]] with the flag set. The outer list then
    // holds one element, which is the form that BindArguments expects.
    if (call.ArgumentsAsArray) writer_.WriteBeginArray(0);
    WriteArray(call.Arguments);
    if (call.ArgumentsAsArray) writer_.WriteEndArray();
    if (!call.StreamIds.empty()) {
      writer_.WriteMemberName(kStreamIds);
      WriteArray(call.StreamIds);
    }
  }

  // Serves both the arguments, which are variants, and the stream ids, which are strings.
  template <class T>
  void WriteArray(const std::vector<T>& values) {
    writer_.WriteBeginArray(0);
    for (const T& value : values) {
      writer_.WriteComma();
      serializer_.WriteValue(writer_, value);
    }
    writer_.WriteEndArray();
  }

  void WriteValue(std::string_view name, const Variant& value) {
    writer_.WriteMemberName(name);
    serializer_.WriteValue(writer_, value);
  }

  void WriteIfAny(std::string_view name, const std::string& text) {
    if (!text.empty()) WriteValue(name, text);
  }

  TJSONTextWriter writer_;
  TObjectSerializer serializer_;
};

}  // namespace

void TScJsonHubProtocol::WriteMessage(const TScHubMessage& message, TStream& stream) {
  // The bytes are complete before the stream is touched, so a message that fails halfway leaves
  // nothing behind.
  stream.WriteBuffer(GetMessageBytes(message));
}

TBytes TScJsonHubProtocol::GetMessageBytes(const TScHubMessage& message) {
  TMemoryStream stream;
  // The temporary writer is destroyed at the end of this statement, before the separator is added.
  TMessageWriter(stream).Write(message);
  TScTextMessageFormatter::WriteRecordSeparator(stream);
  return stream.TakeBytes();
}

}  // namespace xelvantis
