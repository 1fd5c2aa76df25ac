#include "security/web/mapping/tree_deserializer.h"

#include <utility>

#include "runtime/errors/class_name.h"
#include "runtime/time/date_time_text.h"
#include "security/web/json/tree/scalars.h"
#include "security/web/mapping/date_text.h"
#include "security/web/mapping/messages.h"

namespace xelvantis {
namespace {

using TConverted = std::optional<Variant>;

constexpr TJSONTagSet kNulls{jtNull, jtUndefined, jtMinKey, jtMaxKey};
constexpr TJSONTagSet kNumberTexts{jtNumber, jtDecimal128};
constexpr TJSONTagSet kTexts{jtString, jtNumber, jtDecimal128};

// An integer of type Signed; or of its unsigned twin, if that is wanted and needed.
template <class Signed>
TConverted ToInteger(const TCRJSONValue& value, bool is_unsigned) {
  using TUnsigned = std::make_unsigned_t<Signed>;
  if (value.Tag() == jtInt32) return value.As<TCRJSONInt32>().Value;
  if (!kNumberTexts.Has(value.Tag())) return std::nullopt;
  if (const auto number = TryStrToInt64(value.AsString());
      number && std::in_range<Signed>(*number)) {
    return static_cast<Signed>(*number);
  }
  const auto large = TryStrToUInt64(value.AsString());
  if (!is_unsigned || !large || !std::in_range<TUnsigned>(*large)) return std::nullopt;
  return static_cast<TUnsigned>(*large);
}

TConverted ToInt64(const TCRJSONValue& value, bool is_unsigned) {
  if (value.Tag() == jtInt64) return value.As<TCRJSONInt64>().Value;
  return ToInteger<int64_t>(value, is_unsigned);
}

TConverted ToDouble(const TCRJSONValue& value) {
  if (value.Tag() == jtDouble) return value.As<TCRJSONDouble>().Value;
  if (!kNumberTexts.Has(value.Tag())) return std::nullopt;
  return TryStrToFloat(value.AsString());
}

TConverted ToDate(const TCRJSONValue& value) {
  std::optional<TDateTime> date;
  if (value.Tag() == jtDateTime) {
    date = value.As<TCRJSONDateTime>().Value;
  } else if (kTexts.Has(value.Tag())) {
    date = TryParseJSONDateTime(value.AsString());
    if (!date) date = TryStrToDateTime(value.AsString());
  }
  return date ? TConverted(Variant::FromDateTime(*date)) : std::nullopt;
}

TConverted ToBoolean(const TCRJSONValue& value) {
  return value.Tag() == jtBoolean ? TConverted(value.As<TCRJSONBoolean>().Value) : std::nullopt;
}

TConverted ToText(const TCRJSONValue& value) {
  return kTexts.Has(value.Tag()) ? TConverted(value.AsString()) : std::nullopt;
}

template <class Node>
[[noreturn]] void RaiseExpected(const TCRJSONValue& value) {
  throw InvalidDataException(
      Format(mapping_messages::kUnexpectedType, ClassName(typeid(value)), ClassName(typeid(Node))));
}

template <class Node>
Variant Expect(TConverted converted, const TCRJSONValue& value) {
  if (!converted) RaiseExpected<Node>(value);
  return std::move(*converted);
}

}  // namespace

std::unique_ptr<TSerializable> TJSONToObjectDeserializer::FromJSON(
    const TCRJSONValue& value, const TObjectClass* object_class) const {
  if (value.Tag() != jtObject) throw ArgumentException(mapping_messages::kNotAnObject);
  std::unique_ptr<TSerializable> object = CreateInstance(object_class);
  ReadObject(value.As<TCRJSONObject>(), object.get(), 0);
  return object;
}

Variant TJSONToObjectDeserializer::JSONToVariant(const TCRJSONValue& value, TVarType type,
                                                 const TObjectClass* object_class) const {
  if (kNulls.Has(value.Tag())) return Variant::Null();
  if (type == varObjectReference) {
    if (value.Tag() != jtObject) RaiseExpected<TCRJSONObject>(value);
    return ObjectToVariant(FromJSON(value, object_class));
  }
  switch (type) {
    case varNull: RaiseExpected<TCRJSONNull>(value);
    case varShortInt:
    case varByte:
    case varSmallInt:
    case varWord:
    case varInteger:
    case varLongWord:
      return Expect<TCRJSONInt32>(ToInteger<int32_t>(value, type == varLongWord), value);
    case varInt64:
    case varUInt64: return Expect<TCRJSONInt64>(ToInt64(value, type == varUInt64), value);
    case varSingle:
    case varDouble:
    case varCurrency: return Expect<TCRJSONDouble>(ToDouble(value), value);
    case varDate: return Expect<TCRJSONDateTime>(ToDate(value), value);
    case varBoolean: return Expect<TCRJSONBoolean>(ToBoolean(value), value);
    case varString: return value.AsString();
    default: return Expect<TCRJSONString>(ToText(value), value);
  }
}

void TJSONToObjectDeserializer::ReadValue(const TCRJSONValue& value, const TPropertyTarget& target,
                                          size_t level) {
  if (!target.Property) return;
  if (kNulls.Has(value.Tag())) return SetNull(target);
  switch (value.Tag()) {
    case jtObject: return ReadObject(value.As<TCRJSONObject>(), CreateObject(target), level);
    case jtArray: return ReadArray(value.As<TCRJSONArray>(), target, level);
    case jtNumber: return SetNumber(target, value.AsString());
    case jtBoolean: return SetBoolean(target, value.As<TCRJSONBoolean>().Value);
    default: return SetString(target, value.AsString());
  }
}

void TJSONToObjectDeserializer::ReadObject(const TCRJSONObject& source, TSerializable* object,
                                           size_t level) {
  level = NestedLevel(level);
  for (const auto& pair : source.Pairs) {
    const std::string name = pair->NameText();
    ReadValue(Present(pair->Value()), {object, name}, level);
  }
}

void TJSONToObjectDeserializer::ReadArray(const TCRJSONArray& source, const TPropertyTarget& target,
                                          size_t level) {
  level = NestedLevel(level);
  TPropertyTarget item = BeginArray(target);
  for (const auto& element : source.Elements) {
    ReadValue(*element, item, level);
    ++item.Index;
  }
}

}  // namespace xelvantis
