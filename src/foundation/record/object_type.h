#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/base/shared_object.h"
#include "foundation/record/data_type.h"
#include "foundation/record/field_value.h"

namespace xelvantis {

class TObjectType;

// The name of the one attribute that describes an array type's elements.
inline constexpr std::string_view kElementAttributeName = "ELEMENT";

// One attribute of a structured type.
class TAttribute {
 public:
  TAttribute();
  virtual ~TAttribute();

  virtual std::string GetName() const { return Name; }

  // The type of a structured attribute, or null. The attribute holds a reference to it.
  TObjectType* ObjectType() const;
  void SetObjectType(TObjectType* type);

  std::string Name;
  TDataType DataType = dtUnknown;
  uint16_t Length = 0;
  uint16_t Scale = 0;
  int Size = 0;              // Bytes of the value's slot.
  uint16_t AttributeNo = 0;  // From 1.
  TObjectType* OwnerType = nullptr;
  bool Fixed = false;

 private:
  Ref<TObjectType> object_type_;
};

// A resolved path such as A[3].N, from the outermost attribute inwards. It is never empty.
struct TAttributeChain {
  struct TLink {
    TAttribute* Attribute;
    int Index = -1;  // Of the array element; -1 for a named attribute.
  };

  const TLink& First() const { return Links.front(); }
  const TLink& Last() const { return Links.back(); }
  std::string AsString() const;

  std::vector<TLink> Links;
};

// Describes a structured database type: an object with named attributes, or an array.
class TObjectType : public TSharedObject {
 public:
  // Appends an attribute, and sets its AttributeNo and OwnerType.
  TAttribute& AddAttribute(std::unique_ptr<TAttribute> attribute);
  void ClearAttributes() { attributes_.clear(); }
  int GetAttributeCount() const { return static_cast<int>(attributes_.size()); }
  TAttribute& GetAttribute(int index) const;

  // These take a path in any letter case. Where Find... gives nothing, ...ByName throws.
  std::optional<TAttributeChain> FindAttributeChain(std::string_view name) const;
  virtual TAttribute* FindAttribute(std::string_view name) const;
  TAttributeChain AttributeChainByName(std::string_view name) const;
  TAttribute& AttributeByName(std::string_view name) const;

  std::string Name;
  TDataType DataType = dtUnknown;
  int Size = 0;  // An array's number of elements.

 private:
  TAttribute* FindOwnAttribute(std::string_view upper_case_name) const;

  std::vector<std::unique_ptr<TAttribute>> attributes_;
};

// One value of a structured type. Attributes are named by path, and their values have the form
// that they would have in a record slot, without the length prefix.
class TDBObject : public TSharedObject {
 public:
  TObjectType* ObjectType() const;
  virtual void SetObjectType(TObjectType* type);

  virtual bool GetIsNull() = 0;
  // Fills in Data, Len and IsBlank; see TFieldValue::Own.
  virtual TFieldValue GetAttributeValue(std::string_view /*name*/) { return {}; }
  // A null `value` makes the attribute null.
  virtual void SetAttributeValue(std::string_view /*name*/, const void* /*value*/,
                                 uint16_t /*len*/) {}
  virtual bool GetAttributeIsNull(std::string_view /*name*/) { return true; }

 private:
  Ref<TObjectType> object_type_;
};

}  // namespace xelvantis
