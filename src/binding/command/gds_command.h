#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "access/command/command.h"
#include "binding/client/exchange/sqlda.h"
#include "binding/client/library/oo_api.h"
#include "binding/command/xvc_param_desc.h"
#include "binding/connection/gds_connection.h"
#include "binding/sql/statement_scanner.h"
#include "runtime/last_call.h"

namespace xelvantis {

class TParamTransfer;
class TXVCBlob;

// How many rows an execution has changed.
struct TRowCounts {
  int32_t Total() const { return Inserted + Updated + Deleted; }
  TRowCounts& operator+=(const TRowCounts& more);

  int32_t Inserted = 0;
  int32_t Updated = 0;
  int32_t Deleted = 0;
};

// One SQL statement, run through the client library on a TGDSConnection inside a TGDSTransaction.
// Both are borrowed. Closing or destroying the connection frees the statement.
class TGDSCommand : public TCRCommand {
 public:
  TGDSCommand() { SQLType = qtUnknown; }
  ~TGDSCommand() override;

  TSQLInfoClass GetSQLInfoClass() const override;
  TSQLParserClass GetParserClass() const override;
  TParamDescClass GetParamDescClass() const override { return ClassOf<TXVCParamDesc>; }
  TCRMapRulesClass GetMapRulesClass() const override { return ClassOf<TXVCMapRules>; }
  bool IsSupportedDataType(TDataType data_type) const override;

  // Changing any of these three frees the statement.
  void SetConnection(TCRConnection* connection) override;
  void SetTransaction(TCRTransaction* transaction) override;
  void SetSQL(std::string_view value) override;
  TCRTransaction* GetTransaction() const override { return transaction_; }
  // These throw unless the connection is open, and unless the transaction runs.
  void CheckConnection() const;
  void CheckTransaction() const;
  // Each makes its check first.
  TGDSConnection& Connection() const;
  TGDSTransaction& Transaction() const;

  // Every occurrence of a marker gets a descriptor of its own, and those of a RETURNING clause's
  // columns follow them. Nothing after BEGIN, DECLARE or a keyword of DDL is a marker.
  std::string ParseSQL(std::string_view sql, TParamDescs* params,
                       std::string_view rename_prefix = {}) override;
  // The same text without a copy of its own: the scan of the last text is kept.
  const std::string& ScanSQL(std::string_view sql, TParamDescs* params);
  bool IsDML() override;
  // `name` may be qualified by a package. A plain identifier means its upper-case form unless
  // `QuoteNames`; in dialect 3 any other name is quoted, and in the others it is refused.
  std::string CreateProcCall(std::string_view name, bool need_describe, bool is_query) override;
  TXVCParamDesc& Param(int index) const { return static_cast<TXVCParamDesc&>(Params[index]); }

  TCursorState GetCursorState() const override { return cursor_state_; }
  void SetCursorState(TCursorState state) override { cursor_state_ = state; }
  bool GetPrepared() const override { return statement_connection_ && cursor_state_ > csParsed; }
  void Prepare() override;
  void Unprepare() override;
  // Unprepare, SetSQL of the text that the command has, and Prepare, with the same client calls:
  // the text and its scan stay, and the descriptors of its markers are renewed as a scan of the
  // same text renews them. After FillIntegersAhead, the descriptors and the input area stay as
  // they are where the server describes the markers as it did before, and are renewed and
  // described otherwise, which InputsReady then tells.
  void PrepareSameText();
  // For a PrepareSameText and one execution to follow, before the prepare's client calls: where
  // the last execution sent each parameter, an input, as a 64-bit integer, as it sends a Python
  // int, and nothing has renewed or written them since, each takes its value from `values` into
  // its descriptor and its entry, which is all that renewing, describing and writing it would
  // change. False, with nothing done, otherwise.
  bool FillIntegersAhead(std::span<const int64_t> values);
  // After PrepareSameText: whether the descriptors and the input area hold the values filled in
  // ahead, which the next execution sends as they are.
  bool InputsReady() const { return inputs_ready_; }
  // Renews and describes the descriptors of the markers as a prepare does, and lets the values
  // written ahead go.
  void DescribeParamsAnew();
  void ReleaseStatement() override { FreeStatement(); }
  // While on, a freed statement keeps its handle for the next Prepare, which replaces the statement
  // on the server: the client is spared a call each way.
  void SetReusesStatement(bool value) override;
  void FreeStatement();
  // Frees the statement and its handle, and answers the client's result instead of checking it.
  ISC_STATUS DropStatement() noexcept;
  // Frees it for a connection that closes. A result with rows left to fetch does not end: reading
  // on throws.
  void ConnectionClosing() noexcept;

