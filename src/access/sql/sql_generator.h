#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "access/class_ref.h"
#include "access/record_set/record_set.h"

namespace xelvantis {

enum _TStatementType : uint8_t {  // NOLINT(bugprone-reserved-identifier)
  _stQuery,
  _stInsert,
  _stUpdate,
  _stDelete,
  _stLock,
  _stRefresh,
  _stCustom,
  _stRefreshQuick,
  _stRefreshCheckDeleted,
  _stBatchUpdate,
  _stRecCount,
};

// Tells a generator what only its owner knows.
class TSQLGeneratorService {
 public:
  virtual ~TSQLGeneratorService() = default;

  // Throws; every error that the generator finds itself comes through here.
  virtual void RaiseError(std::string_view message);

  // The record being written, before and after its change. Both throw unless overridden.
  virtual uint8_t* GetOldRecBuf();
  virtual uint8_t* GetNewRecBuf();
  virtual bool IsBlobModified(const TCRFieldDesc& /*field*/) { return false; }
  virtual TSharedObject* GetFieldObject(const TCRFieldDesc& /*field*/) { return nullptr; }
  // The command that will run the statement, if there is one.
  virtual TCRCommand* GetUpdateCommand() { return nullptr; }
  // True when the query itself has a parameter of this name.
  virtual bool IsParamNameReserved(std::string_view /*name*/) { return false; }

  // The query as it was given, and as it is sent.
  virtual std::string GetSQL() = 0;
  virtual std::string GetFinalSQL() = 0;
};

using TSQLGeneratorServiceClass = TClassRef<TSQLGeneratorService>;

// Writes statements; it never runs them. Table names are normalised and quoted, but order lists,
// value lists and the query's text are the caller's SQL and pass as they are.
class TSQLGenerator {
 public:
  virtual ~TSQLGenerator() = default;

  virtual std::unique_ptr<TSQLGenerator> CloneGenerator() const = 0;
  virtual std::string GenerateTableSQL(std::string_view table_name,
                                       std::string_view order_fields) = 0;
  // Counts the rows of the query as it was given (`use_sql`) or as it is sent.
  virtual std::string GenerateRecCountSQL(bool use_sql) = 0;
  virtual std::string GenerateSelectValuesSQL(std::string_view values) = 0;
  virtual std::string GenerateEmptyTableSQL(std::string_view table_name) = 0;
};

class TDASQLGenerator;
using TDASQLGeneratorClass = TClassRef<TDASQLGenerator, TSQLGeneratorServiceClass>;

// The statements of a record set, among them those that write one changed record back to its
// table. A statement is put together from six parts, and a driver overrides single steps.
class TDASQLGenerator : public TSQLGenerator {
 public:
  // A `param_index` that puts no "P_n_" in front of parameter names.
  static constexpr int kNoParamIndex = -1;

  explicit TDASQLGenerator(TSQLGeneratorServiceClass service_class);

  TSQLGeneratorService& Service() const { return *service_; }
  TCRRecordSet* RecordSet() const { return record_set_; }
  void SetRecordSet(TCRRecordSet* record_set) { record_set_ = record_set; }

  // What the record set's command says; without one, null or the defaults.
  TCRConnection* GetConnection() const;
  const TSQLInfo& GetSQLInfo() const;
  TSQLParserClass GetParserClass() const;
  bool GetQuoteNames() const;

  std::string QuoteName(std::string_view name) const;
  std::string GetFromClause(std::string_view sql) const;
  std::string GetWhereClause(std::string_view sql) const;
  std::string AddWhere(std::string_view sql, std::string_view condition) const;
  std::string SetOrderBy(std::string_view sql, std::string_view fields) const;

  std::unique_ptr<TSQLGenerator> CloneGenerator() const override;
  std::string GenerateTableSQL(std::string_view table_name, std::string_view order_fields) override;
  // An override must leave its text in `header_` too.
  std::string GenerateRecCountSQL(bool use_sql) override;
  std::string GenerateSelectValuesSQL(std::string_view values) override;
  std::string GenerateEmptyTableSQL(std::string_view table_name) override;

  // The statement for the record set's updating table; empty when it has none, or when there is
  // nothing to update. `params_info` is told what each marker stands for, in their order.
  virtual std::string GenerateSQL(TDAParamsInfo& params_info, _TStatementType type,
                                  bool modified_fields_only, int param_index = kNoParamIndex);
  std::string GenerateSQLforUpdTable(TDAParamsInfo& params_info, const TCRTableInfo& table,
                                     const TKeyAndDataFields& fields, _TStatementType type,
                                     bool modified_fields_only, int param_index = kNoParamIndex);

  // Both look at the service's buffers, which are asked for once in each statement.
  virtual bool FieldIsNull(const TCRFieldDesc& field, bool use_old);
  virtual bool FieldModified(const TCRFieldDesc& field);
  // The position of the field that a refresh statement's column alias stands for, or -1.
  virtual int DecodeFieldIndex(std::string_view alias) const;

