#include "python/cursor/cursor.h"

#include <array>

#include "access/command/command.h"
#include "python/messages.h"
#include "runtime/scope_exit.h"
#include "typemap/map_rules.h"

namespace xelvantis {

void TPythonCursor::Attach(TPythonConnection& connection, bool named) {
  TCRConnection& engine = connection.Engine();
  std::unique_ptr<TCRRecordSet> record_set = engine.GetRecordSetClass()();
  record_set->SetConnection(&engine);
  record_set->SetTransaction(&engine.GetInternalTransaction());
  record_set->SetTrimFixedChar(true);
  record_set->SetProp(prInlineStrings, false);
  record_set->SetProp(prLongCharsAsStrings, true);
  record_set->SetProp(prFetchAll, true);
  record_set->GetCommand().SetProp(prDescribeParams, true);
  Close();

  link_ = connection.RegisterCursor(*this);
  connection_ = &connection;
  record_set_ = std::move(record_set);
  builder_.Forget();
  writer_.emplace(engine.MapRules().GetConverterManager());
  state_ = stNew;
  named_ = named;
  ArraySize = 1;
  DropStatement();
  SetErrorHandler(connection.ErrorHandler().Get());
}

void TPythonCursor::Close() {
  if (state_ == stClosed) return;
  TPythonConnection& connection = *connection_;
  const PyRef self = connection.UnregisterCursor(*this);
  Detach();
  if (!connection.IsInherited()) connection.AfterCursorClosed();
}

void TPythonCursor::Detach() noexcept {
  ++generation_;
  builder_.Forget();
  if (connection_->IsInherited()) Abandon(std::move(record_set_));
  record_set_.reset();
  writer_.reset();
  InputSizes.reset();
  ForgetDescription();
  connection_ = nullptr;
  state_ = stClosed;
}

PyRef TPythonCursor::ConnectionObject() const {
  // Finalisers can get here while the connection is being destroyed.
  const bool alive = link_ && *link_ && Py_REFCNT(*link_) > 0;
  return alive ? PyRef::Share(*link_) : PyNone();
}

TCRMapRules& TPythonCursor::MapRules() {
  CheckOpen();
  return record_set_->MapRules();
}

void TPythonCursor::CheckOpen() const {
  if (state_ == stClosed) RaisePythonErrorText(ecInterfaceError, SPyCursorClosed);
  if (connection_->IsInherited()) RaisePythonErrorText(ecInterfaceError, SPyInheritedConnection);
}

void TPythonCursor::CheckCanExecute() const {
  CheckOpen();
  if (named_ && state_ >= stExecuted) RaisePythonErrorText(ecProgrammingError, SNamedCursorReused);
}

void TPythonCursor::Execute(std::string_view sql, const TPythonRows& rows) {
  CheckCanExecute();
  connection_->BeginImplicitTransaction();
  const bool same_fields = PrepareQuery(sql, rows);
  try {
    DoExecute(rows, same_fields);
    connection_->AfterStatement();
  } catch (...) {
    // Making a Python error can run a finaliser that closes this cursor.
    if (connection_) connection_->AfterFailedStatement();
    throw;
  }
  state_ = stExecuted;
}

std::vector<PyRef> TPythonCursor::CallProc(std::string_view name, const TPythonSequence& row) {
  CheckCanExecute();
  connection_->BeginImplicitTransaction();
  DropStatement();
  Execute(Command().CreateProcCall(name, /*need_describe=*/true, /*is_query=*/false),
          TPythonRows(row));

  std::vector<PyRef> values;
  for (int index = 0; index < Command().Params.Count(); ++index) {
    const TParamDesc& param = Command().Params.GetItems(index);
    values.push_back(param.GetNull() ? PyNone()
                                     : VariantToPython(param.GetValue(), param.GetDataType()));
  }
  return values;
}

void TPythonCursor::CloseResult() {
  ++generation_;
  // The description outlives the result, as after a commit.
  if (builder_.IsOpen() && !described_) KeepDescription();
  builder_.Close();
  record_set_->CloseRunAgain();
  record_set_->Close();
}

void TPythonCursor::KeepDescription() {
  columns_ = builder_.Describe();
  described_ = true;
}

void TPythonCursor::ForgetStatement() {
  if (state_ != stNew) state_ = stPrepared;
  sql_.clear();
  builder_.Close();  // it borrows the fields that may go now
  ForgetDescription();
  returns_rows_ = false;
  rows_affected_ = -1;
  row_number_ = 0;
}

void TPythonCursor::DropStatement() {
  ForgetStatement();
  // Freed first, the statement closes its cursor itself, and closing the result needs no call.
  RunThenFinish([this] { record_set_->Unprepare(); }, [this] { CloseResult(); });
}

// A query is prepared anew each time, which is when type casts take effect. Any other statement
// stays prepared while its text stays the same, so only its text is kept. The statement before
// leaves its handle to the new one. The same query again keeps what its record set made for it
// while the new description is the same.
bool TPythonCursor::PrepareQuery(std::string_view sql, const TPythonRows& rows) {
  bool same_fields = false;
  if (returns_rows_ || sql != sql_ || !Command().GetPrepared()) {
    TCRCommand& command = Command();
    command.SetReusesStatement(true);
    const TScopeExit reused([&command] { command.SetReusesStatement(false); });
    if (returns_rows_ && record_set_->CanPrepareAgain(sql)) {
      FillIntegersAhead(rows);
      ForgetStatement();
      ++generation_;  // the result goes
      same_fields = record_set_->PrepareSameFields(sql);
    } else {
      DropStatement();
      record_set_->SetSQL(sql);
      record_set_->Prepare();
    }
    const TParsedSQLType type = Command().SQLType;
    returns_rows_ =
        record_set_->IsCursor() || type == qtSelect || type == qtCursor || type == qtSelectProc;
    if (!returns_rows_) sql_ = sql;
  }
  state_ = stPrepared;
  rows_affected_ = -1;
  return same_fields && returns_rows_;
}

// The same query again with a row of Python ints of 64 bits, as keys are, after a run that sent
// such ints: the record set writes them into what that run left, before the prepare's client
// calls, where the prepare then finds the markers described as before. Renewing, describing and
// converting them would give the same descriptors and entries.
void TPythonCursor::FillIntegersAhead(const TPythonRows& rows) {
  std::array<int64_t, 8> integers;
  if (rows.Count() != 1 || rows.HasKeys() || named_ || InputSizes) return;
  const std::span<PyObject* const> values = rows.Items(0);
  if (values.size() > integers.size()) return;
  for (size_t i = 0; i < values.size(); ++i) {
    if (Py_TYPE(values[i]) != &PyLong_Type) return;
    int overflow = 0;
    integers[i] = PyLong_AsLongLongAndOverflow(values[i], &overflow);
    if (overflow) return;
  }
  record_set_->FillIntegersAhead({integers.data(), values.size()});
}

// The same query on the same fields again, for one row of parameters, runs past the record set's
// blocks: its rows go straight into records that the record set keeps for the next run.
void TPythonCursor::DoExecute(const TPythonRows& rows, bool same_fields) {
  TCRCommand& command = Command();
  if (same_fields && rows.Count() == 1 && !named_ && record_set_->CanRunAgain()) {
    if (!record_set_->ParamsFilledAhead()) {
      TParamBinder(command.Params, rows, InputSizes).FillParams(0, 1, *writer_);
    }
    record_set_->RunAgain();
    builder_.Open(*record_set_);
    return;
  }
  const TParamBinder binder(command.Params, rows, InputSizes);
  const size_t step =
      !returns_rows_ && command.IsDML() && command.Params.Count() > 0 ? rows.Count() : 1;
  // A batch converts every row before it is sent; rows that run one by one are checked first.
  if (step == 1 && rows.Count() > 1) binder.CheckValues();
  // A batch's rows are of no use once it has run or failed: they go now, not with the next
  // statement.
  const TScopeExit release([&command, step] {
    if (step == 1) return;
    for (int index = 0; index < command.Params.Count(); ++index)
      command.Params.GetItems(index).Clear();
  });
  int affected = 0;
  for (size_t first = 0; first < rows.Count(); first += step) {
    // The result of the row before; a statement just prepared has none open.
    if (returns_rows_ && record_set_->Active()) record_set_->Close();
    binder.FillParams(first, step, *writer_);
    record_set_->ExecCommand(static_cast<int>(step), 0);
    if (returns_rows_) {
      record_set_->Open();
    } else {
      affected += command.GetProp(prAffectedRows).AsInteger();
    }
  }

  if (record_set_->Active()) {
    builder_.Open(*record_set_);
  } else {
    rows_affected_ = affected;
  }
}

int TPythonCursor::GetRowCount() const {
  if (state_ == stClosed) return -1;
  return returns_rows_ && state_ >= stExecuted ? ResultCount() : rows_affected_;
}

int TPythonCursor::ResultCount() const {
  return record_set_->RunAgainOpen() ? record_set_->RunAgainCount() : record_set_->GetRecordCount();
}

void TPythonCursor::ForgetDescription() {
  columns_.clear();
  described_ = false;
  description_ = {};
}

PyRef TPythonCursor::Description() {
  if (builder_.IsOpen() && !described_) KeepDescription();
  if (columns_.empty()) return PyNone();
  if (description_) return description_;
  const uint64_t generation = generation_;
  // Making an item can run Python code, which can end this result.
  const std::vector<TColumnFacts> columns = columns_;
  std::vector<PyRef> items;
  items.reserve(columns.size());
  for (const TColumnFacts& column : columns) {
    items.push_back(TypeOf<TPythonDescriptionType>().Describe(column));
  }
  PyRef description = PyTupleOf(std::move(items));
  if (generation == generation_) description_ = description;
  return description;
}

}  // namespace xelvantis
