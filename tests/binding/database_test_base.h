#pragma once

#include <gmock/gmock.h>

#include <memory>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "binding/record_set/gds_record_set.h"
#include "support/firebird.h"
#include "support/raises.h"

namespace xelvantis {

void PrintTo(const Variant& value, std::ostream* out);

namespace test {

// The major version of the Firebird engine and client of this Debian release: 3 or 4.
inline constexpr int kFirebirdMajor = XELVANTIS_FIREBIRD_MAJOR;

// The client libraries through which the tests reach the real engine.
enum class Client {
  kCurrent,   // libgds.so: client 9.0, and a server that is not Firebird.
  kClassic,   // libgds-classic.so: client 6.0, and a Firebird server.
  kFirebird,  // libfbclient itself.
};

std::string LibraryOf(Client client);
std::string ClientName(const testing::TestParamInfo<Client>& info);

// A parameter's data type and value.
struct TTypedValue {
  TDataType Type;
  Variant Value;
};

// A new database, and a connection to it whose internal transaction runs.
class TDatabaseTestBase : public testing::Test {
 protected:
  // Not yet connected. Text travels as UTF-8.
  std::unique_ptr<TGDSConnection> NewConnection(Client client) const;
  void Connect(Client client);
  // Commits, applies the property and connects again.
  void Reconnect(int prop, const Variant& value);
  TGDSTransaction& Transaction() { return connection_->InternalTransaction(); }

  std::unique_ptr<TGDSCommand> NewCommand(std::string_view sql);
  // Not yet open.
  std::unique_ptr<TGDSRecordSet> NewRecordSet(std::string_view sql);

  // Runs and commits each statement.
  void Define(std::initializer_list<std::string_view> statements);
  // Answers the rows affected.
  int Execute(std::string_view sql, const std::vector<TTypedValue>& params = {});
  TQueryRows Query(std::string_view sql);
  Variant QueryValue(std::string_view sql) { return Query(sql).at(0).at(0); }
  // Opens the record set if need be, and reads it from where it stands.
  static TQueryRows ReadRows(TGDSRecordSet& record_set);
  static void Bind(TGDSCommand& command, const std::vector<TTypedValue>& params);

  TFirebirdDatabase database_;
  std::unique_ptr<TGDSConnection> connection_;
};

// The same, connected through each client in turn.
class TEachClientTest : public TDatabaseTestBase, public testing::WithParamInterface<Client> {
 protected:
  void SetUp() override { Connect(GetParam()); }
  bool OnFirebird() const { return GetParam() != Client::kCurrent; }
};

#define FOR_EACH_CLIENT(suite)                                                                  \
  INSTANTIATE_TEST_SUITE_P(                                                                     \
      , suite,                                                                                  \
      testing::Values(test::Client::kCurrent, test::Client::kClassic, test::Client::kFirebird), \
      test::ClientName)

}  // namespace test
}  // namespace xelvantis