  // A command that is not prepared is prepared for this execution only.
  void Execute() override;
  // Executes without reading output parameters and without telling `AfterExecute`.
  void InternalExecute();
  // Sends the rows in EXECUTE BLOCK statements where the server has them, and otherwise one by one.
  // A failure undoes all of them.
  void ExecuteBatch(int iters, int offset) override;
  // The block for `rows` rows of the prepared statement; empty when it cannot be written as one.
  std::string BuildExecuteBlock(int rows);
  // For any thread. The execution then fails with the server's error.
  void CancelExecution() override;

  void SetProp(int prop, const Variant& value) override;
  Variant GetProp(int prop) override;
  // stmtNone while there is no statement; the second keeps the type of the last one.
  TStatementType StatementType() const { return statement_type_; }
  TStatementType PreparedStatementType() const { return prepared_statement_type_; }
  bool ReturnsRows() const;
  const TRowCounts& RowCounts() const { return counts_; }
  std::string GetPlan(bool detailed);
  // The name under which a SELECT ... FOR UPDATE opens its cursor.
  const std::string& CursorName();

  // What a record set needs of its command.
  TClientHandle GetStatementHandle() const { return handle_ ? *handle_ : 0; }
  void CheckCursorOpen() const {
    if (!statement_connection_) RaiseCursorNotOpened();
  }
  // The statement's columns, or a procedure's outputs, as the prepare described them.
  const TSQLDA& Columns() const;
  // Whether the prepare has read the alias of each column's table, which the entries of Columns
  // hold.
  bool HasRelationAliases() const { return relation_aliases_read_; }
  // Null unless the library offers the object interface at level 2.
  IMessageMetadata* GetOutputMetadata();
  // Sends `items` to isc_dsql_sql_info.
  void GetInfo(TByteView items, TByteSpan reply);
  // False at the end of the result.
  bool FetchRow(TSQLDA& area);
  // Closes the server's cursor, if one is open, and answers the result for CheckStatus.
  ISC_STATUS CloseCursor() noexcept;
  void CheckStatus(ISC_STATUS result);
  // Gives an empty blob this command's connection, transaction and blob options.
  void BindBlob(TXVCBlob& blob) const;
  // The server's description of the input at `position` among the parameters that are sent, in
  // the order of Params; null when it describes none there.
  const TSQLVARAccessor* DescribedInput(int position);

  // The value that an execution could not write into the input area; kept until it is forgotten.
  struct TFailedInput {
    const TXVCParamDesc* Param = nullptr;
    int Row = 0;  // Among the rows of the batch, from 0.
  };
  const TFailedInput& FailedInput() const { return failed_input_; }
  void ForgetFailedInput() { failed_input_ = {}; }

  bool DescribeParams = false;    // prDescribeParams: take the parameters' types at Prepare.
  bool QueryRowsAffected = true;  // prQueryRowsAffected
  bool CacheBlobs = true;         // prCacheBlobs
  bool StreamedBlobs = false;     // prStreamedBlobs
  bool CacheArrays = true;        // prCacheArrays
  // Whether a prepare asks for the alias of each column's table too, where the server can tell.
  bool ReadsRelationAliases = false;

 protected:
  void CreateBatchCommand() override;
  // Into the storage that the text before left.
  void ParseFinalSQL() override { final_sql_ = ScanSQL(sql_, &Params); }

 private:
  [[noreturn]] static void RaiseCursorNotOpened();
  using TParamList = std::vector<TXVCParamDesc*>;

