#pragma once

#include <string>

#include "binding/array/array_desc.h"
#include "binding/array/array_link.h"
#include "foundation/record/object_type.h"

namespace xelvantis {

// The type of an array column. It stands for one dimension, and its one attribute is the element or
// the type of the next dimension, so that the engine can name elements such as [2][3].
class TXVCArrayType : public TObjectType {
 public:
  // These two ask the server about the column, unless `lookup` is false.
  TXVCArrayType(TGDSConnection* connection, TGDSTransaction* transaction,
                const std::string& table_name, const std::string& column_name, bool lookup = true)
      : TXVCArrayType(TArrayLink(connection, transaction), table_name, column_name, lookup) {}
  TXVCArrayType(const TArrayLink& link, const std::string& table_name,
                const std::string& column_name, bool lookup = true);
  // The type of `dimension`, counted from 0, of a column that has been looked up.
  TXVCArrayType(TArrayDesc desc, size_t dimension, std::string name);

  const TArrayDesc& Desc() const { return desc_; }
  // The first index of this type's dimension.
  int LowBound() const { return low_bound_; }

 private:
  TArrayDesc desc_;
  int low_bound_ = 0;
};

}  // namespace xelvantis
