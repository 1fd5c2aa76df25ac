/*
 * Drives connections against loopback servers, first through a pool and then alone. The pool tests
 * take connections, give them back or break them, and judge the pool by which object the next take
 * yields and how many it counts. The fixture looks the pool up by its parameters at each call, so
 * a changed parameter takes effect with the next take. The last tests skip the pool: one hands a
 * ready transport to a connection, the other carries a TLS session from one connection to the
 * next.
 */
#include "security/web/connection/connection_pool.h"

#include <future>

#include "crypto/error.h"
#include "runtime/threads/event.h"
#include "security/pki/storage.h"
#include "security/tls/connection/secure_socket.h"
#include "security/tls/loopback.h"
#include "security/tls/test_pki.h"
#include "support/raises.h"
#include "support/wait.h"

namespace xelvantis::test {
namespace {

// Members are destroyed in reverse order, so the manager and its pools go while the server still
// exists.
class WebPool : public testing::Test {
 protected:
  WebPool() {
    parameters_.HostName = server_.Host();
    parameters_.Port = server_.Port();
  }

  // The pool may hand out a new connection or one used before, so only an unconnected one is
  // connected. If Connect throws, the connection is destroyed while lent, and that has to free its
  // slot.
  std::shared_ptr<TScSecureConnection> Take() {
    auto connection = manager_.GetPool(parameters_)->TakeConnection();
    if (!connection->Connected()) connection->Connect();
    return connection;
  }
  int Count() { return manager_.GetPool(parameters_)->GetTotalCount(); }

