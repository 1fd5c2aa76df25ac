#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "access/command/param_desc.h"
#include "access/sql/tables_info.h"
#include "foundation/record/field_desc.h"
#include "typemap/converter_dictionary.h"
#include "typemap/map_rules.h"

namespace xelvantis {

class TSQLInfo;

// A result column as a driver knows it: its table, its database type, and the mapping that makes
// it appear as another data type than the one stored.
class TCRFieldDesc : public TFieldDesc {
 public:
  using TFieldDesc::TFieldDesc;

  // `source` must be a TCRFieldDesc.
  void Assign(const TFieldDesc& source) override;
  TDataType GetDataType() const override { return Converter ? Converter->DestType : DataType(); }
  uint16_t GetLength() const override {
    return Converter ? static_cast<uint16_t>(MapLength) : Length;
  }

  // While `table` is being updated the fields of other tables are read-only; otherwise none is,
  // and those of other tables are not required.
  virtual void UpdateTableFlags(bool is_updating, const TCRTableInfo* table);
  // The server's name as SQL text: quoted when `quoted` or when it must be.
  virtual std::string GetActualNameFor(const TSQLInfo& sql_info, bool quoted) const;

  // In the driver's own codes and units; map rules match against them.
  int DBType = 0;
  int DBLength = 0;
  int DBScale = 0;
  // Null for an expression, and once the record set has dropped its tables.
  TCRTableInfo* TableInfo = nullptr;
  // For the parameters that stand for this field.
  TEncryptionMethod EncryptMethod;

  // A field with a converter also has its rule.
  TMapRulePtr MapRule;
  const TOnDemandConverter* Converter = nullptr;
  int MapLength = -1;
  int MapScale = -1;
  bool MapHasValueLen = false;
};

using TCRFieldDescArray = std::vector<TCRFieldDesc*>;

// Empty for a field without a table.
std::string GetFieldTableName(const TCRFieldDesc& field);

// The traits of the drivers' record sets. A driver derives its own to make its own descriptors.
class TCRRecordSetTraits : public TRecordSetClass {
 public:
  std::unique_ptr<TFieldDesc> CreateFieldDesc() const override {
    return std::make_unique<TCRFieldDesc>(*this);
  }
};

}  // namespace xelvantis
