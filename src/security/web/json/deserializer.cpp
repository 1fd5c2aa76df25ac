#include "security/web/json/deserializer.h"

#include "runtime/scope_exit.h"
#include "security/web/bson/binary_reader.h"
#include "security/web/json/text_reader.h"

namespace xelvantis {
namespace {

using namespace json_messages;

// An id that was read has the size of its hexadecimal text.
constexpr int32_t kObjectIdSize = 2 * sizeof(TJSONOid);

}  // namespace

TCRJSONValuePtr TJSONDeserializer::FromText(std::string_view text, void* owner, bool wide_strings) {
  // The text is read within this call, so it need not be copied.
  EnsureReader(GetReaderClass()).SetBorrowedText(text);
  return Deserialize(owner, wide_strings);
}

TCRJSONValuePtr TJSONDeserializer::FromStream(TStream& stream, void* owner, bool wide_strings) {
  EnsureReader(GetReaderClass()).SetStream(stream);
  return Deserialize(owner, wide_strings);
}

TCRJSONValuePtr TJSONDeserializer::FromBinaryStream(TStream& stream, void* owner,
                                                    bool wide_strings) {
  EnsureReader(JSONReaderClassOf<TJSONBinaryReader>).SetStream(stream);
  return Deserialize(owner, wide_strings);
}

TCRJSONValuePtr TJSONDeserializer::FromReader(TCustomJSONReader& reader, void* owner,
                                              bool wide_strings) {
  TJSONNodeArena arena;
  reader_ = &reader;
  arena_ = &arena;
  const TScopeExit give_back([this] {
    reader_ = nullptr;
    arena_ = nullptr;
  });
  owner_ = owner;
  wide_strings_ = wide_strings;
  level_ = 0;

  const TCRJSONTag tag = reader.ReadTag();
  if (tag == jtNone && reader.AtEnd()) return nullptr;
  TCRJSONValuePtr root = ReadValue(tag, nullptr);
  CheckJSON(root != nullptr, kInvalidValue);
  return root;
}

TJSONReaderClass TJSONDeserializer::GetReaderClass() const {
  return JSONReaderClassOf<TJSONTextReader>;
}

TJSONStreamReader& TJSONDeserializer::EnsureReader(TJSONReaderClass reader_class) {
  if (reader_class != own_reader_class_) {
    own_reader_ = reader_class();
    own_reader_class_ = reader_class;
  }
  return *own_reader_;
}

TCRJSONValuePtr TJSONDeserializer::Deserialize(void* owner, bool wide_strings) {
  own_reader_->BeginRead();
  const TScopeExit end_read([this] { own_reader_->EndRead(); });
  return FromReader(*own_reader_, owner, wide_strings);
}

template <class Node, class... Arguments>
std::unique_ptr<Node> TJSONDeserializer::New(Arguments&&... arguments) const {
  if (arena_) return arena_->New<Node>(std::forward<Arguments>(arguments)...);
  return std::make_unique<Node>(std::forward<Arguments>(arguments)...);
}

template <class Node, class... Arguments>
std::unique_ptr<Node> TJSONDeserializer::MakeSized(size_t size, Arguments&&... arguments) const {
  auto node = New<Node>(std::forward<Arguments>(arguments)...);
  node->SetSize(static_cast<int32_t>(size));
  return node;
}

template <class Node>
std::unique_ptr<Node> TJSONDeserializer::Begin(TCRJSONValue* parent) const {
  auto node = New<Node>(parent);
  node->SourceStream = reader_->Stream();
  node->StartPosition = reader_->TagPosition();
  return node;
}

template <class Node>
std::unique_ptr<Node> TJSONDeserializer::End(std::unique_ptr<Node> node) const {
  node->EndPosition = reader_->CurrentPosition();
  return node;
}

TCustomJSONReader& TJSONDeserializer::AfterColon(const char* message) const {
  CheckJSON(reader_->ReadColon(), message);
  return *reader_;
}

TCRJSONValuePtr TJSONDeserializer::ReadValue(TCRJSONTag tag, TCRJSONValue* parent) {
  switch (tag) {
    case jtObject: return ReadObject(parent);
    case jtArray: return ReadArray(parent);
    case jtString: return ReadString(parent, /*as_name=*/false);
    case jtNumber: return ReadNumber(parent);
    case jtBoolean: return New<TCRJSONBoolean>(parent, reader_->ReadBoolean());
    case jtNull: return New<TCRJSONNull>(parent);
    case jtJavaCode:
    case jtJavaScopeCode: return ReadCode(tag, parent);
    default: return ReadExtendedValue(tag, parent);
  }
}

TCRJSONValuePtr TJSONDeserializer::ReadExtendedValue(TCRJSONTag tag, TCRJSONValue* parent) {
  switch (tag) {
    case jtUndefined:
      AfterColon(kInvalidUndefined).ReadUndefined();
      return MakeSized<TCRJSONUndefined>(0, parent);
    case jtMinKey:
      AfterColon(kInvalidKey).ReadMinMaxKey();
      return MakeSized<TCRJSONMinKey>(0, parent);
    case jtMaxKey:
      AfterColon(kInvalidKey).ReadMinMaxKey();
      return MakeSized<TCRJSONMaxKey>(0, parent);
    case jtObjectId:
      return MakeSized<TCRJSONObjectId>(kObjectIdSize, parent,
                                        AfterColon(kInvalidObjectId).ReadObjectId());
    case jtInt32: return New<TCRJSONInt32>(parent, AfterColon(kInvalidInteger).ReadInt32());
    case jtInt64: return New<TCRJSONInt64>(parent, AfterColon(kInvalidInt64).ReadInt64());
    case jtDateTime:
      return New<TCRJSONDateTime>(parent, AfterColon(kInvalidDateTime).ReadDateTime());
    case jtDouble:
      return MakeSized<TCRJSONDouble>(sizeof(double), parent,
                                      AfterColon(kInvalidDouble).ReadDouble());
    case jtDecimal128: {
      TJSONDecimalText decimal = AfterColon(kInvalidDecimal128).ReadDecimal128();
      auto node = New<TCRJSONDecimal128>(parent, std::move(decimal.Text));
      node->Encoding = decimal.Encoding;
      return node;
    }
    case jtTimestamp: return ReadTimestamp(parent);
    case jtDBPointer: return ReadDBPointer(parent);
    case jtRegex: return ReadRegex(parent);
    case jtBinary: return ReadBinary(parent);
    default: return nullptr;
  }
}

std::unique_ptr<TCRJSONObject> TJSONDeserializer::ReadObject(TCRJSONValue* parent) {
  level_ = NestedLevel(level_);
  auto object = Begin<TCRJSONObject>(parent);
  object->Owner = owner_;
  object->SetSize(reader_->ReadObjectSize());
  for (TCRJSONTag tag = reader_->ReadTag(); tag != jtObjectEnd; tag = reader_->ReadTag()) {
    if (tag == jtComma) continue;
    CheckJSON(reader_->BeginsMember(tag), kInvalidObject);
    auto pair = ReadPair(*object, tag);
    if (!pair) break;
    object->AddPair(std::move(pair));
  }
  --level_;
  return End(std::move(object));
}

std::unique_ptr<TCRJSONPair> TJSONDeserializer::ReadPair(TCRJSONObject& object, TCRJSONTag tag) {
  auto pair = Begin<TCRJSONPair>(&object);
  // The empty string is a name like any other (RFC 8259, section 4).
  ReadName(*pair);
  pair->SetValue(ReadValue(AfterColon(kInvalidObject).ReadValueTag(tag), pair.get()));
  CheckJSON(pair->Value() != nullptr, kInvalidValue);
  return End(std::move(pair));
}

void TJSONDeserializer::ReadName(TCRJSONPair& pair) {
  if (wide_strings_) return pair.SetName(ReadString(&pair, /*as_name=*/true));
  std::string name = reader_->ReadAnsiString(/*as_name=*/true, /*unescape=*/true);
  const auto size = static_cast<int32_t>(name.size());
  pair.SetNameText(std::move(name), size);
}

TCRJSONValuePtr TJSONDeserializer::ReadArray(TCRJSONValue* parent) {
  level_ = NestedLevel(level_);
  auto array = Begin<TCRJSONArray>(parent);
  array->SetSize(reader_->ReadArraySize());
  for (TCRJSONTag tag = reader_->ReadTag(); !reader_->EndsArray(tag); tag = reader_->ReadTag()) {
    if (tag == jtComma) continue;
    reader_->ReadElementName();
    TCRJSONValuePtr element = ReadValue(tag, array.get());
    CheckJSON(element != nullptr, kInvalidArray);
    array->AddElement(std::move(element));
  }
  --level_;
  return End(std::move(array));
}

TCRJSONStringPtr TJSONDeserializer::ReadString(TCRJSONValue* parent, bool as_name) {
  if (wide_strings_) {
    TJSONWideText wide = reader_->ReadWideString(as_name, /*unescape=*/true);
    return MakeSized<TCRJSONWideString>(wide.Size, parent, std::move(wide.Text));
  }
  std::string text = reader_->ReadAnsiString(as_name, /*unescape=*/true);
  const size_t size = text.size();
  return MakeSized<TCRJSONAnsiString>(size, parent, std::move(text));
}

TCRJSONValuePtr TJSONDeserializer::ReadNumber(TCRJSONValue* parent) {
  TJSONNumberText number = reader_->ReadNumber();
  return New<TCRJSONNumber>(parent, std::move(number.Text), number.Kind);
}

TCRJSONValuePtr TJSONDeserializer::ReadTimestamp(TCRJSONValue* parent) {
  auto stamp = Begin<TCRJSONTimestamp>(parent);
  stamp->SetSize(sizeof(int64_t));
  stamp->SetTime(New<TCRJSONInt32>(stamp.get(), AfterColon(kInvalidTimeStamp).ReadTimestampTime()));
  CheckJSON(reader_->ReadComma(), kInvalidTimeStamp);
  stamp->SetIncrement(New<TCRJSONInt32>(stamp.get(), reader_->ReadTimestampIncrement()));
  return End(std::move(stamp));
}

TCRJSONValuePtr TJSONDeserializer::ReadDBPointer(TCRJSONValue* parent) {
  auto pointer = Begin<TCRJSONDBPointer>(parent);
  CheckJSON(reader_->ReadColon(), kInvalidDBPointer);
  pointer->SetRef(ReadString(pointer.get(), /*as_name=*/false));
  CheckJSON(reader_->ReadComma(), kInvalidDBPointer);
  pointer->SetId(
      MakeSized<TCRJSONObjectId>(kObjectIdSize, pointer.get(), reader_->ReadDBPointerId()));
  return End(std::move(pointer));
}

std::unique_ptr<TCRJSONRegex> TJSONDeserializer::ReadRegex(TCRJSONValue* parent) {
  auto regex = Begin<TCRJSONRegex>(parent);
  CheckJSON(reader_->ReadColon(), kInvalidRegex);
  regex->SetPattern(ReadString(regex.get(), /*as_name=*/true));
  CheckJSON(reader_->ReadComma(), kInvalidRegex);
  reader_->ReadRegexOptionsName();
  regex->SetOptions(ReadString(regex.get(), /*as_name=*/true));
  reader_->ReadRegexEnd();
  return End(std::move(regex));
}

TCRJSONValuePtr TJSONDeserializer::ReadBinary(TCRJSONValue* parent) {
  TJSONBinaryData data = AfterColon(kInvalidBinary).ReadBinary();
  auto binary = New<TCRJSONBinary>(parent);
  binary->SetSubtype(New<TCRJSONInt32>(binary.get(), data.Subtype));
  binary->SetData(New<TCRJSONBytes>(binary.get(), std::move(data.Bytes)));
  return binary;
}

TCRJSONValuePtr TJSONDeserializer::ReadCode(TCRJSONTag tag, TCRJSONValue* parent) {
  if (tag == jtJavaScopeCode) reader_->ReadCodeWithScopeSize();
  const TJSONCodeText text = reader_->ReadJavaScript();

  std::unique_ptr<TCRJSONJavaCode> code;
  if (tag == jtJavaScopeCode || text.HasScope) {
    auto scoped = New<TCRJSONJavaScopeCode>(parent);
    reader_->ReadScopeBegin();
    scoped->SetScope(ReadObject(scoped.get()));
    reader_->ReadJavaScriptEnd();
    code = std::move(scoped);
  } else {
    code = New<TCRJSONJavaCode>(parent);
  }
  code->SetCode(CreateJSONString(code.get(), text.Code, wide_strings_));
  code->Code()->SetSize(static_cast<int32_t>(text.Code.size()));
  return code;
}

}  // namespace xelvantis
