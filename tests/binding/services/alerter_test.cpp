/*
 * Posts events through a real server on one connection and listens for them on another, since
 * events reach a listener only by way of the server. Callbacks add to a map under a lock that the
 * test body also takes, and the tests poll that map, because delivery happens some time after the
 * post. The cases cover delivery of many names, stopping at awkward moments, callbacks that end
 * their own listening, and how failures are reported.
 */
#include "binding/services/gds_alerter.h"

#include <map>

#include "binding/database_test_base.h"
#include "runtime/threads/event.h"
#include "support/wait.h"

namespace xelvantis {
namespace {

using test::Client;
using test::Eventually;

// One connection posts events through a real server, and another one listens.
class AlerterThreads : public test::TDatabaseTestBase, public testing::WithParamInterface<Client> {
 protected:
  void SetUp() override {
    // The sender stays on the classic client, and only the listener follows the test parameter.
    connection_ = ConnectToServer(Client::kClassic);
    Transaction().StartTransaction();
    sender_.SetConnection(connection_.get());
    sender_.SetTransaction(&Transaction());
    listener_ = ConnectToServer(GetParam());
    alerter_->SetConnection(listener_.get());
    alerter_->OnEventCount = [this](std::string_view name, int count) {
      const std::lock_guard lock(lock_);
      counts_[std::string(name)] += count;
    };
  }

  void TearDown() override {
    // The alerter was given a raw pointer to listener_, so it has to go first.
    alerter_.reset();
    listener_.reset();
    connection_.reset();
  }

  std::unique_ptr<TGDSConnection> ConnectToServer(Client client) {
    std::unique_ptr<TGDSConnection> connection = NewConnection(client);
    connection->SetServer("127.0.0.1");
    connection->SetProp(prPort, std::to_string(server_.Port()));
    connection->SetPassword(test::TFirebirdServer::kPassword);
    connection->Connect();
    return connection;
  }

  // Firebird delivers events on commit, so names posted together count as one transaction. The
  // retaining commit leaves that transaction open for the next Post.
  void Post(const std::vector<std::string>& names) {
    for (const std::string& name : names) sender_.SendEvent(name);
    Transaction().CommitRetaining();
  }

  int Count(const std::string& name) {
    const std::lock_guard lock(lock_);
    // Indexing adds a zero for a name that was never heard, so an unknown name answers 0.
    return counts_[name];
  }

  // Listening begins a moment after Register, and what is posted before that is not reported.
  bool PostUntilHeard(const std::string& name) {
    // Every poll posts again, so the count may grow by more than one. Only "greater than before"
    // is certain, and exact counts need names that were not used here.
    const int before = Count(name);
    return Eventually([&] {
      Post({name});
      return Count(name) > before;
    });
  }

