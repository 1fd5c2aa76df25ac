/*
 * Lends connections under one key and keeps returned ones idle for reuse. A caller first takes a
 * slot, then gets the oldest idle connection or a new one; a return either queues the connection
 * or frees it, and gives the slot back in both cases. Idle connections hold no slot. Two version
 * counters let the pool reject or recheck old connections without touching them at once.
 * Connections are opened, checked and freed outside the pool's lock, so a slow server does not
 * block other threads.
 */
#include "access/pool/connection_pool.h"

#include <utility>

#include "access/messages.h"
#include "access/pool/pool_manager.h"
#include "access/settings/option_props.h"
#include "runtime/errors/not_overridden.h"

namespace xelvantis {
namespace {

// The pool's copy must not keep another pool alive.
std::unique_ptr<TCRConnectionParameters> CopyKey(const TCRConnectionParameters& parameters) {
  auto copy = parameters.Clone();
  copy->Pool.reset();
  return copy;
}

void FreeConnection(std::unique_ptr<TCRConnection> connection) {
  if (!connection) return;
  try {
    // Whether or not this throws, `connection` is destroyed when the function returns.
    connection->Disconnect();
  } catch (const std::exception&) {
    // The connection is being given up, often because it is broken; nobody is there to be told.
  }
}

bool CheckConnection(TCRConnection& connection) {
  try {
    return connection.CheckIsValid();
  } catch (const std::exception&) {
    // A check that throws counts as a failed check, so the connection is replaced and the caller
    // sees no error.
    return false;
  }
}

}  // namespace

void TPoolSlots::Take(int limit) {
  std::unique_lock guard(lock_);
  // The count can exceed the limit through `TakeAnyway`. With a limit of 2 and 3 taken, one
  // release leaves 2 and the waiter sleeps on; the next leaves 1 and lets it in.
  released_.wait(guard, [&] { return taken_ < limit; });
  ++taken_;
}

void TPoolSlots::TakeAnyway() {
  const std::lock_guard guard(lock_);
  ++taken_;
}

void TPoolSlots::Release() {
  {
    const std::lock_guard guard(lock_);
    --taken_;
  }
  released_.notify_one();
}

int TPoolSlots::Taken() const {
  const std::lock_guard guard(lock_);
  return taken_;
}

TCRConnectionPool::TCRConnectionPool(std::weak_ptr<TCRConnectionPoolManager> manager,
                                     const TCRConnectionParameters& parameters)
    : manager_(std::move(manager)), parameters_(CopyKey(parameters)) {}

bool TCRConnectionPool::ReturnConnection(std::unique_ptr<TCRConnection>&& connection) {
  // The connection may hold the last reference to this pool.
  const auto self = shared_from_this();
  if (const auto manager = manager_.lock()) {
    connection = manager->GetReturnedConnection(std::move(connection));
  }
  // Checked after the manager has had its say, since it may hand back a different connection.
  Require(connection && connection->Pool == self, "The connection belongs to another pool");
  // From here the slot is given back by `PutConnection` and no longer through the connection's
  // `Pool`.
  connection->Pool.reset();
  return PutConnection(std::move(connection));
}

void TCRConnectionPool::ReleaseSlot() { slots_->Release(); }

void TCRConnectionPool::Close() {
  {
    const std::lock_guard guard(lock_);
    // Set before `Clear`, under the lock that `InternalPutConnection` takes, so a connection
    // returned in between cannot stay behind in the emptied queue.
    closed_ = true;
  }
  Clear();
}

int TCRConnectionPool::GetTotalConnectionsCount() const { return slots_->Taken(); }

// The base destructor could not do this, as the idle queue is gone by the time it runs.
TCRLocalConnectionPool::~TCRLocalConnectionPool() { TCRLocalConnectionPool::Clear(); }

std::unique_ptr<TCRConnection> TCRLocalConnectionPool::GetConnection() {
  const TCRConnectionParameters& key = ConnectionParameters();
  std::unique_ptr<TCRConnection> connection;
  int64_t version = 0;
  if (Overflow()) {
    slots_->TakeAnyway();
  } else {
    // With a limit of 0, `Take` would wait for a count below 0 and never return.
    if (key.MaxPoolSize <= 0) throw Exception(kMaxConnectionsReached);
    slots_->Take(key.MaxPoolSize);
  }
  {
    const std::lock_guard guard(lock_);
    // Read before connecting, so if `Invalidate` runs meanwhile, the new connection carries the
    // older stamp and is checked when it comes back.
    version = validate_version_;
    connection = PopIdle().connection;
  }

  if (connection && !IsUsable(*connection, key.Validate)) {
    // The slot is kept for the replacement. Only one idle connection is tried before a new one is
    // opened.
    FreeConnection(std::exchange(connection, nullptr));
  }
  if (!connection) {
    try {
      connection = CreateNewConnector();
      if (connection) OpenConnector(*connection);
    } catch (...) {
      // `Pool` is not set yet, so the slot is given back here, even when `connection` is null.
      Discard(std::move(connection));
      throw;
    }
  }

  if (connection) {
    connection->Pool = shared_from_this();
    connection->PoolVersion = version;
  }
  return connection;
}

bool TCRLocalConnectionPool::PutConnection(std::unique_ptr<TCRConnection> connection) {
  // The cheap tests come first; the last one may ask the server.
  if (connection->GetConnected() && connection->IsValid && IsLive(*connection) &&
      IsUsable(*connection, /*force_check=*/false)) {
    return InternalPutConnection({std::move(connection)}, /*restamp=*/true);
  }
  Discard(std::move(connection));
  return false;
}

void TCRLocalConnectionPool::Validate() {
  const int min_size = ConnectionParameters().MinPoolSize;
  TPoolAging::TPass pass;
  {
    const std::lock_guard guard(lock_);
    pass = aging_.BeginPass(std::ssize(idle_), min_size);
  }

  // Kept connections go to the back of the queue, so the count, and not an empty queue, ends the
  // pass.
  for (; pass.ToVisit > 0; --pass.ToVisit) {
    TIdleConnection entry = TakeIdle();
    if (!entry.connection) break;
    const bool unused_since_last_pass = entry.stamp <= pass.LastStamp;
    if (entry.stamp > pass.OldestStamp && IsLive(*entry.connection) &&
        IsUsable(*entry.connection, unused_since_last_pass)) {
      // A pool with a minimum never lets its connections age out; it only trims the surplus.
      InternalPutConnection(std::move(entry), /*restamp=*/min_size > 0);
    } else {
      Discard(std::move(entry.connection));
      // A connection dropped here counts towards the surplus: if 3 are to be closed and 2 fail,
      // the loop below closes 1 more.
      --pass.ToClose;
    }
  }

  for (; pass.ToClose > 0; --pass.ToClose) {
    TIdleConnection entry = TakeIdle();
    if (!entry.connection) break;
    Discard(std::move(entry.connection));
  }
}

void TCRLocalConnectionPool::Clear() {
  std::deque<TIdleConnection> idle;
  {
    const std::lock_guard guard(lock_);
    idle.swap(idle_);
  }
  // No slots are released, because idle connections hold none.
  for (TIdleConnection& entry : idle) FreeConnection(std::move(entry.connection));
}

void TCRLocalConnectionPool::AsyncClear() {
  const std::lock_guard guard(lock_);
  // Both counters move together: from 3 they become 4, and whatever is stamped 3 or lower is
  // refused by `IsUsable` and `InternalPutConnection`.
  invalidate_version_ = ++validate_version_;
}

void TCRLocalConnectionPool::Invalidate() {
  const std::lock_guard guard(lock_);
  // Only the checking version moves. With the versions at 5 and 4, a connection stamped 4 is
  // checked once and then stamped 5.
  ++validate_version_;
}

int TCRLocalConnectionPool::GetTotalConnectionsCount() const {
  // The lock keeps a connection that `TakeIdle` or `InternalPutConnection` is moving from being
  // missed or counted twice.
  const std::lock_guard guard(lock_);
  return slots_->Taken() + static_cast<int>(idle_.size());
}

int64_t TCRLocalConnectionPool::ValidateVersion() const {
  const std::lock_guard guard(lock_);
  return validate_version_;
}

int TCRLocalConnectionPool::PooledCount() const {
  const std::lock_guard guard(lock_);
  return static_cast<int>(idle_.size());
}

TCRConnectionClass TCRLocalConnectionPool::GetConnectorClass() const {
  RaiseFunctionNotOverridden("TCRLocalConnectionPool.GetConnectorClass");
}

std::unique_ptr<TCRConnection> TCRLocalConnectionPool::CreateNewConnector() {
  auto connection = GetConnectorClass()();
  InitConnectorParams(*connection);
  return connection;
}

void TCRLocalConnectionPool::InitConnectorParams(TCRConnection& connection) {
  const TCRConnectionParameters& key = ConnectionParameters();
  connection.SetServer(key.Server);
  connection.SetUsername(key.Username);
  connection.SetPassword(key.Password);
  CopyConnectionOptions(connection);
}

void TCRLocalConnectionPool::CopyConnectionOptions(TCRConnection& connection) {
  // A copy, because `OptionProps` needs a key it can change; `options` points into it. Settings
  // added by a subclass are not copied.
  TCRConnectionParameters key = ConnectionParameters();
  connection.IOHandler = key.IOHandler;
  // Through `SetProp`, because a driver may keep some of these settings itself.
  const TOptionProps options = key.OptionProps();
  // Walks the property codes as one range, so their order matters; a code without a value is
  // skipped.
  for (int prop = prUseHttp; prop <= prSSLKeyPassword; ++prop) {
    if (const auto value = options.Get(prop)) connection.SetProp(prop, *value);
  }
}

void TCRLocalConnectionPool::OpenConnector(TCRConnection& connection) { connection.Connect(); }

// The oldest idle connection, if there is one. The caller holds the lock.
TCRLocalConnectionPool::TIdleConnection TCRLocalConnectionPool::PopIdle() {
  if (idle_.empty()) return {};
  TIdleConnection entry = std::move(idle_.front());
  idle_.pop_front();
  return entry;
}

// The same with a slot taken for it, however many are taken already.
TCRLocalConnectionPool::TIdleConnection TCRLocalConnectionPool::TakeIdle() {
  const std::lock_guard guard(lock_);
  TIdleConnection entry = PopIdle();
  // Taken under the same lock as the removal, so the connection stays in the total while it is
  // examined.
  if (entry.connection) slots_->TakeAnyway();
  return entry;
}

// Gives the slot back, and keeps the connection if there is still a place for it.
bool TCRLocalConnectionPool::InternalPutConnection(TIdleConnection entry, bool restamp) {
  {
    const std::lock_guard guard(lock_);
    // Tested again here because the pool may have been closed, filled or cleared since the
    // caller's own checks.
    if (!closed_ && std::ssize(idle_) < ConnectionParameters().MaxPoolSize &&
        entry.connection->PoolVersion >= invalidate_version_) {
      if (restamp) entry.stamp = aging_.NextStamp();
      idle_.push_back(std::move(entry));
      slots_->Release();
      return true;
    }
  }
  Discard(std::move(entry.connection));
  return false;
}

void TCRLocalConnectionPool::Discard(std::unique_ptr<TCRConnection> connection) {
  FreeConnection(std::move(connection));
  ReleaseSlot();
}

bool TCRLocalConnectionPool::IsLive(const TCRConnection& connection) const {
  const std::chrono::milliseconds lifetime(ConnectionParameters().ConnectionLifeTime);
  return lifetime.count() <= 0 ||
         std::chrono::steady_clock::now() - connection.ConnectTime <= lifetime;
}

// Asks the server only when told to or when the pool was invalidated since the last check.
bool TCRLocalConnectionPool::IsUsable(TCRConnection& connection, bool force_check) {
  {
    const std::lock_guard guard(lock_);
    if (connection.PoolVersion < invalidate_version_) return false;
    if (!force_check && connection.PoolVersion >= validate_version_) return true;
    // Stamped before the check, so an `Invalidate` that arrives while the server is being asked
    // still forces another one.
    connection.PoolVersion = validate_version_;
  }
  return CheckConnection(connection);
}

}  // namespace xelvantis
