/*
 * Keeps one SQL statement's text and state, and runs it for many rows through a child command.
 * SetSQL resets the batch fields and the statement's kind, then derives `final_sql_`, which the
 * later look at the kind and the batches read. ExecuteBatch checks the rows, makes the child on
 * the same connection if there is none, and runs it inside a transaction or savepoint where one is
 * needed. The child stays for later batches until the connection changes.
 */
#include "access/command/command.h"

#include <utility>

#include "access/messages.h"
#include "runtime/errors/not_overridden.h"
#include "runtime/text/text.h"
#include "typemap/map_rules.h"

namespace xelvantis {

TCRCommand::TCRCommand() = default;

TCRCommand::~TCRCommand() = default;

TCRMapRulesClass TCRCommand::GetMapRulesClass() const { return ClassOf<TCRMapRules>; }

TSQLParserClass TCRCommand::GetParserClass() const {
  RaiseFunctionNotOverridden("TCRCommand.GetParserClass");
}

std::unique_ptr<TSQLInfo> TCRCommand::CreateSQLInfo() const {
  return GetSQLInfoClass()(GetParserClass());
}

const TSQLInfo& TCRCommand::GetSQLInfo() {
  if (connection_) return connection_->GetSQLInfo();
  // Made on first use and not in the constructor, where the virtual calls behind CreateSQLInfo
  // would not reach the driver's overrides.
  if (!own_sql_info_) own_sql_info_ = CreateSQLInfo();
  return *own_sql_info_;
}

void TCRCommand::SetConnection(TCRConnection* connection) {
  // The child would go on running batches on the old connection.
  if (connection != connection_) batch_command_.reset();
  connection_ = connection;
}

void TCRCommand::SetSQL(std::string_view value) {
  SQLType = qtUnparsed;
  BatchIters = 1;
  BatchOffset = 0;
  BatchProcessed = 0;
  sql_ = value;
  final_sql_.clear();  // A text that cannot be scanned must not leave the last one to be run.
  // A batch child receives text that its parent has already scanned; a second scan would take each
  // "?" in it for a new parameter.
  if (IsBatchCommand) {
    final_sql_ = sql_;
  } else {
    ParseFinalSQL();
  }
}

bool TCRCommand::IsDML() {
  // Text without ":" or "?" passes ParseSQL unscanned, so for "DELETE FROM T" the kind is still
  // open here.
  if (SQLType == qtUnparsed) ParseSQLType();
  return SQLType == qtInsert || SQLType == qtUpdate || SQLType == qtDelete ||
         SQLType == qtInsertReturning || SQLType == qtUpdateReturning;
}

TParamDesc& TCRCommand::AddParam(TParamDescs* params) {
  TParamDesc& param = (params ? *params : Params).Add(GetParamDescClass()());
  param.Owner = this;
  return param;
}

void TCRCommand::AddParamInfo(std::string name, TParamDesc* param, int start_position,
                              int end_position) {
  TDAParamInfo& info = ParamsInfo.emplace_back();
  info.ParamName = std::move(name);
  info.ParamRef = param;
  info.StartPosition = start_position;
  info.EndPosition = end_position;
}

void TCRCommand::ClearParams() {
  ParamsInfo.clear();
  Params.Clear();
}

void TCRCommand::Unprepare() {
  SetCursorState(csInactive);
  if (batch_command_ && batch_command_->GetPrepared()) batch_command_->Unprepare();
}

// A refused batch or a missing connection throws before the `try`, so AfterExecute hears just of
// batches that were started.
void TCRCommand::ExecuteBatch(int iters, int offset) {
  CheckBatch(iters, offset);
  CreateBatchCommand();
  try {
    RunBatchAtomically(iters, offset);
  } catch (...) {
    if (AfterExecute) AfterExecute(false);
    throw;
  }
  if (AfterExecute) AfterExecute(true);
}

void TCRCommand::CheckBatch(int iters, int offset) {
  if (!IsDML()) throw Exception(kInvalidBatchOperation);
  // The sum is taken in 64 bits because two large ints could overflow. With arrays of 10 rows and
  // offset 4, 6 iterations pass and 7 throw. Without parameters there is no upper limit.
  if (iters < 0 || offset < 0 ||
      (Params.Count() > 0 && Params[0].GetArraySize() < int64_t{iters} + offset)) {
    throw Exception(kInvalidBatchParameters);
  }
}

// Made from the object's address, so setting the savepoint and rolling back to it give the same
// name, while two live commands differ.
std::string TCRCommand::BatchSavepointName() const {
  return "SAVEPOINT_BU_" + IntToHex(reinterpret_cast<uintptr_t>(this), 2 * sizeof(uintptr_t));
}

void TCRCommand::CreateBatchCommand() {
  if (batch_command_) return;
  if (!connection_) throw Exception(kConnectionNotDefined);
  auto child = connection_->GetCommandClass()();
  child->parent_command_ = this;
  child->SetConnection(connection_);
  child->SetProp(prIsBatchCommand, true);
  child->TrimFixedChar = TrimFixedChar;
  // Stored once it is fully set up: if a step above throws, the next call starts afresh and does
  // not find a half-made child.
  batch_command_ = std::move(child);
}

void TCRCommand::RunBatchAtomically(int iters, int offset) {
  TCRTransaction& transaction = connection_->GetInternalTransaction();
  const bool was_active = transaction.GetActive();
  // A transaction that is already running stays locked until this function ends; otherwise the
  // guard holds nothing.
  const auto guard = was_active ? transaction.Lock() : std::unique_lock<std::recursive_mutex>();

  // If a call of the server takes 200 rows, 1000 rows need several, and a late failure would leave
  // the earlier rows in place without a transaction or savepoint.
  const bool several_calls = GetBatchIters(iters) != iters;
  const bool own_transaction = !was_active && (several_calls || BatchNeedsTransaction());
  const bool own_savepoint = was_active && (several_calls || BatchNeedsSavepoint());
  if (own_transaction) transaction.StartTransaction();
  if (own_savepoint) transaction.Savepoint(BatchSavepointName());

  try {
    InternalExecuteBatch(iters, offset);
    // Also commits a transaction that was started during the run. One that was active before is
    // left to whoever started it.
    if (!was_active && transaction.GetActive()) transaction.Commit();
  } catch (...) {
    // The error may have ended the transaction already. If it was active beforehand, at most the
    // savepoint is undone, so earlier work in it is kept.
    if (transaction.GetActive()) {
      if (own_savepoint) transaction.RollbackToSavepoint(BatchSavepointName());
      if (!was_active) transaction.Rollback();
    }
    throw;
  }
}

void TCRCommand::InternalExecuteBatch(int iters, int offset) {
  Require(batch_command_ != nullptr, "The command has no batch command");
  // Must come first: SetSQL puts BatchIters back to 1 and BatchOffset to 0, which would undo the
  // lines below.
  batch_command_->SetSQL(GetBatchSQL(iters, offset));
  batch_command_->BatchIters = iters;
  batch_command_->BatchOffset = offset;
  batch_command_->RowsAffected = 0;
  batch_command_->Execute();
}

void TCRCommand::SetScanParams(bool value) {
  const bool rescan = value && !scan_params_ && !sql_.empty();
  scan_params_ = value;
  // Text read with scanning off added no descriptors, so it is read again; `scan_params_` is set
  // before, as the scan consults it. Switching off leaves Params alone.
  if (rescan) ParseFinalSQL();
}

void TCRCommand::SetProp(int prop, const Variant& value) {
  switch (prop) {
    case prAutoCommit: AutoCommit = value.AsBoolean(); break;
    case prScanParams: SetScanParams(value.AsBoolean()); break;
    case prIsBatchCommand: IsBatchCommand = value.AsBoolean(); break;
    case prQuoteNames: QuoteNames = value.AsBoolean(); break;
    case prEnableBCD: EnableBCD = value.AsBoolean(); break;
    case prEnableFMTBCD: EnableFMTBCD = value.AsBoolean(); break;
    case prOption31: Option31 = value.AsBoolean(); break;
    case prBatchIters: BatchIters = value.AsInteger(); break;
    case prBatchOffset: BatchOffset = value.AsInteger(); break;
    // Accepted without effect, whereas an unknown number raises an error.
    case prReserved29:
    case prParamsChanged:
    case prRowsAffected:
    case prReserved92:
    case prReserved95: break;
    default: RaiseInvalidProp("TCRCommand.SetProp", prop);
  }
}

// Not the mirror of SetProp: prAutoCommit, for one, can be set but raises an error here, and
// several others give constants.
Variant TCRCommand::GetProp(int prop) {
  switch (prop) {
    case prScanParams: return scan_params_;
    case prIsBatchCommand: return IsBatchCommand;
    case prQuoteNames: return QuoteNames;
    case prOption31: return Option31;
    case prRowsAffected: return RowsAffected;
    case prReserved29: return true;
    case prParamsChanged: return int64_t{2};
    case prReserved92: return 0;
    case prReserved32:
    case prDescribeParams:
    case prReserved95: return false;
    default: RaiseInvalidProp("TCRCommand.GetProp", prop);
  }
}

}  // namespace xelvantis
