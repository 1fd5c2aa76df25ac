// A client library for the training run of the module's profile-guided build, which must run on
// any machine that builds the module, with no database engine. It answers, in memory and the same
// way each time, what the module asks for the works that train.py runs, as the stand-in over the
// embedded engine answers it, so that the module walks the paths of the benchmark: connecting,
// selecting rows of the table SOURCE by key or all of them, and inserting rows into SINK. Anything
// else fails with a plain error. It is never installed and never a peer of the tests.
//
// SOURCE holds kSourceRows rows made as the benchmark makes them; an insert into SINK is counted
// and forgotten. Built with CLIENT_MAJOR_VERSION 9, it takes version 2 descriptor areas and hides
// the server's version, as the current stand-in does; built with 6, it takes version 1 areas and
// shows a Firebird server, whose inserts the module sends as blocks of many rows.

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <map>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>

#include "binding/client/client_codes.h"
#include "binding/client/client_types.h"

#define EXPORT extern "C" __attribute__((visibility("default")))

namespace {

using namespace xelvantis;

constexpr int64_t kSourceRows = 20'000;
constexpr bool kSecondLayout = CLIENT_MAJOR_VERSION >= 7;
constexpr int16_t kAreaVersion = kSecondLayout ? 2 : 1;
using TEntry = std::conditional_t<kSecondLayout, XSQLVAR_V2, XSQLVAR_V1>;
// What the engine of the classic stand-in's benchmark, Firebird 3.0, tells of its version.
constexpr char kServerVersion[] = "LI-V3.0.11.33637 Firebird 3.0";
constexpr int16_t kDialect = 3;
constexpr int16_t kUtf8 = 4;  // the engine's number for the character set

// A column of a result, or a parameter when its names are left out.
struct TColumn {
  int16_t Type;
  int32_t Length;
  int16_t SubType;
  const char* Name;
  const char* Relation;
  const char* Alias;
  const char* RelationAlias;  // of the FROM clause, which isc_dsql_sql_info tells
};

constexpr int16_t kNullable = kSqlNullable;
constexpr char kCharsets[] = "RDB$CHARACTER_SETS";

const TColumn kSourceColumns[] = {
    {kSqlLong, 4, 0, "ID", "SOURCE", "ID", ""},
    {kSqlInt64 | kNullable, 8, 0, "BIG", "SOURCE", "BIG", ""},
    {kSqlDouble | kNullable, 8, 0, "REAL_", "SOURCE", "REAL_", ""},
    {kSqlVarying | kNullable, 160, kUtf8, "NAME", "SOURCE", "NAME", ""},
    {kSqlTimeStamp | kNullable, 8, 0, "MOMENT", "SOURCE", "MOMENT", ""},
};
const TColumn kKeyParameter[] = {kSourceColumns[0]};

// What the module asks of a new connection: the character sets of the connection and the database.
const TColumn kConnectionColumns[] = {
    {kSqlShort | kNullable, 2, 0, "RDB$CHARACTER_SET_ID", kCharsets, "CONN_CH", "CST"},
    {kSqlShort | kNullable, 2, 0, "RDB$BYTES_PER_CHARACTER", kCharsets, "CONN_CH_LEN", "CST"},
    {kSqlText | kNullable, 124, kUtf8, "RDB$CHARACTER_SET_NAME", "RDB$DATABASE", "DB_CH", "DB"},
    {kSqlShort | kNullable, 2, 0, "RDB$BYTES_PER_CHARACTER", kCharsets, "DB_CH_LEN", "DB_CST"},
    {kSqlShort | kNullable, 2, 0, "RDB$CHARACTER_SET_ID", kCharsets, "DB_CH_ID", "DB_CST"},
};

// What the module asks before its first block of inserts: every character set.
const TColumn kCharsetColumns[] = {
    {kSqlShort | kNullable, 2, 0, "RDB$CHARACTER_SET_ID", kCharsets, "RDB$CHARACTER_SET_ID", ""},
    {kSqlText | kNullable, 124, kUtf8, "RDB$CHARACTER_SET_NAME", kCharsets,
     "RDB$CHARACTER_SET_NAME", ""},
    {kSqlShort | kNullable, 2, 0, "RDB$BYTES_PER_CHARACTER", kCharsets, "RDB$BYTES_PER_CHARACTER",
     ""},
};

struct TCharset {
  int16_t Id;
  const char* Name;
  int16_t BytesPerCharacter;
};

// In the engine's order.
const TCharset kCharsetRows[] = {
    {0, "NONE", 1},       {1, "OCTETS", 1},     {2, "ASCII", 1},      {3, "UNICODE_FSS", 3},
    {4, "UTF8", 4},       {5, "SJIS_0208", 2},  {6, "EUCJ_0208", 2},  {10, "DOS437", 1},
    {11, "DOS850", 1},    {12, "DOS865", 1},    {21, "ISO8859_1", 1}, {22, "ISO8859_2", 1},
    {23, "ISO8859_3", 1}, {34, "ISO8859_4", 1}, {35, "ISO8859_5", 1}, {36, "ISO8859_6", 1},
    {37, "ISO8859_7", 1}, {38, "ISO8859_8", 1}, {39, "ISO8859_9", 1}, {40, "ISO8859_13", 1},
    {45, "DOS852", 1},    {46, "DOS857", 1},    {13, "DOS860", 1},    {47, "DOS861", 1},
    {14, "DOS863", 1},    {50, "CYRL", 1},      {9, "DOS737", 1},     {15, "DOS775", 1},
    {16, "DOS858", 1},    {17, "DOS862", 1},    {18, "DOS864", 1},    {48, "DOS866", 1},
    {49, "DOS869", 1},    {51, "WIN1250", 1},   {52, "WIN1251", 1},   {53, "WIN1252", 1},
    {54, "WIN1253", 1},   {55, "WIN1254", 1},   {19, "NEXT", 1},      {58, "WIN1255", 1},
    {59, "WIN1256", 1},   {60, "WIN1257", 1},   {44, "KSC_5601", 2},  {56, "BIG_5", 2},
    {57, "GB_2312", 2},   {63, "KOI8R", 1},     {64, "KOI8U", 1},     {65, "WIN1258", 1},
    {66, "TIS620", 1},    {67, "GBK", 2},       {68, "CP943C", 2},    {69, "GB18030", 4},
};

enum class TKind { kConnection, kCharsets, kByKey, kAll, kInsert, kBlock };

// A statement that the library knows, by its text or, for the long ones, the start of it.
struct TShape {
  TKind Kind;
  std::string_view Text;
  bool ByStart;
  TStatementType Type;
  std::span<const TColumn> Columns;
  std::span<const TColumn> Parameters;
};

const TShape kShapes[] = {
    {TKind::kConnection,
     "SELECT CST.RDB$CHARACTER_SET_ID CONN_CH,",
     true,
     stmtSelect,
     kConnectionColumns,
     {}},
    {TKind::kCharsets,
     "SELECT RDB$CHARACTER_SET_ID, RDB$CHARACTER_SET_NAME, RDB$BYTES_PER_CHARACTER FROM "
     "RDB$CHARACTER_SETS",
     false,
     stmtSelect,
     kCharsetColumns,
     {}},
    {TKind::kByKey, "select * from SOURCE where ID = ?", false, stmtSelect, kSourceColumns,
     kKeyParameter},
    {TKind::kAll, "select * from SOURCE", false, stmtSelect, kSourceColumns, {}},
    {TKind::kInsert,
     "insert into SINK values (?, ?, ?, ?, ?)",
     false,
     stmtInsert,
     {},
     kSourceColumns},
    // The module declares the block's parameters itself and does not ask them.
    {TKind::kBlock, "EXECUTE BLOCK (", true, stmtExecProcedure, {}, {}},
};

const TShape* ShapeOf(std::string_view text) {
  for (const TShape& shape : kShapes) {
    if (shape.ByStart ? text.starts_with(shape.Text) : text == shape.Text) return &shape;
  }
  return nullptr;
}

struct TStatement {
  const TShape* Shape = nullptr;
  int64_t Inserts = 0;  // that one execution makes
  int64_t Records = 0;  // that the last execution inserted
  bool Open = false;
  int64_t Next = 0;  // the row that the next fetch gives, while the cursor is open
  int64_t End = 0;
};

std::map<TClientHandle, TStatement> statements;
TClientHandle last_handle = 0;
TClientHandle database = 0;
TClientHandle transaction = 0;

ISC_STATUS Fail(ISC_STATUS* status, const char* text) {
  status[0] = kArgGds;
  status[1] = kIscRandom;
  status[2] = kArgString;
  status[3] = reinterpret_cast<ISC_STATUS>(text);
  status[4] = kArgEnd;
  return status[1];
}

ISC_STATUS Succeed(ISC_STATUS* status) {
  status[0] = kArgGds;
  status[1] = 0;
  status[2] = kArgEnd;
  return 0;
}

TStatement* Find(const TClientHandle* handle) {
  const auto found = handle ? statements.find(*handle) : statements.end();
  return found == statements.end() ? nullptr : &found->second;
}

// A value of a row, of the kind that its column's type takes.
struct TValue {
  int64_t Integer = 0;
  double Real = 0;
  std::string Text{};
  ISC_TIMESTAMP Moment{};
};

// The benchmark's row `id`: id, id * 1000003, id / 7, "name number <id>", and 2023-02-25 plus id
// seconds.
TValue SourceValue(int64_t id, size_t column) {
  constexpr ISC_DATE kStartDate = 60'000;  // 2023-02-25
  constexpr int64_t kDaySeconds = 86'400;
  constexpr int64_t kSecond = 10'000;
  switch (column) {
    case 0: return {.Integer = id};
    case 1: return {.Integer = id * 1'000'003};
    case 2: return {.Real = static_cast<double>(id) / 7};
    case 3: return {.Text = "name number " + std::to_string(id)};
    default:
      return {.Moment = {static_cast<ISC_DATE>(kStartDate + id / kDaySeconds),
                         static_cast<ISC_TIME>(id % kDaySeconds * kSecond)}};
  }
}

TValue ValueOf(TKind kind, int64_t row, size_t column) {
  if (kind == TKind::kConnection) {
    return column == 2 ? TValue{.Text = "UTF8"} : TValue{.Integer = kUtf8};
  }
  if (kind == TKind::kCharsets) {
    const TCharset& charset = kCharsetRows[row];
    if (column == 1) return {.Text = charset.Name};
    return {.Integer = column == 0 ? charset.Id : charset.BytesPerCharacter};
  }
  return SourceValue(row, column);
}

template <size_t kCapacity>
void SetName(TSQLVARName<kCapacity>& name, const char* text) {
  name.length = static_cast<int16_t>(std::strlen(text));
  std::memcpy(name.text, text, name.length + 1);
}

// The entries of an area of this library's version, of which `area` must be one.
std::span<TEntry> Entries(XSQLDA* area) {
  auto* first = reinterpret_cast<TEntry*>(reinterpret_cast<char*>(area) + sizeof(XSQLDA));
  return {first, static_cast<size_t>(std::max<int16_t>(std::min(area->sqln, area->sqld), 0))};
}

// The engine tells no precision; a version 1 entry has no room for one.
template <class Entry>
void ClearPrecision(Entry& entry) {
  if constexpr (requires { entry.sqlprecision; }) entry.sqlprecision = 0;
}

void DescribeInto(XSQLDA* area, std::span<const TColumn> columns, bool named) {
  area->sqld = static_cast<int16_t>(columns.size());
  const TColumn* column = columns.data();
  for (TEntry& entry : Entries(area)) {
    entry.sqltype = column->Type;
    entry.sqlscale = 0;
    ClearPrecision(entry);
    entry.sqlsubtype = column->SubType;
    entry.sqllen = static_cast<decltype(entry.sqllen)>(column->Length);
    SetName(entry.sqlname, named ? column->Name : "");
    SetName(entry.relname, named ? column->Relation : "");
    SetName(entry.ownname, named ? "SYSDBA" : "");
    SetName(entry.aliasname, named ? column->Alias : "");
    ++column;
  }
}

template <class Value>
void Put(uint8_t* data, const Value& value) {
  std::memcpy(data, &value, sizeof value);
}

template <class Value>
Value Get(const uint8_t* data) {
  Value value;
  std::memcpy(&value, data, sizeof value);
  return value;
}

// Writes a row into an area that the module described as the engine did. Answers false where an
// entry asks for another type or length.
bool WriteRow(XSQLDA* area, const TStatement& statement, int64_t row) {
  const std::span<const TColumn> columns = statement.Shape->Columns;
  const std::span<TEntry> entries = Entries(area);
  if (area->sqld != static_cast<int16_t>(columns.size()) || entries.size() != columns.size()) {
    return false;
  }
  for (size_t i = 0; i < columns.size(); ++i) {
    const TEntry& entry = entries[i];
    const TColumn& column = columns[i];
    if (entry.sqltype != column.Type || static_cast<int32_t>(entry.sqllen) != column.Length) {
      return false;
    }
    if ((column.Type & kNullable) != 0 && entry.sqlind) {
      *static_cast<int16_t*>(entry.sqlind) = kIndicatorNotNull;
    }
    const TValue value = ValueOf(statement.Shape->Kind, row, i);
    uint8_t* data = entry.sqldata;
    switch (column.Type & ~kNullable) {
      case kSqlShort: Put(data, static_cast<int16_t>(value.Integer)); break;
      case kSqlLong: Put(data, static_cast<int32_t>(value.Integer)); break;
      case kSqlInt64: Put(data, value.Integer); break;
      case kSqlDouble: Put(data, value.Real); break;
      case kSqlTimeStamp: Put(data, value.Moment); break;
      case kSqlVarying:
        Put(data, static_cast<uint16_t>(value.Text.size()));
        std::copy(value.Text.begin(), value.Text.end(), data + sizeof(uint16_t));
        break;
      default:  // text, padded with blanks as the engine pads it
        std::memset(data, ' ', column.Length);
        std::copy(value.Text.begin(), value.Text.end(), data);
    }
  }
  return true;
}

// The key that the module binds to a select by key, or -1 where it is null or of another type.
int64_t KeyOf(XSQLDA* area) {
  const TEntry& entry = Entries(area)[0];
  const bool null = (entry.sqltype & kNullable) != 0 && entry.sqlind &&
                    *static_cast<const int16_t*>(entry.sqlind) == kIndicatorNull;
  if (null || entry.sqlscale != 0) return -1;
  switch (entry.sqltype & ~kNullable) {
    case kSqlLong: return Get<int32_t>(entry.sqldata);
    case kSqlInt64: return Get<int64_t>(entry.sqldata);
    default: return -1;
  }
}

// Whether `area` is absent, or of this library's version with every entry allocated.
bool IsUsable(const XSQLDA* area) {
  return !area || (area->version == kAreaVersion && area->sqln >= area->sqld);
}

// An information reply: items with a two-byte length, numbers in four bytes, low byte first.
class TReply {
 public:
  void Add(uint8_t item, std::string_view value) {
    bytes_ += static_cast<char>(item);
    AddLength(value.size());
    bytes_ += value;
  }
  void AddNumber(uint8_t item, uint32_t number) {
    std::string bytes;
    for (int i = 0; i < 4; ++i) bytes += static_cast<char>(number >> (8 * i));
    Add(item, bytes);
  }
  void AddItem(uint8_t item) { bytes_ += static_cast<char>(item); }
  std::string_view Bytes() const { return bytes_; }

