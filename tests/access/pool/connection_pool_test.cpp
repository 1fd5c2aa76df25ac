/*
 * Tests how connection pools lend, take back, validate and drop connections, with the static
 * counters of TFakeConnection revealing leaks and questions to the server. Most tests use Take,
 * Return and Fill, where the caller opens a connection itself if the manager has none idle. Pools
 * that open connections on their own are covered through TOpeningPool. The fixture initializes the
 * process-wide pools before each test and frees them afterwards, so no test may keep a connection
 * beyond its body. The PoolThreads tests add waiting callers and background validation.
 */
#include <sys/wait.h>
#include <unistd.h>

#include <future>
#include <thread>

#include "access/fake_driver.h"
#include "access/pool/pool_manager.h"
#include "crypto/transport/io_handler.h"
#include "support/raises.h"
#include "support/wait.h"

namespace xelvantis::test {
namespace {

using namespace std::chrono_literals;
using TConnectionPtr = std::unique_ptr<TCRConnection>;

class TOpeningPool : public TCRLocalConnectionPool {
 public:
  using TCRLocalConnectionPool::TCRLocalConnectionPool;
  TCRConnectionClass GetConnectorClass() const override { return ClassOf<TFakeConnection>; }
};

class TEagerOpeningManager : public TCRConnectionPoolManager {
 public:
  TEagerOpeningManager() : TCRConnectionPoolManager(1ms) {}
  std::shared_ptr<TCRConnectionPool> CreateConnectionPool(
      const TCRConnectionParameters& key) override {
    // The pool gets a weak reference, so it does not keep its manager alive.
    return std::make_shared<TOpeningPool>(weak_from_this(), key);
  }
};

class TEagerOverflowManager : public TCROverflowConnectionPoolManager {
 public:
  // The short interval lets tests that wait for the validation thread finish quickly.
  TEagerOverflowManager() : TCROverflowConnectionPoolManager(1ms) {}
};

TFakeConnection& Fake(const TConnectionPtr& connection) {
  return static_cast<TFakeConnection&>(*connection);
}

// What a user of the pools does.
TConnectionPtr Take(TCRConnectionPoolManagerClass manager, TCRConnectionParameters& key) {
  // Null means that no idle connection was available and the caller has to open one. The call has
  // filled in key.Pool by then, and the new connection must carry it, because ReturnToPool
  // receives nothing but the connection.
  TConnectionPtr connection = TCRConnectionPoolManager::GetConnection(manager, key);
  if (!connection) {
    connection = std::make_unique<TFakeConnection>();
    connection->Pool = key.Pool;
    connection->PoolVersion = key.PoolVersion;
    connection->Connect();
  }
  return connection;
}

void Return(TConnectionPtr connection) { TCRConnection::ReturnToPool(std::move(connection)); }

class Pool : public ::testing::Test {
 protected:
  Pool() {
    InitConnectionPools();
    // The counter is static and would otherwise include checks made by earlier tests.
    TFakeConnection::Checks = 0;
  }
  ~Pool() override {
    // Idle connections belong to the pools, so these go first; what is still counted afterwards
    // has leaked.
    FreeConnectionPools();
    EXPECT_EQ(TFakeConnection::Instances, 0);
  }

  TConnectionPtr Take() { return test::Take(ClassOf<TCROverflowConnectionPoolManager>, key_); }
  // Usable only after a Take, which sets key_.Pool.
  TCRLocalConnectionPool& Idle() { return static_cast<TCRLocalConnectionPool&>(*key_.Pool); }

  // Takes all connections before it returns the first. Returning each at once would lend the same
  // one again and leave a single idle connection, whatever the count.
  void Fill(int count) {
    std::vector<TConnectionPtr> connections(count);
    for (auto& connection : connections) connection = Take();
    for (auto& connection : connections) Return(std::move(connection));
  }

  // The empty weak_ptr means that this pool has no manager, so only the test's own calls act on
  // it.
  std::shared_ptr<TOpeningPool> MakeOpeningPool() {
    return std::make_shared<TOpeningPool>(std::weak_ptr<TCRConnectionPoolManager>(), key_);
  }

