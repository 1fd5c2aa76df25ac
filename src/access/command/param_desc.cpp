#include "access/command/param_desc.h"

#include <algorithm>
#include <utility>

#include "access/connection/connection.h"
#include "access/messages.h"
#include "crypto/encryptor/messages.h"
#include "foundation/blob/blob.h"
#include "runtime/text/text.h"

namespace xelvantis {
namespace {

[[noreturn]] void RaiseNotEncryptable(TDataType data_type) {
  throw Exception(Format(encryptor_messages::kUnsupportedType, data_type));
}

}  // namespace

void TParamDesc::Assign(const TParamDesc& source) {
  name_ = source.name_;
  SetDataType(source.data_type_);
  sub_data_type_ = source.sub_data_type_;
  param_type_ = source.param_type_;
  size_ = source.size_;
  is_null_ = source.is_null_;
  bound_ = source.bound_;
}

void TParamDesc::Clear() {
  if (IsArray()) {
    SetArraySize(1);
  } else if (auto* blob = dynamic_cast<TBlob*>(GetObject())) {
    blob->Clear();
  }
}

void TParamDesc::Renew() {
  encrypt_method_ = nullptr;
  packed_.reset();
  for (Variant& value : values_) value.Clear();
  values_.resize(1);
  name_.clear();
  Owner = nullptr;
  data_type_ = dtUnknown;
  size_ = 0;
  is_null_ = true;
  sub_data_type_ = dtUnknown;
  param_type_ = pdUnknown;
  precision_ = 0;
  scale_ = 0;
  bound_ = true;
  array_size_ = 1;
}

int TParamDesc::GetMaxStringSize(TCRConnection& connection) {
  return connection.GetProp(prMaxStringSize).AsInteger();
}

void TParamDesc::SetDataType(TDataType value) {
  if (value == data_type_) return;
  if (IsArray()) {
    DiscardValues();
  } else {
    FreeObjects();
  }
  data_type_ = value;
}

void TParamDesc::SetSize(int value) {
  if (value == size_) return;
  size_ = value;
  if (IsArray()) DiscardValues();
}

void TParamDesc::SetArraySize(int value) {
  if (value == array_size_) return;
  Require(value >= 0, "An array size cannot be negative");
  packed_.reset();
  values_.resize(std::max(value, 1));
  array_size_ = value;
  DiscardValues();
}

void TParamDesc::DiscardValues() {
  if (packed_) {
    packed_.reset();
    values_.resize(std::max(array_size_, 1));
  }
  for (Variant& value : values_) value.Clear();
  is_null_ = true;
}

void TParamDesc::SetPackedValues(TPackedValues values) {
  Require(values.DataType() == data_type_ && !encrypt_method_, "These rows cannot be packed");
  array_size_ = static_cast<int>(values.Count());
  values_.assign(1, Variant());
  packed_.emplace(std::move(values));
  is_null_ = true;  // As for an array whose rows were set one by one.
  if (!IsArray()) {
    Unpack();
    is_null_ = values_.front().IsEmptyOrNull();
  }
}

void TParamDesc::Unpack() const {
  if (!packed_) return;
  std::vector<Variant> values;
  values.reserve(std::max<size_t>(packed_->Count(), 1));
  for (size_t row = 0; row < packed_->Count(); ++row) values.push_back(packed_->ItemAsVariant(row));
  if (values.empty()) values.emplace_back();
  values_ = std::move(values);
  packed_.reset();
}

Variant TParamDesc::GetValue() const {
  Unpack();
  return IsArray() ? Variant(TVariantArray(values_)) : values_.front();
}

void TParamDesc::SetValue(Variant value) {
  if (value.VarType() == varVariantArray) {
    const auto items = value.Array().Items();
    SetValueArr({items.begin(), items.end()});
    return;
  }
  SetArraySize(1);
  SetItemValue(0, std::move(value));
}

void TParamDesc::SetValueArr(std::vector<Variant> values) {
  packed_.reset();
  array_size_ = static_cast<int>(values.size());
  values_ = std::move(values);
  if (values_.empty()) values_.emplace_back();
  is_null_ = !IsArray() && values_.front().IsEmptyOrNull();
}

void TParamDesc::SetNull(bool value) {
  Unpack();
  is_null_ = value;
  if (IsArray()) {
    for (int index = 0; value && index < array_size_; ++index) SetItemNull(index, /*value=*/true);
  } else if (values_.front().VarType() != varObject) {
    values_.front() = value ? Variant::Null() : Variant();
  }
}

bool TParamDesc::GetItemNull(int index) const {
  if (!IsArray()) return is_null_;
  if (packed_ && static_cast<size_t>(index) < packed_->Count()) return packed_->IsNull(index);
  const Variant& item = GetItemValue(index);
  if (item.VarType() != varObject) return item.IsEmptyOrNull();
  auto* blob = dynamic_cast<TBlob*>(GetItemObject(index));
  return blob && blob->IsNull();
}

void TParamDesc::SetItemNull(int index, bool value) {
  if (!value) return;
  if (!IsArray()) {
    SetNull(true);
  } else if (auto* blob = dynamic_cast<TBlob*>(GetItemObject(index));
             blob && blob->RefCount() == 1) {
    blob->Clear();
  } else {
    // A BLOB that someone else holds too keeps its content.
    GetItemRef(index).Clear();
  }
}

TSharedObject* TParamDesc::GetItemObject(int index) const {
  const Variant& item = GetItemValue(index);
  return item.VarType() == varObject ? TSharedObject::FromVariant(item) : nullptr;
}

void TParamDesc::SetItemObject(int index, TSharedObject* object) {
  GetItemRef(index) = object ? object->ToVariant() : Variant::Null();
}

void TParamDesc::SetObject(TSharedObject* object) {
  const Ref<TSharedObject> stored =
      object && encrypt_method_ ? EncryptObject(*object) : Ref<TSharedObject>(object);
  if (IsArray()) SetArraySize(1);
  SetItemObject(0, stored.Get());
}

bool TParamDesc::IsSharedObjectDataType() const {
  return IsBlobType(data_type_) || data_type_ == dtObject;
}

void TParamDesc::CreateObjects() {
  if (!IsSharedObjectDataType()) return;
  for (Variant& value : values_) {
    if (value.VarType() != varObject) value = CreateItemObject()->ToVariant();
  }
}

void TParamDesc::FreeObjects() {
  if (!IsSharedObjectDataType()) return;
  for (Variant& value : values_) {
    if (value.VarType() != varObject) continue;
    value = Variant::Null();
    is_null_ = true;
  }
}

Ref<TSharedObject> TParamDesc::CreateItemObject() const {
  return MakeRef<TCompressedBlob>(data_type_ == dtWideTextBlob);
}

void TParamDesc::RaiseInvalidIndex() { throw ERangeError(kInvalidParamIndex); }

Variant TParamDesc::EncryptValue(const Variant& value) const {
  if (value.IsEmptyOrNull()) return value;
  const TDataType type = GetEncryptionDataType();
  TEncryptedValue encrypted{};
  if (IsNarrowStringType(type)) {
    encrypted = encrypt_method_(AsBytes(value.AsString()), dtString);
  } else if (IsWideStringType(type)) {
    encrypted = encrypt_method_(AsBytes(value.AsWideString()), dtWideString);
  } else if (type == dtBytes || type == dtVarBytes || type == dtHeapVarBytes || IsBlobType(type)) {
    encrypted = encrypt_method_(value.AsBytes(), dtBytes);
  } else {
    RaiseNotEncryptable(type);
  }
  return encrypted.Size == 0 ? value : encrypted.Value;
}

Ref<TSharedObject> TParamDesc::EncryptObject(TSharedObject& object) const {
  auto* plain = dynamic_cast<TBlob*>(&object);
  if (!plain || !IsBlobType(data_type_)) RaiseNotEncryptable(data_type_);
  if (plain->IsNull()) return CreateItemObject();

  const TDataType text_kind = plain->IsUnicode() ? dtWideTextBlob : dtTextBlob;
  const TEncryptedValue encrypted =
      encrypt_method_(plain->AsBytes(), data_type_ == dtBlob ? dtBytes : text_kind);
  Ref<TSharedObject> result = CreateItemObject();
  auto& blob = dynamic_cast<TBlob&>(*result);
  blob.SetIsUnicode(data_type_ != dtBlob && plain->IsUnicode());
  blob.SetAsBytes(encrypted.Value.AsBytes());
  return result;
}

int TParamDescs::IndexOf(std::string_view name) const {
  const auto found = std::find_if(
      begin(), end(), [name](const auto& param) { return SameText(param->GetName(), name); });
  return found == end() ? -1 : static_cast<int>(found - begin());
}

TParamDesc* TParamDescs::FindParam(std::string_view name) const {
  const int index = IndexOf(name);
  return index < 0 ? nullptr : &GetItems(index);
}

TParamDesc& TParamDescs::ParamByName(std::string_view name) const {
  TParamDesc* param = FindParam(name);
  if (!param) RaiseAssertionFailed(Format(kParamNotFound, name));
  return *param;
}

}  // namespace xelvantis
