#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/record/data_type.h"
#include "foundation/record/object_type.h"
#include "runtime/errors/exception.h"
#include "runtime/text/bytes.h"

namespace xelvantis {

class TFieldConstraint;
class TFieldDesc;

// What a class of record sets says about data types. A record set that differs derives its own,
// keeps one instance of it for good, and returns that from TData::RecordSetClass.
class TRecordSetClass {
 public:
  static const TRecordSetClass& Default();
  virtual ~TRecordSetClass() = default;

  // A new descriptor of the class that these record sets use.
  virtual std::unique_ptr<TFieldDesc> CreateFieldDesc() const;
  // Bytes of a slot, its length prefix included.
  virtual int GetFieldSize(TDataType type, uint16_t length) const;
  virtual std::string GetArrayItemName(const TObjectType& type, int index) const;

  virtual bool IsBlobDataType(TDataType type) const { return IsBlobType(type); }
  virtual bool IsObjectDataType(TDataType /*type*/) const { return false; }
  virtual bool IsSharedObjectDataType(TDataType type) const;
  // Whether the slot holds a reference, which must be counted along with copies of the record.
  virtual bool IsComplexDataType(TDataType type) const;
  virtual bool HasValueLen(TDataType type) const { return IsPrefixedType(type); }
  virtual bool IsExtraDataType(TDataType /*type*/) const { return false; }
};

// Only fdkCalculated changes the layout: such a field lives after the record proper.
enum TFieldDescKind : uint8_t { fdkData, fdkCached, fdkCalculated, fdkInternalCalc };

// Describes one column, and where its value lies in a record.
class TFieldDesc {
 public:
  explicit TFieldDesc(const TRecordSetClass& record_set_class = TRecordSetClass::Default())
      : record_set_class_(record_set_class) {}
  virtual ~TFieldDesc() = default;

  // Copies the names, types, sizes, offsets, Required, FieldNo and the type predicates; no more.
  virtual void Assign(const TFieldDesc& source);

  const TRecordSetClass& RecordSetClass() const { return record_set_class_; }

  // The stored type. GetDataType and GetLength are what callers see, which a mapping may change.
  TDataType DataType() const { return data_type_; }
  virtual TDataType GetDataType() const { return data_type_; }
  virtual void SetDataType(TDataType value);
  virtual uint16_t GetLength() const { return Length; }
  // Means nothing to the engine.
  uint16_t SubDataType() const { return sub_data_type_; }
  virtual void SetSubDataType(uint16_t value) { sub_data_type_ = value; }

  // The record set class's answers for the stored type.
  bool IsBlob() const { return predicates_.IsBlob; }
  bool IsObject() const { return predicates_.IsObject; }
  bool IsSharedObject() const { return predicates_.IsSharedObject; }
  bool IsComplex() const { return predicates_.IsComplex; }
  bool HasValueLen() const { return predicates_.HasValueLen; }

  // The descriptor holds a reference to its structured type.
  TObjectType* ObjectType() const;
  void SetObjectType(TObjectType* type);
  TFieldDesc* ParentField() const { return parent_field_; }
  void SetParentField(TFieldDesc* parent) { parent_field_ = parent; }
  bool HasParent() const { return parent_field_ != nullptr; }

  bool IsCalculated() const { return FieldDescKind == fdkCalculated; }
  // Whether the field has a slot in the record's data area.
  bool IsStored() const { return !HasParent() && !IsCalculated(); }

  // The slot's value and its length prefix, for a field without a parent.
  uint8_t* ValuePtr(uint8_t* record) const { return record + DataOffset; }
  const uint8_t* ValuePtr(const uint8_t* record) const { return record + DataOffset; }
  uint8_t* LenPtr(uint8_t* record) const { return HasValueLen() ? record + Offset : nullptr; }
  uint16_t ValueLen(const uint8_t* record) const {
    return HasValueLen() ? Load<uint16_t>(record + Offset) : 0;
  }

  std::string Name;        // Unique in the record set.
  std::string ActualName;  // The server's name; the whole path for a child field.
  uint16_t Length = 0;     // Characters or bytes.
  uint16_t Scale = 0;
  uint16_t FieldNo = 0;    // Position in the field list, from 1.
  int ActualFieldNo = -1;  // Among the calculated fields, from 1; else the driver's own.
  int Size = 0;            // Of the slot. Whoever makes the descriptor sets it.
  int Offset = 0;          // Of the slot.
  int DataOffset = 0;      // Of the value, after the length prefix.
  TFieldDescKind FieldDescKind = fdkData;
  bool Required = false;
  bool ReadOnly = false;
  bool Hidden = false;
  bool Fixed = false;
  bool Updatable = true;
  bool HasDuplicateName = false;
  TFieldConstraint* Constraint = nullptr;  // Borrowed; PutField checks it.

 private:
  struct TPredicates {
    bool IsBlob, IsObject, IsSharedObject, IsComplex, HasValueLen;
  };

  const TRecordSetClass& record_set_class_;
  TDataType data_type_ = dtUnknown;
  uint16_t sub_data_type_ = 0;
  TPredicates predicates_{};
  Ref<TObjectType> object_type_;
  TFieldDesc* parent_field_ = nullptr;
};

// A record set's descriptors in field order. It owns them; iteration gives the owning pointers.
class TFieldDescs {
 public:
  int Count() const { return static_cast<int>(items_.size()); }
  TFieldDesc& GetItem(int index) const {
    CheckListIndex(index, items_.size());
    return *items_[index];
  }
  TFieldDesc& operator[](int index) const { return GetItem(index); }
  auto begin() const { return items_.begin(); }
  auto end() const { return items_.end(); }
  // -1 when absent.
  int IndexOf(const TFieldDesc* field) const;

  TFieldDesc& Add(std::unique_ptr<TFieldDesc> field);
  void Delete(int index);
  void Clear() {
    items_.clear();
    changes_ = NextChange();
  }
  // Trades the descriptors for `items`, room and all.
  void Swap(std::vector<std::unique_ptr<TFieldDesc>>& items) noexcept {
    items_.swap(items);
    changes_ = NextChange();
  }
  // Changes whenever a descriptor comes or goes. No two lists of the process ever show the same
  // value, so that it tells one list's descriptors from another's too.
  uint64_t Changes() const { return changes_; }

  // Ignores case. A top-level field's Name comes first, then a child's Name or any ActualName.
  TFieldDesc* FindField(std::string_view name) const;
  // Throws when there is no such field.
  TFieldDesc& FieldByName(std::string_view name) const;
  TFieldDesc* FindFieldByActualFieldNo(int value) const;

  // The second and later of equal names become NAME_1, NAME_2; empty ones _0, _1.
  void MakeFieldNamesUnique();

 private:
  static uint64_t NextChange() noexcept;

  std::vector<std::unique_ptr<TFieldDesc>> items_;
  uint64_t changes_ = NextChange();
};

}  // namespace xelvantis