  // Ends the reply and copies it into `reply`, or marks it truncated where it does not fit.
  void CopyTo(uint8_t* reply, int16_t size) {
    AddItem(kInfoEnd);
    if (bytes_.size() > static_cast<size_t>(std::max<int16_t>(size, 0))) {
      if (size > 0) reply[0] = kInfoTruncated;
      return;
    }
    std::memcpy(reply, bytes_.data(), bytes_.size());
  }

 private:
  void AddLength(size_t length) {
    bytes_ += static_cast<char>(length & 0xFF);
    bytes_ += static_cast<char>(length >> 8);
  }

  std::string bytes_;
};

// Adds the describe items that follow kInfoSqlSelect in `items`, which end at
// kInfoSqlDescribeEnd, for each column; answers false for an item that it does not know.
bool AddDescription(TReply& reply, std::span<const TColumn> columns,
                    std::span<const uint8_t> items) {
  reply.AddItem(kInfoSqlSelect);
  reply.AddNumber(kInfoSqlDescribeVars, static_cast<uint32_t>(columns.size()));
  for (size_t i = 0; i < columns.size(); ++i) {
    for (const uint8_t item : items) {
      if (item == kInfoSqlSqldaSeq) {
        reply.AddNumber(item, static_cast<uint32_t>(i + 1));
      } else if (item == kInfoSqlRelationAlias) {
        reply.Add(item, columns[i].RelationAlias);
      } else if (item == kInfoSqlDescribeEnd) {
        reply.AddItem(item);
      } else if (item != kInfoSqlDescribeVars) {
        return false;
      }
    }
  }
  return true;
}

}  // namespace

