#include "binding/database_test_base.h"

namespace xelvantis {

void PrintTo(const Variant& value, std::ostream* out) {
  if (value.IsEmptyOrNull()) {
    *out << "NULL";
  } else {
    *out << testing::PrintToString(value.AsString().substr(0, 200));
  }
}

namespace test {

std::string LibraryOf(Client client) {
  if (client == Client::kFirebird) return "libfbclient.so.2";
  return BuildDir() / "lib" / (client == Client::kCurrent ? "libgds.so" : "libgds-classic.so");
}

std::string ClientName(const testing::TestParamInfo<Client>& info) {
  constexpr const char* kNames[] = {"Current", "Classic", "Firebird"};
  return kNames[static_cast<int>(info.param)];
}

std::unique_ptr<TGDSConnection> TDatabaseTestBase::NewConnection(Client client) const {
  auto connection = std::make_unique<TGDSConnection>();
  connection->SetProp(prClientLibrary, LibraryOf(client));
  connection->SetProp(prDatabase, database_.Path());
  connection->SetProp(prUsername, "SYSDBA");
  connection->SetProp(prCharset, "UTF8");
  return connection;
}

void TDatabaseTestBase::Connect(Client client) {
  connection_ = NewConnection(client);
  connection_->Connect();
  Transaction().StartTransaction();
}

void TDatabaseTestBase::Reconnect(int prop, const Variant& value) {
  connection_->Disconnect();
  connection_->SetProp(prop, value);
  connection_->Connect();
  Transaction().StartTransaction();
}

std::unique_ptr<TGDSCommand> TDatabaseTestBase::NewCommand(std::string_view sql) {
  auto command = std::make_unique<TGDSCommand>();
  command->SetConnection(connection_.get());
  command->SetTransaction(&Transaction());
  command->SetSQL(sql);
  return command;
}

std::unique_ptr<TGDSRecordSet> TDatabaseTestBase::NewRecordSet(std::string_view sql) {
  auto record_set = std::make_unique<TClosing<TGDSRecordSet>>();
  record_set->SetConnection(connection_.get());
  record_set->SetTransaction(&Transaction());
  record_set->SetSQL(sql);
  return record_set;
}

void TDatabaseTestBase::Define(std::initializer_list<std::string_view> statements) {
  for (const std::string_view sql : statements) {
    Execute(sql);
    Transaction().Commit();
    Transaction().StartTransaction();
  }
}

void TDatabaseTestBase::Bind(TGDSCommand& command, const std::vector<TTypedValue>& params) {
  for (int i = 0; i < static_cast<int>(params.size()); ++i) {
    command.Params[i].SetDataType(params[i].Type);
    command.Params[i].SetValue(params[i].Value);
  }
}

int TDatabaseTestBase::Execute(std::string_view sql, const std::vector<TTypedValue>& params) {
  const auto command = NewCommand(sql);
  Bind(*command, params);
  command->Execute();
  return command->RowCounts().Total();
}

TQueryRows TDatabaseTestBase::Query(std::string_view sql) { return ReadRows(*NewRecordSet(sql)); }

TQueryRows TDatabaseTestBase::ReadRows(TGDSRecordSet& record_set) {
  record_set.Open();
  return record_set.ReadRows();
}

}  // namespace test
}  // namespace xelvantis

// NOLINTBEGIN(bugprone-reserved-identifier)

// Firebird is not built for ThreadSanitizer, which cannot see how it orders its own locks and
// sockets. Only its direct calls to the C library and the engine's lock order are ignored; our
// callbacks are still checked.
extern "C" [[gnu::visibility("default")]] const char* __tsan_default_suppressions() {
  return "called_from_lib:libfbclient.so\ndeadlock:libEngine12.so\ndeadlock:libEngine13.so";
}

// Creating a database makes the engine load ICU, which never frees its tables.
extern "C" [[gnu::visibility("default")]] const char* __lsan_default_suppressions() {
  return "leak:libicuuc.so";
}

// LeakSanitizer guesses the bounds of a loaded library's thread-local storage from its address, and
// crashes when it guesses wrong.
extern "C" [[gnu::visibility("default")]] const char* __asan_default_options() {
  return "intercept_tls_get_addr=0";
}

// NOLINTEND(bugprone-reserved-identifier)
