/*
 * Presents the native cursor to Python as a type object. Free functions read the Python arguments,
 * let TPythonCursor do the work and wrap its outcome as a Python object; the constructor at the
 * end binds them to the type's tables through Method, Attribute and Slot. Both execute and
 * callproc read their arguments with ReadCall, while execute and executemany end in the same
 * native Execute, with one row or many. State, row type and array size live in the cursor, so a
 * call sees what earlier calls left there.
 */
#include <algorithm>
#include <array>
#include <utility>

#include "python/cursor/cursor.h"
#include "python/docs.h"
#include "python/framework/boundary.h"
#include "runtime/text/text.h"

namespace xelvantis {
namespace {

// By TPythonCursor::TState.
constexpr const char* kStateNames[] = {"NEW",      "PREPARED", "EXECUTED",
                                       "FETCHING", "FETCHED",  "CLOSED"};

// By TRowType.
std::array<PyTypeObject*, 3> RowTypes() { return {&PyTuple_Type, &PyList_Type, &PyDict_Type}; }

PyRef Itself(TPythonCursor& cursor) { return PyRef::Share(cursor.Self()); }

void Init(TPythonCursor& cursor, PyObject* args, PyObject* kwargs) {
  static const char* const keywords[] = {"conn", "name", nullptr};
  PyTypeObject* connection_type = &TypeOf<TPythonConnectionType>();
  PyObject* connection = nullptr;
  PyObject* name = Py_None;
  // "O!" refuses a conn of another type, which the unchecked-looking NativeOf below relies on. Of
  // name, only whether it is empty reaches Attach, not its text.
  PyParseArgs(args, kwargs, "O!|O", keywords, connection_type, &connection, &name);
  cursor.Attach(NativeOf<TPythonConnection>(connection), !PyToString(name).empty());
}

PyRef Repr(TPythonCursor& cursor) {
  return PyRef::Own(PyUnicode_FromFormat("<cursor object at %p; cursor state: %s>", cursor.Self(),
                                         kStateNames[cursor.State()]));
}

PyRef Close(TPythonCursor& cursor) {
  // Not CheckOpen: the child of a fork may close what it inherited.
  if (cursor.State() == TPythonCursor::stClosed) {
    RaisePythonErrorText(ecInterfaceError, SPyCursorClosed);
  }
  cursor.Close();
  return PyNone();
}

// A statement or a name, trimmed. The client library would stop reading it at a zero character.
std::string_view ReadText(PyObject* text, const char* if_empty, const char* if_invalid) {
  // Anything but a str counts as empty text and so fails with `if_empty`. The zero test runs
  // before the trim, so a zero at either end is refused whatever Trim strips. The result is a
  // view, so the str must outlive it.
  const std::string_view whole = PyUnicode_Check(text) ? PyToString(text) : "";
  if (whole.find('\0') != whole.npos) RaisePythonErrorText(ecProgrammingError, if_invalid);
  const std::string_view trimmed = Trim(whole);
  if (trimmed.empty()) RaisePythonErrorText(ecProgrammingError, if_empty);
  return trimmed;
}

// Text is a view into the first argument, so a call must not outlive the argument tuple it was
// read from.
struct TCall {
  std::string_view Text;
  PyRef Parameters;  // a container of values or one value; null when none are given
};

// The arguments of execute and callproc: the text, then a container of values or the values.
TCall ReadCall(TPythonCursor& cursor, PyObject* args, const char* if_absent,
               const char* if_invalid) {
  // The state is checked before the arguments, so a cursor that cannot execute reports that first,
  // even when the arguments are wrong too.
  cursor.CheckCanExecute();
  const Py_ssize_t count = PyTuple_GET_SIZE(args);
  if (count == 0) RaisePythonErrorText(ecProgrammingError, if_absent);
  // Blank text gets the same message as invalid text here; executemany tells the two apart.
  const std::string_view text = ReadText(PyTuple_GET_ITEM(args, 0), if_invalid, if_invalid);
  // With a text q: (q) leaves Parameters null, (q, [1, 2]) passes the list as it is, and (q, 1, 2)
  // passes the new tuple (1, 2). A single extra argument is not wrapped, so it may be a container
  // or a lone value.
  if (count == 1) return {text, {}};
  if (count == 2) return {text, PyRef::Share(PyTuple_GET_ITEM(args, 1))};
  return {text, PyRef::Own(PyTuple_GetSlice(args, 1, count))};
}

PyRef Execute(TPythonCursor& cursor, PyObject* args) {
  const TCall call = ReadCall(cursor, args, SNoQuery, SInvalidQuery);
  cursor.Execute(call.Text, TPythonRows::One(call.Parameters.Get()));
  return Itself(cursor);
}

PyRef CallProc(TPythonCursor& cursor, PyObject* args) {
  const TCall call = ReadCall(cursor, args, SNoProcedure, SInvalidProcedure);
  const TPythonSequence parameters =
      call.Parameters ? TPythonSequence(call.Parameters.Get()) : TPythonSequence();
  std::vector<PyRef> values = cursor.CallProc(call.Text, parameters);
  // A procedure that yields no values gives None rather than an empty tuple.
  return values.empty() ? PyNone() : PyTupleOf(std::move(values));
}

PyRef ExecuteMany(TPythonCursor& cursor, PyObject* args) {
  cursor.CheckCanExecute();
  PyObject* operation = nullptr;
  PyObject* rows = nullptr;
  PyParseArgs(args, "OO", &operation, &rows);
  const std::string_view sql = ReadText(operation, SEmptyQuery, SInvalidQuery);
  cursor.Execute(sql, TPythonRows::Read(rows));
  return Itself(cursor);
}

PyRef SetInputSizes(TPythonCursor& cursor, PyObject* args) {
  // Stays without a value when there are no arguments, which drops the sizes set earlier. An empty
  // tuple instead gives an empty list of sizes, which the binder still compares with the number of
  // parameters.
  TInputSizes sizes;
  if (PyTuple_GET_SIZE(args) > 0) {
    PyObject* first = PyTuple_GET_ITEM(args, 0);
    // Sizes may come as one tuple or as separate arguments: ((10, None)) and (10, None) both give
    // two entries.
    const TPythonSequence items(PyTuple_Check(first) ? first : args);
    sizes.emplace();
    for (const PyRef& item : items.Items()) {
      // The size before the push is the item's position, counted from 0, which Read names in its
      // error.
      sizes->push_back(TInputSize::Read(item.Get(), sizes->size()));
    }
  }
  cursor.CheckOpen();
  // Assigned only after every item has been read and the cursor found open, so a failure leaves
  // the former sizes in place.
  cursor.InputSizes = std::move(sizes);
  return PyNone();
}

PyRef SetOutputSize(TPythonCursor& cursor, PyObject* args) {
  cursor.CheckOpen();
  Py_ssize_t ignored = 0;
  // Parsed only to refuse arguments of the wrong number or type; the values have no effect.
  PyParseArgs(args, "n|n", &ignored, &ignored);
  return PyNone();
}

PyRef FetchOne(TPythonCursor& cursor) { return PyOrNone(cursor.FetchRow()); }

PyRef FetchMany(TPythonCursor& cursor, PyObject* args) {
  Py_ssize_t size = 0;
  PyParseArgs(args, "|n", &size);
  // Zero, given or by default, means the array size, which is raised to at least 1 and stored
  // back: with an array size of 0, fetchmany() asks for one row and leaves arraysize at 1. A
  // negative size skips this and becomes 1 below.
  if (size == 0) size = cursor.ArraySize = std::max(cursor.ArraySize, 1);
  return cursor.FetchRows(std::max<Py_ssize_t>(size, 1));
}

PyRef FetchAll(TPythonCursor& cursor) { return cursor.FetchRows(SIZE_MAX); }

PyRef Iterate(TPythonCursor& cursor) {
  cursor.CheckCanFetch();
  return Itself(cursor);
}

// Null without an error ends an iteration.
PyRef IterateNext(TPythonCursor& cursor) { return cursor.FetchRow(); }

// The method behind next(), as opposed to the iteration slot: a null result would not do as a
// method's answer, so the end of the rows is raised as StopIteration, carrying the cursor.
PyRef Next(TPythonCursor& cursor) {
  if (PyRef row = cursor.FetchRow()) return row;
  throw EPythonFailure{PyExc_StopIteration, Itself(cursor)};
}

PyRef Scroll(TPythonCursor& cursor, PyObject* args, PyObject* kwargs) {
  cursor.CheckCanFetch();
  static const char* const keywords[] = {"value", "mode", nullptr};
  long long value = 0;
  const char* mode = "relative";
  PyParseArgs(args, kwargs, "L|s", keywords, &value, &mode);
  const bool relative = SameText(mode, "relative");
  if (!relative && !SameText(mode, "absolute")) {
    RaisePythonErrorText(ecProgrammingError, SInvalidScrollMode);
  }
  // The upper limit is tested before the row number is added, so a huge value cannot overflow the
  // sum. From row number 5, a relative 3 scrolls to 8 and an absolute 3 to 3. A target that Scroll
  // refuses raises the same IndexError.
  if (value > INT32_MAX || !cursor.Scroll(value + (relative ? cursor.RowNumber() : 0))) {
    RaisePythonClassError(PyExc_IndexError, SInvalidScrollValue);
  }
  return Itself(cursor);
}

PyRef GetArraySize(TPythonCursor& cursor) { return PyInt(cursor.ArraySize); }

void SetArraySize(TPythonCursor& cursor, PyObject* value) { cursor.ArraySize = PyToInt(value); }

PyRef GetDescription(TPythonCursor& cursor) { return cursor.Description(); }

PyRef GetConnection(TPythonCursor& cursor) { return cursor.ConnectionObject(); }

PyRef GetRowCount(TPythonCursor& cursor) { return PyInt(cursor.GetRowCount()); }

PyRef GetLastRowId(TPythonCursor&) { return PyNone(); }

PyRef GetRowNumber(TPythonCursor& cursor) {
  // A cursor that is new or closed has no position, so Python sees None instead of a number.
  const bool has_none =
      cursor.State() == TPythonCursor::stNew || cursor.State() == TPythonCursor::stClosed;
  return has_none ? PyNone() : PyInt(cursor.RowNumber());
}

PyRef GetRowType(TPythonCursor& cursor) { return PyType(*RowTypes()[cursor.RowType]); }

void SetRowType(TPythonCursor& cursor, PyObject* value) {
  cursor.CheckOpen();
  std::string_view name;
  // Takes a type object or its name: dict, "dict" and " dict " all choose rtDict. Any other object
  // leaves the name empty, which matches none of the three and ends in the error below.
  if (PyType_Check(value)) name = reinterpret_cast<PyTypeObject*>(value)->tp_name;
  if (PyUnicode_Check(value)) name = Trim(PyToString(value));
  for (const TRowType type : {rtTuple, rtList, rtDict}) {
    if (SameText(name, RowTypes()[type]->tp_name)) {
      cursor.RowType = type;
      return;
    }
  }
  RaisePythonErrorText(ecProgrammingError, SInvalidRowType);
}

}  // namespace

TPythonCursorType::TPythonCursorType() : TPythonObjectType("cursor", docs::kCursor) {
  using TShared = TDbObjectFace<TPythonCursor>;
  // Static, because the type object keeps pointers to these tables for as long as it lives. The
  // empty entry at the end tells Python where each table stops.
  static PyMethodDef methods[] = {
      Method<CallProc>("callproc", docs::kCallProc),
      Method<SetInputSizes>("setinputsizes", docs::kSetInputSizes),
      Method<Execute>("execute", docs::kExecute),
      Method<ExecuteMany>("executemany", docs::kExecuteMany),
      Method<Close, ecProgrammingError>("close", docs::kCursorClose),
      Method<FetchOne>("fetchone", docs::kFetchOne),
      Method<FetchMany>("fetchmany", docs::kFetchMany),
      Method<FetchAll>("fetchall", docs::kFetchAll),
      Method<Next>("next", docs::kNext),
      Method<Scroll>("scroll", docs::kScroll),
      Method<SetOutputSize>("setoutputsize", docs::kSetOutputSize),
      Method<TShared::AddTypeCast>("addtypecast", docs::kAddTypeCast),
      Method<TShared::ClearTypeCast>("cleartypecast", docs::kClearTypeCast),
      {}};
  static PyGetSetDef attributes[] = {
      Attribute<GetArraySize, SetArraySize>("arraysize", docs::kArraySize),
      Attribute<GetDescription>("description", docs::kCursorDescription),
      Attribute<GetConnection>("connection", docs::kCursorConnection),
      Attribute<GetRowNumber>("rownumber", docs::kRowNumber),
      Attribute<GetRowCount>("rowcount", docs::kRowCount),
      Attribute<GetLastRowId>("lastrowid", docs::kLastRowId),
      Attribute<GetRowType, SetRowType>("rowtype", docs::kRowType),
      Attribute<TShared::GetErrorHandler, TShared::SetErrorHandler>("errorhandler",
                                                                    docs::kErrorHandler),
      {}};
  Holds<TPythonCursor>();
  tp_init = Slot<Init>;
  tp_repr = Slot<Repr>;
  tp_iter = Slot<Iterate>;
  // Separate from the "next" method: this slot may signal the end by a plain null, which costs no
  // exception.
  tp_iternext = Slot<IterateNext>;
  tp_methods = methods;
  tp_getset = attributes;
}

}  // namespace xelvantis