EXPORT void isc_get_client_version(char* buffer) {
  constexpr size_t kBufferSize = 64;
  std::snprintf(buffer, kBufferSize, "LI-V%d.0.0.1 Xelvantis", CLIENT_MAJOR_VERSION);
}

EXPORT int isc_get_client_major_version() { return CLIENT_MAJOR_VERSION; }

EXPORT int isc_get_client_minor_version() { return 0; }

EXPORT ISC_STATUS isc_attach_database(ISC_STATUS* status, int16_t, const char*,
                                      TClientHandle* handle, int16_t, const uint8_t*) {
  if (database != 0) return Fail(status, "the training client takes one connection at a time");
  *handle = database = 1;
  return Succeed(status);
}

EXPORT ISC_STATUS isc_detach_database(ISC_STATUS* status, TClientHandle* handle) {
  if (*handle != database || database == 0) return Fail(status, "no such connection");
  statements.clear();
  *handle = database = transaction = 0;
  return Succeed(status);
}

EXPORT ISC_STATUS isc_database_info(ISC_STATUS* status, TClientHandle*, int16_t count,
                                    const uint8_t* items, int16_t size, uint8_t* buffer) {
  TReply reply;
  for (const uint8_t item : std::span(items, std::max<int16_t>(count, 0))) {
    if (item == kInfoDbSqlDialect) {
      reply.Add(item, std::string(1, static_cast<char>(kDialect)));
    } else if (item == kInfoFirebirdVersion) {
      // The current stand-in passes over the item, which a server of the vendor does not know.
      if constexpr (kSecondLayout) continue;
      // A count of texts, then each with a one-byte length.
      const std::string_view version = kServerVersion;
      std::string value = {1, static_cast<char>(version.size())};
      reply.Add(item, value.append(version));
    } else if (item != kInfoEnd) {
      return Fail(status, "the training client does not know that database information item");
    }
  }
  reply.CopyTo(buffer, size);
  return Succeed(status);
}