  TCRConnectionParameters key_;
};

TEST_F(Pool, IsSharedOnlyByEqualKeys) {
  key_.Username = "sam";
  key_.CreateOptions();
  Fill(1);
  // Changes one setting in a copy of the key and returns the pool found for it. The connection
  // taken is destroyed at once; only the lookup matters here.
  const auto pool_for = [&](const std::function<void(TCRConnectionParameters&)>& change) {
    TCRConnectionParameters other;
    other.Assign(key_);
    change(other);
    test::Take(ClassOf<TCROverflowConnectionPoolManager>, other);
    return other.Pool;
  };
  // The case of a user name makes no difference, while each change below leads to another pool.
  EXPECT_EQ(pool_for([](auto& key) { key.Username = "SAM"; }), key_.Pool);
  EXPECT_NE(pool_for([](auto& key) { key.Password = "x"; }), key_.Pool);
  EXPECT_NE(pool_for([](auto& key) { key.ConnectionString = "x"; }), key_.Pool);
  EXPECT_NE(pool_for([](auto& key) { key.PoolId = 1; }), key_.Pool);
  EXPECT_NE(pool_for([](auto& key) { key.SetProp(prUseSSL, true); }), key_.Pool);
  EXPECT_NE(pool_for([](auto& key) { key.ProxyOptions.reset(); }), key_.Pool);

  // Both values are set, yet neither may turn up in the text form of the key.
  key_.Password = key_.ConnectionString = "secret";
  EXPECT_EQ(key_.AsString(),
            "Username=sam\rServer=\rPoolId=0\rMinPoolSize=0\rMaxPoolSize=100\r"
            "ConnectionLifeTime=0\rValidate=False\r");
  EXPECT_RAISES(key_.SetProp(prUseSSH, true), Exception, "TCRConnectionParameters.SetProp");
}

TEST_F(Pool, LendsTheOldestIdleConnectionAndKeepsNoMoreThanItsMaximum) {
  key_.MaxPoolSize = 2;
  TConnectionPtr first = Take();
  const TCRConnection* oldest = first.get();
  TConnectionPtr second = Take();
  TConnectionPtr third = Take();
  // Here the maximum limits what is kept, not what is lent: three connections are out although
  // MaxPoolSize is 2. The third to come back is destroyed.
  EXPECT_EQ(Idle().GetTotalConnectionsCount(), 3);
  for (auto* connection : {&first, &second, &third}) Return(std::move(*connection));
  EXPECT_EQ(TFakeConnection::Instances, 2);
  // The first connection returned is the first lent again. The temporary then dies without being
  // returned, which takes the total from 2 to 1.
  EXPECT_EQ(Take().get(), oldest);
  EXPECT_EQ(Idle().GetTotalConnectionsCount(), 1) << "a destroyed connection gives its slot back";

  key_.MaxPoolSize = 0;
  Fill(1);
  EXPECT_EQ(Idle().GetTotalConnectionsCount(), 0);
}

TEST_F(Pool, FreesAConnectionThatComesBackUnfit) {
  // The lifetime is in milliseconds, so moving ConnectTime back by 61 seconds puts a connection
  // just beyond it.
  key_.ConnectionLifeTime = 60'000;
  const std::function<void(TFakeConnection&)> mishaps[] = {
      [](auto& connection) { connection.Disconnect(); },
      [](auto& connection) { connection.ConnectTime -= 61s; },
      [](auto& connection) { connection.Pool->AsyncClear(); },
      [](auto& connection) { connection.Pool->Close(); },
  };
  for (const auto& mishap : mishaps) {
    TConnectionPtr connection = Take();
    mishap(Fake(connection));
    // Makes closing the connection throw, which must neither reach the caller nor keep the
    // connection alive. It is set after the mishap because the first mishap disconnects by itself.
    Fake(connection).FailOn = "disconnect";
    Return(std::move(connection));
    EXPECT_EQ(Idle().GetTotalConnectionsCount(), 0);
    EXPECT_EQ(TFakeConnection::Instances, 0);
  }

  auto unpooled = TConnectionPtr(std::make_unique<TFakeConnection>());
  // The refusal comes before ownership passes, so unpooled still holds the connection and one
  // instance remains.
  EXPECT_RAISES(TCRConnection::ReturnToPool(std::move(unpooled)), EAssertionFailed, "no pool");
  EXPECT_EQ(TFakeConnection::Instances, 1);
}

TEST_F(Pool, AsksTheServerOnlyWhenInvalidatedOrToldToValidate) {
  Fill(1);
  TConnectionPtr healthy = Take();
  TConnectionPtr broken = Take();
  EXPECT_EQ(TFakeConnection::Checks, 0);
  Fake(broken).ServerAnswers = false;
  // Affects connections that are lent at this moment: both are asked when they come back, and only
  // the one whose server answers is kept.
  Idle().Invalidate();
  Return(std::move(broken));
  Return(std::move(healthy));
  EXPECT_EQ(Idle().PooledCount(), 1);

  // ServerAnswers stays false on the broken connection, so the last Take proves that a different
  // one was lent.
  key_.Validate = true;
  broken = Take();
  Fake(broken).ServerAnswers = false;
  Return(std::move(broken));
  EXPECT_TRUE(Fake(Take()).ServerAnswers);
}

TEST_F(Pool, ClosesAnUnusedConnectionAtTheNinthPassEvenWhenFullAndFullyLent) {
  key_.MaxPoolSize = 1;
  // This connection uses up the maximum of one, and Fill then adds an idle one beyond it.
  const TConnectionPtr lent = Take();
  Fill(1);
  // One of these eight passes does not ask the server, hence seven checks. The ninth pass closes
  // the connection although it still answers.
  for (int pass = 1; pass <= 8; ++pass) Idle().Validate();
  EXPECT_EQ(Idle().PooledCount(), 1);
  EXPECT_EQ(TFakeConnection::Checks, 7);
  Idle().Validate();
  EXPECT_EQ(Idle().PooledCount(), 0);
}

TEST_F(Pool, TrimsItsSurplusByAnEighthEachPass) {
  key_.MinPoolSize = 3;
  Fill(13);
  std::vector<int> sizes;
  for (int pass = 0; pass < 12; ++pass) {
    Idle().Validate();
    sizes.push_back(Idle().PooledCount());
  }
  // The first pass closes nothing. The second finds a surplus of 13 - 3 = 10, an eighth of which
  // is more than one, and closes two. Later passes close one each until four are left.
  EXPECT_THAT(sizes, ::testing::ElementsAre(13, 11, 10, 9, 8, 7, 6, 5, 4, 4, 4, 4));
}

TEST_F(Pool, OpensConnectionsWithEverySettingOfItsKey) {
  // The fake connection opens no socket, so Connect has nothing to return; the handler serves to
  // show which connections are registered with it.
  struct : TCRIOHandler {
    std::unique_ptr<TCRIOHandle> Connect(const std::string&, int, const THttpOptions&,
                                         const TProxyOptions&, const TSSLOptions&,
                                         const TSSHOptions&, TIPVersion) override {
      return nullptr;
    }
  } handler;
  key_.Password = "secret";
  key_.IOHandler = &handler;
  key_.CreateOptions();
  // Relies on consecutive property numbers between the two bounds, and on CreateOptions having
  // made the option objects.
  for (int prop = prUseHttp; prop <= prSSLKeyPassword; ++prop) key_.SetProp(prop, 1);
  const auto pool = MakeOpeningPool();
  TConnectionPtr connection = pool->GetConnection();
  EXPECT_TRUE(connection->GetConnected());
  EXPECT_EQ(connection->GetPassword(), "secret");
  EXPECT_TRUE(connection->SSLOptions == *key_.SSLOptions && connection->SSLOptions.Enabled);
  EXPECT_TRUE(connection->ProxyOptions.Equals(&*key_.ProxyOptions));

  // Kept because the move empties the pointer; from here on the address only identifies the
  // connection. It stays registered while idle and must be gone once Clear has destroyed it.
  const void* address = connection.get();
  Return(std::move(connection));
  EXPECT_TRUE(handler.HasClient(address));
  pool->Clear();
  EXPECT_FALSE(handler.HasClient(address));
}

TEST_F(Pool, AFailedOpenGivesItsSlotBackOnce) {
  key_.Server = TFakeConnection::kUnreachable;
  const auto pool = MakeOpeningPool();
  EXPECT_RAISES(pool->GetConnection(), Exception, "No route");
  // A slot not given back would leave 1 here, and one given back twice would leave -1.
  EXPECT_EQ(pool->GetTotalConnectionsCount(), 0);

  // With a maximum of zero no connection could ever come back, so the pool raises instead of
  // waiting.
  key_.MaxPoolSize = 0;
  EXPECT_RAISES(MakeOpeningPool()->GetConnection(), Exception, "Maximum connections reached");
}

TEST_F(Pool, AConnectionOutlivesItsManager) {
  TConnectionPtr connection = Take();
  Fill(1);
  // Leaves the lent connection's own reference to hold the pool once the manager is gone. The idle
  // connection dies with the manager, so one instance remains.
  key_.Pool.reset();
  FreeConnectionPools();
  EXPECT_EQ(TFakeConnection::Instances, 1);
  Return(std::move(connection));
  EXPECT_RAISES(Take(), EAssertionFailed, "not initialized");
}

TEST_F(Pool, AForkedChildLeavesTheParentsConnectionsAlone) {
  Fill(1);
  const pid_t child = fork();
  if (child == 0) {
    FreeConnectionPools();
    // Ends the child without running exit handlers or the rest of the tests. The result is 0 only
    // if the child's copy of the idle connection was not destroyed.
    _exit(TFakeConnection::Instances == 1 ? 0 : 1);
  }
  int status = -1;
  waitpid(child, &status, 0);
  EXPECT_EQ(status, 0);
}

using PoolThreads = Pool;

TEST_F(PoolThreads, WaitAtTheMaximumForAConnectionToComeBack) {
  key_.MaxPoolSize = 1;
  const auto pool = MakeOpeningPool();
  TConnectionPtr only = pool->GetConnection();
  const TCRConnection* address = only.get();
  auto waiter = std::async(std::launch::async, [&] { return pool->GetConnection(); });
  // A timeout shows that the second caller blocks. It must then receive the returned connection
  // itself, not a newly opened one.
  EXPECT_EQ(waiter.wait_for(20ms), std::future_status::timeout);
  Return(std::move(only));
  EXPECT_EQ(waiter.get().get(), address);
}

TEST_F(PoolThreads, ConnectionsLentBeforeAClearCountAgainstTheMaximum) {
  const auto manager = ClassOf<TEagerOpeningManager>;
  for (const auto clear : {TCRConnectionPoolManager::Clear, TCRConnectionPoolManager::AsyncClear}) {
    key_.MaxPoolSize = 2;
    std::vector<TConnectionPtr> lent;
    for (int count = 0; count < 2; ++count) lent.push_back(test::Take(manager, key_));
    // The clear cannot take back the two lent connections, so they keep their slots and a third
    // caller has to wait.
    clear(manager);
    auto waiter = std::async(std::launch::async, [&] { return test::Take(manager, key_); });
    EXPECT_EQ(waiter.wait_for(20ms), std::future_status::timeout);
    // This connection is outdated and will not be lent again, but its return must still free the
    // slot and wake the waiter.
    Return(std::move(lent[0]));
    lent[0] = waiter.get();
    EXPECT_TRUE(lent[0]->GetConnected());
    for (auto& connection : lent) Return(std::move(connection));
    // Every slot came back: the pool lends its maximum again without waiting.
    for (auto& connection : lent) connection = test::Take(manager, key_);
    for (auto& connection : lent) Return(std::move(connection));
  }
}

TEST_F(PoolThreads, TheValidationThreadEmptiesAndThenDropsAnUnusedPool) {
  Return(test::Take(ClassOf<TEagerOverflowManager>, key_));
  // Drops the key's reference, so the pool expires as soon as the manager lets go of it.
  const std::weak_ptr<TCRConnectionPool> pool = std::exchange(key_.Pool, nullptr);
  EXPECT_TRUE(Eventually([&] { return pool.expired(); }));
}

TEST_F(PoolThreads, TheValidationThreadIsJoinedAtExit) {
  // This style starts the test program anew for the child, since a plain fork copies only the
  // calling thread. Waiting for a first check ensures that the validation thread is running when
  // std::exit is called.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        Return(test::Take(ClassOf<TEagerOverflowManager>, key_));
        Eventually([] { return TFakeConnection::Checks > 0; });
        std::exit(0);
      },
      ::testing::ExitedWithCode(0), "");
}