  bool* FindFlagProp(int prop);
  void PrepareStatement(TGDSConnection& connection, TGDSTransaction& transaction);
  void PrepareSameTextFilled();
  void KeepFilledInputs();
  bool InputsAreIntegers() const;
  // Asks for the statement's type and, when wanted, the relation aliases in one request.
  void ReadStatementInfo(TGDSConnection& connection);
  // Ends the statement but keeps the handle; answers the result of closing the cursor.
  ISC_STATUS RetireStatement() noexcept;
  // Sends `rows` rows of the parameters of `source`, from `first_row` on, in one execution.
  void ExecuteRows(TGDSCommand& source, int first_row, int rows);
  // What every execution does before its areas are filled, and after.
  void StartExecution();
  void FinishExecution();
  ISC_STATUS CallExecute();
  void ReadRowsAffected();

  TParamList InputParams() const;
  TParamList OutputParams() const;
  const TSQLDA& InputDescription();
  const TSQLDA& OutputDescription();
  void DescribeInputParams();
  void DescribeOutputParams(bool all);
  void DeleteParams(const TParamList& params, size_t first);
  void FillInputSQLDA(TGDSCommand& source, int first_row, int rows);
  // For rows sent one by one: makes the input area ready for a row of the parameters that it
  // answers, with what writes each of them there, and fills it with the values of `row`.
  std::vector<TParamTransfer> PrepareInputRow();
  void FillInputRow(std::vector<TParamTransfer>& inputs, int row);
  // Writes `row` of a parameter of this command into the entry of `transfer`, noting the value
  // when it cannot.
  void WriteInput(TParamTransfer& transfer, int row);
  bool WantsOutputs() const;
  void FillOutputSQLDA();
  void ReadOutputParams(int row);

  void ClearScan(TParamDescs& params);
  void ClearScannedParams(TParamDescs& params);
  void AddScannedParams(const TScannedStatement& scanned, TParamDescs& params);
  bool RenewScannedParams(const TScannedStatement& scanned, TParamDescs& params);
  TParamDesc& AddScannedParam(TParamDescs& params);
  std::string QuoteRoutineName(std::string_view name, std::string& stored_name);
  // Adds a parameter for each argument; answers whether the routine is a function.
  bool DescribeRoutine(const std::string& stored_name);

  int BlockSize(int iters);
  bool PrepareBlock(int rows);
  TRowCounts ExecuteBlock(int first_row, int rows);
  TRowCounts ExecuteRowByRow(int first_row, int rows);
  void RunBatch(int iters, int offset);

  TGDSTransaction* transaction_ = nullptr;
  TGDSConnection* statement_connection_ = nullptr;  // Set while there is a statement.
  TGDSConnection* handle_connection_ = nullptr;     // Set while the handle is allocated.
  bool reuses_statement_ = false;
  std::unique_ptr<TClientHandle> handle_;
  TStatusVector status_{};
  TCursorState cursor_state_ = csInactive;
  TStatementType statement_type_ = stmtNone;
  TStatementType prepared_statement_type_ = stmtNone;
  bool cursor_open_ = false;
  bool params_changed_ = false;
  TRowCounts counts_;
  std::string cursor_name_;
  TFailedInput failed_input_;

  // What the server says about the statement, asked once; and the areas that carry the values.
  TSQLDA columns_;
  bool relation_aliases_read_ = false;
  TSQLDA input_description_;
  TSQLDA output_description_;
  bool input_described_ = false;
  bool output_described_ = false;
  // The values filled in ahead and what they were written from: the description of the markers
  // by the last prepare. They are for the next PrepareSameText, and then for the next execution.
  std::vector<uint64_t> filled_from_;
  bool inputs_filled_ = false;
  bool inputs_ready_ = false;
  // Whether the input area holds one row of this command's parameters, as FillInputSQLDA or
  // FillIntegersAhead wrote it, and nothing has renewed, described or written them since. Whether
  // each went as an integer is asked only when integers come again.
  bool one_row_written_ = false;
  TSQLDA input_;
  TSQLDA output_;
  TLastCall<std::tuple<std::string, bool>, TScannedStatement> scans_;
  // The text as the client library takes it: by the text, its encoding and character sets.
  TLastCall<std::tuple<std::string, bool, int, int>, std::string> client_sql_;

  // Descriptors renewed for the markers of the next text.
  static constexpr size_t kSpareParams = 8;
  std::vector<std::unique_ptr<TParamDesc>> spare_params_;
  TInterfaceRef<IStatement> statement_interface_;
  TInterfaceRef<IMessageMetadata> output_metadata_;
};

}  // namespace xelvantis