EXPORT ISC_STATUS isc_start_multiple(ISC_STATUS* status, TClientHandle* handle, int16_t count,
                                     const ISC_TEB* databases) {
  if (count != 1 || *databases[0].database != database || database == 0 || transaction != 0) {
    return Fail(status, "the training client runs one transaction on its one connection");
  }
  *handle = transaction = ++last_handle;
  return Succeed(status);
}

namespace {

ISC_STATUS EndTransaction(ISC_STATUS* status, TClientHandle* handle) {
  if (*handle != transaction || transaction == 0) return Fail(status, "no such transaction");
  for (auto& [_, statement] : statements) statement.Open = false;
  *handle = transaction = 0;
  return Succeed(status);
}

}  // namespace

EXPORT ISC_STATUS isc_commit_transaction(ISC_STATUS* status, TClientHandle* handle) {
  return EndTransaction(status, handle);
}

EXPORT ISC_STATUS isc_rollback_transaction(ISC_STATUS* status, TClientHandle* handle) {
  return EndTransaction(status, handle);
}

EXPORT ISC_STATUS isc_dsql_alloc_statement2(ISC_STATUS* status, TClientHandle* connection,
                                            TClientHandle* handle) {
  if (*connection != database || database == 0) return Fail(status, "no such connection");
  *handle = ++last_handle;
  statements[*handle] = {};
  return Succeed(status);
}

