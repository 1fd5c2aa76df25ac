// The least CPython extension that does what bench/driver.py times the module at: it makes the
// client calls that the cursor's behaviour needs, and builds the same Python rows, with nothing
// between them. It calls the client library that it is given, as the module does, and shares no
// code with the module.
//
//   connect(database, library[, password[, defaults]])
//                                loads the library and attaches the database, which may be a
//                                server's ("host/port:path"); the password may be None. With
//                                `defaults`, as a connection of the module's defaults: no
//                                character set for the attachment, so that each text column travels
//                                in its own, and each statement committed retaining as it ends
//   begin()                      allocates the statement and starts the transaction, which with
//                                `defaults` waits for the first statement
//   query(sql, parameters)       the rows of a query, as a list of tuples
//   executemany(sql, rows[, by_row])
//                                the rows affected by a statement run for each row; `by_row`
//                                sends them one execution a row, on any server
//   rollback()                   rolls the transaction back and starts another, which with
//                                `defaults` waits for the next statement
//   close()                      drops the statement, rolls back and detaches
//
// A query is prepared again on the one statement handle for each execution, its statement type
// asked for, its parameters described, executed, fetched to its end and its cursor closed. A
// statement for many rows goes, on a Firebird server, in EXECUTE BLOCK statements of as many rows
// as the connection's message allows, and elsewhere row by row; either way each execution is
// followed by a request for its count, and a batch of more than one execution is guarded by a
// savepoint. With `defaults`, a query is committed retaining after its execution, before its rows
// are fetched, and a statement for many rows after its last execution.

#define PY_SSIZE_T_CLEAN
#include <Python.h>
#include <datetime.h>
#include <dlfcn.h>
#include <ibase.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "binding/client/client_types.h"

namespace {

constexpr unsigned short kDialect = 3;
constexpr short kSecondVersion = 2;
constexpr int kNullable = 1;
constexpr ISC_STATUS kEndOfRows = 100;
// The largest message of a Firebird 3 server, and the room that EXECUTE BLOCK takes for each entry
// of its data and each declared parameter of its text.
constexpr size_t kMaxMessage = 262144;
constexpr size_t kEntryRoom = 28;
constexpr size_t kDeclarationRoom = 200;
constexpr size_t kMaxBlockRows = 256;
// The first day of the client's dates, as days since 0000-03-01.
constexpr int64_t kClientEpoch = 678881;
// The one character set of the bench's text.
constexpr int kUtf8 = 4;

// clang-format off
#define CLIENT_FUNCTIONS(X)                                                                        \
  X(isc_attach_database) X(isc_commit_retaining) X(isc_database_info) X(isc_detach_database) X(isc_dsql_alloc_statement2) \
  X(isc_dsql_describe) X(isc_dsql_describe_bind) X(isc_dsql_execute) X(isc_dsql_execute2)         \
  X(isc_dsql_execute_immediate) X(isc_dsql_fetch) X(isc_dsql_free_statement) X(isc_dsql_prepare)  \
  X(isc_dsql_sql_info) X(isc_get_client_major_version) X(isc_rollback_transaction)                \
  X(isc_start_multiple)
// clang-format on

struct TClient {
#define DECLARE(name) decltype(&::name) name = nullptr;
  CLIENT_FUNCTIONS(DECLARE)
#undef DECLARE
};

TClient client;
ISC_STATUS_ARRAY status;
isc_db_handle database = 0;
isc_tr_handle transaction = 0;
isc_stmt_handle statement = 0;
isc_stmt_handle block_statement = 0;
bool second_version = false;  // the library takes version 2 descriptor areas
bool firebird_server = false;
bool autocommit = false;
bool own_sets = false;  // the attachment has no character set: text travels in its column's

// Raises the client's error; returns false for the caller to return null.
bool Failed(ISC_STATUS result) {
  if (result == 0 || result == kEndOfRows) return false;
  PyErr_Format(PyExc_RuntimeError, "client call failed with code %ld",
               static_cast<long>(status[1]));
  return true;
}

// One entry of a descriptor area, whichever its version.
struct TEntry {
  int type;  // without the nullable bit
  int subtype;
  int scale;
  int length;
  char* data;
  short* indicator;
};

// A descriptor area and the buffer that its entries aim at.
class TArea {
 public:
  XSQLDA* Get(int capacity) {
    const size_t entry = second_version ? sizeof(xelvantis::XSQLVAR_V2) : sizeof(XSQLVAR);
    const size_t words = (sizeof(xelvantis::XSQLDA) + capacity * entry) / sizeof(uint64_t) + 1;
    if (storage_.size() < words || Header()->sqln != capacity) {
      storage_.assign(words, 0);
      Header()->version = second_version ? kSecondVersion : SQLDA_VERSION1;
      Header()->sqln = static_cast<short>(capacity);
    }
    return Header();
  }
  XSQLDA* Header() { return reinterpret_cast<XSQLDA*>(storage_.data()); }
  int Count() { return std::min(Header()->sqld, Header()->sqln); }

