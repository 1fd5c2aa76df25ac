#include "security/web/mapping/property_rules.h"

#include "foundation/base/errors.h"
#include "runtime/format/format.h"
#include "security/web/mapping/date_text.h"
#include "security/web/mapping/messages.h"

namespace xelvantis {
namespace {

using namespace mapping_messages;

[[noreturn]] void Raise(const char* message, const TPropertyTarget& target) {
  throw JSONException(Format(message, target.Object->ClassName(), target.Name));
}

TPropertyKind KindOf(const TPropertyTarget& target) {
  return target.IsItem() ? target.Property->ElementKind : target.Property->Kind;
}

void Store(const TPropertyTarget& target, const Variant& value) {
  const TProperty& property = *target.Property;
  TSerializable& object = *target.Object;
  if (!target.IsItem()) {
    property.SetValue(object, value);
  } else {
    const size_t index = property.Kind == pkStringList ? property.Count(object) : target.Index;
    property.SetItem(object, index, value);
  }
}

template <class T>
void StoreNumber(const TPropertyTarget& target, T value, std::string_view text) {
  if (value < target.Property->Min || value > target.Property->Max) {
    throw EConvertError(Format(kOutOfRange, text, target.Object->ClassName(), target.Name));
  }
  Store(target, value);
}

}  // namespace

TPropertyTarget TCustomObjectDeserializer::GetArrayItem(TSerializable& object,
                                                        std::string_view name, int index) {
  TPropertyTarget target(&object, name);
  if (target.Property && index < 0) Raise(kDataMismatch, target);
  target.Index = index;
  return target;
}

void TCustomObjectDeserializer::SetString(const TPropertyTarget& target, std::string text) {
  if (!target.Property) return;
  const TPropertyKind kind = KindOf(target);
  const bool whole = !target.IsItem();
  if (kind == pkDateTime || (whole && kind == pkDateTimeNullable)) {
    Store(target, ParseJSONDateTime(text));
  } else if (whole ? kind == pkString || kind == pkStringNullable
                   : target.Property->Kind == pkStringList) {
    Store(target, std::move(text));
  } else {
    Raise(kDataMismatch, target);
  }
}

void TCustomObjectDeserializer::SetNumber(const TPropertyTarget& target, std::string_view text) {
  if (!target.Property) return;
  switch (KindOf(target)) {
    case pkInteger:
    case pkIntegerNullable: return StoreNumber(target, StrToInt64(text), text);
    case pkFloat:
    case pkDateTime:
    case pkDoubleNullable: return StoreNumber(target, StrToFloat(text), text);
    default: Raise(kDataMismatch, target);
  }
}

void TCustomObjectDeserializer::SetBoolean(const TPropertyTarget& target, bool value) {
  if (!target.Property) return;
  if (KindOf(target) != pkBoolean && KindOf(target) != pkBooleanNullable)
    Raise(kDataMismatch, target);
  Store(target, value);
}

void TCustomObjectDeserializer::SetNull(const TPropertyTarget& target) {
  if (!target.Property) return;
  if (target.IsItem() || !target.Property->SetNull) Raise(kDataMismatch, target);
  target.Property->SetNull(*target.Object);
}

void TCustomObjectDeserializer::SetOther(const TPropertyTarget& target) {
  if (target.Property) Raise(kDataMismatch, target);
}

TSerializable* TCustomObjectDeserializer::CreateObject(const TPropertyTarget& target) {
  if (!target.Property) return nullptr;
  const TProperty& property = *target.Property;
  if (property.Kind <= pkArray) Raise(kDataMismatch, target);
  if (!target.IsItem() && property.CreateObject) return &property.CreateObject(*target.Object);
  if (!target.IsItem() || !property.AddObject) throw JSONException(kInternalError);
  if (property.IsNull(*target.Object)) Raise(kNotInitialized, target);
  return property.AddObject(*target.Object);
}

TPropertyTarget TCustomObjectDeserializer::BeginArray(TPropertyTarget target) {
  if (const TProperty* property = target.Property) {
    // No property holds an array of arrays.
    if (target.IsItem()) Raise(kDataMismatch, target);
    if (property->Clear && property->Kind != pkStringList) property->Clear(*target.Object);
  }
  target.Index = 0;
  return target;
}

}  // namespace xelvantis
