// Every client call that the binding makes on its main road, failed in turn beneath it by the
// stand-in's fault switch, against the real engine.

#include <dlfcn.h>

#include <array>
#include <cstring>
#include <span>

#include <functional>
#include <map>
#include <optional>
#include <set>
#include <thread>
#include <vector>

#include "binding/array/array_text.h"
#include "binding/array/xvc_array.h"
#include "binding/client/client_codes.h"
#include "binding/database_test_base.h"
#include "binding/services/gds_alerter.h"
#include "binding/values/xvc_blob.h"
#include "runtime/text/text.h"
#include "support/wait.h"

namespace xelvantis {
namespace {

using test::Client;
using test::TTypedValue;

constexpr int32_t kInjectedCode = kIscRandom;
constexpr char kInjectedText[] = "injected failure";
constexpr int kFaultOnwards = 1;
constexpr int kFaultLost = 2;

// The control interface of the stand-in that a client names.
class TFaultSwitch {
 public:
  explicit TFaultSwitch(Client client)
      : library_(dlopen(test::LibraryOf(client).c_str(), RTLD_LAZY | RTLD_NOLOAD)) {
    if (!library_) throw std::runtime_error("the stand-in is not loaded");
    set_ = Resolve<int(const char*, long, int, const ISC_STATUS*)>("standin_fault_set");
    reset_ = Resolve<void()>("standin_fault_reset");
    calls_ = Resolve<long(const char*)>("standin_fault_calls");
    fired_ = Resolve<size_t(char*, size_t)>("standin_fault_fired");
    Reset();
  }
  TFaultSwitch(const TFaultSwitch&) = delete;
  TFaultSwitch& operator=(const TFaultSwitch&) = delete;
  ~TFaultSwitch() {
    Reset();
    dlclose(library_);
  }

  // Fails the `call`th call of `function` from now on with the injected failure.
  void Fail(const char* function, long call, int mode = 0, const char* text = kInjectedText) {
    const ISC_STATUS status[] = {kArgGds, kInjectedCode, kArgString,
                                 reinterpret_cast<ISC_STATUS>(text), kArgEnd};
    ASSERT_EQ(set_(function, call, mode, status), 0);
  }
  // Answers what the switch answers to `status`.
  int Set(const char* function, const std::vector<ISC_STATUS>& status) {
    return set_(function, 1, 0, status.data());
  }
  void Reset() { reset_(); }
  long Calls(const char* function = "*") const { return calls_(function); }
  // The function that the last failure fell on.
  std::string Fired() const {
    std::string name(fired_(nullptr, 0), '\0');
    fired_(name.data(), name.size() + 1);
    return name;
  }
  // Copies that name into `buffer`, cut to fit, and answers its whole length.
  size_t FiredInto(std::span<char> buffer) const { return fired_(buffer.data(), buffer.size()); }

 private:
  template <class Function>
  Function* Resolve(const char* name) {
    void* symbol = dlsym(library_, name);
    if (!symbol) throw std::runtime_error(name);
    return reinterpret_cast<Function*>(symbol);
  }

