/*
 * Runs live connections against real databases, once for each client library the parameterised
 * fixtures name, and checks what the server reports back rather than what the objects remember.
 * The Connection tests share the fixture's connection_ and its running transaction, which Define,
 * Execute and QueryValue work through, so any step that commits, rolls back or reconnects changes
 * what the following lines see. The Server tests dial a server process of their own, kill it and
 * restart it to see what a lost session does to open work. The last test loads a client library
 * that can be asked which path and parameters it was last handed.
 */
#include <dlfcn.h>

#include "binding/connection/connection_string_builder.h"
#include "binding/database_test_base.h"
#include "binding/values/xvc_blob.h"
#include "runtime/text/text.h"

namespace xelvantis {
namespace {

using test::Client;
using testing::Contains;
using testing::HasSubstr;

class Connection : public test::TEachClientTest {
 protected:
  // The committed rows of T, as a connection of its own sees them.
  int CommittedRows() {
    // Leaves connection_ holding a new attachment even if the caller has reset it, so statements
    // after a call to CommittedRows run on that one. Work left uncommitted on the former
    // attachment is not in the count.
    Connect(GetParam());
    return QueryValue("SELECT COUNT(*) FROM T").AsInteger();
  }
};
FOR_EACH_CLIENT(Connection);

TEST_P(Connection, KnowsItsClientAndItsServer) {
  // Indexed by the numeric value of Client, so the order has to match the enumerators. A new
  // client needs an entry here, or the lookup reads past the end of the array.
  const std::string versions[] = {"9.0", "6.0", Format("%d.0", test::kFirebirdMajor)};
  EXPECT_EQ(connection_->GetClientVersion(), versions[static_cast<int>(GetParam())]);
  EXPECT_EQ(connection_->GDS().ClientVersion().IsFirebird, GetParam() == Client::kFirebird);
  // Only Firebird 4's client turns a statement handle into its interface.
  const int level = test::kFirebirdMajor >= 4 ? 2 : 1;
  EXPECT_EQ(connection_->GDS().GetOOApiLevel(), GetParam() == Client::kFirebird ? level : 0);
  EXPECT_EQ(connection_->IsFirebirdServer(), OnFirebird());
  EXPECT_EQ(connection_->GetServerMajorVersion(), OnFirebird() ? test::kFirebirdMajor : 6);
  // The property counts characters, and UTF-8 takes up to four bytes for each: 262144 / 4 = 65536
  // on Firebird and 65536 / 4 = 16384 elsewhere.
  EXPECT_EQ(connection_->GetProp(prMaxStringSize), (OnFirebird() ? 262'144 : 65'536) / 4);
  EXPECT_EQ(connection_->GetProp(prDatabaseReadOnly), false);
  EXPECT_EQ(connection_->DBCharsetId(), kCharsetFirebirdUtf8);
  EXPECT_EQ(connection_->GetProp(prDBSQLDialect), 3);
  EXPECT_EQ(connection_->GetProp(prConnectionParams),
            GetParam() == Client::kFirebird ? kUtf8FileName : "");

  Define({"CREATE TABLE T (N INTEGER)", "INSERT INTO T VALUES (1)", "INSERT INTO T VALUES (2)"});
  const TGDSDatabaseInfo& info = connection_->DatabaseInfo();
  EXPECT_EQ(info.GetDBFileName(), database_.Path());
  EXPECT_FALSE(info.GetDBSiteName().empty() || info.IsRemoteConnect());
  EXPECT_THAT(info.GetUserNames(), Contains("SYSDBA"));
  // Entries read as relation id=count. T is the first table made in a new database and gets id
  // 128, so two inserts give 128=2.
  EXPECT_THAT(info.GetInsertCount(), Contains("128=2"));
  Execute("UPDATE T SET N = 3 WHERE N = 1");
  Execute("DELETE FROM T");
  EXPECT_THAT(info.GetUpdateCount(), Contains("128=1"));
  EXPECT_THAT(info.GetDeleteCount(), Contains("128=2"));
  // T has no index, so both statements scan it whole: the UPDATE reads two rows and the DELETE two
  // more, which makes four sequential reads.
  EXPECT_THAT(info.GetReadSeqCount(), Contains("128=4"));
  EXPECT_GT(info.GetImplementationCode(), 0);
  EXPECT_EQ(connection_->GetBytesPerChar(kCharsetUnicodeFss, "RDB$RELATION_NAME"), 3);
  // QueryValue runs inside this same transaction, so the server's CURRENT_TRANSACTION has to be
  // the id that the client reports.
  EXPECT_EQ(Transaction().GetTransactionId(),
            QueryValue("SELECT CURRENT_TRANSACTION FROM RDB$DATABASE"));
  EXPECT_THAT(info.GetActiveTransactions(),
              Contains(std::to_string(Transaction().GetTransactionId())));
  EXPECT_EQ(info.GetInfoInt(250), 0);
}

TEST_P(Connection, CountsWhatTheEngineDidToEachTable) {
  // The primary key brings an index with it, without which the lookup by N below would be counted
  // as sequential reads instead of indexed ones.
  Define({"CREATE TABLE T (N INTEGER PRIMARY KEY)", "INSERT INTO T VALUES (1)",
          "INSERT INTO T VALUES (2)"});
  const TGDSDatabaseInfo& info = connection_->DatabaseInfo();
  const int table = QueryValue(
                        "SELECT RDB$RELATION_ID FROM RDB$RELATIONS "
                        "WHERE RDB$RELATION_NAME = 'T'")
                        .AsInteger();
  // Picks one table's number out of the entries: for id 128 the prefix is "128=", and "128=2"
  // gives 2. The equals sign belongs to the prefix so that id 12 does not match 128. A table that
  // is not listed counts as 0.
  const auto count_of = [&](const TGDSDatabaseInfo::TCounts& counts) {
    const std::string prefix = std::to_string(table) + "=";
    for (const std::string& entry : counts) {
      if (entry.starts_with(prefix)) return std::stoi(entry.substr(prefix.size()));
    }
    return 0;
  };
  EXPECT_EQ(QueryValue("SELECT N FROM T WHERE N = 2"), 2);
  EXPECT_EQ(count_of(info.GetReadIdxCount()), 1);
  // Puts a new transaction under the two changes, so the Rollback takes back the update and the
  // delete and nothing that came before them.
  Transaction().Commit();
  Transaction().StartTransaction();
  Execute("UPDATE T SET N = 3 WHERE N = 1");
  Execute("DELETE FROM T WHERE N = 2");
  Transaction().Rollback();
  Transaction().StartTransaction();
  // The rollback undid both changes.
  EXPECT_EQ(count_of(info.GetBackoutCount()), 2);
  EXPECT_EQ(QueryValue("SELECT COUNT(*) FROM T"), 2);
  // When the engine collects old versions is its own business: only the form is certain.
  for (const auto& counts : {info.GetPurgeCount(), info.GetExpungeCount()}) {
    for (const std::string& entry : counts) {
      EXPECT_THAT(entry, testing::MatchesRegex("[0-9]+=[0-9]+"));
    }
  }
  EXPECT_EQ(info.GetImplementationClass(), 66);  // the engine's code for Linux on x86-64
  const int major = info.GetServerMajorVersion();
  const int minor = info.GetServerMinorVersion();
  EXPECT_EQ(major, OnFirebird() ? test::kFirebirdMajor : 6);
  EXPECT_THAT(connection_->GetServerVersion(), testing::StartsWith(Format("%d.%d.", major, minor)));
}

TEST_P(Connection, OnlyAnExplicitDisconnectCommits) {
  // T is empty before each of the three endings below, so the count afterwards tells whether that
  // ending committed its row: destroying the object and shutting the list down leave 0, Disconnect
  // leaves 1.
  Define({"CREATE TABLE T (N INTEGER)"});
  Execute("INSERT INTO T VALUES (1)");
  // The set is the attachment's, which a name given later changes no more than its text the SQL.
  const int attached = connection_->CharsetId();
  connection_->SetProp(prCharset, "NONE') OR ('1' = '1");
  connection_->SetProp(prCharLength, 0);
  connection_->Ping();
  EXPECT_EQ(connection_->CharsetId(), attached);
  connection_.reset();
  EXPECT_EQ(CommittedRows(), 0);

  Execute("INSERT INTO T VALUES (1)");
  // Closes the session beneath an object that stays alive, which is why GetConnected can still be
  // asked afterwards.
  GDSList().Shutdown();
  EXPECT_FALSE(connection_->GetConnected());
  EXPECT_EQ(CommittedRows(), 0);

  Execute("INSERT INTO T VALUES (1)");
  connection_->Disconnect();
  EXPECT_EQ(CommittedRows(), 1);
}

TEST_P(Connection, AFailedCommitRollsBackAndReportsItself) {
  // The trigger lets a commit pass while T is empty, so the setup itself goes through and the
  // first commit to fail is the one that follows the INSERT.
  Define({"CREATE TABLE T (N INTEGER)", "CREATE EXCEPTION NO_WAY 'no way'",
          "CREATE TRIGGER G ON TRANSACTION COMMIT AS BEGIN IF (EXISTS (SELECT * FROM T)) THEN "
          "EXCEPTION NO_WAY; END"});
  Execute("INSERT INTO T VALUES (1)");
  EXPECT_RAISES(Transaction().Commit(), EXVCError, "no way");
  // The failed commit has already ended the transaction by rolling it back, so a second one finds
  // nothing to commit and says so.
  EXPECT_RAISES(Transaction().Commit(), Exception, "inactive transaction");
  // The connection has to outlive the failed commit; only the transaction is gone.
  connection_->Ping();
  EXPECT_FALSE(Transaction().GetInTransaction());
  EXPECT_EQ(CommittedRows(), 0);
}

TEST_P(Connection, SavepointsAndRetainingKeepTheTransaction) {
  Define({"CREATE TABLE T (N INTEGER)"});
  // The values 1, 2 and 4 make each sum name the rows that are left. Row 4 goes with the
  // savepoint, so 1 + 2 = 3; RollbackRetaining then drops row 2 but not row 1, which
  // CommitRetaining had made permanent.
  Execute("INSERT INTO T VALUES (1)");
  Transaction().CommitRetaining();
  Execute("INSERT INTO T VALUES (2)");
  // A quoted name may hold a space and a doubled quote. Without quotes a second word is refused,
  // as "S ONLY" is below, since it would be read as part of the statement.
  Transaction().Savepoint("\"a \"\"b\"");
  Execute("INSERT INTO T VALUES (4)");
  Transaction().RollbackToSavepoint("\"a \"\"b\"");
  Transaction().ReleaseSavepoint("\"a \"\"b\"");
  EXPECT_EQ(QueryValue("SELECT SUM(N) FROM T"), 3);
  Transaction().RollbackRetaining();
  EXPECT_EQ(QueryValue("SELECT SUM(N) FROM T"), 1);
  EXPECT_RAISES(Transaction().ReleaseSavepoint("S ONLY"), Exception, "Invalid savepoint name");
  // Both retaining calls leave the transaction running, so starting it again is an error.
  EXPECT_RAISES(Transaction().StartTransaction(), Exception, "on active transaction");
}

TEST_P(Connection, TheServerUnderstandsTheOptions) {
  Define({"CREATE ROLE CLERK", "GRANT CLERK TO SYSDBA"});
  // A role is chosen while attaching, so it is set before Reconnect, and it must have been created
  // and granted by then.
  connection_->SetProp(prRole, "CLERK");
  // One option is given by its short name and one with the isc_dpb_ prefix and spaces around the
  // equals sign; both spellings have to be accepted. The 0 read from MON$RESERVE_SPACE shows that
  // no_reserve reached the server.
  Reconnect(prConnectionParams, "no_reserve=1; isc_dpb_num_buffers = 777");
  EXPECT_EQ(Query("SELECT CURRENT_ROLE, MON$RESERVE_SPACE FROM MON$DATABASE"),
            (TQueryRows{{"CLERK", 0}}));
  EXPECT_RAISES(connection_->AssignParams({}), Exception, "on an opened connection");

  // Restarts the transaction with the given settings and returns the server's own record of it:
  // isolation mode, read-only flag and lock timeout. The Commit comes first because a running
  // transaction keeps the settings it was started with.
  const auto mode = [&](TCRIsolationLevel level, bool read_only, const char* params) {
    Transaction().Commit();
    Transaction().SetProp(prIsolationLevel, level);
    Transaction().SetProp(prTransactionReadOnly, read_only);
    Transaction().SetProp(prTransactionParams, params);
    Transaction().StartTransaction();
    return Query(
        "SELECT MON$ISOLATION_MODE, MON$READ_ONLY, MON$LOCK_TIMEOUT FROM MON$TRANSACTIONS "
        "WHERE MON$TRANSACTION_ID = CURRENT_TRANSACTION");
  };
  // Firebird 4 reads committed data with read consistency, its mode 4.
  const int read_committed = test::kFirebirdMajor >= 4 ? 4 : 2;
  // The server reports a lock timeout of 0 for no waiting, -1 for waiting without end and
  // otherwise the seconds. The 0 here shows that "wait" was not applied at this level, while the
  // custom level below gets its 5 seconds.
  EXPECT_EQ(mode(ilReadCommitted, false, "wait"), (TQueryRows{{read_committed, 0, 0}}));
  EXPECT_EQ(mode(ilIsolated, true, ""), (TQueryRows{{0, 1, -1}}));
  EXPECT_EQ(mode(ilCustom, false, "concurrency;wait;lock_timeout=5"), (TQueryRows{{1, 0, 5}}));
  // The lines come back separated by line breaks, although they were given with semicolons.
  EXPECT_EQ(Transaction().GetProp(prTransactionParams), "concurrency\nwait\nlock_timeout=5");
  EXPECT_EQ(Transaction().GetProp(prIsolationLevel), ilCustom);
  mode(ilReadCommitted, false, "wait");
  EXPECT_EQ(Transaction().GetProp(prTransactionParams), "");  // Only a custom level takes them.
}

TEST_P(Connection, OneTransactionSpansTwoDatabases) {
  // The database is declared first so that it is destroyed last, after the connection that opens
  // it. The transaction only holds plain pointers to both connections, so it is declared after
  // them and goes first.
  const test::TFirebirdDatabase second;
  const auto other = NewConnection(GetParam());
  other->SetProp(prDatabase, second.Path());
  TGDSTransaction both;
  // Starting checks the connections one condition at a time: an empty list is refused, then a list
  // with a closed member. The same call succeeds once the second connection is open.
  EXPECT_RAISES(both.StartTransaction(), Exception, "There are no connections in the transaction");
  both.AddConnection(connection_.get());
  both.AddConnection(other.get());
  EXPECT_RAISES(both.StartTransaction(), Exception, "with closed connection");

  other->Connect();
  both.StartTransaction();
  // Runs on every connection of the transaction, which is why T is found in both databases at the
  // end.
  both.ExecuteImmediate("CREATE TABLE T (N INTEGER)");
  // Clearing fail does not make the call return normally: the error turns into an EAbort. The
  // transaction stays usable, as the Commit that follows shows.
  both.OnError = [](const Exception&, bool& fail) { fail = false; };
  EXPECT_THROW(both.RollbackToSavepoint("MISSING"), EAbort);
  both.Commit();
  other->Disconnect();
  EXPECT_THAT(second.Isql("select count(*) n from t;"), HasSubstr("0"));
  EXPECT_EQ(QueryValue("SELECT COUNT(*) FROM T"), 0);
}

TEST_P(Connection, SharesAHandleWithoutOwningIt) {
  TGDSConnection guest;
  guest.AssignConnect(connection_.get());
  guest.Ping();
  // The guest lets go of the shared handle without detaching it, so the connection that opened it
  // must still be valid.
  guest.Disconnect();
  EXPECT_TRUE(connection_->CheckIsValid());

  TGDSTransaction borrower;
  borrower.AssignHandle(&Transaction());
  EXPECT_EQ(borrower.GetTransactionId(), Transaction().GetTransactionId());
  // A handle cannot be exchanged or cleared while the transaction is active, even when it is
  // borrowed.
  EXPECT_RAISES(borrower.AssignHandle(nullptr), Exception, "on active transaction");

  // A transaction that took over a running one neither commits nor rolls back what it shares.
  Define({"CREATE TABLE T (N INTEGER)"});
  Execute("INSERT INTO T VALUES (1)");
  TGDSTransaction guest_transaction;
  guest_transaction.AssignConnect(Transaction());
  guest_transaction.Commit();
  guest_transaction.Rollback();
  EXPECT_EQ(QueryValue("SELECT COUNT(*) FROM T"), 1);
  // The owner can still take the row back, which proves that the guest's Commit did not commit it:
  // the count falls from 1 to 0.
  Transaction().Rollback();
  Transaction().StartTransaction();
  EXPECT_EQ(QueryValue("SELECT COUNT(*) FROM T"), 0);
  EXPECT_RAISES(connection_->SetDatabaseHandle(12345), Exception, "on an opened connection");

  EXPECT_RAISES(connection_->CreateDBObject(dtBlob, &Transaction()), Exception,
                "Invalid object type");
  EXPECT_RAISES(TGDSConnection().GDS(), Exception, "Connection is not connected");
}

TEST_P(Connection, CreatesAndDropsADatabaseOfAnyName) {
  const test::TTempDir folder;
  // The apostrophe has to survive being placed in a quoted SQL literal when the database is
  // created.
  const std::string path = folder / "it's.gdb";
  const auto maker = NewConnection(GetParam());
  maker->SetProp(prDatabase, path);
  EXPECT_RAISES(maker->Connect(), EXVCError, "No such file");
  EXPECT_RAISES(maker->DropDatabase(), Exception, "on an closed connection");

  maker->SetProp(prSQLDialect, 1);
  // CreateDatabase takes these as clauses of the CREATE DATABASE statement, while Connect reads
  // name=value lines for attaching. They are therefore cleared before the connection is opened.
  maker->SetProp(prConnectionParams, "USER 'SYSDBA'; PAGE_SIZE 4096");
  maker->CreateDatabase();
  EXPECT_TRUE(std::filesystem::exists(path));
  maker->SetProp(prConnectionParams, "");
  EXPECT_FALSE(maker->GetConnected());

  maker->SetProp(prSQLDialect, 3);
  maker->Connect();
  // Dialect 3 was asked for, but the database was created with 1, and connecting sets the property
  // to what the database has.
  EXPECT_EQ(maker->GetProp(prSQLDialect), 1);
  maker->DropDatabase();
  EXPECT_FALSE(maker->GetConnected() || std::filesystem::exists(path));
}

class Server : public test::TEachClientTest {
 protected:
  // Keeps the base's setup from running, so a test assigns connection_ itself once its server is
  // up.
  void SetUp() override {}

