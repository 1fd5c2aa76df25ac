#include "access/connection/connection.h"

#include <set>

#include "access/fake_driver.h"
#include "runtime/text/text.h"
#include "support/raises.h"

namespace xelvantis::test {
namespace {

using ::testing::ElementsAre;

// Codes are given as numbers: they are what connection strings and other layers rely on.
struct TPropTable {
  std::vector<std::pair<int, Variant>> defaults;  // Readable; other codes are refused.
  std::vector<std::pair<int, Variant>> stored;    // Read back as written.
  std::vector<int> also_writable;
};

template <class T>
void CheckProps(T& object, const std::string& class_name, const TPropTable& table) {
  std::set<int> readable;
  std::set<int> writable(table.also_writable.begin(), table.also_writable.end());
  for (const auto& [code, value] : table.defaults) {
    EXPECT_TRUE(object.GetProp(code) == value) << code;
    readable.insert(code);
  }
  for (const auto& [code, value] : table.stored) {
    EXPECT_FALSE(object.GetProp(code) == value) << code << " shares its storage or default";
    object.SetProp(code, value);
    EXPECT_TRUE(object.GetProp(code) == value) << code;
    readable.insert(code);
    writable.insert(code);
  }
  for (int code = 0; code <= 110; ++code) {
    const std::string tail = "Prop.\r\nInvalid Prop: " + std::to_string(code);
    if (!readable.contains(code)) {
      EXPECT_RAISES(object.GetProp(code), Exception, class_name + ".Get" + tail);
    }
    if (writable.contains(code)) {
      EXPECT_NO_THROW(object.SetProp(code, code == prIndexFieldNames ? Variant("") : 1)) << code;
    } else {
      EXPECT_RAISES(object.SetProp(code, 1), Exception, class_name + ".Set" + tail);
    }
  }
}

TEST(Properties, OfAConnection) {
  TPropTable table{
      .defaults = {{4, 0}, {26, 0}, {35, 0}, {47, true}, {62, true}, {101, 0}},
      .stored =
          {{22, 2}, {47, false}, {55, 1}, {58, 8080}, {61, 2}, {62, false}, {76, 22}, {101, 1}},
      .also_writable = {4, 16, 19, 24, 25, 27, 28, 34}};
  for (int code : {5, 50, 56, 63, 64, 69, 70, 71, 72, 74}) table.stored.emplace_back(code, true);
  for (int code :
       {1, 2, 3, 51, 52, 53, 54, 57, 59, 60, 65, 66, 67, 68, 73, 75, 77, 78, 79, 80, 81, 82}) {
    table.stored.emplace_back(code, "text");
  }
  TFakeConnection connection;
  CheckProps(connection, "TCRConnection", table);
}

TEST(Properties, OfACommand) {
  TFakeCommand command;
  CheckProps(
      command, "TCRCommand",
      {.defaults = {{29, true}, {32, false}, {40, false}, {49, 2}, {91, 0}, {92, 0}, {95, false}},
       .stored = {{7, false}, {20, true}, {21, true}, {31, true}},
       .also_writable = {5, 27, 28, 29, 49, 91, 92, 95, 96, 97}});
}

TEST(Properties, OfARecordSet) {
  TClosing<TFakeRecordSet> record_set;
  TPropTable table{.defaults = {},
                   .stored = {{39, 2}, {86, "A;B"}},
                   .also_writable = {10, 11, 14, 15, 33, 41, 42, 87, 89, 90, 17}};
  for (int code : {12, 30, 37, 38, 84, 85, 94}) table.stored.emplace_back(code, true);
  CheckProps(record_set, "TCRRecordSet", table);
}

// Reading everything into a forward-only set would keep only the last block.
TEST(Properties, OfARecordSetNeverFetchAllForwardOnlyOrWhileLocked) {
  const struct {
    std::vector<std::pair<int, bool>> steps;
    bool fetch_all;
  } cases[] = {
      {{{12, true}, {10, true}}, false},
      {{{10, true}, {12, true}}, false},
      {{{10, true}, {10, false}, {12, true}}, true},
      {{{33, true}, {12, true}}, false},
      {{{12, true}, {33, true}, {12, false}}, true},
  };
  for (size_t index = 0; index < std::size(cases); ++index) {
    TClosing<TFakeRecordSet> record_set;
    for (const auto& [code, value] : cases[index].steps) record_set.SetProp(code, value);
    EXPECT_EQ(record_set.GetProp(12).AsBoolean(), cases[index].fetch_all) << "case " << index;
  }
}

TEST(Properties, OfATransaction) {
  TCRTransaction transaction;
  CheckProps(transaction, "TCRTransaction",
             {.defaults = {}, .stored = {{22, 4}, {23, true}}, .also_writable = {}});
}

TEST(Transaction, ListsEachConnectionOnceAndRefusesWhatTheDriverLacks) {
  TFakeConnection connection;
  TCRTransaction transaction;
  EXPECT_TRUE(transaction.AddConnection(&connection));
  EXPECT_FALSE(transaction.AddConnection(&connection));
  EXPECT_TRUE(transaction.RemoveConnection(&connection));
  EXPECT_FALSE(transaction.RemoveConnection(&connection));
  EXPECT_RAISES(transaction.CheckActive(), Exception, "on inactive transaction");
  using T = TCRTransaction;
  for (const auto step : {&T::StartTransaction, &T::Commit, &T::Rollback}) {
    EXPECT_RAISES((transaction.*step)(), Exception, "procedure must be overriden");
  }
  for (const auto step : {&T::CommitRetaining, &T::RollbackRetaining}) {
    EXPECT_RAISES((transaction.*step)(), Exception, "Operation is not supported");
  }
  for (const auto step : {&T::Savepoint, &T::ReleaseSavepoint, &T::RollbackToSavepoint}) {
    EXPECT_RAISES((transaction.*step)("A"), Exception, "Operation is not supported");
  }

  transaction.AssignConnect(connection.GetInternalTransaction());
  EXPECT_TRUE(transaction.NativeTransaction());
  connection.GetInternalTransaction().StartTransaction();
  transaction.AssignConnect(connection.GetInternalTransaction());
  EXPECT_FALSE(transaction.NativeTransaction());
  EXPECT_RAISES(transaction.CheckInactive(), Exception, "on active transaction");
  transaction.Reset();
  EXPECT_FALSE(transaction.GetActive());
}

TEST(Connection, TakesAnothersSettingsButNotItsState) {
  const std::pair<int, Variant> settings[] = {
      {prServer, "s"},  {prUsername, "u"},   {prPassword, "p"},
      {prTimeKind, 1},  {prOption47, false}, {prUseSSL, true},
      {prHttpUrl, "h"}, {prProxyPort, 3128}, {prSSHPath, "/"}};
  TFakeConnection source;
  for (const auto& [prop, value] : settings) source.SetProp(prop, value);
  source.SetConnected(true);
  TFakeConnection copy;
  copy.Assign(source);
  for (const auto& [prop, value] : settings) EXPECT_TRUE(copy.GetProp(prop) == value) << prop;
  EXPECT_FALSE(copy.GetConnected());
  source.SetConnected(false);
  EXPECT_THAT(source.Log, ElementsAre("connect", "disconnect"));
}

TEST(Connection, RefusesWhatItsDriverLacks) {
  TFakeConnection connection;
  EXPECT_RAISES(connection.CreateDBObject(dtArray, nullptr), Exception, "not supported");
  EXPECT_RAISES(connection.GetLoaderClass(), Exception, "GetLoaderClass function must be");
  EXPECT_RAISES(connection.GetMetaDataClass(), Exception, "GetMetaDataClass function must be");
  EXPECT_RAISES(TFakeCommand().TCRCommand::GetParserClass(), Exception, "GetParserClass function");
  EXPECT_EQ(TParamDesc::GetMaxStringSize(connection), 0);
}

TEST(Connection, ReusesItsInternalCommandEvenAfterAFailure) {
  TFakeConnection connection;
  auto first = connection.GetInternalCommand();
  auto second = connection.GetInternalCommand();
  const TCRCommand* kept = first.get();
  connection.ReleaseCommand(std::move(first));
  connection.ReleaseCommand(std::move(second));
  connection.ReleaseCommand(nullptr);

  connection.FailOn = "DROP";
  EXPECT_RAISES(connection.ExecSQL("DROP TABLE T"), Exception, "Failed");
  const auto again = connection.GetInternalCommand();
  EXPECT_EQ(again.get(), kept);
  EXPECT_EQ(again->SQL(), "DROP TABLE T");
}

TEST(Connection, OpensItsInternalRecordSetOnlyForRows) {
  TFakeConnection connection;
  connection.Columns = {{"N"}};
  EXPECT_EQ(connection.OpenInternalRecordSet("SELECT 1"), nullptr);
  connection.Rows.assign(30, {7});
  const auto record_set = connection.OpenInternalRecordSet("SELECT 2");
  ASSERT_NE(record_set, nullptr);
  EXPECT_EQ(record_set->GetRecordCount(), 30);
  EXPECT_TRUE(record_set->GetProp(prFetchAll).AsBoolean());
  EXPECT_TRUE(record_set->LongCharsAsStrings);
  EXPECT_FALSE(record_set->InlineStrings);
}

TEST(Connection, GivesItsSortTypeToTheLocalSortsOfItsRecordSets) {
  TFakeConnection connection;
  connection.Columns = {{"S", dtString, 5}};
  connection.Rows = {{"a"}, {"B"}, {"c"}};
  for (const auto& [sort_type, order] :
       {std::pair{stBinary, "B a c"}, {stCaseInsensitive, "a B c"}}) {
    connection.SetProp(prDefaultSortType, int64_t{sort_type});
    TClosing<TFakeRecordSet> rows(connection);
    rows.Open();
    rows.SetProp(prIndexFieldNames, "S");
    std::vector<std::string> values;
    for (rows.SetToBegin(), rows.GetNextRecord(nullptr); !rows.GetEof();
         rows.GetNextRecord(nullptr)) {
      values.push_back(
          rows.GetFieldAsVariant(rows.Field(0), rows.CurrentRecord(), /*use_rollback=*/false)
              .AsString());
    }
    EXPECT_EQ(Join(values, " "), order) << int{sort_type};
  }
}

TEST(Connection, AsksItsHandlerBeforeEachReconnection) {
  TFakeConnection connection;
  bool fail = true;
  connection.DoError(Exception("lost"), fail);
  EXPECT_TRUE(fail);

  connection.FailOn = "connect";
  connection.OnReconnectError = [&] { connection.Log.emplace_back("gave up"); };
  connection.OnReconnectSuccess = [&] { connection.Log.emplace_back("back"); };
  connection.OnError = [&](const Exception& error, bool& inner_fail, bool& reconnect,
                           bool& reexecute, int attempt, TConnLostCause& cause) {
    connection.DoError(error, inner_fail);  // Must not come here again.
    reconnect = attempt < 2;
    reexecute = true;
    cause = clOpen;
  };
  connection.DoError(Exception("lost"), fail);
  EXPECT_THAT(connection.Log, ElementsAre("disconnect", "connect", "connect", "gave up"));
  EXPECT_FALSE(connection.GetConnected());

  connection.Log.clear();
  connection.FailOn = "disconnect";
  EXPECT_THAT([&] { connection.DoError(Exception("lost"), fail); },
              ::testing::Throws<EFailOver>(::testing::Field(&EFailOver::Cause, clOpen)));
  EXPECT_THAT(connection.Log, ElementsAre("disconnect", "connect", "back"));
  EXPECT_FALSE(connection.InProcessError());
}

}  // namespace
}  // namespace xelvantis::test