  // Hangs up on the first byte.
  TLoopbackServer server_{[](TScriptPeer& peer) { peer.Receive(1); }};
  TScSecureConnectionParameters parameters_;
  TScConnectionPoolManager manager_;
};

TEST_F(WebPool, AThreadWaitsForASlotWhichEveryEndGivesBack) {
  parameters_.MaxPoolSize = 1;
  auto first = Take();
  auto second = std::async(std::launch::async, [&] { return Take(); });
  // A slow start of the thread can only make this check pass, not fail; a pool that lent a second
  // connection would finish well within the 50 ms.
  EXPECT_EQ(second.wait_for(std::chrono::milliseconds(50)), std::future_status::timeout);
  first->ReleaseToPool();
  EXPECT_EQ(second.get(), first);
  // The variable still holds the connection, so it is the abort or the close, and not destruction,
  // that frees the only slot for the next take.
  first->Abort();
  first->Close();
  Take();  // Destroyed while lent.
  first = Take();
  // The pools are cleared while the connection is lent, so its release comes after its pool was
  // cleared.
  manager_.ClearPools();
  first->ReleaseToPool();

  // The address is from a range reserved for documentation, so binding to it fails, and the count
  // shows that the failed connection kept no slot.
  parameters_.BindAddress = "192.0.2.1";
  EXPECT_THROW(Take(), SocketException);
  EXPECT_EQ(Count(), 0);

  // No slot would ever come free.
  parameters_.MaxPoolSize = 0;
  EXPECT_RAISES(Take(), Exception, "Maximum connections reached in pool");
}

TEST_F(WebPool, TrimsTheSurplusAndThenWhatIsUnused) {
  // All ten are lent at the same time before the first goes back, which forces the pool to create
  // ten distinct connections.
  std::vector<std::shared_ptr<TScSecureConnection>> connections(10);
  for (auto& connection : connections) connection = Take();
  for (auto& connection : connections) connection->ReleaseToPool();
  // Only a weak pointer is kept, so that the test itself does not hold the pool alive. The ten
  // connections are still referenced at the end, so they must not hold it either.
  const std::weak_ptr<TScConnectionPool> pool = manager_.GetPool(parameters_);
  // The first pass drops nothing, the second drops two and the next six drop one each, down to 2.
  // The ninth pass, after the loop, removes the pool together with those two.
  for (const int left : {10, 8, 7, 6, 5, 4, 3, 2}) {
    manager_.ValidatePools();
    EXPECT_EQ(Count(), left);
  }
  manager_.ValidatePools();
  EXPECT_TRUE(pool.expired());
}

TEST_F(WebPool, DropsConnectionsThatAreDeadOrTooOld) {
  const auto dead = Take();
  const auto closed = Take();
  dead->Write(AsBytes("x"));
  // Waits until the hang-up has arrived; before that, the connection would still look alive when
  // it goes back.
  ASSERT_TRUE(dead->WaitForData(-1));
  dead->ReleaseToPool();
  closed->Close();  // Which makes the others suspect.
  EXPECT_NE(Take(), dead);

  parameters_.ConnectionLifetime = 1;
  const auto old = Take();
  // The clock is read after the take, so once it has passed start + 1 the connection is certainly
  // older than its lifetime of 1, and its release must discard it.
  ASSERT_TRUE(Eventually([start = GetTickCount()] { return GetTickCount() > start + 1; }));
  old->ReleaseToPool();
  EXPECT_EQ(Count(), 0);
}

TEST(WebPoolIdle, NeverLendsAConnectionThatThePeerWroteTo) {
  const TLoopbackServer server([](TScriptPeer& peer) {
    peer.Receive(1);
    peer.Send("unasked");
    // Keeps the connection open, so that the unasked bytes alone, and not a hang-up, make it
    // unfit.
    peer.ReceiveToEnd();
  });
  TScSecureConnectionParameters parameters;
  parameters.HostName = server.Host();
  parameters.Port = server.Port();
  TScConnectionPoolManager manager;
  const auto pool = manager.GetPool(parameters);
  const auto take = [&] {
    auto connection = pool->TakeConnection();
    if (!connection->Connected()) connection->Connect();
    return connection;
  };
  const auto quiet = take();
  const auto chatty = take();
  chatty->Write(AsBytes("x"));
  quiet->ReleaseToPool();
  chatty->ReleaseToPool();
  ASSERT_TRUE(chatty->WaitForData(-1));  // Idle, and written to.

  // The variable quiet still refers to this connection, so it stays lent after the statement. The
  // next take therefore meets chatty, closes it and gives a new one, and the total is quiet plus
  // the new one.
  EXPECT_EQ(take(), quiet);
  const auto next = take();
  EXPECT_NE(next, chatty);
  EXPECT_FALSE(chatty->Connected());
  EXPECT_EQ(pool->GetTotalCount(), 2);
}

TEST_F(WebPool, TheSharedManagerLendsAndClearsItsConnections) {
  // The shared manager outlives this test, so a group name of its own keeps the connections apart
  // from those of other tests in the process.
  parameters_.ConnectionGroupName = "shared manager";
  const auto lent = TScConnectionPoolManager::GetConnection(parameters_);
  lent->Connect();
  lent->ReleaseToPool();
  EXPECT_EQ(TScConnectionPoolManager::GetConnection(parameters_), lent);
  lent->ReleaseToPool();
  TScConnectionPoolManager::Clear();
  // Holding on to the old connection also means that a new one cannot get the same address and
  // seem equal.
  EXPECT_NE(TScConnectionPoolManager::GetConnection(parameters_), lent);
}

TEST(WebConnection, NotifiesOnTheTransportsThread) {
  const TLoopbackServer server([](TScriptPeer& peer) { peer.Echo(); });
  TScSecureConnection connection;
  // The refused call must leave the connection unused, because the next line initializes the same
  // object.
  EXPECT_RAISES(connection.InitWithVio({}, nullptr), EScError, "Invalid input arguments");
  connection.InitWithVio({}, server.Connect());
  EXPECT_RAISES(connection.Init({}), Exception, "already created");
  EXPECT_EQ(connection.GetRemotePort(), server.Port());
  std::atomic<size_t> received = 0;
  std::atomic<bool> closed = false;
  connection.SetOnClose([&] { closed = true; });
  // Three bytes may arrive in more than one notification, so the counts are added up; the handler
  // runs on another thread, hence the atomics.
  connection.SetOnAsyncReceive([&] { received += connection.Skip(100); });
  connection.Write(AsBytes("abc"));
  EXPECT_TRUE(Eventually([&] { return received == 3; }));
  connection.Close();
  // Checked without waiting: the close handler has to have run by the time Close returns.
  EXPECT_TRUE(closed);
}

TEST(WebConnection, ANewConnectionResumesTheSessionOfAnother) {
  TTestPki pki;
  TScSecurityOptions server_options = pki.Server();
  server_options.SessionTicketCount = 1;
  const TLoopbackServer server([&](TScriptPeer& peer) {
    TSecureSocket socket(peer.Vio());
    socket.SetSecurityOptions(server_options);
    socket.SetIsSecure(true);
    TBytes buffer(100);
    while (const size_t count = socket.Read(buffer)) socket.Write(TByteView(buffer).first(count));
  });
  TScSecureConnectionParameters parameters;
  parameters.HostName = server.Host();
  parameters.Port = server.Port();
  parameters.SSLOptions.Storage = std::make_shared<TScStorage>();
  parameters.SSLOptions.Storage->ImportCertificatesFromFile(pki.Root.CertificateFile, "root");
  parameters.SSLOptions.TrustStorageCertificates = true;
  // The order matters: the session is copied before the handshake, which is where it is offered.
  // Reading the echo then makes the client take in the ticket sent ahead of it, so that the
  // returned connection can serve as a source.
  const auto connect = [&](bool secure, const TScSecureConnection* resumed = nullptr) {
    parameters.IsSecure = secure;
    auto connection = std::make_shared<TScSecureConnection>();
    connection->Init(parameters);
    if (resumed) connection->CopySessionInfo(resumed);
    connection->Connect();
    connection->SetIsSecure(true);
    connection->Write(AsBytes("x"));  // The ticket comes after the handshake.
    TBytes echo(1);
    EXPECT_EQ(connection->ReadSome(echo), 1u);
    return connection;
  };

  const auto first = connect(true);
  EXPECT_FALSE(first->GetSessionInfo()->Abbreviated);
  const auto second = connect(true, first.get());
  EXPECT_TRUE(second->GetSessionInfo()->Abbreviated);
  EXPECT_EQ(second->GetRemotePort(), server.Port());
  EXPECT_NE(second->GetLocalPort(), first->GetLocalPort());
  EXPECT_EQ(second->GetRemoteIP(), second->GetLocalIP());
  second->SetSocketOption(SOL_SOCKET, SO_KEEPALIVE, 1);
  second->SetDisableCloseSocketOnShutdownAlert(true);
  second->Renegotiate();
  second->Write(AsBytes("after new keys"));
  TBytes echo(14);
  // A read may return fewer bytes than asked for, so the loop goes on until all 14 are there.
  for (TByteSpan rest = echo; !rest.empty();) rest = rest.subspan(second->ReadSome(rest));
  EXPECT_EQ(AsText(echo), "after new keys");

  TScSecureConnection plain;
  parameters.IsSecure = false;
  plain.Init(parameters);
  // The source is a proper secure connection here, so only the target can be at fault; the next
  // check turns this round.
  EXPECT_RAISES(plain.CopySessionInfo(first.get()), EScError, "Connection is not secure");
  TScSecureConnection other;
  parameters.IsSecure = true;
  other.Init(parameters);
  EXPECT_RAISES(other.CopySessionInfo(&plain), EScError, "Source connection is not secure");
  EXPECT_RAISES(other.CopySessionInfo(nullptr), EScError, "Invalid input arguments");
  EXPECT_RAISES(other.SetSessionInfo(nullptr), EScError, "Invalid input arguments");
  const auto session = first->GetSessionInfo();
  ASSERT_TRUE(session);
  EXPECT_RAISES(plain.SetSessionInfo(&*session), EScError, "Connection is not secure");
}

}  // namespace
}  // namespace xelvantis::test