  // Returns a connection that is set up but not yet open, so the caller decides when Connect may
  // fail. The builder's callbacks refer to the local connection and must not outlive this call.
  std::unique_ptr<TGDSConnection> Dial(const test::TFirebirdServer& server,
                                       std::string_view password) {
    auto connection = NewConnection(GetParam());
    TXVCConnectionStringBuilder builder(
        [&](int prop) { return connection->GetProp(prop); },
        [&](int prop, const Variant& value) { connection->SetProp(prop, value); });
    builder.SetConnectionString(
        Format("Host=127.0.0.1;Port=%d;UID=SYSDBA;PWD=%s;Database=%s;ClientLibrary=%s",
               server.Port(), TConnectionStringBuilder::QuoteValue(password), database_.Path(),
               test::LibraryOf(GetParam())));
    return connection;
  }
};
FOR_EACH_CLIENT(Server);

TEST_P(Server, ChecksThePasswordAndItsDeathHarmsOnlyItsOwnConnections) {
  test::TFirebirdServer server;
  EXPECT_RAISES(Dial(server, "wrong")->Connect(), EXVCError,
                "user name and password are not defined");

  const test::TFirebirdDatabase local;
  const auto bystander = NewConnection(GetParam());
  bystander->SetProp(prDatabase, local.Path());
  bystander->Connect();
  // Leaves a table uncommitted while the other server dies. The Disconnect near the end commits
  // it, and finding KEPT afterwards shows that this session was not touched.
  bystander->InternalTransaction().StartTransaction();
  bystander->ExecSQL("CREATE TABLE KEPT (N INTEGER)");

  connection_ = Dial(server, test::TFirebirdServer::kPassword);
  connection_->Connect();
  EXPECT_TRUE(connection_->DatabaseInfo().IsRemoteConnect());
  Transaction().StartTransaction();
  Define({"CREATE TABLE T (N INTEGER)"});
  // Prepared and run before the kill, so that its batch is the first call to meet the dead server,
  // with an uncommitted row still pending.
  auto insert = NewCommand("INSERT INTO T VALUES (1)");
  insert->Prepare();
  insert->Execute();
  // One whose next call is a BLOB's.
  const auto writer = Dial(server, test::TFirebirdServer::kPassword);
  writer->Connect();
  writer->InternalTransaction().StartTransaction();
  const auto blob = MakeRef<TXVCBlob>(writer.get(), &writer->InternalTransaction());
  // Without the cache, and streamed, the BLOB sends what it is given straight to the server, so
  // Write itself has to notice the loss.
  blob->SetCached(false);
  blob->SetStreamed(true);
  blob->CreateServerBlob();

  server.Kill();
  // From the first call on, the session is said to be lost, in the library's words too.
  const auto lost = testing::Throws<EXVCError>(testing::AllOf(
      testing::Property(&EXVCError::Message,
                        testing::MatchesRegex("connection lost: close it and connect again "
                                              "\\(.*connection.*\\)")),
      testing::Property(&EXVCError::IscErrorCode, testing::Truly([](int32_t code) {
        return EXVCError::IsLostConnection(code);
      }))));
  EXPECT_THAT([&] { insert->ExecuteBatch(2, 0); }, lost);
  EXPECT_TRUE(connection_->ConnectionLost());
  EXPECT_THAT([&] { blob->Write(0, TBytes(300'000, 7)); }, lost);
  EXPECT_TRUE(writer->ConnectionLost());
  // Its transaction's work is lost, which its commit reports.
  EXPECT_RAISES(writer->Disconnect(), EXVCError, "connection lost");
  EXPECT_RAISES(Transaction().Commit(), EXVCError, "connection");
  EXPECT_FALSE(connection_->CheckIsValid());
  insert.reset();
  // Raises nothing, unlike the writer's Disconnect, because the failed Commit above has already
  // reported the loss.
  connection_->Disconnect();
  bystander->Disconnect();
  EXPECT_THAT(local.Isql("select count(*) n from kept;"), HasSubstr("0"));

  server.Start();
  connection_->Connect();
  Transaction().StartTransaction();
  // T was committed by Define and survives the kill; the row was not and is gone.
  EXPECT_EQ(QueryValue("SELECT COUNT(*) FROM T"), 0);

  // An error handler may have the connection restored.
  server.Kill();
  server.Start();
  // Asks for a reconnection on the first attempt only, so a server that stays away cannot keep the
  // handler retrying for ever.
  connection_->OnError = [](const Exception&, bool&, bool& reconnect, bool& reexecute, int attempt,
                            TConnLostCause&) { reconnect = reexecute = attempt == 0; };
  // The transaction died with the old session, so the query ends in EFailOver even though the
  // connection is restored. The Ping shows that the new session works.
  EXPECT_THROW(Query("SELECT * FROM T"), EFailOver);
  connection_->Ping();
}

using VendorItems = test::TDatabaseTestBase;

TEST_F(VendorItems, ReachTheClientLibrary) {
  connection_ = NewConnection(Client::kCurrent);
  connection_->InitClientLibrary();
  // Opening a library that is already loaded yields the same instance, so these functions see what
  // the connection's own calls left there.
  void* library = dlopen(test::LibraryOf(Client::kCurrent).c_str(), RTLD_LAZY);
  const auto last_path = reinterpret_cast<const char* (*)()>(dlsym(library, "standin_last_path"));
  const auto last_items =
      reinterpret_cast<const char* (*)(size_t*)>(dlsym(library, "standin_last_parameters"));

  connection_->OnlineDump("d1", /*overwrite=*/true, {"d2", 300});
  size_t size = 0;
  const char* items = last_items(&size);
  // Names are written with their length, as in 02 6431 for d1 and 02 6432 for d2. The size 300 is
  // 012C in hexadecimal and is stored in four bytes, lowest first: 2C010000.
  EXPECT_THAT(ToHex(AsBytes({items, size})),
              testing::EndsWith("21014C01240264312402643222042C010000"));
  EXPECT_FALSE(connection_->GetConnected());
  EXPECT_EQ(connection_->GetProp(prConnectionParams), "");
  // The list holds file names, each with a size after it. Two sizes in a row do not fit that
  // pattern.
  EXPECT_RAISES(connection_->OnlineDump("d1", false, {"d2", 1, 2}), Exception,
                "Invalid AdditionalDumpFiles");

  connection_->SetProp(prServer, "127.0.0.1");
  connection_->SetProp(prPort, 1);
  connection_->SetProp(prUseSSL, true);
  connection_->SetProp(prSSLClientCertFile, "c.pem");
  connection_->SetProp(prSSLClientPassPhrase, "secret");
  // Connecting fails, but only after the path has been handed over, so it can still be inspected.
  // The pass phrase set above does not appear in it.
  EXPECT_THROW(connection_->Connect(), EXVCError);
  EXPECT_EQ(last_path(), "127.0.0.1/1?ssl=true?clientCertFile=c.pem??:" + database_.Path());
}

}  // namespace
}  // namespace xelvantis