namespace {

enum class TDescribed { kColumns, kParameters };

// Describes the columns of the result, or the parameters, of a prepared statement.
ISC_STATUS Describe(ISC_STATUS* status, const TClientHandle* handle, XSQLDA* area,
                    TDescribed described) {
  const TStatement* statement = Find(handle);
  if (!statement || !statement->Shape || !area || area->version != kAreaVersion) {
    return Fail(status, "the training client cannot describe that");
  }
  const TShape& shape = *statement->Shape;
  const bool columns = described == TDescribed::kColumns;
  DescribeInto(area, columns ? shape.Columns : shape.Parameters, columns);
  return Succeed(status);
}

}  // namespace

EXPORT ISC_STATUS isc_dsql_describe(ISC_STATUS* status, TClientHandle* handle, uint16_t,
                                    XSQLDA* area) {
  return Describe(status, handle, area, TDescribed::kColumns);
}

EXPORT ISC_STATUS isc_dsql_describe_bind(ISC_STATUS* status, TClientHandle* handle, uint16_t,
                                         XSQLDA* area) {
  return Describe(status, handle, area, TDescribed::kParameters);
}

EXPORT ISC_STATUS isc_dsql_prepare(ISC_STATUS* status, TClientHandle* transaction_handle,
                                   TClientHandle* handle, uint16_t length, const char* text,
                                   uint16_t dialect, XSQLDA* area) {
  TStatement* statement = Find(handle);
  const std::string_view sql(text, length != 0 ? length : std::strlen(text));
  const TShape* shape = ShapeOf(sql);
  if (!statement || *transaction_handle != transaction || transaction == 0 || dialect != kDialect ||
      !IsUsable(area)) {
    return Fail(status, "the training client cannot prepare a statement there");
  }
  if (!shape) return Fail(status, "the training client does not know that statement");
  *statement = {.Shape = shape, .Inserts = shape->Kind == TKind::kInsert ? 1 : 0};
  if (shape->Kind == TKind::kBlock) {
    // A block inserts a row for each insert that it holds.
    constexpr std::string_view kInsert = "insert into SINK";
    for (size_t at = sql.find(kInsert); at != sql.npos; at = sql.find(kInsert, at + 1)) {
      ++statement->Inserts;
    }
  }
  return area ? Describe(status, handle, area, TDescribed::kColumns) : Succeed(status);
}

