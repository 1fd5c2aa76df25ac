// The life of a statement. Its text, its parameters and batches have files of their own.

#include "binding/command/gds_command.h"

#include <algorithm>
#include <array>
#include <string_view>
#include <utility>
#include <vector>

#include "access/messages.h"
#include "binding/client/exchange/client_text.h"
#include "binding/client/exchange/info_reader.h"
#include "binding/messages.h"
#include "binding/sql/xvc_parser.h"
#include "binding/sql/xvc_sql_info.h"
#include "binding/values/xvc_blob.h"
#include "crypto/random/system_random.h"
#include "foundation/base/memory/buffers.h"
#include "runtime/scope_exit.h"
#include "runtime/text/text.h"

namespace xelvantis {
namespace {

// Reads the relation alias of each column, from where `reader` stands in a reply. False when the
// reply is of another form or cut short.
bool ParseRelationAliases(TInfoReader reader, TSQLDA& columns, bool utf8) {
  // The reader comes by value, so the caller's own position stays where it was, whatever is read
  // here.
  if (!reader.SkipMark(kInfoSqlSelect) || !reader.Find(kInfoSqlDescribeVars)) return false;
  int64_t column = -1;
  while (const std::optional<TInfoCluster> cluster = reader.Next()) {
    // Sequence numbers start at 1: number 3 makes column 2, and the alias that follows goes to
    // Vars(2). An alias before the first number, or for a column beyond the area, is passed over.
    if (cluster->Item == kInfoSqlSqldaSeq) column = cluster->AsInteger() - 1;
    if (cluster->Item == kInfoSqlRelationAlias && column >= 0 && column < columns.Count()) {
      columns.Vars(static_cast<int>(column)).RelAlias =
          ClientBytesToString(AsText(cluster->Value), utf8);
    }
    reader.SkipMark(kInfoSqlDescribeEnd);
  }
  // Aliases read before a cut are already stored when this answers false, so the caller has to
  // overwrite or clear them.
  return !reader.Truncated();
}

// For text that ends inside a string, the engine reports the unexpected end at a line and a column
// that it never set, and that change from call to call. Such a place becomes the end of the text.
void PlaceEndOfText(TStatusVector& status, std::string_view sql) {
  std::vector<size_t> line_lengths;
  for (size_t begin = 0;;) {
    const size_t end = std::min(sql.find('\n', begin), sql.size());
    line_lengths.push_back(end - begin);
    if (end == sql.size()) break;
    begin = end + 1;
  }
  // The vector is a run of a tag and its value, but a counted string takes three places: tag,
  // length and pointer. A wrong step would read values as tags. The bound of i + 5 covers the
  // furthest place that the body reads.
  for (size_t i = 0; i + 5 < status.size() && status[i] != kArgEnd;
       i += status[i] == kArgCountedString ? 3 : 2) {
    // The entry sought is the code at i + 1, followed by two number arguments: the line at i + 3
    // and the column at i + 5.
    if (status[i + 1] != kIscCommandEnd || status[i + 2] != kArgNumber ||
        status[i + 4] != kArgNumber) {
      continue;
    }
    const ISC_STATUS line = status[i + 3];
    const ISC_STATUS column = status[i + 5];
    // Both numbers count from 1, and the column may stand one past the last character of its line.
    // The tests against 1 come before the casts, where a negative number would turn into a huge
    // one.
    const bool in_text = line >= 1 && static_cast<size_t>(line) <= line_lengths.size() &&
                         column >= 1 && static_cast<size_t>(column) <= line_lengths[line - 1] + 1;
    if (!in_text) {
      status[i + 3] = static_cast<ISC_STATUS>(line_lengths.size());
      status[i + 5] = static_cast<ISC_STATUS>(line_lengths.back() + 1);
    }
    return;
  }
}

}  // namespace

TRowCounts& TRowCounts::operator+=(const TRowCounts& more) {
  Inserted += more.Inserted;
  Updated += more.Updated;
  Deleted += more.Deleted;
  return *this;
}

// Dropping also takes the command off the connection's list of statements. Its result is ignored,
// as a destructor must not throw.
TGDSCommand::~TGDSCommand() { DropStatement(); }

TSQLInfoClass TGDSCommand::GetSQLInfoClass() const { return ClassOf<TXVCSQLInfo>; }

TSQLParserClass TGDSCommand::GetParserClass() const { return CreateParser<TXVCParser>; }

bool TGDSCommand::IsSupportedDataType(TDataType data_type) const {
  return IsTimeZoneType(data_type) || TCRCommand::IsSupportedDataType(data_type);
}

// The statement is freed while the old connection is still set, because CheckStatus reports a
// failure through GetConnection(). If freeing throws, the command keeps its old connection.
// Setting the same connection again leaves a prepared statement alone.
void TGDSCommand::SetConnection(TCRConnection* connection) {
  if (connection == GetConnection()) return;
  FreeStatement();
  TCRCommand::SetConnection(connection);
}

// Freeing comes before the change because CloseCursor asks transaction_ whether the transaction
// that the cursor belongs to is still running.
void TGDSCommand::SetTransaction(TCRTransaction* transaction) {
  if (transaction == transaction_) return;
  FreeStatement();
  transaction_ = static_cast<TGDSTransaction*>(transaction);
}

// Unlike the connection and the transaction, the text is not compared first: setting the same text
// again frees the statement too.
void TGDSCommand::SetSQL(std::string_view value) {
  FreeStatement();
  CommandType = ctUnknown;
  TCRCommand::SetSQL(value);
}

void TGDSCommand::CheckConnection() const {
  if (!GetConnection()) throw Exception(kConnectionNotDefined);
  if (!GetConnection()->GetConnected()) throw Exception(SConnectionClosed);
}

void TGDSCommand::CheckTransaction() const {
  if (!transaction_) throw Exception(STransactionNotAssigned);
  transaction_->CheckActive();
}

TGDSConnection& TGDSCommand::Connection() const {
  CheckConnection();
  return *static_cast<TGDSConnection*>(GetConnection());
}

TGDSTransaction& TGDSCommand::Transaction() const {
  CheckTransaction();
  return *transaction_;
}

void TGDSCommand::RaiseCursorNotOpened() { throw Exception(SCursorNotOpened); }

// Only a positive result is an error. The error is made from status_, so this must come before
// another client call writes to that vector.
void TGDSCommand::CheckStatus(ISC_STATUS result) {
  if (result > 0)
    static_cast<TGDSConnection*>(GetConnection())
        ->ProcessError(status_.data(), /*raise_error=*/true);
}

bool TGDSCommand::IsDML() {
  return TCRCommand::IsDML() || SQLType == qtCallProc || SQLType == qtUpdateOrInsert;
}

// Goes by the type that the server told, which is stmtNone once the statement is freed. A
// procedure does not count: its row comes with the execution and not through a cursor.
bool TGDSCommand::ReturnsRows() const {
  return statement_type_ == stmtSelect || statement_type_ == stmtSelectForUpdate;
}

void TGDSCommand::Prepare() {
  // Cleared even when the statement is prepared already: with inputs_ready_ left set, the next
  // execution would skip writing the current parameter values.
  inputs_filled_ = inputs_ready_ = false;
  // Both are fetched before the test for a prepared statement, so a closed connection or an
  // inactive transaction is reported in that case too.
  TGDSConnection& connection = Connection();
  TGDSTransaction& transaction = Transaction();
  if (GetPrepared()) return;
  FreeStatement();
  prepared_statement_type_ = stmtNone;
  if (TrimLeft(final_sql_).empty()) throw Exception(SEmptySQL);
  try {
    PrepareStatement(connection, transaction);
    if (DescribeParams) {
      DescribeInputParams();
      DescribeOutputParams(/*all=*/true);
    }
  } catch (...) {
    // The handle is dropped and not kept for reuse, so a failure halfway leaves nothing for the
    // next prepare to build on.
    DropStatement();
    throw;
  }
  TCRCommand::Prepare();
}

// A handle that a statement before this one left is prepared again, which replaces that statement.
// The prepare describes the columns too.
void TGDSCommand::PrepareStatement(TGDSConnection& connection, TGDSTransaction& transaction) {
  const TGDS& gds = connection.GDS();
  const std::string& sql =
      client_sql_.Get(std::tuple(std::string_view(final_sql_), connection.UseUnicode(),
                                 connection.CharsetId(), connection.DBCharsetId()),
                      [&] { return connection.ClientSQL(final_sql_); });
  // The four other areas take their format from columns_, so its own format has to be set first.
  connection.SetFormat(columns_);
  for (TSQLDA* area : {&input_description_, &output_description_, &input_, &output_}) {
    area->SetFormatOf(columns_);
  }
  // A kept handle belongs to the connection that allocated it and cannot be prepared on another
  // one.
  if (handle_connection_ && handle_connection_ != &connection) DropStatement();
  if (!handle_) handle_ = std::make_unique<TClientHandle>();
  // handle_connection_ tells who owns the handle, statement_connection_ that a statement is in use
  // on it. A handle kept for reuse has the first set and the second null.
  statement_connection_ = &connection;
  if (!handle_connection_) {
    // The command is registered before the allocation. If that throws, DropStatement finds
    // handle_connection_ set, takes the command off the list again and stops at the zero handle.
    connection.AddStatement(*this);
    handle_connection_ = &connection;
    CheckStatus(
        gds.isc_dsql_alloc_statement2(status_.data(), connection.DatabaseHandle(), &*handle_));
  }

  // The callback can run more than once. The first run prepares and describes in one call; a later
  // one only describes into the area it is given, so the text is not prepared twice.
  bool prepared = false;
  columns_.Describe([&](XSQLDA* area) {
    if (std::exchange(prepared, true)) {
      CheckStatus(gds.isc_dsql_describe(status_.data(), &*handle_, connection.SQLDialect(), area));
      return;
    }
    const ISC_STATUS result = gds.isc_dsql_prepare(status_.data(), transaction.TransactionHandle(),
                                                   &*handle_, TGDSConnection::ClientSQLLength(sql),
                                                   sql.c_str(), connection.SQLDialect(), area);
    // The place has to be corrected before CheckStatus, which makes the error out of the same
    // vector.
    if (result != 0) PlaceEndOfText(status_, sql);
    CheckStatus(result);
  });
  ReadStatementInfo(connection);
  // Without the interface, GetPlan falls back on an information request and GetOutputMetadata
  // answers null.
  if (gds.GetOOApiLevel() == 2) {
    CheckStatus(gds.OOApi().GetStatementInterface(status_.data(), &*handle_, statement_interface_));
  }
}

void TGDSCommand::ReadStatementInfo(TGDSConnection& connection) {
  relation_aliases_read_ = false;
  for (int i = 0; i < columns_.Count(); ++i) columns_.Vars(i).RelAlias.clear();
  const bool with_aliases = ReadsRelationAliases && connection.IsFirebirdServerAtLeast(2);
  // The order matters. The type stands first, so that a request shortened to one item asks for it
  // alone, and subspan(1) below asks for the aliases without it.
  constexpr uint8_t kItems[] = {kInfoSqlStatementType, kInfoSqlSelect,        kInfoSqlDescribeVars,
                                kInfoSqlSqldaSeq,      kInfoSqlRelationAlias, kInfoSqlDescribeEnd};
  constexpr size_t kTypeReplySize = 16;
  // A short reply fits on the stack; the longest that there can be does not. The library ends
  // what it writes with an end or truncation mark, so only a reply that it left unwritten needs
  // one in advance: marking the whole kilobyte would touch it all before every prepare.
  std::array<uint8_t, 1024> reply;
  const TByteSpan used(reply.data(), with_aliases ? reply.size() : kTypeReplySize);
  std::fill_n(used.begin(), kTypeReplySize, kInfoEnd);
  GetInfo({kItems, with_aliases ? std::size(kItems) : 1}, used);

  TInfoReader reader(used);
  const std::optional<TInfoCluster> type = reader.Find(kInfoSqlStatementType);
  if (!type) throw Exception(SSQLInfoError);
  // The second copy outlives the freeing of the statement, which resets only statement_type_.
  // PrepareSameTextFilled compares the new statement with it.
  statement_type_ = prepared_statement_type_ = static_cast<TStatementType>(type->AsInteger());
  if (statement_type_ == stmtGetSegment || statement_type_ == stmtPutSegment ||
      statement_type_ == stmtStartTransaction) {
    throw Exception(SWrongSQLType);
  }
  if (!with_aliases) return;
  // Parsing goes on just behind the type, where Find has left the reader.
  relation_aliases_read_ = ParseRelationAliases(reader, columns_, connection.UseUnicode());
  // If 1024 bytes did not do, the aliases are asked for once more with the largest reply, and
  // those read so far are overwritten.
  if (!relation_aliases_read_) {
    TBytes long_reply(kMaxInfoReplySize, kInfoEnd);
    GetInfo(TByteView(kItems).subspan(1), long_reply);
    relation_aliases_read_ =
        ParseRelationAliases(TInfoReader(long_reply), columns_, connection.UseUnicode());
  }
  // Either the whole set of aliases is kept or none: what a second failed reading left behind is
  // cleared.
  if (!relation_aliases_read_) {
    for (int i = 0; i < columns_.Count(); ++i) columns_.Vars(i).RelAlias.clear();
  }
}

// Both sizes are passed as signed 16-bit numbers, so neither may exceed 32,767.
void TGDSCommand::GetInfo(TByteView items, TByteSpan reply) {
  CheckCursorOpen();
  CheckStatus(statement_connection_->GDS().isc_dsql_sql_info(
      status_.data(), &*handle_, static_cast<int16_t>(items.size()), items.data(),
      static_cast<int16_t>(reply.size()), reply.data()));
}

void TGDSCommand::Unprepare() {
  inputs_filled_ = inputs_ready_ = false;
  FreeStatement();
  TCRCommand::Unprepare();
}

void TGDSCommand::PrepareSameText() {
  if (inputs_filled_) return PrepareSameTextFilled();
  Unprepare();
  // What SetSQL sets, besides the text.
  CommandType = ctUnknown;
  BatchIters = 1;
  BatchOffset = 0;
  BatchProcessed = 0;
  if (IsBatchCommand) {
    SQLType = qtUnparsed;
  } else {
    ScanSQL(sql_, &Params);  // the kept scan, whose text final_sql_ already is
  }
  Prepare();
}

// What renewing and describing the descriptors from the same description, converting the
// integers and writing them would change. Where the markers are described otherwise, they are
// described anew.
bool TGDSCommand::FillIntegersAhead(std::span<const int64_t> values) {
  // The tests come before the first write, so false leaves parameters and buffers as they were.
  // Three values for two markers, for instance, change nothing.
  if (!GetPrepared() || !one_row_written_ || values.size() != static_cast<size_t>(input_.Count()) ||
      !InputsAreIntegers()) {
    return false;
  }
  for (int i = 0; i < input_.Count(); ++i) {
    TXVCParamDesc& param = Param(i);
    // The value goes to two places: the parameter, from which a later execution fills its inputs,
    // and the buffer that the client reads. The indicator is set as well, since the row before may
    // have held a null.
    param.SetItemValue(0, values[i]);
    TParamItem& item = param.InputItems[0];
    Store(item.Buffer.data(), values[i]);
    item.Indicator = kIndicatorNotNull;
  }
  KeepFilledInputs();
  return true;
}

// Keeps the server's description that the buffers were filled for. PrepareSameTextFilled accepts
// them only if the new statement is described with the same bytes.
void TGDSCommand::KeepFilledInputs() {
  const std::span<const uint64_t> described = input_description_.Bytes();
  filled_from_.assign(described.begin(), described.end());
  inputs_filled_ = true;
}

// The client calls of PrepareSameText, whatever was filled in. Where the server describes the
// markers as it did, the descriptors, described from the same bytes with the same settings, are
// as Prepare and the writing of the values would leave them.
void TGDSCommand::PrepareSameTextFilled() {
  // Taken before the type is reset to stmtNone below, or there would be nothing to compare the new
  // statement with.
  const TStatementType type = prepared_statement_type_;
  Unprepare();
  CommandType = ctUnknown;
  BatchIters = 1;
  BatchOffset = 0;
  BatchProcessed = 0;
  TGDSConnection& connection = Connection();
  TGDSTransaction& transaction = Transaction();
  FreeStatement();
  prepared_statement_type_ = stmtNone;
  try {
    PrepareStatement(connection, transaction);
    InputDescription();
    // A marker that has changed its type, say after a change to the table, gives other bytes. The
    // buffers then no longer fit, and the parameters are described again and filled at execution.
    if (statement_type_ == type && std::ranges::equal(input_description_.Bytes(), filled_from_)) {
      OutputDescription();  // as describing the outputs leaves it
      inputs_ready_ = true;
    } else {
      DescribeParamsAnew();
    }
  } catch (...) {
    DropStatement();
    throw;
  }
  TCRCommand::Prepare();
}

// The scan sets up Params from the text again, so it has to precede the two descriptions.
void TGDSCommand::DescribeParamsAnew() {
  inputs_ready_ = false;
  ScanSQL(sql_, &Params);
  DescribeInputParams();
  DescribeOutputParams(/*all=*/true);
}

// Turning reuse off drops a handle that is only kept. A statement in use stays until it is next
// freed, and is then dropped.
void TGDSCommand::SetReusesStatement(bool value) {
  reuses_statement_ = value;
  if (!value && handle_connection_ && !statement_connection_) DropStatement();
}

void TGDSCommand::FreeStatement() {
  // Asked first, because DropStatement sets handle_connection_ to null.
  const bool was_lost = handle_connection_ && handle_connection_->ConnectionLost();
  if (reuses_statement_ && !was_lost) {
    if (!statement_connection_) return;
    const ISC_STATUS closed = RetireStatement();
    if (closed == 0) return;
    // The drop waits for the end of the scope, since it would overwrite the status vector that
    // CheckStatus still has to read. It happens even when CheckStatus throws.
    const TScopeExit drop([this] { DropStatement(); });
    if (closed != kIscLostDbConnection) CheckStatus(closed);
    return;
  }
  const ISC_STATUS result = DropStatement();
  if (!was_lost && result != kIscLostDbConnection) CheckStatus(result);
}

// Ends the statement but keeps the handle, its connection and the registration, for the next
// prepare. The cursor is closed first, as CloseCursor needs statement_connection_.
ISC_STATUS TGDSCommand::RetireStatement() noexcept {
  const ISC_STATUS result = CloseCursor();
  cursor_state_ = csInactive;
  statement_type_ = stmtNone;
  input_described_ = output_described_ = false;
  statement_connection_ = nullptr;
  output_metadata_.reset();
  statement_interface_.reset();
  return result;
}

// Gives up the handle too. Errors come back as the result, for the caller to report or ignore. A
// second call finds handle_connection_ null and answers 0 without a client call.
ISC_STATUS TGDSCommand::DropStatement() noexcept {
  inputs_filled_ = inputs_ready_ = one_row_written_ = false;
  cursor_state_ = csInactive;
  statement_type_ = stmtNone;
  cursor_open_ = input_described_ = output_described_ = false;
  statement_connection_ = nullptr;
  TGDSConnection* connection = std::exchange(handle_connection_, nullptr);
  if (!connection) return 0;
  connection->RemoveStatement(*this);
  output_metadata_.reset();
  statement_interface_.reset();
  // The allocation failed, or the handle has been zeroed since, so there is nothing to free.
  if (*handle_ == 0) return 0;

  TGDS& gds = connection->GDS();
  const bool can_free = gds.isc_dsql_free_statement.IsLinked();
  const ISC_STATUS result =
      can_free ? gds.isc_dsql_free_statement(status_.data(), &*handle_, kDsqlDrop) : 0;
  *handle_ = 0;
  // When the handle could not be freed, its memory passes to the TGDS object instead of being
  // reused. handle_ is then null, and PrepareStatement makes a new one.
  if (!can_free || result != 0) gds.RetireHandleCell(std::move(handle_));
  return result;
}

void TGDSCommand::ConnectionClosing() noexcept {
  // Worked out before the drop, which resets both members. A cursor with rows still to come is
  // left as csFetching and not as inactive.
  const bool has_rows_left =
      cursor_open_ && cursor_state_ >= csExecuted && cursor_state_ < csFetched;
  DropStatement();
  if (has_rows_left) cursor_state_ = csFetching;
}

// The scope guard sits inside the try, so Executing is already false when AfterExecute runs. The
// call for success stands outside it, so a handler that throws is not called again with false.
void TGDSCommand::Execute() {
  if (cursor_state_ == csExecuting) return;
  Executing = true;
  try {
    const TScopeExit done([this] { Executing = false; });
    InternalExecute();
    ReadOutputParams(BatchOffset);
  } catch (...) {
    if (AfterExecute) AfterExecute(false);
    throw;
  }
  if (AfterExecute) AfterExecute(true);
}

// A prepared command stays prepared. Otherwise the statement lasts for this one execution: it is
// freed after success and dropped after a failure.
void TGDSCommand::InternalExecute() {
  if (GetPrepared()) return ExecuteRows(*this, BatchOffset, 1);
  Prepare();
  try {
    ExecuteRows(*this, BatchOffset, 1);
  } catch (...) {
    DropStatement();
    throw;
  }
  FreeStatement();
}

void TGDSCommand::ExecuteRows(TGDSCommand& source, int first_row, int rows) {
  // Inputs filled ahead serve one execution. The flag is cleared on reading, so the next execution
  // fills the areas from the parameters again.
  const bool ready = std::exchange(inputs_ready_, false);
  StartExecution();
  if (!ready) {
    FillInputSQLDA(source, first_row, rows);
    FillOutputSQLDA();
  }
  FinishExecution();
}

// The counts are zeroed here, so a failed execution does not show those of the one before. A
// cursor still open must be closed, because the engine refuses to open it a second time.
void TGDSCommand::StartExecution() {
  CheckCursorOpen();
  cursor_state_ = csPrepared;
  counts_ = {};
  CheckStatus(CloseCursor());
}

void TGDSCommand::FinishExecution() {
  CheckStatus(CallExecute());

  // Set as soon as the execution has succeeded, so that a failure in the steps below still leaves
  // the cursor known as open.
  cursor_open_ = ReturnsRows();
  if (statement_type_ == stmtSelectForUpdate) {
    CheckStatus(Connection().GDS().isc_dsql_set_cursor_name(status_.data(), &*handle_,
                                                            CursorName().c_str(), 0));
  }
  try {
    ReadRowsAffected();
  } catch (...) {
    DropStatement();
    throw;
  }
  cursor_state_ = csExecuted;
}

// The state is csExecuting only during the client call, and the guard puts it back on success and
// failure alike. A procedure's row arrives in the output area with the call itself; without output
// columns the area is null.
ISC_STATUS TGDSCommand::CallExecute() {
  const TGDS& gds = statement_connection_->GDS();
  TClientHandle* transaction = Transaction().TransactionHandle();
  const int dialect = statement_connection_->SQLDialect();
  cursor_state_ = csExecuting;
  const TScopeExit done([this] { cursor_state_ = csPrepared; });
  if (statement_type_ != stmtExecProcedure && !ReturnsRows()) {
    return gds.isc_dsql_execute(status_.data(), transaction, &*handle_, dialect, input_.Area());
  }
  return gds.isc_dsql_execute2(status_.data(), transaction, &*handle_, dialect, input_.Area(),
                               output_.Count() > 0 ? output_.Area() : nullptr);
}

void TGDSCommand::ReadRowsAffected() {
  // An insert with RETURNING can have the type of a procedure call, so the parsed type decides
  // there, and a real call is left out. Where nothing is read, the counts keep the zeros from
  // StartExecution.
  const bool changes_rows =
      statement_type_ == stmtInsert || statement_type_ == stmtUpdate ||
      statement_type_ == stmtDelete || SQLType == qtExecuteBlock ||
      (IsDML() && SQLType != qtCallProc);  // RETURNING makes it look like a call
  if (!QueryRowsAffected || !changes_rows) return;

  std::array<uint8_t, 128> reply{};
  GetInfo({&kInfoSqlRecords, 1}, reply);
  const std::optional<TInfoCluster> records = TInfoReader(reply).Find(kInfoSqlRecords);
  if (!records) throw Exception(SSQLInfoError);
  // The counts are nested: the value of the records item is itself a list of items, one for each
  // kind of change.
  TInfoReader counts(records->Value);
  while (const std::optional<TInfoCluster> count = counts.Next()) {
    const auto value = static_cast<int32_t>(count->AsInteger());
    if (count->Item == kInfoReqInsertCount) counts_.Inserted = value;
    if (count->Item == kInfoReqUpdateCount) counts_.Updated = value;
    if (count->Item == kInfoReqDeleteCount) counts_.Deleted = value;
  }
  if (counts.Truncated()) throw Exception(SSQLInfoError);
}

// Meant for a thread other than the one in Execute. With no execution running it does nothing.
void TGDSCommand::CancelExecution() {
  auto* connection = static_cast<TGDSConnection*>(GetConnection());
  if (!Executing || !connection) return;
  const TGDS& gds = connection->GDS();
  const uint16_t option = gds.CancelOperationOption();
  // The kCancelRaise option acts on the whole connection and takes its database handle; otherwise
  // the statement's handle is passed.
  TClientHandle* target = option == kCancelRaise ? connection->DatabaseHandle() : handle_.get();
  if (!target) return;
  // The running call has the command's status vector, and its thread the connection's handlers.
  TStatusVector status{};
  const ISC_STATUS result = gds.CancelOperation(status.data(), target, option);
  // The execution may end between the test above and this call, so having nothing to cancel is not
  // an error.
  if (result > 0 && result != kIscNothingToCancel) {
    const EXVCError error = gds.GetErrorText(status.data(), connection->UseUnicode());
    connection->NoteError(error);
    throw connection->ErrorAsTold(error);
  }
}

const TSQLDA& TGDSCommand::Columns() const {
  CheckCursorOpen();
  return columns_;
}

// Asked for on first use and kept until the statement is freed. The command owns the reference, so
// the caller must not release it or hold it longer than the statement.
IMessageMetadata* TGDSCommand::GetOutputMetadata() {
  if (statement_interface_ && !output_metadata_) {
    output_metadata_ = Connection().GDS().OOApi().GetOutputMetadata(statement_interface_.get());
  }
  return output_metadata_.get();
}

bool TGDSCommand::FetchRow(TSQLDA& area) {
  CheckCursorOpen();
  const ISC_STATUS result = statement_connection_->GDS().isc_dsql_fetch(
      status_.data(), &*handle_, statement_connection_->SQLDialect(), area.Area());
  if (result == 0) return true;
  // Set for a failure as well as for the end of the rows, so ConnectionClosing does not take the
  // cursor for one with rows left.
  cursor_state_ = csFetched;
  if (result != kFetchEndOfData) CheckStatus(result);
  return false;
}

// The open flag is cleared whatever follows, so a repeated call does nothing.
ISC_STATUS TGDSCommand::CloseCursor() noexcept {
  // The end of its transaction has closed a cursor already.
  if (!std::exchange(cursor_open_, false) || !transaction_->GetInTransaction()) return 0;
  const auto& free_statement = statement_connection_->GDS().isc_dsql_free_statement;
  if (!free_statement.IsLinked() || statement_connection_->ConnectionLost()) return 0;
  const ISC_STATUS result = free_statement(status_.data(), &*handle_, kDsqlClose);
  // A cursor that the server has closed by itself is what the caller wanted, so it counts as
  // success.
  return result == kIscCursorAlreadyClosed ? 0 : result;
}

// The name is a letter and 32 hexadecimal digits. The letter is needed because a plain SQL name
// cannot start with a digit. It is made once and then kept.
const std::string& TGDSCommand::CursorName() {
  if (cursor_name_.empty()) cursor_name_ = 'A' + BytesToHex(RandomBytes(16));
  return cursor_name_;
}

std::string TGDSCommand::GetPlan(bool detailed) {
  if (!statement_connection_) return {};
  const bool utf8 = statement_connection_->UseUnicode();
  if (statement_interface_) {
    return Connection().GDS().OOApi().GetPlan(*statement_interface_, detailed, utf8);
  }
  // Other kinds of statement, an insert for one, get an empty plan here without a call to the
  // server.
  if (!ReturnsRows() && statement_type_ != stmtUpdate && statement_type_ != stmtDelete &&
      statement_type_ != stmtExecProcedure) {
    return {};
  }
  const uint8_t item = detailed ? kInfoSqlExplainPlan : kInfoSqlGetPlan;
  const TBytes reply = QueryInfo(16'384, [&](int16_t size, uint8_t* buffer) {
    GetInfo({&item, 1}, {buffer, static_cast<size_t>(size)});
  });
  const std::optional<TInfoCluster> plan = TInfoReader(reply).Find(item);
  if (!plan) return {};
  const std::string text = ClientBytesToString(Trim(AsText(plan->Value)), utf8);
  // Line ends are first brought to a bare line feed, so that a pair already there does not get a
  // second carriage return: "a\r\nb\nc" becomes "a\r\nb\r\nc".
  return ReplaceAll(ReplaceAll(text, "\r\n", "\n"), "\n", "\r\n");
}

