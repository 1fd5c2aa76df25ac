#pragma once

#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "access/record_set/record_set.h"

namespace xelvantis {

// Reads or builds the rows of a record set one at a time. Fields are numbered from 1.
class TDataHelper {
 public:
  explicit TDataHelper(TData& data) : data_(data) {}
  TDataHelper(const TDataHelper&) = delete;
  TDataHelper& operator=(const TDataHelper&) = delete;
  ~TDataHelper() { FreeBuffer(); }

  // Sizes the buffer for the present fields. `InitRecord` and `Next` do so when they must.
  void AllocBuffer();
  // Also drops a row that was begun and not appended; call it before the fields change.
  void FreeBuffer();

  // Begins a row whose fields are all null.
  void InitRecord();
  void AppendRecord();
  // Moves to the next row; false at the end.
  bool Next();

  Variant GetFieldValue(int field_no);
  void SetFieldValue(int field_no, const Variant& value);

 private:
  void EnsureBuffer();

  TData& data_;
  TBytes buffer_;
  bool owns_values_ = false;
};

// "name=value" lines; names are compared in any letter case.
using TRestrictions = std::vector<std::string>;

// Answers requests such as "tables" or "columns" with a record set of a fixed layout. The base
// describes the kinds and their restrictions; a driver queries its server for the rest.
class TCRMetaData {
 public:
  struct TColumn {
    std::string_view Name;
    TDataType DataType;
    uint16_t Length = 0;
  };

  // The driver's queries will run in `record_set`.
  explicit TCRMetaData(std::unique_ptr<TCRRecordSet> record_set);
  virtual ~TCRMetaData();

  // The result is open, stands before its first row, and lasts until the next request.
  virtual TData& RequestMetaData(TCRConnection* connection, TCRTransaction* transaction,
                                 std::string_view kind, const TRestrictions& restrictions = {});

 protected:
  // `kind` is in lower case.
  virtual TData& GetMetaData(std::string_view kind, const TRestrictions& restrictions);
  virtual std::vector<std::string> GetMetaDataKindsList() const;
  virtual std::vector<std::string> GetRestrictionsList(std::string_view kind) const;

  virtual TData& GetMetaDataKinds();
  virtual TData& GetRestrictions(const TRestrictions& restrictions);
  virtual TData& GetTables(const TRestrictions& restrictions) = 0;
  virtual TData& GetColumns(const TRestrictions& restrictions) = 0;
  virtual TData& GetProcedures(const TRestrictions& restrictions) = 0;
  virtual TData& GetProcedureParameters(const TRestrictions& restrictions) = 0;
  virtual TData& GetIndexes(const TRestrictions& restrictions) = 0;
  virtual TData& GetIndexColumns(const TRestrictions& restrictions) = 0;
  virtual TData& GetConstraints(const TRestrictions& restrictions) = 0;
  virtual TData& GetConstraintColumns(const TRestrictions&) { RaiseUnsupportedKind(); }
  virtual TData& GetDatabases(const TRestrictions&) { RaiseUnsupportedKind(); }
  virtual TData& GetDataTypes(const TRestrictions&) { RaiseUnsupportedKind(); }
  virtual TData& GetUsers(const TRestrictions&) { RaiseUnsupportedKind(); }
  virtual TData& GetRoles(const TRestrictions&) { RaiseUnsupportedKind(); }
  virtual TData& GetUserDefinedTypes(const TRestrictions&) { RaiseUnsupportedKind(); }
  virtual TData& GetPackages(const TRestrictions&) { RaiseUnsupportedKind(); }
  [[noreturn]] static void RaiseUnsupportedKind();

  // Each replaces the fields of `data_`, which is then ready to be opened.
  virtual void CreateMetaDataKindsFields();
  virtual void CreateRestrictionsFields();
  virtual void CreateTablesFields();
  virtual void CreateColumnsFields();
  virtual void CreateProceduresFields();
  virtual void CreateProcedureParametersFields();
  virtual void CreateIndexesFields();
  virtual void CreateIndexColumnsFields();
  virtual void CreateConstraintsFields();
  virtual void CreateConstraintColumnsFields();
  virtual void CreateDatabasesFields();

  // Replaces the fields of `data_` by these, and lays the record out.
  void SetLayout(const std::vector<TColumn>& columns);
  // The usual columns: an object's name, a word for its kind, a number.
  static TColumn Name(std::string_view name) { return {name, dtString, 100}; }
  static TColumn Kind(std::string_view name) { return {name, dtString, 50}; }
  static TColumn Number(std::string_view name) { return {name, dtInt32}; }
  void AddField(std::string_view name, TDataType data_type, uint16_t length = 0);

  // Appends a row to `data_` with these values in its first fields.
  void AppendRow(std::initializer_list<Variant> values);
  // Copies fields, by their numbers, from the query's row to the row being built.
  void CopyRecord(const std::vector<int>& source_columns, const std::vector<int>& dest_columns);
  // The value of a restriction; empty when it is not given.
  static std::string GetRestriction(const TRestrictions& restrictions, std::string_view name);
  // For each of `names`, whether the comma-separated `text` lists it. An empty text lists all.
  static std::vector<bool> ParseRestrictionList(std::string_view text,
                                                const std::vector<std::string_view>& names);
  // Joins to `where` a comparison of the column `name` with the identifier `value`, as a literal.
  // An empty value adds nothing or, if `always`, a test for null.
  void AddWhere(std::string& where, std::string_view name, std::string_view value,
                bool always = false);

  const std::unique_ptr<TCRRecordSet> record_set_;
  TClosing<TMemData> data_;
  TDataHelper record_set_helper_;
  TDataHelper data_helper_;
  std::string operator_ = "=";
};

}  // namespace xelvantis
