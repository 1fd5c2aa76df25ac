/*
 * Implements a driver that works in memory: statements and transaction calls end up as strings in
 * the connection's log, and query results come from vectors that a test fills in. Commands,
 * transactions and the connection's own calls meet in TFakeConnection::Call, which records first
 * and throws second, so a refused call still shows in the log. A record set finds its connection
 * through its command, reading Columns when it describes its fields and Rows when it fetches. Both
 * must therefore be filled before the set is opened.
 */
#include "access/fake_driver.h"

#include "runtime/text/text.h"
#include "runtime/threads/immortal.h"
#include "typemap/converter_manager.h"

namespace xelvantis::test {
namespace {

class TFakeMapRules : public TCRMapRules {
 public:
  TConverterManager& GetConverterManager() const override { return Immortal<TConverterManager>(); }
};

class TFakeTransaction : public TCRTransaction {
 public:
  void StartTransaction() override { Call("start", /*active=*/true); }
  void Commit() override { Call("commit", /*active=*/false); }
  void Rollback() override { Call("rollback", /*active=*/false); }
  void Savepoint(std::string_view) override { Call("savepoint", /*active=*/true); }
  void RollbackToSavepoint(std::string_view) override {
    Call("rollback to savepoint", /*active=*/true);
  }

 private:
  // Only the first connection logs the call, so the transaction needs at least one. The active
  // flag changes last: a commit that throws leaves it as it was.
  void Call(const std::string& call, bool active) {
    static_cast<TFakeConnection*>(Connections().front())->Call(call);
    active_ = active;
  }
};

}  // namespace

TFakeConnection::~TFakeConnection() {
  FreeInternalObjects();
  --Instances;
}

TCRCommandClass TFakeConnection::GetCommandClass() const { return ClassOf<TFakeCommand>; }
TCRRecordSetClass TFakeConnection::GetRecordSetClass() const {
  return ClassOf<TClosing<TFakeRecordSet>>;
}
TCRMapRulesClass TFakeConnection::GetMapRulesClass() const { return ClassOf<TFakeMapRules>; }
TCRTransactionClass TFakeConnection::GetTransactionClass() const {
  return ClassOf<TFakeTransaction>;
}

void TFakeConnection::Connect(std::string_view connect_string) {
  // Comes before the log entry, so an unreachable server leaves no "connect" in the log.
  if (GetServer() == kUnreachable) throw Exception("No route to the server");
  Call("connect");
  TCRConnection::Connect(connect_string);
  connected_ = true;
}

void TFakeConnection::Disconnect() {
  // Cleared before the call that may throw, so a failed disconnect still leaves the connection
  // marked as disconnected.
  connected_ = false;
  Call("disconnect");
}

bool TFakeConnection::CheckIsValid() {
  ++Checks;
  return IsValid = ServerAnswers;
}

void TFakeConnection::Call(const std::string& call) {
  Log.push_back(call);
  // Every string starts with the empty string, so without the first test an unset FailOn would
  // fail all calls.
  if (!FailOn.empty() && call.starts_with(FailOn)) throw Exception("Failed: " + call);
}

TCRMapRulesClass TFakeCommand::GetMapRulesClass() const { return ClassOf<TFakeMapRules>; }

void TFakeCommand::Execute() {
  static_cast<TFakeConnection*>(GetConnection())
      ->Call(IsBatchCommand ? Format("batch %d from %d", BatchIters, BatchOffset) : FinalSQL());
  state_ = csExecuted;
}

TFakeRecordSet::TFakeRecordSet(TFakeConnection& connection, std::string_view sql)
    : TFakeRecordSet() {
  SetConnection(&connection);
  SetSQL(sql);
}

TFakeConnection& TFakeRecordSet::Server() const {
  return static_cast<TFakeConnection&>(*GetCommand().GetConnection());
}

int TFakeRecordSet::BlockCount() const {
  int count = 0;
  for (const TBlockHeader* block = BlockManager().FirstBlock(); block; block = block->Next) ++count;
  return count;
}

std::vector<int> TFakeRecordSet::ReadRest() {
  std::vector<int> values;
  // Steps before it reads, so the current record is left out; a set just opened stands before its
  // first row.
  for (GetNextRecord(nullptr); !GetEof(); GetNextRecord(nullptr)) {
    values.push_back(
        GetFieldAsVariant(Field(0), CurrentRecord(), /*use_rollback=*/false).AsInteger());
  }
  return values;
}

void TFakeRecordSet::InternalPrepare() {
  TCRRecordSet::InternalPrepare();
  GetCommand().CommandType = ctCursor;
}

void TFakeRecordSet::InternalExecute(bool disable_init_fields) {
  // Must precede the base call, so that a fetch started by the execution begins with row 0.
  next_row_ = 0;
  TCRRecordSet::InternalExecute(disable_init_fields);
}

void TFakeRecordSet::CreateFieldDescs() {
  for (const TFakeColumn& column : Server().Columns) {
    auto& field = static_cast<TCRFieldDesc&>(AddField(column.Name, column.DataType, column.Length));
    field.DBType = column.DataType;
    if (column.Table.empty()) continue;
    // Columns of one table share one entry, made by the first of them. An alias given only by a
    // later column is therefore ignored.
    field.TableInfo = TablesInfo().FindByName(column.Table);
    if (field.TableInfo) continue;
    field.TableInfo = &TablesInfo().Add();
    field.TableInfo->SetTableName(column.Table);
    field.TableInfo->SetTableAlias(column.Alias);
  }
}

// Returns the number of rows written. With 7 rows and blocks of 5, the calls return 5 and 2; with
// exactly 5 rows, the end shows only in a second call, which returns 0.
int TFakeRecordSet::FetchBlock(TBlockHeader* block, bool /*fetch_back*/) {
  for (int count = 0; count < FetchRows(); ++count, ++next_row_) {
    // Tested before the end, so a FailAtRow equal to the number of rows fails too.
    if (next_row_ == Server().FailAtRow) throw Exception("The fetch failed");
    if (next_row_ == std::ssize(Server().Rows)) {
      GetCommand().SetCursorState(csFetched);
      return count;
    }
    uint8_t* record = BlockManager().ItemAt(block, count)->Record();
    InitRecord(record);
    CreateComplexFields(record, /*with_blobs=*/true);
    for (int index = 0; index < Fields().Count(); ++index) {
      PutFieldAsVariant(Field(index), record, Server().Rows[next_row_][index],
                        /*exact_value=*/true);
      // Putting a value can set the field's state bit, which a freshly fetched row must not show.
      SetFieldStateBit(Field(index), record, /*value=*/false);
    }
  }
  return FetchRows();
}

}  // namespace xelvantis::test