EXPORT ISC_STATUS isc_dsql_execute2(ISC_STATUS* status, TClientHandle* transaction_handle,
                                    TClientHandle* handle, uint16_t, XSQLDA* in, XSQLDA* out) {
  TStatement* statement = Find(handle);
  if (!statement || !statement->Shape || *transaction_handle != transaction || transaction == 0 ||
      !IsUsable(in) || (out && out->sqld != 0)) {
    return Fail(status, "the training client cannot execute that");
  }
  const TKind kind = statement->Shape->Kind;
  const size_t parameters =
      kind == TKind::kBlock ? 5 * statement->Inserts : statement->Shape->Parameters.size();
  if ((in ? static_cast<size_t>(in->sqld) : 0) != parameters) {
    return Fail(status, "the training client got other parameters than the statement takes");
  }
  statement->Records = statement->Inserts;
  if (statement->Shape->Type == stmtSelect) {
    statement->Open = true;
    statement->Next = 0;
    statement->End = kind == TKind::kConnection ? 1
                     : kind == TKind::kCharsets ? static_cast<int64_t>(std::size(kCharsetRows))
                                                : kSourceRows;
    if (kind == TKind::kByKey) {
      const int64_t key = KeyOf(in);
      const bool found = key >= 0 && key < kSourceRows;
      statement->Next = found ? key : 0;
      statement->End = found ? key + 1 : 0;
    }
  }
  return Succeed(status);
}

EXPORT ISC_STATUS isc_dsql_execute(ISC_STATUS* status, TClientHandle* transaction_handle,
                                   TClientHandle* handle, uint16_t dialect, XSQLDA* in) {
  return isc_dsql_execute2(status, transaction_handle, handle, dialect, in, nullptr);
}

