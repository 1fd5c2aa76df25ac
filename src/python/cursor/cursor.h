#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "access/record_set/record_set.h"
#include "python/connection/connection.h"
#include "python/cursor/parameters.h"
#include "python/cursor/row_builder.h"

namespace xelvantis {

// Runs statements in its connection's transaction and hands out their results, which it fetches
// whole. A cursor that was never attached counts as closed.
//
// Python code can close a cursor or run it again at any point where such code runs. So parameters
// are read before an operation starts, and the engine's work is never interleaved with Python's.
class TPythonCursor final : public TPythonDbObject {
 public:
  enum TState : uint8_t { stNew, stPrepared, stExecuted, stFetching, stFetched, stClosed };

  using TPythonDbObject::TPythonDbObject;

  // A named cursor can be executed only once.
  void Attach(TPythonConnection& connection, bool named);
  // Ends up closed even when it throws.
  void Close();

  // Each raises the DB-API's error unless the cursor is ready for that kind of operation.
  void CheckOpen() const;
  void CheckCanExecute() const;
  void CheckCanFetch() const;

  // Runs the statement once for each of `rows`, DML in one batch.
  void Execute(std::string_view sql, const TPythonRows& rows);
  // Returns the procedure's parameters, inputs and outputs alike.
  std::vector<PyRef> CallProc(std::string_view name, const TPythonSequence& row);

  // Null at the end. Running out of memory in either closes the result.
  PyRef FetchRow();
  // A list of up to `count` rows.
  PyRef FetchRows(size_t count);
  // Makes `target` the next row to be fetched; false, and no move, when there is no such row.
  bool Scroll(int64_t target);

  TState State() const { return state_; }
  int GetRowCount() const;
  int RowNumber() const { return row_number_; }
  // A tuple, or None without a result.
  PyRef Description();
  PyRef ConnectionObject() const override;

  // For the connection: closing without a word to it, and its part in a commit.
  void Detach() noexcept;
  void CloseResult();

  int ArraySize = 1;
  TRowType RowType = rtTuple;
  TInputSizes InputSizes;

 private:
  TCRMapRules& MapRules() override;
  PyRef CursorObject() const override { return PyRef::Share(Self()); }

  TCRCommand& Command() const { return record_set_->GetCommand(); }
  template <class Fetch>
  PyRef DroppingResultOutOfMemory(Fetch fetch);
  // FetchRow without closing the result.
  PyRef CheckedNextRow();
  PyRef CollectRows(size_t count);
  // What the cursor itself knows of its statement and result goes; DropStatement also frees them.
  void ForgetStatement();
  void DropStatement();
  // Answers whether the query was the last one run, on the fields that it had then.
  bool PrepareQuery(std::string_view sql, const TPythonRows& rows);
  void FillIntegersAhead(const TPythonRows& rows);
  void DoExecute(const TPythonRows& rows, bool same_fields);
  // The rows of the open result, whether in the record set's blocks or in those of RunAgain.
  int ResultCount() const;
  // FetchRow once the cursor is known to be fit to fetch from: a new reference, or null at the end.
  PyObject* NextRow();
  // Reads what the description tells from the open result's fields.
  void KeepDescription();
  void ForgetDescription();

  TPythonConnection* connection_ = nullptr;  // null once closed
  TPythonConnection::TLink link_;
  std::unique_ptr<TCRRecordSet> record_set_;
  std::optional<TParamWriter> writer_;
  TRowBuilder builder_;                // open while a result is
  std::vector<TColumnFacts> columns_;  // what the items of `description_` tell, once `described_`
  PyRef description_;
  std::string sql_;          // of the prepared statement, unless it is a query
  uint64_t generation_ = 0;  // changes whenever a result goes
  int rows_affected_ = -1;
  int row_number_ = 0;
  TState state_ = stClosed;
  bool returns_rows_ = false;
  bool described_ = false;  // of the open result, or of the last before a commit
  bool named_ = false;
};

struct TPythonCursorType : TPythonObjectType {
  TPythonCursorType();
};

}  // namespace xelvantis
