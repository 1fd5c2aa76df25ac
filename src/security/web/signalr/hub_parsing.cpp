/*
 * Turns one JSON record into a hub message object. TScJsonHubProtocol::TryParseMessage takes the
 * record off the input, ParseMessage collects its members in a TMembers, and CreateMessage then
 * chooses the message by its type. Values stay JSON trees until that point, because the binder
 * needs the target or the invocation id to name their types, and these may come after the values.
 * Arguments or stream items that cannot be bound become messages of their own, so that the caller
 * can answer for that one invocation.
 */
#include <map>

#include "crypto/error.h"
#include "runtime/text/text.h"
#include "security/web/json/deserializer.h"
#include "security/web/mapping/tree_deserializer.h"
#include "security/web/signalr/hub_protocol.h"
#include "security/web/signalr/json_utils.h"
#include "security/web/signalr/members.h"
#include "security/web/signalr/messages.h"

namespace xelvantis {
namespace {

using namespace hub_members;
using namespace hub_texts;
using json_messages::kUnexpectedEnd;

// The members of a message. They come in any order, so values are bound once all are read.
struct TMembers {
  // kAbsent tells a missing type, which is an error, from an unknown one, which is ignored.
  int32_t Type = kAbsent;
  // For this text and the next two, empty stands for both a missing member and an empty one.
  std::string InvocationId;
  std::string Target;
  std::string Error;
  std::vector<std::string> StreamIds;
  std::optional<TStrValueStringList> Headers;
  // A null tree means that the member was not there. ReadTree upholds this by never returning
  // null.
  TCRJSONValuePtr Arguments;
  TCRJSONValuePtr Item;
  TCRJSONValuePtr Result;
};

TCRJSONValuePtr ReadTree(TJSONTextReader& reader) {
  TCRJSONValuePtr value = TJSONDeserializer().FromReader(reader);
  CheckJSON(value != nullptr, kUnexpectedEnd);
  return value;
}

void ReadStreamIds(TJSONTextReader& reader, std::vector<std::string>& ids) {
  TJsonUtils::CheckType(TJsonUtils::CheckRead(reader), jtArray, kStreamIds);
  for (TCRJSONTag tag = reader.ReadTag(); tag != jtArrayEnd; tag = reader.ReadTag()) {
    if (tag == jtComma) continue;
    // Without this test, a text that ends inside the array would be reported as an id of the wrong
    // type.
    CheckJSON(tag != jtNone, kUnexpectedEnd);
    TJsonUtils::CheckType(tag, jtString, kStreamIds);
    ids.push_back(reader.ReadString());
  }
}

// Does the work of ReadAsString, but with an error text that speaks of a header.
std::string ReadHeaderValue(TJSONTextReader& reader, std::string_view name) {
  if (TJsonUtils::CheckRead(reader) != jtString) {
    throw InvalidDataException(
        Format(kExpectedHeaderType, name, TJsonUtils::GetTokenString(jtString)));
  }
  return reader.ReadString();
}

// Names that differ only in case are one header: the first spelling and position stay and the last
// value wins. "Key": "1" followed by "KEY": "2" gives the single pair Key = 2.
TStrValueStringList ReadHeaders(TJSONTextReader& reader) {
  TJsonUtils::CheckType(TJsonUtils::CheckRead(reader), jtObject, kHeaders);
  TStrValueStringList headers;
  std::map<std::string, int> indices;  // The list's own search would make many headers quadratic.
  for (TCRJSONTag tag = reader.ReadTag(); tag != jtObjectEnd; tag = reader.ReadTag()) {
    if (tag == jtComma) continue;
    CheckJSON(tag != jtNone, kUnexpectedEndOfHeaders);
    if (tag != jtString) {
      throw InvalidDataException(Format(kUnexpectedInHeaders, TJsonUtils::GetTokenString(tag)));
    }
    const std::string name = TJsonUtils::ReadName(reader);
    // Count() is read before the pair is added, so it is the index that a new name is about to
    // get.
    const auto [entry, is_new] = indices.try_emplace(UpperCase(name), headers.Count());
    if (is_new) headers.Add(name, {});
    headers.SetValue(entry->second, ReadHeaderValue(reader, name));
  }
  return headers;
}

// Returns false for an unknown name without touching the reader, as ReadObject then skips the
// value itself. When a member is repeated the last one replaces the earlier, except that stream
// ids add up.
bool ReadMember(TJSONTextReader& reader, const std::string& name, TMembers& members) {
  if (name == kType) {
    members.Type = TJsonUtils::ReadAsInt32(reader, name);
  } else if (name == kInvocationId) {
    members.InvocationId = TJsonUtils::ReadAsString(reader, name);
  } else if (name == kTarget) {
    members.Target = TJsonUtils::ReadAsString(reader, name);
  } else if (name == kError) {
    members.Error = TJsonUtils::ReadAsString(reader, name);
  } else if (name == kStreamIds) {
    ReadStreamIds(reader, members.StreamIds);
  } else if (name == kHeaders) {
    members.Headers = ReadHeaders(reader);
  } else if (name == kResult) {
    members.Result = ReadTree(reader);
  } else if (name == kItem) {
    members.Item = ReadTree(reader);
  } else if (name == kArguments) {
    members.Arguments = ReadTree(reader);
    // CreateCall relies on this check when it treats the tree as an array.
    TJsonUtils::CheckType(members.Arguments->Tag(), jtArray, name);
  } else {
    return false;
  }
  return true;
}

void CheckPresent(bool present, std::string_view name) {
  if (!present) throw InvalidDataException(Format(kMissingProperty, name));
}

void CheckCount(int provided, size_t expected) {
  if (static_cast<size_t>(provided) != expected) {
    throw InvalidDataException(Format(kArgumentCount, provided, expected));
  }
}

Variant Bind(const TCRJSONValue& value, const TExtTypeInfo& type) {
  return TJSONToObjectDeserializer().JSONToVariant(value, type.VarType, type.Class);
}

// Binds each value to the type at its own position, or to the first type when the arguments travel
// as one array. With one integer type, the array [1, 2, 3] thus gives three integers. The caller
// must have checked the counts, because the types are indexed without a further check.
std::vector<Variant> BindEach(const TCRJSONElements& values, const TScParameterTypes& parameters) {
  std::vector<Variant> arguments(values.Count());
  try {
    for (int i = 0; i < values.Count(); ++i) {
      arguments[i] = Bind(values[i], parameters.Types[parameters.ArgumentsAsArray ? 0 : i]);
    }
  } catch (const Exception&) {
    // One general text replaces the different errors that a conversion can raise.
    throw InvalidDataException(kBindingFailed);
  }
  return arguments;
}

std::vector<Variant> BindArguments(const TCRJSONElements& values,
                                   const TScParameterTypes& parameters) {
  CheckCount(values.Count(), parameters.Types.size());
  if (!parameters.ArgumentsAsArray) return BindEach(values, parameters);

  // Together with the check above, this ensures that there is exactly one type, the one that
  // BindEach uses for all elements.
  CheckCount(values.Count(), 1);
  // The array may also come as a string that holds its JSON text.
  const TCRJSONValuePtr array = TJSONDeserializer().FromText(values[0].AsString());
  if (!array || array->Tag() != jtArray) throw InvalidDataException(kBindingFailed);
  return BindEach(array->As<TCRJSONArray>().Elements, parameters);
}

// Binding comes before the checks for missing members, so a call with bad arguments gives a
// binding failure even when its id or target is missing too. Without arguments the binder is not
// asked, and the check below throws.
TScHubMessagePtr CreateCall(TMembers& members, IScInvocationBinder& binder) {
  std::vector<Variant> arguments;
  bool as_array = false;
  try {
    if (const auto parameters =
            members.Arguments ? binder.GetParameterTypes(members.Target) : std::nullopt) {
      arguments = BindArguments(members.Arguments->As<TCRJSONArray>().Elements, *parameters);
      as_array = parameters->ArgumentsAsArray;
    }
  } catch (const std::exception&) {
    return std::make_unique<TScInvocationBindingFailureMessage>(members.InvocationId,
                                                                members.Target, CloneException());
  }

  // A plain invocation may lack an id, which means that no answer is expected. A stream invocation
  // needs one, since its items refer to it.
  CheckPresent(members.Type == kInvocation || !members.InvocationId.empty(), kInvocationId);
  CheckPresent(!members.Target.empty(), kTarget);
  CheckPresent(members.Arguments != nullptr, kArguments);
  if (members.Type == kStreamInvocation) {
    return std::make_unique<TScStreamInvocationMessage>(
        members.InvocationId, members.Target, std::move(arguments), std::move(members.StreamIds));
  }
  return std::make_unique<TScInvocationMessage>(members.InvocationId, members.Target,
                                                std::move(arguments), as_array,
                                                std::move(members.StreamIds));
}

TScHubMessagePtr CreateStreamItem(const TMembers& members, IScInvocationBinder& binder) {
  Variant item;
  try {
    // A missing item is left for the check below, so that it throws instead of becoming a binding
    // failure.
    if (members.Item) item = Bind(*members.Item, binder.GetStreamItemType(members.InvocationId));
  } catch (const std::exception&) {
    return std::make_unique<TScStreamBindingFailureMessage>(members.InvocationId, CloneException());
  }
  CheckPresent(!members.InvocationId.empty(), kInvocationId);
  CheckPresent(members.Item != nullptr, kItem);
  return std::make_unique<TScStreamItemMessage>(members.InvocationId, std::move(item));
}

// Unlike the two functions above, this one makes no binding-failure message: what the binder or
// Bind throws goes on to the caller.
TScHubMessagePtr CreateCompletion(const TMembers& members, IScInvocationBinder& binder) {
  const bool has_result = members.Result != nullptr;
  Variant result;
  if (has_result) result = Bind(*members.Result, binder.GetReturnType(members.InvocationId));
  CheckPresent(!members.InvocationId.empty(), kInvocationId);
  // Checked here so that bad input raises InvalidDataException and not the ArgumentException of
  // the message's constructor.
  if (has_result && !members.Error.empty()) throw InvalidDataException(kErrorAndResult);
  return std::make_unique<TScCompletionMessage>(members.InvocationId, members.Error,
                                                std::move(result), has_result);
}

TScHubMessagePtr CreateMessage(TMembers& members, IScInvocationBinder& binder) {
  CheckPresent(members.Type != kAbsent, kType);
  switch (members.Type) {
    case kInvocation:
    case kStreamInvocation: return CreateCall(members, binder);
    case kStreamItem: return CreateStreamItem(members, binder);
    case kCompletion: return CreateCompletion(members, binder);
    case kCancelInvocation:
      CheckPresent(!members.InvocationId.empty(), kInvocationId);
      return std::make_unique<TScCancelInvocationMessage>(members.InvocationId);
    case kPing: return std::make_unique<TScPingMessage>();
    case kClose: return std::make_unique<TScCloseMessage>(members.Error);
    // A type that is not known here gives null instead of an error, and the record is dropped.
    default: return nullptr;
  }
}

TScHubMessagePtr ParseMessage(TStream& payload, IScInvocationBinder& binder) {
  TMembers members;
  TJsonUtils::ReadObject(
      payload,
      [&](TJSONTextReader& reader, const std::string& name) {
        return ReadMember(reader, name, members);
      },
      [](std::string_view token) { return Format(kUnexpectedInMessage, token); });
  TScHubMessagePtr message = CreateMessage(members, binder);
  // The cast gives null for a null message and for the kinds that belong to no invocation, such as
  // a ping or a stream binding failure. Those get no headers; the binding failure of a call does.
  if (auto* invocation = dynamic_cast<TScHubInvocationMessage*>(message.get())) {
    invocation->Headers = members.Headers;
  }
  return message;
}

}  // namespace

TScHubMessagePtr TScJsonHubProtocol::TryParseMessage(TScReadOnlySequence& input,
                                                     IScInvocationBinder& binder) {
  // The record is off the input before it is parsed, so a bad one is not met again on the next
  // call. As null can also mean an unknown type, a caller tells the two apart by whether `input`
  // has moved on.
  const auto payload = TScTextMessageParser::TryParseMessage(input, &search_);
  if (!payload) return nullptr;
  TScReadOnlyStream stream(*payload);
  try {
    return ParseMessage(stream, binder);
  } catch (const JSONException& error) {
    // Syntax errors are turned into the type that callers expect. An InvalidDataException from the
    // helpers passes through unchanged.
    throw InvalidDataException(Format(kErrorReadingJSON, error.Message()));
  }
}

}  // namespace xelvantis
