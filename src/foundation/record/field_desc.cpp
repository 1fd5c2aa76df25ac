/*
 * Answers what a record set needs to know of its columns: how wide a slot of each type is, which
 * types hold references, and which descriptor a name means. A descriptor asks its record set class
 * about a type in SetDataType and keeps the answers for its accessors. The list owns the
 * descriptors and takes a new change number when one is added or deleted, but not when one is
 * renamed. MakeFieldNamesUnique looks at the whole list, so it has to run after the descriptors
 * are added and their parents set.
 */
#include "foundation/record/field_desc.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <unordered_map>
#include <utility>

#include "foundation/record/messages.h"
#include "foundation/timestamp/timestamp.h"
#include "runtime/errors/exception.h"
#include "runtime/numbers/decimal.h"
#include "runtime/numbers/number.h"
#include "runtime/text/text.h"
#include "runtime/threads/first_use.h"

namespace xelvantis {
namespace {

// SameText settles two ASCII names. The dearer Unicode comparison runs only when it fails and at
// least one name has other characters.
bool SameName(std::string_view a, std::string_view b) {
  return SameText(a, b) ||
         (!(IsAscii(a) && IsAscii(b)) && UnicodeUpperCase(a) == UnicodeUpperCase(b));
}

}  // namespace

const TRecordSetClass& TRecordSetClass::Default() {
  static constinit TFirstUse<TRecordSetClass> instance;
  return instance.Get();
}

std::unique_ptr<TFieldDesc> TRecordSetClass::CreateFieldDesc() const {
  return std::make_unique<TFieldDesc>(*this);
}

// With a length of 10, dtString takes 2 + 10 + 1 = 13 bytes and dtWideString 2 + 11 * 2 = 24,
// while a heap type takes 10 at any length. The default of 8 bytes serves 64-bit numbers,
// date-times and handles, and also a driver's own code unless a derived class overrides this.
int TRecordSetClass::GetFieldSize(TDataType type, uint16_t length) const {
  constexpr int kPythonTimeSize = 12;
  switch (type) {
    case dtString: return kLengthPrefixSize + length + 1;
    case dtWideString: return kLengthPrefixSize + (length + 1) * static_cast<int>(sizeof(char16_t));
    case dtHeapString:
    case dtHeapWideString:
    case dtHeapVarBytes: return kLengthPrefixSize + kHandleSize;
    case dtBytes:
    case dtVarBytes: return kLengthPrefixSize + length;
    case dtGuid: return kLengthPrefixSize + kGuidTextLength + 1;
    case dtInt8:
    case dtUInt8:
    case dtInt16:
    case dtUInt16:
    case dtBoolean: return sizeof(int16_t);
    case dtInt32:
    case dtUInt32:
    case dtSingle: return sizeof(int32_t);
    case dtExtended: return kExtendedSize;
    case dtDecimal: return sizeof(TDecimalRecord);
    case dtSQLTimeStamp:
    case dtPythonTimeStamp: return sizeof(TSQLTimeStamp);
    case dtSQLTimeStampOffset: return sizeof(TSQLTimeStampOffset);
    case dtPythonTime: return kPythonTimeSize;
    default: return sizeof(int64_t);
  }
}

std::string TRecordSetClass::GetArrayItemName(const TObjectType& /*type*/, int index) const {
  return Format("[%d]", index);
}

// Asks through the virtual predicates, so a class that overrides IsBlobDataType or
// IsObjectDataType changes this answer and that of IsComplexDataType with it.
bool TRecordSetClass::IsSharedObjectDataType(TDataType type) const {
  return IsBlobDataType(type) || IsObjectDataType(type);
}

bool TRecordSetClass::IsComplexDataType(TDataType type) const {
  return IsHeapType(type) || type == dtVariant || IsSharedObjectDataType(type);
}

void TFieldDesc::Assign(const TFieldDesc& source) {
  Name = source.Name;
  ActualName = source.ActualName;
  SetDataType(source.data_type_);
  SetSubDataType(source.sub_data_type_);
  Length = source.Length;
  Scale = source.Scale;
  Size = source.Size;
  Offset = source.Offset;
  DataOffset = source.DataOffset;
  Required = source.Required;
  FieldNo = source.FieldNo;
  // SetDataType has just filled these from this descriptor's own record set class; the source's
  // answers replace them, since the two classes may differ.
  predicates_ = source.predicates_;
}

void TFieldDesc::SetDataType(TDataType value) {
  data_type_ = value;
  predicates_ = {.IsBlob = record_set_class_.IsBlobDataType(value),
                 .IsObject = record_set_class_.IsObjectDataType(value),
                 .IsSharedObject = record_set_class_.IsSharedObjectDataType(value),
                 .IsComplex = record_set_class_.IsComplexDataType(value),
                 .HasValueLen = record_set_class_.HasValueLen(value)};
}

TObjectType* TFieldDesc::ObjectType() const { return object_type_.Get(); }
void TFieldDesc::SetObjectType(TObjectType* type) { object_type_ = Ref(type); }

int TFieldDescs::IndexOf(const TFieldDesc* field) const {
  const auto found = std::find_if(begin(), end(), [&](auto& item) { return item.get() == field; });
  return found == end() ? -1 : static_cast<int>(found - begin());
}

uint64_t TFieldDescs::NextChange() noexcept {
  static std::atomic<uint64_t> counter = 0;
  // Relaxed order is enough: the number must only be unique, and orders no other memory.
  return counter.fetch_add(1, std::memory_order_relaxed) + 1;
}

TFieldDesc& TFieldDescs::Add(std::unique_ptr<TFieldDesc> field) {
  changes_ = NextChange();
  return *items_.emplace_back(std::move(field));
}

void TFieldDescs::Delete(int index) {
  CheckListIndex(index, items_.size());
  items_.erase(items_.begin() + index);
  changes_ = NextChange();
}

// Two passes let a top-level ID win over a child named ID that stands before it in the list.
TFieldDesc* TFieldDescs::FindField(std::string_view name) const {
  for (const auto& field : items_) {
    if (!field->HasParent() && SameName(field->Name, name)) return field.get();
  }
  for (const auto& field : items_) {
    if (SameName(field->Name, name) || SameName(field->ActualName, name)) return field.get();
  }
  return nullptr;
}

TFieldDesc& TFieldDescs::FieldByName(std::string_view name) const {
  TFieldDesc* field = FindField(name);
  if (field == nullptr) RaiseMemDataError(Format(kFieldNotFound, name));
  return *field;
}

TFieldDesc* TFieldDescs::FindFieldByActualFieldNo(int value) const {
  for (const auto& field : items_) {
    if (field->ActualFieldNo == value) return field.get();
  }
  return nullptr;
}

void TFieldDescs::MakeFieldNamesUnique() {
  struct TGroup {
    // In the list, the first field's name as it was: that field keeps it unless it is empty.
    std::string_view Key;
    bool KeyIsAscii;
    TFieldDesc* First;
    int Counter;
  };
  // A result has few columns as a rule: for them a plain list is quicker than a hash.
  constexpr size_t kLinearLimit = 16;
  std::array<TGroup, kLinearLimit> list{};
  size_t list_size = 0;
  std::unordered_map<std::string, TGroup> map;
  const bool linear = items_.size() <= kLinearLimit;
  // Finds the group of the field's name, or starts one with this field as First. A group in the
  // map needs no Key, because the map's own key is the upper-cased name.
  const auto group_of = [&](TFieldDesc& field, bool& is_first) -> TGroup& {
    const int counter = field.Name.empty() ? 0 : 1;
    if (!linear) {
      const auto [entry, inserted] =
          map.try_emplace(UnicodeUpperCase(field.Name), TGroup{{}, false, &field, counter});
      is_first = inserted;
      return entry->second;
    }
    // Two ASCII names match only by SameText, which tells most of them apart by their lengths.
    const bool is_ascii = IsAscii(field.Name);
    const auto end = list.begin() + list_size;
    const auto found = std::find_if(list.begin(), end, [&](const TGroup& group) {
      return group.KeyIsAscii && is_ascii ? SameText(group.Key, field.Name)
                                          : SameName(group.Key, field.Name);
    });
    is_first = found == end;
    if (!is_first) return *found;
    const std::string_view key = field.Name.empty() ? std::string_view() : field.Name;
    // There is always room: each field adds at most one group, and the list serves at most 16
    // fields.
    return list[list_size++] = TGroup{key, is_ascii, &field, counter};
  };

  for (const auto& field : items_) {
    if (field->HasParent()) continue;
    bool is_first = false;
    TGroup& group = group_of(*field, is_first);
    if (!is_first) group.First->HasDuplicateName = field->HasDuplicateName = true;
    if (is_first && !field->Name.empty()) continue;

    std::string name;
    // FindField also sees child fields and names further on, so a suffix already in use is passed
    // over: ID, ID, ID_1 becomes ID, ID_2, ID_1. The counter stays in the group, so the next
    // duplicate goes on from there.
    do {
      name = Format("%s_%d", field->Name, group.Counter++);
    } while (FindField(name) != nullptr);
    field->Name = std::move(name);
  }
}

}  // namespace xelvantis
