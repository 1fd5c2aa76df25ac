#include "binding/array/array_type.h"

#include <memory>
#include <utility>

namespace xelvantis {

TXVCArrayType::TXVCArrayType(const TArrayLink& link, const std::string& table_name,
                             const std::string& column_name, bool lookup)
    : TXVCArrayType(lookup ? link.Lookup(table_name, column_name) : TArrayDesc(), 0,
                    table_name + "." + column_name) {
  desc_.RelationName = table_name;
  desc_.FieldName = column_name;
}

TXVCArrayType::TXVCArrayType(TArrayDesc desc, size_t dimension, std::string name)
    : desc_(std::move(desc)) {
  Name = std::move(name);
  if (dimension >= desc_.Bounds.size()) return;
  DataType = dtArray;
  Size = static_cast<int>(desc_.Bounds[dimension].Count());
  low_bound_ = desc_.Bounds[dimension].Low;

  TAttribute& attribute = AddAttribute(std::make_unique<TAttribute>());
  attribute.Name = kElementAttributeName;
  attribute.Scale = static_cast<uint8_t>(desc_.Scale);
  attribute.Length = desc_.Length;
  if (dimension + 1 == desc_.Bounds.size()) {
    const TArrayItemInfo item = desc_.ItemInfo();
    attribute.DataType = item.DataType;
    attribute.Size = item.Size;
  } else {
    attribute.DataType = dtArray;
    attribute.Size = kHandleSize;
    attribute.SetObjectType(MakeRef<TXVCArrayType>(desc_, dimension + 1, Name + "[1]").Get());
  }
}

}  // namespace xelvantis
