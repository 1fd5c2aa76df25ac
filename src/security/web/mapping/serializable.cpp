#include "security/web/mapping/serializable.h"

#include "foundation/base/errors.h"
#include "runtime/errors/class_name.h"
#include "runtime/text/text.h"
#include "runtime/threads/first_use.h"
#include "security/web/mapping/messages.h"

namespace xelvantis {
namespace {

struct TObjectData final : TCustomVariantData {
  explicit TObjectData(std::shared_ptr<TSerializable> object) : Object(std::move(object)) {}

  TVarType VarType() const override { return varObjectReference; }
  std::string AsString() const override { return Object ? Object->ClassName() : ""; }

  std::shared_ptr<TSerializable> Object;
};

}  // namespace

TPropertyList::TPropertyList(const TPropertyList& base, std::initializer_list<TProperty> more)
    : properties_(base.properties_) {
  properties_.insert(properties_.end(), more);
}

const TProperty* TPropertyList::Find(std::string_view name) const {
  for (const TProperty& property : properties_) {
    if (SameText(property.Name, name)) return &property;
  }
  return nullptr;
}

const TPropertyList& TSerializable::Properties() const {
  static constinit TFirstUse<TPropertyList> none;
  return none.Get();
}

std::string TSerializable::ClassName() const { return xelvantis::ClassName(typeid(*this)); }

std::unique_ptr<TSerializable> CreateInstance(const TObjectClass* object_class) {
  using mapping_messages::kCannotDeserialize;
  if (!object_class) throw ArgumentException(Format(kCannotDeserialize, "nil"));
  if (!object_class->Create) {
    throw JSONException(Format(kCannotDeserialize, ClassName(object_class->Type)));
  }
  return object_class->Create();
}

TSerializable& TSerializedList::operator[](int index) const {
  CheckListIndex(index, items_.size());
  return *items_[index];
}

TSerializable& TSerializedList::Add(std::unique_ptr<TSerializable> item) {
  Require(item != nullptr);
  return *items_.emplace_back(std::move(item));
}

void TSerializedList::AddBorrowed(TSerializable& item) {
  Require(!OwnsObjects);
  items_.emplace_back(&item);
}

void TSerializedList::Delete(int index) {
  CheckListIndex(index, items_.size());
  if (!OwnsObjects) std::ignore = items_[index].release();
  items_.erase(items_.begin() + index);
}

void TSerializedList::Clear() {
  while (!items_.empty()) Delete(Count() - 1);
}

Variant ObjectToVariant(std::shared_ptr<TSerializable> object) {
  return Variant(std::make_shared<const TObjectData>(std::move(object)));
}

std::shared_ptr<TSerializable> VariantToObject(const Variant& value) {
  const auto* data = dynamic_cast<const TObjectData*>(value.Custom());
  if (!data) RaiseVariantCastError();
  return data->Object;
}

}  // namespace xelvantis