  void* library_;
  int (*set_)(const char*, long, int, const ISC_STATUS*) = nullptr;
  void (*reset_)() = nullptr;
  long (*calls_)(const char*) = nullptr;
  size_t (*fired_)(char*, size_t) = nullptr;
};

void ExpectInjected(const EXVCError& error, const char* text = kInjectedText) {
  EXPECT_EQ(error.IscErrorCode(), kInjectedCode);
  EXPECT_THAT(error.Message(), testing::HasSubstr(text));
}

constexpr int kStoredRows = 60;     // 1000 and on: what every select reads, in blocks of 25
constexpr int kBlockRows = 300;     // an EXECUTE BLOCK batch of two blocks, on Firebird
const TBytes kContent(300'000, 7);  // a BLOB of five segments

// One connection's work, and what it should have left behind.
struct TWork {
  std::unique_ptr<TGDSConnection> Connection;
  std::set<int> Committed;  // rows that returned commits wrote
  std::set<int> Pending;    // rows that returned statements wrote in the running transaction
  // The rows of the statement under way. Failing after the server ran it, a call leaves them.
  std::set<int> InFlight;

  TGDSTransaction& Transaction() const { return Connection->InternalTransaction(); }
  void Commit(bool retaining) {
    retaining ? Transaction().CommitRetaining() : Transaction().Commit();
    Committed.merge(Pending);
    Pending.clear();
  }
  void Rollback(bool retaining) {
    retaining ? Transaction().RollbackRetaining() : Transaction().Rollback();
    Pending.clear();
  }
};

class Faults : public test::TDatabaseTestBase, public testing::WithParamInterface<Client> {
 protected:
  using TScenario = std::function<void(TWork&)>;

  void SetUp() override {
    Connect(GetParam());
    Define({"CREATE TABLE T (N INTEGER PRIMARY KEY, B BLOB, A INTEGER[3])"});
    for (int i = 0; i < kStoredRows; ++i)
      Execute(Format("INSERT INTO T (N) VALUES (%d)", 1000 + i));
    Transaction().Commit();
    Transaction().StartTransaction();
    switch_.emplace(GetParam());
  }

  void TearDown() override { switch_.reset(); }

  // The name of a function of the array interface, as this client exports it.
  const char* ArrayFunction(const char* name) const {
    static const std::map<std::string, std::string> second = {
        {"isc_array_get_slice", "isc_array_get_slice2"},
        {"isc_array_put_slice", "isc_array_put_slice2"}};
    return GetParam() == Client::kCurrent ? second.at(name).c_str() : name;
  }

  static void Insert(TWork& work, int n) {
    Writing(work, {n}, [&] { RunOn(work, "INSERT INTO T (N) VALUES (?)", {{dtInt32, n}}); });
  }

  // Runs `statement`, which writes `rows`.
  static void Writing(TWork& work, std::set<int> rows, const std::function<void()>& statement) {
    work.InFlight = rows;
    statement();
    work.Pending.merge(rows);
    work.InFlight.clear();
  }

  static void RunOn(TWork& work, std::string_view sql, const std::vector<TTypedValue>& params) {
    TGDSCommand command;
    command.SetConnection(work.Connection.get());
    command.SetTransaction(&work.Transaction());
    command.SetSQL(sql);
    Bind(command, params);
    command.Execute();
  }

  static TQueryRows QueryOn(TGDSConnection& connection, std::string_view sql, int fetch_rows = 25) {
    TClosing<TGDSRecordSet> rows;
    rows.SetConnection(&connection);
    rows.SetTransaction(&connection.InternalTransaction());
    rows.SetProp(prFetchRows, fetch_rows);
    rows.SetSQL(sql);
    TQueryRows result = ReadRows(rows);
    rows.Close();
    rows.Command().Unprepare();
    return result;
  }

  // The rows below 1000 that `work`'s transaction sees.
  static std::set<int> Written(TGDSConnection& connection) {
    std::set<int> written;
    for (const auto& row : QueryOn(connection, "SELECT N FROM T WHERE N < 1000")) {
      written.insert(static_cast<int>(row[0].AsInteger()));
    }
    return written;
  }

  // Runs `scenario` once to count its client calls, and then once with each of them failing:
  // refused, and then as a lost connection from there on. Each run either raises that failure,
  // or returns with every result right, which only the failure of a function in `absorbed` may
  // allow. A lost connection then closes without a word or with its loss. The rows are as the
  // calls that returned left them, and the connection works or is closed.
  void Sweep(const TScenario& scenario, std::set<std::string> absorbed = {}) {
    // A statement's clean-up, where nobody is left to tell.
    absorbed.insert("isc_dsql_free_statement");
    const long calls = RunCase(scenario, 0, 0, absorbed);
    ASSERT_GT(calls, 0);
    RecordProperty("calls", static_cast<int>(calls));
    for (const int mode : {0, kFaultLost}) {
      for (long call = 1; call <= calls; ++call) RunCase(scenario, call, mode, absorbed);
    }
  }

  // Answers the calls that the scenario made.
  long RunCase(const TScenario& scenario, long failing_call, int mode,
               const std::set<std::string>& absorbed) {
    TWork work;
    work.Connection = NewConnection(GetParam());
    switch_->Reset();
    if (failing_call > 0) switch_->Fail("*", failing_call, mode);
    const auto expect_failure = [mode](const EXVCError& error) {
      if (mode == kFaultLost) {
        EXPECT_EQ(error.IscErrorCode(), kIscLostDbConnection) << error.Message();
      } else {
        ExpectInjected(error);
      }
    };
    try {
      scenario(work);
      if (!absorbed.contains(switch_->Fired())) {
        EXPECT_EQ(failing_call, 0) << "the failure of " << switch_->Fired() << " went unreported";
      }
    } catch (const EXVCError& error) {
      expect_failure(error);
      EXPECT_NE(failing_call, 0) << error.Message();
    }
    const long calls = switch_->Calls();
    SCOPED_TRACE(testing::Message() << "call " << failing_call << ", " << switch_->Fired()
                                    << (mode == kFaultLost ? ", lost" : ""));
    if (mode == kFaultLost && work.Connection->GetConnected()) {
      try {
        work.Connection->Disconnect();
      } catch (const EXVCError& error) {
        expect_failure(error);
      }
      EXPECT_FALSE(work.Connection->GetConnected());
    }
    switch_->Reset();

    if (work.Connection->GetConnected()) {
      if (work.Transaction().GetInTransaction()) {
        std::set<int> expected = work.Committed;
        expected.merge(work.Pending);
        const std::set<int> written = Written(*work.Connection);
        if (written != expected) expected.merge(work.InFlight);
        EXPECT_EQ(written, expected);
        work.Transaction().Rollback();
      }
      work.Connection->Ping();
    }
    // Closing quietly: after a refused rollback, the engine refuses to detach.
    work.Connection.reset();
    EXPECT_EQ(Written(*connection_), work.Committed);
    Execute("DELETE FROM T WHERE N < 1000");
    Transaction().Commit();
    Transaction().StartTransaction();
    return calls;
  }

  std::optional<TFaultSwitch> switch_;
};
INSTANTIATE_TEST_SUITE_P(, Faults, testing::Values(Client::kCurrent, Client::kClassic),
                         test::ClientName);

TEST_P(Faults, EveryCallOfASessionAndItsTransactions) {
  Sweep([](TWork& work) {
    work.Connection->Connect();
    work.Transaction().StartTransaction();
    Insert(work, 1);
    work.Commit(true);
    Insert(work, 2);
    work.Rollback(true);
    Insert(work, 3);
    work.Commit(false);
    work.Transaction().StartTransaction();
    Insert(work, 4);
    work.Rollback(false);
    work.Connection->Disconnect();
  });
}

TEST_P(Faults, EveryCallOfAStatementAndItsFetches) {
  Sweep([](TWork& work) {
    work.Connection->Connect();
    work.Transaction().StartTransaction();
    // Fetched in blocks of 25: the failures fall on the first row, inside a block and in the
    // last block. Each row gets a BLOB object, which a block that fails must release.
    const TQueryRows rows =
        QueryOn(*work.Connection, "SELECT N, B FROM T WHERE N >= 1000 ORDER BY N");
    ASSERT_EQ(rows.size(), kStoredRows);
    for (int i = 0; i < kStoredRows; ++i) ASSERT_EQ(rows[i][0], 1000 + i);
    work.Transaction().Commit();
  });
}

// On Firebird a plain insert goes as EXECUTE BLOCK, here in two blocks; on the other server, and
// with RETURNING on both, row by row. Each is under a savepoint.
TEST_P(Faults, EveryCallOfABatch) {
  const int plain_rows = GetParam() == Client::kClassic ? kBlockRows : 4;
  Sweep(
      [plain_rows](TWork& work) {
        work.Connection->Connect();
        work.Transaction().StartTransaction();
        for (const char* sql :
             {"INSERT INTO T (N) VALUES (?)", "INSERT INTO T (N) VALUES (?) RETURNING N"}) {
          const bool returning = std::string_view(sql).ends_with("N");
          const int rows = returning ? 3 : plain_rows;
          const int first = returning ? kBlockRows : 0;
          std::set<int> written;
          for (int row = first; row < first + rows; ++row) written.insert(row);
          TGDSCommand insert;
          insert.SetConnection(work.Connection.get());
          insert.SetTransaction(&work.Transaction());
          insert.SetSQL(sql);
          insert.Params[0].SetDataType(dtInt32);
          insert.Params[0].SetArraySize(rows);
          for (int row = 0; row < rows; ++row) insert.Params[0].SetItemValue(row, first + row);
          Writing(work, written, [&] { insert.ExecuteBatch(rows, 0); });
          // What a failed batch wrote, its savepoint has taken back.
          work.InFlight.clear();
        }
        work.Commit(false);
      },
      {// A block that cannot be prepared goes row by row.
       "isc_dsql_alloc_statement2", "isc_dsql_prepare", "isc_dsql_sql_info"});
}

TEST_P(Faults, EveryCallOfABlobWrittenAndRead) {
  Sweep(
      [](TWork& work) {
        work.Connection->Connect();
        work.Transaction().StartTransaction();
        Writing(work, {1}, [&] {
          RunOn(work, "INSERT INTO T (N, B) VALUES (1, ?)", {{dtBlob, kContent}});
        });
        TClosing<TGDSRecordSet> rows;
        rows.SetConnection(work.Connection.get());
        rows.SetTransaction(&work.Transaction());
        rows.SetProp(prDeferredBlobRead, true);
        rows.SetSQL("SELECT B FROM T WHERE N = 1");
        rows.Open();
        rows.GetNextRecord(nullptr);
        auto& blob = static_cast<TXVCBlob&>(rows.GetBlob(rows.Field(0), rows.CurrentRecord()));
        ASSERT_EQ(blob.AsBytes(), kContent);
        rows.Close();
        work.Commit(false);
      },
      {"isc_close_blob"});  // of a handle that has read everything
}

TEST_P(Faults, EveryCallOfAnArrayWrittenAndRead) {
  Sweep([](TWork& work) {
    work.Connection->Connect();
    work.Transaction().StartTransaction();
    const auto array =
        MakeRef<TCustomXVCArray>(work.Connection.get(), &work.Transaction(), "T", "A");
    TXVCArrayUtils::TextToArray(*array, "(7; 8; 9)");
    Writing(work, {1}, [&] {
      RunOn(work, "INSERT INTO T (N, A) VALUES (1, ?)", {{dtArray, array->ToVariant()}});
    });
    const TQueryRows rows = QueryOn(*work.Connection, "SELECT A[2], A FROM T WHERE N = 1");
    ASSERT_EQ(rows.at(0).at(0), 8);
    auto read = MakeRef<TCustomXVCArray>(work.Connection.get(), &work.Transaction(), "T", "A");
    TClosing<TGDSRecordSet> stored;
    stored.SetConnection(work.Connection.get());
    stored.SetTransaction(&work.Transaction());
    stored.SetSQL("SELECT A FROM T WHERE N = 1");
    stored.Open();
    stored.GetNextRecord(nullptr);
    auto& fetched = static_cast<TCustomXVCArray&>(
        *stored.GetFieldObject(stored.Field(0), stored.CurrentRecord()));
    std::string text;
    TXVCArrayUtils::ArrayToText(fetched, text);
    ASSERT_EQ(text, "(7; 8; 9)");
    stored.Close();
    work.Commit(false);
  });
}

TEST_P(Faults, CleanUpNeverHidesTheFirstError) {
  struct TCase {
    const char* Failing;  // fails first, with "first"
    long Call;
    const char* Then;  // the clean-up call that fails next, with "second"
    long ThenCall;
    std::function<void()> Run;
  };
  const auto insert_batch = [this] {
    const auto insert = NewCommand("INSERT INTO T (N) VALUES (?)");
    insert->Params[0].SetDataType(dtInt32);
    insert->Params[0].SetArraySize(kBlockRows);
    for (int row = 0; row < kBlockRows; ++row) insert->Params[0].SetItemValue(row, row);
    insert->ExecuteBatch(kBlockRows, 0);
  };
  // A block runs as a procedure, and a row as a plain statement.
  const char* batch_execute =
      GetParam() == Client::kClassic ? "isc_dsql_execute2" : "isc_dsql_execute";
  const std::vector<TCase> cases = {
      {"isc_commit_transaction", 1, "isc_rollback_transaction", 1,
       [this] {
         Execute("INSERT INTO T (N) VALUES (1)");
         Transaction().Commit();
       }},
      {"isc_dsql_execute", 1, "isc_dsql_free_statement", 1,
       [this] { Execute("INSERT INTO T (N) VALUES (1)"); }},
      // The second block or row fails, and so does going back to the savepoint.
      {batch_execute, 2, "isc_dsql_execute_immediate", 2, insert_batch},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Failing);
    switch_->Reset();
    switch_->Fail(c.Failing, c.Call, 0, "first");
    switch_->Fail(c.Then, c.ThenCall, 0, "second");
    try {
      c.Run();
      ADD_FAILURE() << "no error";
    } catch (const EXVCError& error) {
      ExpectInjected(error, "first");
      EXPECT_THAT(error.Message(), testing::Not(testing::HasSubstr("second")));
    }
    EXPECT_EQ(switch_->Fired(), c.Then);
    switch_->Reset();
    if (Transaction().GetInTransaction()) Transaction().Rollback();
    Transaction().StartTransaction();
    EXPECT_EQ(Written(*connection_), std::set<int>());
  }
}

TEST_P(Faults, ARefusedRollbackLeavesNothingOpenOnTheServer) {
  Execute("INSERT INTO T (N) VALUES (1)");
  switch_->Fail("isc_rollback_transaction", 1);
  try {
    Transaction().Rollback();
    ADD_FAILURE() << "no error";
  } catch (const EXVCError& error) {
    ExpectInjected(error);
  }
  EXPECT_FALSE(Transaction().GetInTransaction());
  // The server had kept the transaction, with its row, and refused to detach.
  connection_->Disconnect();
  Connect(GetParam());
  Execute("INSERT INTO T (N) VALUES (1)");
  EXPECT_EQ(Written(*connection_), std::set<int>({1}));
}

TEST_P(Faults, ALostConnectionRefusesTheRestAndClosesQuietly) {
  Execute("INSERT INTO T (N) VALUES (1)");
  switch_->Fail("isc_dsql_fetch", 30, kFaultLost);
  const auto expect_lost = [](const std::function<void()>& call) {
    try {
      call();
      ADD_FAILURE() << "no error";
    } catch (const EXVCError& error) {
      EXPECT_EQ(error.IscErrorCode(), kIscLostDbConnection);
      EXPECT_THAT(error.Message(), testing::HasSubstr("connection lost"));
    }
  };
  expect_lost([&] { Query("SELECT N FROM T"); });
  EXPECT_TRUE(connection_->ConnectionLost());
  expect_lost([&] { Execute("INSERT INTO T (N) VALUES (2)"); });
  Transaction().Rollback();
  connection_->Disconnect();
  EXPECT_FALSE(connection_->GetConnected());

  switch_->Reset();
  Connect(GetParam());
  EXPECT_EQ(Written(*connection_), std::set<int>());
  // Every call after the third fails, and only those.
  switch_->Fail("isc_dsql_execute", 3, kFaultOnwards);
  for (const int n : {1, 2, 3, 4}) {
    if (n < 3) {
      Execute(Format("INSERT INTO T (N) VALUES (%d)", n));
    } else {
      EXPECT_THROW(Execute(Format("INSERT INTO T (N) VALUES (%d)", n)), EXVCError);
    }
  }
  EXPECT_EQ(Written(*connection_), std::set<int>({1, 2}));

  // A BLOB or an array that hears of the loss tells its connection.
  for (const char* function : {"isc_create_blob2", ArrayFunction("isc_array_put_slice")}) {
    SCOPED_TRACE(function);
    switch_->Reset();
    Connect(GetParam());
    switch_->Fail(function, 1, kFaultLost);
    expect_lost([&] {
      const auto array = MakeRef<TCustomXVCArray>(connection_.get(), &Transaction(), "T", "A");
      TXVCArrayUtils::TextToArray(*array, "(7; 8; 9)");
      Execute("INSERT INTO T (N, B, A) VALUES (3, ?, ?)",
              {{dtBlob, kContent}, {dtArray, array->ToVariant()}});
    });
    EXPECT_TRUE(connection_->ConnectionLost());
    Transaction().Rollback();
    connection_->Disconnect();
  }
}

// A cancel from another thread, and a transaction over two connections, tell a lost session as
// every other path does.
TEST_P(Faults, ACancelAndATransactionOfTwoConnectionsTellALostSessionAsEveryPathDoes) {
  const std::vector<ISC_STATUS> lost = {kArgGds, kIscLostDbConnection, kArgEnd};
  const auto told_lost = testing::Throws<EXVCError>(testing::Property(
      &EXVCError::Message, testing::StartsWith("connection lost: close it and connect again (")));

  const auto endless =
      NewCommand("EXECUTE BLOCK AS DECLARE I BIGINT = 0; BEGIN WHILE (I >= 0) DO I = I + 1; END");
  endless->Prepare();
  std::jthread running([&] { EXPECT_THROW(endless->Execute(), EXVCError); });
  ASSERT_TRUE(test::Eventually([&] { return endless->Executing.load(); }));
  ASSERT_EQ(switch_->Set("fb_cancel_operation", lost), 0);
  EXPECT_THAT([&] { endless->CancelExecution(); }, told_lost);
  switch_->Reset();
  while (endless->Executing) endless->CancelExecution();
  running.join();
  // A cancel that came after the statement ended would fall on the session's next call.
  connection_->Disconnect();
  Connect(GetParam());

  const test::TFirebirdDatabase second;
  const auto other = NewConnection(GetParam());
  other->SetProp(prDatabase, second.Path());
  other->Connect();
  TGDSTransaction both;
  both.AddConnection(connection_.get());
  both.AddConnection(other.get());
  both.StartTransaction();
  ASSERT_EQ(switch_->Set("isc_commit_transaction", lost), 0);
  EXPECT_THAT([&] { both.Commit(); }, told_lost);
  switch_->Reset();
  if (both.GetInTransaction()) both.Rollback();
  other->Disconnect();
}

// The engine posts events only through a server.
class EventFaults : public Faults {
 protected:
  void SetUp() override {
    connection_ = NewConnection(GetParam());
    connection_->SetServer("127.0.0.1");
    connection_->SetProp(prPort, std::to_string(server_.Port()));
    connection_->SetPassword(test::TFirebirdServer::kPassword);
    connection_->Connect();
    switch_.emplace(GetParam());
  }

