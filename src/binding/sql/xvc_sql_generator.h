#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "access/sql/sql_generator.h"

namespace xelvantis {

class TGDSConnection;

// The statement generator for the binding's servers. Its own statements break lines with a carriage
// return.
class TCustomXVCSQLGenerator : public TDASQLGenerator {
 public:
  // The GeneratorMode in which an insert takes a missing key from `KeySequence`.
  static constexpr uint8_t kGenerateOnInsert = 1;

  using TDASQLGenerator::TDASQLGenerator;

  std::string GenerateTableSQL(std::string_view table_name, std::string_view order_fields) override;
  // Counts over the whole query, parameters included. On a server without derived tables, which is
  // any but Firebird 2 and later, the select list is replaced where that keeps the count. Empty for
  // a statement that is no query, and for one that cannot be counted so.
  std::string GenerateRecCountSQL(bool use_sql) override;
  std::string GenerateSelectValuesSQL(std::string_view values) override;
  // The record set's query, changed to return no rows.
  std::string GenerateEmptyResultSQL();

  bool FieldIsNull(const TCRFieldDesc& field, bool use_old) override;
  // An array field has changed when its array says so.
  bool FieldModified(const TCRFieldDesc& field) override;
  int DecodeFieldIndex(std::string_view alias) const override { return FieldIndexFromAlias(alias); }
  // The number in an alias such as "XVC$12", or -1.
  static int FieldIndexFromAlias(std::string_view alias);

  // Quoted where needed in dialect 3, and in upper case in the others.
  std::string NormalizeName(std::string_view name) const;
  // Whether a PLAN of the query walks an index in order, which needs the ORDER BY to stay.
  static bool HasPlanOrder(std::string_view sql);

  uint8_t GeneratorMode = kGenerateOnInsert;

 protected:
  TDASQLGeneratorClass GetGeneratorClass() const override;
  std::string MakeFieldAlias(std::string_view text) const override;
  void GenerateInsertSQL(TDAParamsInfo& params_info, const TKeyAndDataFields& fields,
                         bool modified_fields_only, int param_index) override;
  void GenerateLockSQL(TDAParamsInfo& params_info, const TKeyAndDataFields& fields,
                       int param_index) override;

 private:
  TGDSConnection* Connection() const;
  bool IsFirebirdAtLeast(int major, int minor = 0) const;
  std::string QuotedTableName() const;
  TCRFieldDesc* KeyField(const TKeyAndDataFields& fields) const;
  bool UsesSequence() const { return !KeySequence.empty() && GeneratorMode == kGenerateOnInsert; }
  void AddInsertFields(TDAParamsInfo& params_info, const TKeyAndDataFields& fields,
                       bool modified_fields_only, int param_index);
  bool AddReturning(TDAParamsInfo& params_info, const TKeyAndDataFields& fields,
                    bool modified_fields_only);
};

}  // namespace xelvantis
