// TData: the field list and the layout of a record.

#include <algorithm>
#include <utility>

#include "foundation/filter/condition.h"
#include "foundation/record/data.h"
#include "runtime/scope_exit.h"

namespace xelvantis {
namespace {

constexpr int kMaxArrayFields = 100;

// Gives the field the first slot at or after `offset`, and returns where that slot ends.
int PlaceField(TFieldDesc& field, int offset) {
  if (field.DataType() == dtWideString) offset += offset % 2;
  field.Offset = offset;
  field.DataOffset = offset + (field.HasValueLen() ? kLengthPrefixSize : 0);
  return offset + field.Size;
}

}  // namespace

void TData::InitFields() {
  InternalInitFieldDescs();
  InitRecordSize();
  InitCalcDataSize();
  if (OnFieldsChanged) OnFieldsChanged();
}

void TData::ClearFields() {
  if (IsCloned()) return;
  // Expression trees point at the descriptors.
  if (shared_->FilterExpression) shared_->FilterExpression->Clear();
  for (const auto& constraint : FieldConstraints()) constraint->Clear();
  for (const auto& constraint : RecordConstraints()) constraint->Clear();
  Fields().Clear();
  if (OnFieldsChanged) OnFieldsChanged();
}

void TData::InternalInitFieldDescs() {
  if (AutoInitFields && !IsCloned()) {
    if (OnFieldsChanged) {
      TOnFieldsChanged handler = std::exchange(OnFieldsChanged, nullptr);
      const TScopeExit restore([&] { OnFieldsChanged = std::move(handler); });
      ClearFields();
    } else {
      const TScopeExit restore([&] { OnFieldsChanged = nullptr; });
      ClearFields();
    }
    if (!RestoreFieldDescs()) {
      CreateFieldDescs();
      if (OnGetCachedFields) OnGetCachedFields();
      Fields().MakeFieldNamesUnique();
      KeepFieldDescs();
    }
  }
  shared_->HasBlobFields = shared_->HasComplexFields = false;
  for (const auto& field : Fields()) {
    shared_->HasBlobFields |= field->IsBlob();
    shared_->HasComplexFields |= field->IsComplex();
  }
}

TFieldDesc& TData::AddField(std::string_view name, TDataType type, uint16_t length) {
  std::unique_ptr<TFieldDesc> field = CreateFieldDesc();
  field->Name = field->ActualName = name;
  field->SetDataType(type);
  field->Length = length;
  field->Size = RecordSetClass().GetFieldSize(type, length);
  field->FieldNo = static_cast<uint16_t>(Fields().Count() + 1);
  return Fields().Add(std::move(field));
}

void TData::InitObjectFields(const TObjectType& type, TFieldDesc* parent) {
  const bool is_object = type.DataType == dtObject || type.DataType == dtFlatObject;
  const int element_count = is_object ? 1 : std::min(type.Size, kMaxArrayFields);
  for (int i = 0; i < type.GetAttributeCount(); ++i) {
    const TAttribute& attribute = type.GetAttribute(i);
    for (int element = 0; element < element_count; ++element) {
      const std::string name =
          is_object ? attribute.GetName() : RecordSetClass().GetArrayItemName(type, element);
      TFieldDesc& field = AddField(name, attribute.DataType, attribute.Length);
      field.Size = attribute.Size;
      field.Fixed = attribute.Fixed;
      field.SetObjectType(attribute.ObjectType());
      field.SetParentField(parent);
      if (parent != nullptr) {
        field.ActualName = parent->ActualName + (is_object ? "." : "") + name;
        field.ReadOnly = parent->ReadOnly;
      }
      const bool expands = attribute.DataType == dtObject || attribute.DataType == dtArray;
      if (expands && field.ObjectType() != nullptr) InitObjectFields(*field.ObjectType(), &field);
    }
  }
}

bool TData::HasFieldsOfType(std::initializer_list<TDataType> types) const {
  return std::any_of(Fields().begin(), Fields().end(), [&](const auto& field) {
    return std::find(types.begin(), types.end(), field->DataType()) != types.end();
  });
}

void TData::InitRecordSize() {
  int end = 0;
  for (const auto& field : Fields()) {
    if (field->IsStored()) end = PlaceField(*field, end);
  }
  shared_->DataSize = end;
  SetRecordSize(end + GetIndicatorSize());
}

void TData::InitCalcDataSize() {
  int end = RecordSize();
  int count = 0;
  for (const auto& field : Fields()) {
    if (!field->IsCalculated()) continue;
    end = PlaceField(*field, end);
    field->ActualFieldNo = ++count;
  }
  shared_->CalcDataSize = end - RecordSize();
  const int size = CalcDataSize() + count * GetIndicatorItemSize();
  shared_->CalcRecordSize = size + size % 2;
}

int TData::CalcIndicatorOffset(const TFieldDesc& field) const {
  return RecordSize() + CalcDataSize() + (field.ActualFieldNo - 1) * GetIndicatorItemSize();
}

}  // namespace xelvantis