// Without an open connection the blob keeps the connection and transaction it has, and only the
// two storage flags are set.
void TGDSCommand::BindBlob(TXVCBlob& blob) const {
  auto* connection = static_cast<TGDSConnection*>(GetConnection());
  if (connection && connection->GetConnected()) {
    blob.SetConnection(connection);
    blob.SetTransaction(transaction_);
  }
  blob.SetCached(CacheBlobs);
  blob.SetStreamed(StreamedBlobs);
}

// Answers the address of the flag, so that GetProp and SetProp share one list. Null means that the
// property is not a flag.
bool* TGDSCommand::FindFlagProp(int prop) {
  switch (prop) {
    case prDescribeParams: return &DescribeParams;
    case prParamsChanged: return &params_changed_;
    case prQueryRowsAffected: return &QueryRowsAffected;
    case prStreamedBlobs: return &StreamedBlobs;
    case prCacheBlobs: return &CacheBlobs;
    case prCacheArrays: return &CacheArrays;
    default: return nullptr;
  }
}

void TGDSCommand::SetProp(int prop, const Variant& value) {
  if (bool* flag = FindFlagProp(prop)) {
    *flag = value.AsBoolean();
  } else if (prop == prParsedSQLType) {
    SQLType = static_cast<TParsedSQLType>(value.AsInteger());
  } else {
    TCRCommand::SetProp(prop, value);
  }
}

Variant TGDSCommand::GetProp(int prop) {
  if (const bool* flag = FindFlagProp(prop)) return *flag;
  switch (prop) {
    case prStatementType: return statement_type_;
    case prParsedSQLType: return SQLType;
    // The counts are those of the last execution, and stay 0 when QueryRowsAffected was off.
    case prAffectedRows: return counts_.Total();
    case prRowsInserted: return counts_.Inserted;
    case prRowsUpdated: return counts_.Updated;
    case prRowsDeleted: return counts_.Deleted;
    // Reading a plan can call the server, so unlike the counts it can throw a database error.
    case prPlan: return GetPlan(/*detailed=*/false);
    case prDetailedPlan: return GetPlan(/*detailed=*/true);
    default: return TCRCommand::GetProp(prop);
  }
}

}  // namespace xelvantis