  TEntry Entry(int index) {
    if (second_version) {
      auto& entry = Entries<xelvantis::XSQLVAR_V2>()[index];
      return {entry.sqltype & ~kNullable,
              entry.sqlsubtype,
              entry.sqlscale,
              entry.sqllen,
              reinterpret_cast<char*>(entry.sqldata),
              static_cast<short*>(entry.sqlind)};
    }
    XSQLVAR& entry = Entries<XSQLVAR>()[index];
    return {entry.sqltype & ~kNullable,
            entry.sqlsubtype,
            entry.sqlscale,
            entry.sqllen,
            entry.sqldata,
            entry.sqlind};
  }

  // Gives each entry room for its value and its null indicator, and marks it nullable.
  void Aim() {
    size_t size = 0;
    for (int index = 0; index < Count(); ++index) size += Room(Entry(index));
    values_.assign(size / sizeof(uint64_t), 0);
    char* at = reinterpret_cast<char*>(values_.data());
    for (int index = 0; index < Count(); ++index) {
      const size_t room = Room(Entry(index));
      if (second_version) {
        auto& entry = Entries<xelvantis::XSQLVAR_V2>()[index];
        entry.sqltype |= kNullable;
        entry.sqlind = at;
        entry.sqldata = reinterpret_cast<uint8_t*>(at + sizeof(uint64_t));
      } else {
        XSQLVAR& entry = Entries<XSQLVAR>()[index];
        entry.sqltype |= kNullable;
        entry.sqlind = reinterpret_cast<short*>(at);
        entry.sqldata = at + sizeof(uint64_t);
      }
      at += room;
    }
  }

 private:
  template <class Entry>
  Entry* Entries() {
    return reinterpret_cast<Entry*>(reinterpret_cast<char*>(Header()) + sizeof(xelvantis::XSQLDA));
  }
  static size_t Room(const TEntry& entry) {
    return sizeof(uint64_t) + (static_cast<size_t>(entry.length) + 2 + 7) / 8 * 8;
  }