  test::TFirebirdServer server_;
};
INSTANTIATE_TEST_SUITE_P(, EventFaults, testing::Values(Client::kCurrent, Client::kClassic),
                         test::ClientName);

TEST_P(EventFaults, AFailedQueueIsHeardAndAFailedCancelStopsAllTheSame) {
  TGDSAlerter alerter;
  alerter.SetConnection(connection_.get());
  alerter.EventNames = {"E"};
  std::mutex lock;
  std::string heard;
  alerter.OnError = [&](const Exception& error) {
    const std::lock_guard guard(lock);
    heard = error.Message();
  };
  switch_->Fail("isc_que_events", 1);
  alerter.Register();
  EXPECT_TRUE(test::Eventually([&] {
    const std::lock_guard guard(lock);
    return heard.find(kInjectedText) != std::string::npos;
  }));
  alerter.Unregister();

  switch_->Reset();
  switch_->Fail("isc_cancel_events", 1);
  alerter.Register();
  EXPECT_TRUE(test::Eventually([&] { return switch_->Calls("isc_que_events") > 0; }));
  alerter.Unregister();
  EXPECT_FALSE(alerter.GetActive());
  EXPECT_EQ(switch_->Calls("isc_cancel_events"), 1);
  connection_->Disconnect();
}

TEST_P(Faults, TheSwitchTakesOnlyAVectorThatItCanAnswerWith) {
  std::vector<ISC_STATUS> long_vector;
  for (int i = 0; i < 10; ++i) long_vector.insert(long_vector.end(), {kArgGds, kInjectedCode});
  long_vector.push_back(kArgEnd);
  EXPECT_EQ(switch_->Set("isc_dsql_execute", {kArgEnd}), -1);
  EXPECT_EQ(switch_->Set("isc_dsql_execute", {kArgString, 0, kArgEnd}), -1);
  EXPECT_EQ(switch_->Set("isc_dsql_execute", {kArgGds, kInjectedCode, kArgString, 0, kArgEnd}), -1);
  EXPECT_EQ(switch_->Set("isc_dsql_execute", long_vector), -1);
  long_vector.erase(long_vector.end() - 3, long_vector.end() - 1);
  EXPECT_EQ(switch_->Set("isc_dsql_execute", long_vector), 0);
  EXPECT_THROW(Execute("INSERT INTO T (N) VALUES (1)"), EXVCError);
  Execute("INSERT INTO T (N) VALUES (1)");
}

TEST_P(Faults, TheSwitchNamesTheLastFailureInTheCallersOwnBuffer) {
  switch_->Fail("isc_dsql_execute", 1);
  EXPECT_THROW(Execute("INSERT INTO T (N) VALUES (1)"), EXVCError);
  std::array<char, 5> cut{};
  EXPECT_EQ(switch_->FiredInto(cut), std::strlen("isc_dsql_execute"));
  EXPECT_STREQ(cut.data(), "isc_");
  const std::string first = switch_->Fired();

  switch_->Fail("isc_dsql_prepare", 1);
  EXPECT_THROW(Execute("INSERT INTO T (N) VALUES (2)"), EXVCError);
  EXPECT_EQ(first, "isc_dsql_execute");
  EXPECT_STREQ(cut.data(), "isc_");
  EXPECT_EQ(switch_->Fired(), "isc_dsql_prepare");
  EXPECT_EQ(switch_->FiredInto({}), std::strlen("isc_dsql_prepare"));
}

}  // namespace
}  // namespace xelvantis
