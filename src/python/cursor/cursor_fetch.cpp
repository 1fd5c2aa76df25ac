#include <algorithm>
#include <new>

#include "python/cursor/cursor.h"
#include "python/messages.h"
#include "runtime/scope_exit.h"

namespace xelvantis {

void TPythonCursor::CheckCanFetch() const {
  CheckOpen();
  if (state_ < stExecuted) RaisePythonErrorText(ecProgrammingError, SCursorNotExecuted);
  if (!returns_rows_) RaisePythonErrorText(ecProgrammingError, SCursorHasNoRows);
}

// Running out of memory drops the rest of the result, whose records are most of what the cursor
// holds, so that the process and the connection have room again; later fetches give no rows, as
// after a commit. Every fetch comes through here.
template <class Fetch>
PyRef TPythonCursor::DroppingResultOutOfMemory(Fetch fetch) {
  try {
    return fetch();
  } catch (const std::bad_alloc&) {
    CloseResult();
    throw;
  } catch (const EPythonError&) {
    if (!PyErr_ExceptionMatches(PyExc_MemoryError)) throw;
    PyObject* type = nullptr;
    PyObject* value = nullptr;
    PyObject* traceback = nullptr;
    // Closing the result frees Python objects, which must not see the error.
    PyErr_Fetch(&type, &value, &traceback);
    const TScopeExit restore([&] { PyErr_Restore(type, value, traceback); });
    CloseResult();
    throw;
  }
}

PyRef TPythonCursor::FetchRow() {
  return DroppingResultOutOfMemory([this] { return CheckedNextRow(); });
}

PyRef TPythonCursor::FetchRows(size_t count) {
  return DroppingResultOutOfMemory([this, count] { return CollectRows(count); });
}

PyRef TPythonCursor::CheckedNextRow() {
  CheckCanFetch();
  PyObject* row = NextRow();
  return row ? PyRef::Own(row) : PyRef();
}

PyObject* TPythonCursor::NextRow() {
  if (!builder_.IsOpen() || row_number_ == ResultCount()) {
    state_ = stFetched;
    return nullptr;
  }

  const uint64_t generation = generation_;
  const TRowType type = RowType;
  PyRef row = TRowBuilder::NewRow(type, builder_.Width());
  if (generation != generation_) throw Exception(SResultChanged);
  // A finaliser may have fetched the rest.
  if (row_number_ == ResultCount()) return nullptr;

  if (record_set_->RunAgainOpen()) {
    builder_.Fill(row.Get(), type, record_set_->RunAgainRecord(row_number_));
  } else {
    record_set_->GetNextRecord(nullptr);
    builder_.Fill(row.Get(), type);
  }
  ++row_number_;
  state_ = stFetching;
  return row.Detach();
}

PyRef TPythonCursor::CollectRows(size_t count) {
  const uint64_t generation = generation_;
  // The whole result is fetched ahead, so the rows that are left are known.
  const int64_t left = builder_.IsOpen() ? ResultCount() - int64_t{row_number_} : 0;
  const auto size = static_cast<Py_ssize_t>(std::min<uint64_t>(count, std::max<int64_t>(left, 0)));
  PyRef rows = PyRef::Own(PyList_New(size));
  // Until its places are filled, the list must stay hidden from Python code.
  PyObject_GC_UnTrack(rows.Get());
  if (generation != generation_) throw Exception(SResultChanged);

  Py_ssize_t filled = 0;
  bool ended = false;
  // Only making a row runs Python code, and whatever that code does to the cursor to unfit it for
  // fetching also changes its generation, which NextRow checks.
  if (size > 0) CheckCanFetch();
  while (filled < size && !ended) {
    PyObject* row = NextRow();
    ended = row == nullptr;
    if (row) PyList_SET_ITEM(rows.Get(), filled++, row);
  }
  if (filled < size) PyCheck(PyList_SetSlice(rows.Get(), filled, size, nullptr));
  PyObject_GC_Track(rows.Get());
  for (count -= filled; count > 0 && !ended; --count) {
    const PyRef row = CheckedNextRow();
    ended = !row;
    if (row) PyCheck(PyList_Append(rows.Get(), row.Get()));
  }
  return rows;
}

// The current record is always the one before the next row to fetch.
bool TPythonCursor::Scroll(int64_t target) {
  CheckCanFetch();
  if (target < 0 || (target > 0 && target >= GetRowCount())) return false;
  if (record_set_->RunAgainOpen()) {
    row_number_ = static_cast<int>(target);
    state_ = stFetching;
    return true;
  }
  if (target == 0) {
    record_set_->SetToBegin();
    row_number_ = 0;
  }
  for (; row_number_ < target; ++row_number_) record_set_->GetNextRecord(nullptr);
  for (; row_number_ > target; --row_number_) record_set_->GetPriorRecord(nullptr);
  state_ = stFetching;
  return true;
}

}  // namespace xelvantis