  std::vector<uint64_t> storage_;
  std::vector<uint64_t> values_;
};

TArea input;
TArea output;
TArea block_input;

template <class T>
T Load(const char* at) {
  T value;
  std::memcpy(&value, at, sizeof value);
  return value;
}

template <class T>
void Store(char* at, T value) {
  std::memcpy(at, &value, sizeof value);
}

// Days since 0000-03-01 of a date, and the other way round.
int64_t DaysOf(int64_t year, int month, int day) {
  year -= month <= 2;
  const int64_t era = (year >= 0 ? year : year - 399) / 400;
  const int64_t of_era = year - era * 400;
  const int64_t of_year = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
  return era * 146097 + of_era * 365 + of_era / 4 - of_era / 100 + of_year;
}

void DateOf(int64_t days, int& year, int& month, int& day) {
  const int64_t era = (days >= 0 ? days : days - 146096) / 146097;
  const int64_t of_era = days - era * 146097;
  const int64_t year_of_era = (of_era - of_era / 1460 + of_era / 36524 - of_era / 146096) / 365;
  const int64_t of_year = of_era - (365 * year_of_era + year_of_era / 4 - year_of_era / 100);
  const int64_t shifted = (5 * of_year + 2) / 153;
  day = static_cast<int>(of_year - (153 * shifted + 2) / 5 + 1);
  month = static_cast<int>(shifted < 10 ? shifted + 3 : shifted - 9);
  year = static_cast<int>(year_of_era + era * 400 + (month <= 2));
}

// The Python value of a fetched cell; null when the type is not one of the bench's.
PyObject* ToPython(const TEntry& entry) {
  if (*entry.indicator < 0) Py_RETURN_NONE;
  if (entry.scale != 0) return PyErr_Format(PyExc_TypeError, "column scale %d", entry.scale);
  switch (entry.type) {
    case SQL_LONG: return PyLong_FromLong(Load<int32_t>(entry.data));
    case SQL_INT64: return PyLong_FromLongLong(Load<int64_t>(entry.data));
    case SQL_DOUBLE: return PyFloat_FromDouble(Load<double>(entry.data));
    case SQL_VARYING:
      return PyUnicode_DecodeUTF8(entry.data + 2, Load<int16_t>(entry.data), nullptr);
    case SQL_TIMESTAMP: {
      const auto time = Load<uint32_t>(entry.data + 4);
      int year = 0, month = 0, day = 0;
      DateOf(Load<int32_t>(entry.data) + kClientEpoch, year, month, day);
      return PyDateTime_FromDateAndTime(year, month, day, time / 36000000, time / 600000 % 60,
                                        time / 10000 % 60, time % 10000 * 100);
    }
    default: PyErr_Format(PyExc_TypeError, "column type %d", entry.type); return nullptr;
  }
}

// Writes `value` into a described parameter; false with a Python error when it does not fit.
bool FromPython(const TEntry& entry, PyObject* value) {
  if (entry.scale != 0) {
    PyErr_Format(PyExc_TypeError, "parameter scale %d", entry.scale);
    return false;
  }
  *entry.indicator = value == Py_None ? -1 : 0;
  if (value == Py_None) return true;
  switch (entry.type) {
    case SQL_LONG: Store(entry.data, static_cast<int32_t>(PyLong_AsLong(value))); break;
    case SQL_INT64: Store(entry.data, static_cast<int64_t>(PyLong_AsLongLong(value))); break;
    case SQL_DOUBLE: Store(entry.data, PyFloat_AsDouble(value)); break;
    case SQL_VARYING: {
      Py_ssize_t length = 0;
      const char* text = PyUnicode_AsUTF8AndSize(value, &length);
      if (!text) return false;
      if (length > entry.length) {
        PyErr_SetString(PyExc_ValueError, "text too long");
        return false;
      }
      Store(entry.data, static_cast<int16_t>(length));
      std::memcpy(entry.data + 2, text, length);
      break;
    }
    case SQL_TIMESTAMP: {
      if (!PyDateTime_Check(value)) {
        PyErr_SetString(PyExc_TypeError, "not a datetime");
        return false;
      }
      const int64_t days = DaysOf(PyDateTime_GET_YEAR(value), PyDateTime_GET_MONTH(value),
                                  PyDateTime_GET_DAY(value));
      Store(entry.data, static_cast<int32_t>(days - kClientEpoch));
      Store(entry.data + 4,
            static_cast<uint32_t>(
                ((PyDateTime_DATE_GET_HOUR(value) * 60 + PyDateTime_DATE_GET_MINUTE(value)) * 60 +
                 PyDateTime_DATE_GET_SECOND(value)) *
                    10000 +
                PyDateTime_DATE_GET_MICROSECOND(value) / 100));
      break;
    }
    default: PyErr_Format(PyExc_TypeError, "parameter type %d", entry.type); return false;
  }
  return !PyErr_Occurred();
}

// Binds the items of `row`, a tuple, into `count` entries of `area` from `first` on.
bool Bind(TArea& area, int first, int count, PyObject* row) {
  if (!PyTuple_Check(row) || PyTuple_GET_SIZE(row) != count) {
    PyErr_SetString(PyExc_ValueError, "a row must be a tuple of one value for each marker");
    return false;
  }
  for (int index = 0; index < count; ++index) {
    if (!FromPython(area.Entry(first + index), PyTuple_GET_ITEM(row, index))) return false;
  }
  return true;
}

int32_t Cluster(const char* at) { return Load<uint16_t>(at); }

// Without a character set for the attachment, each text column travels in its own: the bench's
// columns are in UTF-8, and any other is refused.
bool InOwnSets(TArea& area) {
  for (int index = 0; index < area.Count(); ++index) {
    const TEntry entry = area.Entry(index);
    if (entry.type == SQL_VARYING && (entry.subtype & 0xFF) != kUtf8) {
      PyErr_Format(PyExc_TypeError, "column character set %d", entry.subtype & 0xFF);
      return false;
    }
  }
  return true;
}

// Prepares `sql` on `handle`, asks for its statement type and describes its parameters into `in`.
bool Prepare(isc_stmt_handle& handle, const std::string& sql, TArea& in, int in_capacity) {
  XSQLDA* out = output.Get(std::max(output.Header() ? output.Header()->sqln : 0, 8));
  if (Failed(client.isc_dsql_prepare(status, &transaction, &handle,
                                     static_cast<unsigned short>(sql.size()), sql.data(), kDialect,
                                     out))) {
    return false;
  }
  if (out->sqld > out->sqln) {
    out = output.Get(out->sqld);
    if (Failed(client.isc_dsql_describe(status, &handle, kDialect, out))) return false;
  }
  output.Aim();
  const char item = isc_info_sql_stmt_type;
  char reply[16];
  if (Failed(client.isc_dsql_sql_info(status, &handle, 1, &item, sizeof reply, reply))) {
    return false;
  }
  XSQLDA* area = in.Get(in_capacity);
  if (Failed(client.isc_dsql_describe_bind(status, &handle, kDialect, area))) return false;
  if (area->sqld > area->sqln) {
    area = in.Get(area->sqld);
    if (Failed(client.isc_dsql_describe_bind(status, &handle, kDialect, area))) return false;
  }
  in.Aim();
  return !own_sets || (InOwnSets(output) && InOwnSets(in));
}

// The rows that the last execution on `handle` affected, from a count request.
bool Affected(isc_stmt_handle& handle, long& total) {
  const char item = isc_info_sql_records;
  char reply[64];
  if (Failed(client.isc_dsql_sql_info(status, &handle, 1, &item, sizeof reply, reply))) {
    return false;
  }
  if (reply[0] != isc_info_sql_records) return true;
  for (const char* at = reply + 3; at < reply + sizeof reply && *at != isc_info_end;) {
    const int32_t length = Cluster(at + 1);
    if (*at == isc_info_req_insert_count || *at == isc_info_req_update_count ||
        *at == isc_info_req_delete_count) {
      total += Load<int32_t>(at + 3);
    }
    at += 3 + length;
  }
  return true;
}

// Under `defaults`, ends a statement as the module's autocommit does.
bool Committed() {
  return !autocommit || !Failed(client.isc_commit_retaining(status, &transaction));
}

bool Savepoint() {
  static const char kText[] = "SAVEPOINT FLOOR_BATCH";
  return !Failed(client.isc_dsql_execute_immediate(status, &database, &transaction,
                                                   sizeof kText - 1, kText, kDialect, nullptr));
}

PyObject* Connect(PyObject*, PyObject* arguments) {
  const char* path = nullptr;
  const char* library = nullptr;
  const char* password = nullptr;
  int defaults = 0;
  if (!PyArg_ParseTuple(arguments, "ss|zp", &path, &library, &password, &defaults)) return nullptr;
  autocommit = own_sets = defaults != 0;
  void* handle = dlopen(library, RTLD_NOW | RTLD_LOCAL);
  if (!handle) return PyErr_Format(PyExc_OSError, "%s", dlerror());
#define RESOLVE(name)                                                          \
  client.name = reinterpret_cast<decltype(client.name)>(dlsym(handle, #name)); \
  if (!client.name) return PyErr_Format(PyExc_OSError, "%s has no %s", library, #name);
  CLIENT_FUNCTIONS(RESOLVE)
#undef RESOLVE
  second_version = client.isc_get_client_major_version() >= 7;

  std::string login = std::string{isc_dpb_version1, isc_dpb_user_name, 6} + "SYSDBA";
  if (!own_sets) login += std::string{isc_dpb_lc_ctype, 4} + "UTF8";
  if (password) {
    login += std::string{isc_dpb_password, static_cast<char>(std::strlen(password))} + password;
  }
  if (Failed(client.isc_attach_database(status, 0, path, &database,
                                        static_cast<short>(login.size()), login.data()))) {
    return nullptr;
  }
  const char item = isc_info_firebird_version;
  char reply[256];
  if (Failed(client.isc_database_info(status, &database, 1, &item, sizeof reply, reply))) {
    return nullptr;
  }
  firebird_server = reply[0] == isc_info_firebird_version;
  Py_RETURN_NONE;
}

bool Start() {
  static const uint8_t isolation[] = {isc_tpb_version3, isc_tpb_read_committed, isc_tpb_rec_version,
                                      isc_tpb_nowait, isc_tpb_write};
  xelvantis::ISC_TEB one = {reinterpret_cast<xelvantis::TClientHandle*>(&database),
                            sizeof isolation, isolation};
  return !Failed(client.isc_start_multiple(status, &transaction, 1, &one));
}

// Under `defaults`, a transaction starts with the first statement after the last one ended.
bool Begun() { return transaction != 0 || Start(); }

PyObject* Begin(PyObject*, PyObject*) {
  if (Failed(client.isc_dsql_alloc_statement2(status, &database, &statement)) ||
      (!autocommit && !Start())) {
    return nullptr;
  }
  Py_RETURN_NONE;
}

PyObject* Rollback(PyObject*, PyObject*) {
  if ((transaction != 0 && Failed(client.isc_rollback_transaction(status, &transaction))) ||
      (!autocommit && !Start())) {
    return nullptr;
  }
  Py_RETURN_NONE;
}

PyObject* Query(PyObject*, PyObject* arguments) {
  const char* sql = nullptr;
  PyObject* parameters = nullptr;
  if (!PyArg_ParseTuple(arguments, "sO!", &sql, &PyTuple_Type, &parameters)) return nullptr;
  if (!Begun() || !Prepare(statement, sql, input, 8) ||
      !Bind(input, 0, input.Count(), parameters) ||
      Failed(client.isc_dsql_execute2(status, &transaction, &statement, SQLDA_VERSION1,
                                      input.Header(), nullptr)) ||
      !Committed()) {
    return nullptr;
  }
  PyObject* rows = PyList_New(0);
  const int columns = output.Count();
  ISC_STATUS result = 0;
  while (rows && (result = client.isc_dsql_fetch(status, &statement, SQLDA_VERSION1,
                                                 output.Header())) == 0) {
    PyObject* row = PyTuple_New(columns);
    for (int column = 0; row && column < columns; ++column) {
      PyObject* value = ToPython(output.Entry(column));
      if (!value) Py_CLEAR(row);
      if (row) PyTuple_SET_ITEM(row, column, value);
    }
    if (!row || PyList_Append(rows, row) < 0) Py_CLEAR(rows);
    Py_XDECREF(row);
  }
  if (rows && Failed(result)) Py_CLEAR(rows);
  if (Failed(client.isc_dsql_free_statement(status, &statement, DSQL_close))) Py_CLEAR(rows);
  return rows;
}

// The rows of one EXECUTE BLOCK: as many as the largest message allows, at most kMaxBlockRows, and
// a divisor of the row count where one is at least a fifth of that.
size_t BlockRows(size_t rows, size_t sql_length) {
  size_t row_size = 0;
  for (int index = 0; index < input.Count(); ++index) {
    row_size += kEntryRoom + input.Entry(index).length;
  }
  size_t block = row_size ? kMaxMessage / row_size : kMaxMessage;
  block = std::min({block, kMaxMessage / (input.Count() * kDeclarationRoom + 4 + sql_length), rows,
                    kMaxBlockRows});
  if (block >= 2 && block < rows) {
    size_t divisor = block;
    while (rows % divisor != 0) --divisor;
    if (divisor > 1 && block / 5 <= divisor) block = divisor;
  }
  return block;
}

// The EXECUTE BLOCK text for `rows` rows of `sql`, whose markers are question marks.
std::string BlockText(const std::string& sql, size_t rows) {
  std::string declarations;
  std::string body;
  int marker = 0;
  for (size_t row = 0; row < rows; ++row) {
    for (int index = 0; index < input.Count(); ++index, ++marker) {
      const TEntry entry = input.Entry(index);
      std::string type;
      switch (entry.type) {
        case SQL_LONG: type = "INTEGER"; break;
        case SQL_INT64: type = "BIGINT"; break;
        case SQL_DOUBLE: type = "DOUBLE PRECISION"; break;
        case SQL_VARYING:
          type = "VARCHAR(" + std::to_string(entry.length / 4) + ")";
          if (own_sets) type += " CHARACTER SET UTF8";
          break;
        default: type = "TIMESTAMP";
      }
      declarations += (marker ? ",p" : "p") + std::to_string(marker) + " " + type + " = ?";
    }
  }
  marker = 0;
  for (size_t row = 0; row < rows; ++row) {
    for (const char letter : sql) {
      body += letter == '?' ? ":p" + std::to_string(marker++) : std::string(1, letter);
    }
    body += ";";
  }
  return "EXECUTE BLOCK (" + declarations + ") AS BEGIN " + body + " END";
}

PyObject* ExecuteMany(PyObject*, PyObject* arguments) {
  const char* text = nullptr;
  PyObject* rows = nullptr;
  int by_row = 0;
  if (!PyArg_ParseTuple(arguments, "sO!|p", &text, &PyList_Type, &rows, &by_row)) return nullptr;
  const std::string sql = text;
  const size_t count = PyList_GET_SIZE(rows);
  if (!Begun() || !Prepare(statement, sql, input, 8)) return nullptr;
  const int width = input.Count();
  const size_t block = firebird_server && !by_row ? BlockRows(count, sql.size()) : 1;
  long affected = 0;
  if (block < 2) {
    if (!Savepoint()) return nullptr;
    for (size_t row = 0; row < count; ++row) {
      if (!Bind(input, 0, width, PyList_GET_ITEM(rows, row)) ||
          Failed(client.isc_dsql_execute(status, &transaction, &statement, SQLDA_VERSION1,
                                         input.Header())) ||
          !Affected(statement, affected)) {
        return nullptr;
      }
    }
    return Committed() ? PyLong_FromLong(affected) : nullptr;
  }

  if (block < count && !Savepoint()) return nullptr;
  size_t prepared = 0;
  for (size_t done = 0; done < count; done += prepared) {
    const size_t rows_now = std::min(block, count - done);
    if (rows_now != prepared) {
      if (block_statement &&
          Failed(client.isc_dsql_free_statement(status, &block_statement, DSQL_drop))) {
        return nullptr;
      }
      if (Failed(client.isc_dsql_alloc_statement2(status, &database, &block_statement)) ||
          !Prepare(block_statement, BlockText(sql, rows_now), block_input,
                   static_cast<int>(rows_now) * width)) {
        return nullptr;
      }
      prepared = rows_now;
    }
    for (size_t row = 0; row < rows_now; ++row) {
      if (!Bind(block_input, static_cast<int>(row) * width, width,
                PyList_GET_ITEM(rows, done + row))) {
        return nullptr;
      }
    }
    if (Failed(client.isc_dsql_execute(status, &transaction, &block_statement, SQLDA_VERSION1,
                                       block_input.Header())) ||
        !Affected(block_statement, affected)) {
      return nullptr;
    }
  }
  return Committed() ? PyLong_FromLong(affected) : nullptr;
}

PyObject* Close(PyObject*, PyObject*) {
  if (block_statement) client.isc_dsql_free_statement(status, &block_statement, DSQL_drop);
  if (Failed(client.isc_dsql_free_statement(status, &statement, DSQL_drop)) ||
      (transaction != 0 && Failed(client.isc_rollback_transaction(status, &transaction))) ||
      Failed(client.isc_detach_database(status, &database))) {
    return nullptr;
  }
  Py_RETURN_NONE;
}

PyMethodDef methods[] = {
    {"connect", Connect, METH_VARARGS, nullptr},
    {"begin", Begin, METH_NOARGS, nullptr},
    {"query", Query, METH_VARARGS, nullptr},
    {"executemany", ExecuteMany, METH_VARARGS, nullptr},
    {"rollback", Rollback, METH_NOARGS, nullptr},
    {"close", Close, METH_NOARGS, nullptr},
    {nullptr, nullptr, 0, nullptr},
};

PyModuleDef module = {PyModuleDef_HEAD_INIT,
                      "driver_floor",
                      nullptr,
                      -1,
                      methods,
                      nullptr,
                      nullptr,
                      nullptr,
                      nullptr};

}  // namespace

PyMODINIT_FUNC PyInit_driver_floor() {
  PyDateTime_IMPORT;
  return PyDateTimeAPI ? PyModule_Create(&module) : nullptr;
}
