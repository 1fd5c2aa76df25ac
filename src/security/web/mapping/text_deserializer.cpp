#include "security/web/mapping/text_deserializer.h"

#include "runtime/scope_exit.h"
#include "security/web/json/checks.h"
#include "security/web/mapping/messages.h"

namespace xelvantis {

using namespace mapping_messages;

std::unique_ptr<TSerializable> TTextToObjectDeserializer::FromJSON(
    std::string_view text, const TObjectClass* object_class) {
  const TScopeExit end_read([this] { reader_.EndRead(); });
  CheckJSON(BeginRead(text) == jtObject, kNotAnObject);
  std::unique_ptr<TSerializable> object = CreateInstance(object_class);
  ReadObject(object.get(), 0);
  return object;
}

std::unique_ptr<TSerializedList> TTextToObjectDeserializer::ListFromJSON(
    std::string_view text, const TObjectClass* item_class) {
  const TScopeExit end_read([this] { reader_.EndRead(); });
  CheckJSON(BeginRead(text) == jtArray, kNotAnObjectArray);
  auto list = std::make_unique<TSerializedList>(item_class);
  for (TCRJSONTag tag = reader_.ReadTag(); tag != jtArrayEnd; tag = reader_.ReadTag()) {
    if (tag == jtComma) continue;
    CheckJSON(tag == jtObject, kNotAnObjectArray);
    ReadObject(&list->Add(CreateInstance(item_class)), 1);
  }
  return list;
}

TCRJSONTag TTextToObjectDeserializer::BeginRead(std::string_view text) {
  reader_.SetText(text);
  reader_.BeginRead();
  return reader_.ReadTag();
}

void TTextToObjectDeserializer::ReadValue(TCRJSONTag tag, const TPropertyTarget& target,
                                          size_t level) {
  switch (tag) {
    case jtObject: return ReadObject(CreateObject(target), level);
    case jtArray: return ReadArray(target, level);
    case jtString: return SetString(target, reader_.ReadString());
    case jtNumber: return SetNumber(target, reader_.ReadNumber().Text);
    case jtBoolean: return SetBoolean(target, reader_.ReadBoolean());
    case jtNull: return SetNull(target);
    default:
      // No property takes an extended form, but an unknown member may be one.
      SetOther(target);
      reader_.SkipValue(level);
  }
}

void TTextToObjectDeserializer::ReadObject(TSerializable* object, size_t level) {
  level = NestedLevel(level);
  for (TCRJSONTag tag = reader_.ReadTag(); tag != jtObjectEnd; tag = reader_.ReadTag()) {
    if (tag == jtComma) continue;
    CheckJSON(reader_.BeginsMember(tag), json_messages::kInvalidObject);
    ReadPair(object, level);
  }
}

void TTextToObjectDeserializer::ReadPair(TSerializable* object, size_t level) {
  // An empty name is a name, which no property has.
  const std::string name = reader_.ReadString();
  CheckJSON(reader_.ReadColon(), json_messages::kInvalidObject);
  const TCRJSONTag tag = reader_.ReadTag();
  CheckJSON(tag != jtNone, json_messages::kInvalidValue);
  ReadValue(tag, {object, name}, level);
}

void TTextToObjectDeserializer::ReadArray(const TPropertyTarget& target, size_t level) {
  level = NestedLevel(level);
  TPropertyTarget item = BeginArray(target);
  for (TCRJSONTag tag = reader_.ReadTag(); tag != jtArrayEnd; tag = reader_.ReadTag()) {
    if (tag == jtComma) continue;
    CheckJSON(tag != jtNone, json_messages::kInvalidArray);
    ReadValue(tag, item, level);
    ++item.Index;
  }
}

}  // namespace xelvantis