EXPORT ISC_STATUS isc_dsql_execute_immediate(ISC_STATUS* status, TClientHandle*,
                                             TClientHandle* transaction_handle, uint16_t length,
                                             const char* text, uint16_t, XSQLDA*) {
  // The module marks a savepoint before it inserts many rows; rows are forgotten anyway.
  const std::string_view sql(text, length != 0 ? length : std::strlen(text));
  if (*transaction_handle != transaction || transaction == 0 || !sql.starts_with("SAVEPOINT ")) {
    return Fail(status, "the training client does not know that statement");
  }
  return Succeed(status);
}

EXPORT ISC_STATUS isc_dsql_fetch(ISC_STATUS* status, TClientHandle* handle, uint16_t,
                                 XSQLDA* area) {
  TStatement* statement = Find(handle);
  if (!statement || !statement->Open || !area || area->version != kAreaVersion) {
    return Fail(status, "the training client has no open cursor there");
  }
  if (statement->Next == statement->End) {
    Succeed(status);
    return kFetchEndOfData;
  }
  if (!WriteRow(area, *statement, statement->Next)) {
    return Fail(status, "the training client cannot give a row in that form");
  }
  ++statement->Next;
  return Succeed(status);
}

EXPORT ISC_STATUS isc_dsql_free_statement(ISC_STATUS* status, TClientHandle* handle,
                                          uint16_t option) {
  TStatement* statement = Find(handle);
  if (!statement || (option != kDsqlClose && option != kDsqlDrop)) {
    return Fail(status, "the training client cannot free that");
  }
  statement->Open = false;
  if (option == kDsqlDrop) {
    statements.erase(*handle);
    *handle = 0;
  }
  return Succeed(status);
}

EXPORT ISC_STATUS isc_dsql_sql_info(ISC_STATUS* status, TClientHandle* handle, int16_t count,
                                    const uint8_t* items, int16_t size, uint8_t* buffer) {
  const TStatement* statement = Find(handle);
  if (!statement || !statement->Shape) return Fail(status, "no such statement");
  const std::span<const uint8_t> asked(items, std::max<int16_t>(count, 0));
  TReply reply;
  for (size_t i = 0; i < asked.size(); ++i) {
    switch (asked[i]) {
      case kInfoSqlStatementType: reply.AddNumber(asked[i], statement->Shape->Type); break;
      case kInfoSqlSelect:
        if (!AddDescription(reply, statement->Shape->Columns, asked.subspan(i + 1))) {
          return Fail(status, "the training client does not know that describe item");
        }
        i = asked.size();
        break;
      case kInfoSqlRecords: {
        TReply counts;  // in the engine's order
        for (const uint8_t item :
             {kInfoReqUpdateCount, kInfoReqDeleteCount, kInfoReqSelectCount, kInfoReqInsertCount}) {
          const int64_t records = item == kInfoReqInsertCount ? statement->Records : 0;
          counts.AddNumber(item, static_cast<uint32_t>(records));
        }
        counts.AddItem(kInfoEnd);
        reply.Add(asked[i], counts.Bytes());
        break;
      }
      default: return Fail(status, "the training client does not know that statement item");
    }
  }
  reply.CopyTo(buffer, size);
  return Succeed(status);
}

// The failures: each carries its text.

EXPORT ISC_LONG isc_sqlcode(const ISC_STATUS*) { return -901; }

EXPORT void isc_sql_interprete(int16_t, char* buffer, int16_t size) {
  std::snprintf(buffer, static_cast<size_t>(std::max<int16_t>(size, 1)), "%s",
                "Unsuccessful execution");
}

EXPORT ISC_LONG isc_interprete(char* buffer, const ISC_STATUS** vector) {
  const ISC_STATUS* at = *vector;
  if (at[0] != kArgGds || at[1] == 0) return 0;
  const char* text = at[2] == kArgString ? reinterpret_cast<const char*>(at[3]) : "failure";
  std::strcpy(buffer, text);
  *vector = at + (at[2] == kArgString ? 4 : 2);
  return static_cast<ISC_LONG>(std::strlen(text));
}

EXPORT void fb_sqlstate(char* buffer, const ISC_STATUS*) { std::strcpy(buffer, "HY000"); }