TEST_F(PoolThreads, NeverShareOrLoseAConnectionWhileValidationAndClearingRun) {
  const TCRConnectionPoolManagerClass managers[] = {ClassOf<TEagerOverflowManager>,
                                                    ClassOf<TEagerOpeningManager>};
  for (const auto manager : managers) {
    // Declared before the users and so destroyed after them: they are joined first, and clearing
    // goes on until their last round is done.
    const std::jthread clearer([manager](const std::stop_token& stop) {
      for (int round = 0; !stop.stop_requested(); ++round) {
        (round % 2 ? TCRConnectionPoolManager::Clear
                   : TCRConnectionPoolManager::AsyncClear)(manager);
        std::this_thread::sleep_for(3ms);
      }
    });
    std::vector<std::jthread> users;
    for (int user = 0; user < 8; ++user) {
      users.emplace_back([manager, user] {
        TCRConnectionParameters key;
        // Spreads eight users over two pools, so four compete for three connections in each.
        key.PoolId = user % 2;
        key.MaxPoolSize = 3;
        for (int round = 0; round < 3000; ++round) {
          TConnectionPtr connection = test::Take(manager, key);
          EXPECT_TRUE(connection->GetConnected());
          // A previous value of true would mean that another user holds the same connection.
          EXPECT_FALSE(Fake(connection).InUse.exchange(true));
          if (round % 16 == 0) std::this_thread::sleep_for(100us);
          if (round % 100 == 0) connection->Pool->Invalidate();
          // Must come before Return, after which another thread may already have the connection.
          Fake(connection).InUse = false;
          Return(std::move(connection));
        }
      });
    }
  }
}

}  // namespace
}  // namespace xelvantis::test