  test::TFirebirdServer server_;
  TGDSAlerter sender_;
  std::unique_ptr<TGDSConnection> listener_;
  std::unique_ptr<TGDSAlerter> alerter_ = std::make_unique<TGDSAlerter>();
  std::mutex lock_;
  std::map<std::string, int> counts_;
};
INSTANTIATE_TEST_SUITE_P(, AlerterThreads, testing::Values(Client::kCurrent, Client::kClassic),
                         test::ClientName);

TEST_P(AlerterThreads, EventsOfEveryGroupArriveWithTheirCounts) {
  for (int i = 0; i < 30; ++i) alerter_->EventNames.push_back("E" + std::to_string(i));
  const std::string longest(63, 'x');
  const std::string hostile = "it's'; -- E1";
  // These make 34 names, but 32 remain after Register: the blank one goes, and " e0 " differs from
  // E0 only in blanks and case.
  alerter_->EventNames.insert(alerter_->EventNames.end(), {" e0 ", "", longest, hostile});
  alerter_->Register();
  EXPECT_EQ(alerter_->EventNames.size(), 32);
  // One event block of the Firebird client holds at most 15 names. Counted that way, E0 and E15
  // open the first two groups and the last two names fall into a third.
  for (const std::string& name : {std::string("E0"), std::string("E15"), longest, hostile}) {
    ASSERT_TRUE(PostUntilHeard(name));
  }

  sender_.SendEvent("E1");
  Transaction().RollbackRetaining();
  // E14 is posted twice in one transaction and must arrive as a count of 2. E29 ends the second
  // fifteen.
  Post({"E14", "E29", "E14", "unheard"});
  EXPECT_TRUE(Eventually([&] { return Count("E14") == 2 && Count("E29") == 1; }));
  // E1 was sent before the names that have now arrived, so it would have shown up by now had the
  // rollback not discarded it.
  EXPECT_EQ(Count("E1"), 0);
}

TEST_P(AlerterThreads, StoppingNeverHangs) {
  alerter_->EventNames = {"E"};
  for (int round = 0; round < 30; ++round) {
    alerter_->Register();
    // Posting in even rounds only makes Unregister meet both a listener with an event on its way
    // and an idle one.
    if (round % 2 == 0) Post({"E"});
    alerter_->Unregister();
  }
  alerter_->Register();
  ASSERT_TRUE(PostUntilHeard("E"));
  // With the server dead nothing can answer, yet Unregister must still return and leave the
  // alerter inactive.
  server_.Kill();
  alerter_->Unregister();
  EXPECT_FALSE(alerter_->GetActive());
}

TEST_P(AlerterThreads, ACallbackMayUnregisterOrDestroyItsAlerter) {
  alerter_->EventNames = {"E"};
  alerter_->OnEvent = [&](std::string_view, std::string_view) { alerter_->Unregister(); };
  alerter_->Register();
  ASSERT_TRUE(PostUntilHeard("E"));
  EXPECT_FALSE(alerter_->GetActive());
  // Stopping an alerter that its own callback has already stopped must be harmless.
  alerter_->Unregister();

  TEvent registered;
  alerter_->OnEvent = [&](std::string_view, std::string_view) {
    // Holds the callback until Register has returned, or the alerter could be destroyed while the
    // test is still inside its method.
    registered.WaitFor();
    alerter_.reset();
  };
  alerter_->Register();
  registered.SetEvent();
  // PostUntilHeard uses only sender_ and counts_, so it still works once alerter_ is gone.
  EXPECT_TRUE(PostUntilHeard("E"));
}

TEST_P(AlerterThreads, OnErrorHearsWhyListeningEnded) {
  alerter_->EventNames = {"E"};
  alerter_->OnError = [this](const Exception& error) {
    // Counts the message as if it were an event name, so Count(reason) tells whether the error was
    // reported. The throw that follows must not escape, or the second round could not run.
    alerter_->OnEventCount(error.Message(), 1);
    throw std::runtime_error("goes nowhere");
  };
  const std::vector<std::function<void()>> failures = {
      [] { throw Exception("refused"); }, [] { throw std::runtime_error("not the system's own"); }};
  for (const std::string reason : {"refused", "not the system's own"}) {
    const auto& fail = failures[reason == "refused" ? 0 : 1];
    alerter_->OnEvent = [fail](std::string_view, std::string_view) { fail(); };
    alerter_->Register();
    EXPECT_TRUE(Eventually([&] {
      Post({"E"});
      return Count(reason) == 1;
    })) << reason;
    alerter_->Unregister();
  }
}

TEST_P(AlerterThreads, ALostConnectionEndsListeningAndIsReported) {
  alerter_->EventNames = {"E"};
  std::vector<std::string> errors;
  alerter_->OnError = [&](const Exception& error) {
    const std::lock_guard lock(lock_);
    errors.push_back(error.Message());
  };
  alerter_->Register();
  ASSERT_TRUE(PostUntilHeard("E"));
  server_.Kill();
  EXPECT_TRUE(Eventually([&] {
    const std::lock_guard lock(lock_);
    return !errors.empty();
  }));
  alerter_->Unregister();
  // Read without the lock, which relies on no callback running after Unregister. One lost
  // connection must give one report, not a series.
  ASSERT_EQ(errors.size(), 1);
  EXPECT_TRUE(listener_->ConnectionLost()) << errors[0];
}

class Alerter : public test::TDatabaseTestBase {};

TEST_F(Alerter, RefusesLongNamesAndServersThatCannotSend) {
  Connect(Client::kCurrent);
  TGDSAlerter alerter;
  alerter.SetConnection(connection_.get());
  // 63 characters pass in the test above, and 64 are refused before the alerter becomes active.
  alerter.EventNames = {"E", std::string(64, 'x')};
  EXPECT_RAISES(alerter.Register(), Exception,
                "Event name is too long. Maximum event name length is 64");
  EXPECT_FALSE(alerter.GetActive());
  EXPECT_RAISES(alerter.SendEvent("E"), Exception,
                "Sending events is supported starting with Firebird 2");
  alerter.SetProp(prAutoCommit, true);
  EXPECT_RAISES(alerter.SetProp(prQuoteNames, true), Exception, "TCRAlerter.SetProp");
  EXPECT_RAISES(alerter.GetProp(prAutoCommit), Exception, "TCRAlerter.GetProp function");
}

}  // namespace
}  // namespace xelvantis
