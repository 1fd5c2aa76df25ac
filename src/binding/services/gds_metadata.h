#pragma once

#include <functional>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "access/services/metadata.h"

namespace xelvantis {

// Answers the metadata kinds from the system tables, and adds the kinds "Roles" and "Generators".
// The transaction must be running. On Firebird 3 and later, procedures include functions and tell
// their package.
class TGDSMetaData : public TCRMetaData {
 public:
  TGDSMetaData();

 protected:
  TData& GetMetaData(std::string_view kind, const TRestrictions& restrictions) override;
  std::vector<std::string> GetMetaDataKindsList() const override;
  std::vector<std::string> GetRestrictionsList(std::string_view kind) const override;

  TData& GetTables(const TRestrictions& restrictions) override;
  TData& GetColumns(const TRestrictions& restrictions) override;
  TData& GetProcedures(const TRestrictions& restrictions) override;
  TData& GetProcedureParameters(const TRestrictions& restrictions) override;
  TData& GetIndexes(const TRestrictions& restrictions) override;
  TData& GetIndexColumns(const TRestrictions& restrictions) override;
  TData& GetConstraints(const TRestrictions& restrictions) override;
  TData& GetConstraintColumns(const TRestrictions& restrictions) override;
  TData& GetRoles(const TRestrictions& restrictions) override;
  TData& GetGenerators(const TRestrictions& restrictions);

  void CreateTablesFields() override;
  void CreateColumnsFields() override;
  void CreateProceduresFields() override;
  void CreateProcedureParametersFields() override;
  void CreateIndexesFields() override;
  void CreateIndexColumnsFields() override;
  void CreateConstraintsFields() override;
  void CreateConstraintColumnsFields() override;

 private:
  // A column of the system tables, and the name of the restriction that it must match.
  struct TFilter {
    std::string_view Column;
    std::string_view Restriction;
  };

  static std::string Restriction(const TRestrictions& restrictions, std::string_view name);
  std::string Condition(const TRestrictions& restrictions, std::initializer_list<TFilter> filters);
  static void KeepRoutineType(const TRestrictions& restrictions, std::string& procedures,
                              std::string& functions);
  bool HasPackages() const;
  void SetRoutineLayout(std::initializer_list<TColumn> rest);

  TData& OpenQuery(const std::string& sql);
  // Runs `sql` and lets `copy_row` fill one row of the result, whose fields exist, from each.
  TData& CopyQuery(const std::string& sql, const std::function<void()>& copy_row);
  // Columns of the query's row count from 1.
  Variant Source(int column) { return record_set_helper_.GetFieldValue(column); }
  int SourceNumber(int column);
  void Put(std::string_view field_name, const Variant& value);
  // Copies the query's columns, from `first_column` on, to the fields of these names.
  void Copy(int first_column, std::initializer_list<std::string_view> field_names);
};

}  // namespace xelvantis
