#include "security/web/connection/connection_pool.h"

#include <future>

#include "runtime/threads/event.h"
#include "security/tls/loopback.h"
#include "support/raises.h"
#include "support/wait.h"

namespace xelvantis::test {
namespace {

class WebPool : public testing::Test {
 protected:
  WebPool() {
    parameters_.HostName = server_.Host();
    parameters_.Port = server_.Port();
  }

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
  EXPECT_EQ(second.wait_for(std::chrono::milliseconds(50)), std::future_status::timeout);
  first->ReleaseToPool();
  EXPECT_EQ(second.get(), first);
  first->Abort();
  first->Close();
  Take();  // Destroyed while lent.
  first = Take();
  manager_.ClearPools();
  first->ReleaseToPool();

  parameters_.BindAddress = "192.0.2.1";
  EXPECT_THROW(Take(), SocketException);
  EXPECT_EQ(Count(), 0);
}

TEST_F(WebPool, TrimsTheSurplusAndThenWhatIsUnused) {
  std::vector<std::shared_ptr<TScSecureConnection>> connections(10);
  for (auto& connection : connections) connection = Take();
  for (auto& connection : connections) connection->ReleaseToPool();
  const std::weak_ptr<TScConnectionPool> pool = manager_.GetPool(parameters_);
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
  ASSERT_TRUE(dead->WaitForData(-1));
  dead->ReleaseToPool();
  closed->Close();  // Which makes the others suspect.
  EXPECT_NE(Take(), dead);

  parameters_.ConnectionLifetime = 1;
  const auto old = Take();
  ASSERT_TRUE(Eventually([start = GetTickCount()] { return GetTickCount() > start + 1; }));
  old->ReleaseToPool();
  EXPECT_EQ(Count(), 0);
}

TEST(WebConnection, NotifiesOnTheTransportsThread) {
  const TLoopbackServer server([](TScriptPeer& peer) { peer.Echo(); });
  TScSecureConnection connection;
  connection.InitWithVio({}, server.Connect());
  EXPECT_RAISES(connection.Init({}), Exception, "already created");
  EXPECT_EQ(connection.GetRemotePort(), server.Port());
  std::atomic<size_t> received = 0;
  std::atomic<bool> closed = false;
  connection.SetOnClose([&] { closed = true; });
  connection.SetOnAsyncReceive([&] { received += connection.Skip(100); });
  connection.Write(AsBytes("abc"));
  EXPECT_TRUE(Eventually([&] { return received == 3; }));
  connection.Close();
  EXPECT_TRUE(closed);
}

}  // namespace
}  // namespace xelvantis::test
