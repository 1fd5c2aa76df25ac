#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "access/command/param_desc.h"
#include "access/connection/connection.h"
#include "access/sql/sql_info.h"

namespace xelvantis {

// Whether a prepared statement returns rows.
enum TCommandType : uint8_t { ctUnknown, ctStatement, ctCursor };

// What a light scan of its keywords takes a statement for.
enum TParsedSQLType : uint8_t {
  qtUnparsed,
  qtUnknown,
  qtSelect,
  qtCursor,
  qtInsert,
  qtUpdate,
  qtDelete,
  qtInsertReturning,
  qtUpdateReturning,
  qtExecuteBlock,
  qtCreate,
  qtDrop,
  qtCallProc,
  qtSelectProc,
  qtSelectInto,
  qtDeleteReturning,
  qtInsertOnConflict,
  qtUpdateOrInsert,
  qtInsertOnConflictReturning,
  qtCopyIn,
  qtCopyOut,
  qtMerge,
};

// How far a statement has come. Callers compare states by their order.
enum TCursorState : uint8_t {
  csInactive,
  csOpen,
  csParsed,
  csPrepared,
  csBound,
  csExecuteFetchAll,
  csExecuting,
  csExecuted,
  csFetching,
  csFetchingAll,
  csFetched,
};

using TBoolProc = std::function<void(bool value)>;

// One SQL statement with its parameters. The base scans the text and runs batches through a child
// command; a driver prepares and executes. One thread uses a command at a time.
class TCRCommand {
 public:
  TCRCommand();
  TCRCommand(const TCRCommand&) = delete;
  TCRCommand& operator=(const TCRCommand&) = delete;
  virtual ~TCRCommand();

  virtual TCRTableInfoClass GetTableInfoClass() const { return ClassOf<TCRTableInfo>; }
  virtual TSQLInfoClass GetSQLInfoClass() const { return ClassOf<TSQLInfo>; }
  virtual TParamDescClass GetParamDescClass() const { return ClassOf<TParamDesc>; }
  virtual TCRMapRulesClass GetMapRulesClass() const;
  // Throws unless overridden.
  virtual TSQLParserClass GetParserClass() const;

  virtual std::unique_ptr<TSQLInfo> CreateSQLInfo() const;
  // The connection's identifier rules, or the command's own while it has no connection.
  const TSQLInfo& GetSQLInfo();

  TCRConnection* GetConnection() const { return connection_; }
  virtual void SetConnection(TCRConnection* connection);
  virtual TCRTransaction* GetTransaction() const { return nullptr; }
  virtual void SetTransaction(TCRTransaction* /*transaction*/) {}

  // The text as it was given, and as it is sent: with "?" for every parameter.
  const std::string& SQL() const { return sql_; }
  const std::string& FinalSQL() const { return final_sql_; }
  virtual void SetSQL(std::string_view value);

  // `sql` with each parameter marker replaced by "?", recorded in `ParamsInfo` and, with
  // `ScanParams`, added to `params`. Without `params` a marker becomes `rename_prefix` and its
  // name. Finds `SQLType` on the way.
  virtual std::string ParseSQL(std::string_view sql, TParamDescs* params,
                               std::string_view rename_prefix = {});
  // Finds `SQLType` from the first keyword.
  void ParseSQLType() { ParseSQLType(final_sql_); }
  virtual void ParseSQLType(std::string_view sql);
  virtual bool IsDML();
  // Sets, and returns, the text that calls a stored procedure.
  virtual std::string CreateProcCall(std::string_view name, bool need_describe, bool is_query) = 0;

  // Appends a descriptor of the driver's class to `params`, or else to `Params`.
  virtual TParamDesc& AddParam(TParamDescs* params = nullptr);
  void AddParamInfo(std::string name, TParamDesc* param, int start_position, int end_position);
  // Also drops the occurrences, which point at the descriptors.
  void ClearParams();
  virtual bool IsSupportedDataType(TDataType data_type) const { return data_type < dtVariant; }

  virtual TCursorState GetCursorState() const = 0;
  virtual void SetCursorState(TCursorState state) = 0;
  virtual bool GetPrepared() const = 0;
  virtual void Prepare() { SetCursorState(csPrepared); }
  virtual void Unprepare();
  virtual void ReleaseStatement() {}
  // While on, a statement that is freed may leave what the next Prepare can use, such as its
  // handle. Turning it off frees what no Prepare took, so that nothing outlives the span in which
  // a statement is replaced.
  virtual void SetReusesStatement(bool /*value*/) {}
  virtual void Execute() = 0;
  // Executes the statement for `iters` rows of the parameters' arrays, from row `offset`. A failure
  // undoes the transaction or savepoint that the batch itself started.
  virtual void ExecuteBatch(int iters, int offset);
  virtual void CancelExecution() {}

  TCRCommand* GetBatchCommand() const { return batch_command_.get(); }
  // The command whose batches this one runs, or null.
  TCRCommand* ParentCommand() const { return parent_command_; }

  virtual void SetProp(int prop, const Variant& value);
  virtual Variant GetProp(int prop);

  TParamDescs Params;
  TDAParamsInfo ParamsInfo;
  TParsedSQLType SQLType = qtUnparsed;
  TCommandType CommandType = ctUnknown;
  TBoolProc AfterExecute;  // Told whether the execution succeeded.

  bool AutoCommit = false;
  bool IsBatchCommand = false;
  bool QuoteNames = false;
  bool TrimFixedChar = false;
  bool EnableBCD = false;
  bool EnableFMTBCD = false;
  bool Option31 = false;

  int BatchIters = 1;
  int BatchOffset = 0;
  int BatchProcessed = 0;
  int RowsAffected = 0;
  std::atomic<bool> Executing = false;  // Read by whichever thread cancels.

 protected:
  // True: the marker before a lexeme of `code`, and after one of `prev_code`, is ordinary text.
  virtual bool IsNotParamMarker(int /*code*/, int /*prev_code*/) const { return false; }
  // Called after each "?" is appended to `text`; `param` is null for a marker without descriptor.
  virtual void ParamParsed(std::string& /*text*/, TSQLParser& /*parser*/, TParamDesc* /*param*/) {}

  // Throws unless the statement is DML and its first parameter holds the rows asked for.
  void CheckBatch(int iters, int offset);
  std::string BatchSavepointName() const;
  // Sets `final_sql_` from `sql_`, as ParseSQL with `Params` answers it.
  virtual void ParseFinalSQL() { final_sql_ = ParseSQL(sql_, &Params); }
  // Makes the child command unless it exists.
  virtual void CreateBatchCommand();
  virtual std::string GetBatchSQL(int /*iters*/, int /*offset*/) { return final_sql_; }
  // How many of `iters` rows one call of the server handles.
  virtual int GetBatchIters(int iters) { return iters; }
  virtual bool BatchNeedsTransaction() const { return false; }
  virtual bool BatchNeedsSavepoint() const { return false; }
  virtual void InternalExecuteBatch(int iters, int offset);

  std::string sql_;
  std::string final_sql_;
  bool scan_params_ = true;

 private:
  class TParamScanner;

  void RunBatchAtomically(int iters, int offset);
  void SetScanParams(bool value);

  TCRConnection* connection_ = nullptr;
  std::unique_ptr<TSQLInfo> own_sql_info_;
  TCRCommand* parent_command_ = nullptr;
  std::unique_ptr<TCRCommand> batch_command_;
};

}  // namespace xelvantis