  // False: markers are written with their names.
  bool UseUnnamedParams = true;
  // For a driver's insert and lock statements.
  std::string KeySequence;
  bool ReturnAllFields = false;
  bool LockByKeyFields = false;

 protected:
  // A subclass answers with its own class, for `CloneGenerator`.
  virtual TDASQLGeneratorClass GetGeneratorClass() const { return ClassOf<TDASQLGenerator>; }

  virtual void Clear();
  std::string AssembleSQL() const;
  [[noreturn]] void RaiseError(std::string_view message) const;

  uint8_t* OldRecBuf();
  uint8_t* NewRecBuf();
  virtual bool FieldIsNullInRecord(const TCRFieldDesc& field, TCRRecordSet& record_set,
                                   uint8_t* record);
  virtual bool FieldModifiedInRecord(const TCRFieldDesc& field, TCRRecordSet& record_set,
                                     uint8_t* old_record, uint8_t* new_record);

  // `name` by the dialect's rules and the command's `QuoteNames`.
  std::string NormalizeTableName(std::string_view name) const;
  std::string GetFieldTableInfoName(const TCRFieldDesc& field) const;
  // The column as SQL text; `with_table` qualifies it unless the query has just one table.
  std::string GetActualFieldName(const TCRFieldDesc& field, bool with_table = false) const;
  bool UseQueryTextForRefresh() const;
  virtual std::string MakeFieldAlias(std::string_view text) const;

  virtual int GetMaxParamNameLength() const { return INT32_MAX; }
  virtual char GetParamPrefixChar() const { return ':'; }
  virtual bool GetUseUnnamedParams() const { return UseUnnamedParams; }
  virtual std::string GetUnnamedParamMarker() const { return "?"; }
  // Writes a marker into `part` and records it; unless `always_add`, each name only once.
  virtual void AddParam(TDAParamsInfo& params_info, std::string& part, TCRFieldDesc& field,
                        _TStatementType type, TParamDirection direction, int param_index, bool old,
                        bool always_add = true);

  virtual void AddFieldToInsertSQL(TDAParamsInfo& params_info, TCRFieldDesc& field,
                                   int param_index);
  virtual void AddFieldToUpdateSQL(TDAParamsInfo& params_info, TCRFieldDesc& field,
                                   int param_index);
  virtual void AddFieldToRefreshSQL(const TCRFieldDesc& field);
  virtual void AddFieldToCondition(TDAParamsInfo& params_info, std::string& part,
                                   TCRFieldDesc& field, _TStatementType type, int param_index);
  // By the key fields, else the identity field, else every data field that is no BLOB.
  virtual void GenerateConditions(TDAParamsInfo& params_info, std::string& part,
                                  _TStatementType type, const TKeyAndDataFields& fields,
                                  int param_index);

  virtual void GenerateInsertSQL(TDAParamsInfo& params_info, const TKeyAndDataFields& fields,
                                 bool modified_fields_only, int param_index);
  virtual void GenerateUpdateSQL(TDAParamsInfo& params_info, const TKeyAndDataFields& fields,
                                 bool modified_fields_only, int param_index);
  virtual void GenerateDeleteSQL(TDAParamsInfo& params_info, const TKeyAndDataFields& fields,
                                 int param_index);
  // Locking is a matter of dialect: here the statement stays empty.
  virtual void GenerateLockSQL(TDAParamsInfo& /*params_info*/, const TKeyAndDataFields& /*fields*/,
                               int /*param_index*/) {}
  virtual void GenerateRefreshSQLSelectPart(const TKeyAndDataFields& fields);
  virtual void GenerateRefreshSQLFromPart();
  virtual void GenerateRefreshSQL(TDAParamsInfo& params_info, const TKeyAndDataFields& fields);
  virtual void GenerateRefreshQuickSQL(TDAParamsInfo& params_info, const TKeyAndDataFields& fields);
  virtual void GenerateRefreshCheckDeletedSQL(const TKeyAndDataFields& fields);

  // The table of the statement being written.
  const TCRTableInfo* table_info_ = nullptr;

  // A statement is these six, in this order.
  std::string header_;
  std::string fields_part_;
  std::string middle_part_;
  std::string values_part_;
  std::string condition_part_;
  std::string footer_part_;

 private:
  TCRRecordSet& RequireRecordSet() const;
  std::string TableName() const { return NormalizeTableName(table_info_->GetTableName()); }
  std::string MakeParamName(const TCRFieldDesc& field, _TStatementType type, int param_index,
                            bool old) const;

  const TSQLGeneratorServiceClass service_class_;
  const std::unique_ptr<TSQLGeneratorService> service_;
  TCRRecordSet* record_set_ = nullptr;
  uint8_t* old_rec_buf_ = nullptr;
  uint8_t* new_rec_buf_ = nullptr;
};

}  // namespace xelvantis
