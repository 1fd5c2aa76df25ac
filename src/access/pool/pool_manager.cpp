/*
 * Hands out pooled connections through one process-wide list of managers, each with its own pools
 * and a validation thread. A request finds or makes the manager of its class, then the pool whose
 * parameters equal its own, and stays counted in that pool's entry until it has its connection or
 * has failed. The count keeps a validation pass from dropping a pool that a request is about to
 * use. Pooling must be opened before the first request. Clearing takes the pools out of the list
 * under the manager's lock and closes them after releasing it.
 */
#include "access/pool/pool_manager.h"

#include <algorithm>
#include <condition_variable>
#include <cstdlib>
#include <map>
#include <utility>

#include "runtime/scope_exit.h"
#include "runtime/threads/immortal.h"
#include "runtime/threads/process.h"

namespace xelvantis {
namespace {

using TManagerPtr = std::shared_ptr<TCRConnectionPoolManager>;
using TManagers = std::map<TCRConnectionPoolManagerClass, TManagerPtr>;

// The managers of this process.
class TManagerList {
 public:
  TManagerList() { TakeAtEachFork(lock_); }

  // Never destroyed: see `FreeConnectionPools`. Its validation stops at exit.
  static TManagerList& Instance() {
    static constinit TFirstUse<TManagerList*> list([] {
      std::atexit([] { Instance().StopValidation(); });
      return &Immortal<TManagerList>();
    });
    return *list.Get();
  }

  void Open() {
    const auto guard = Lock();
    open_ = true;
  }

  // Hands the managers over instead of stopping them here, so the caller's slow work runs without
  // the list's lock.
  TManagers Close() {
    const auto guard = Lock();
    open_ = false;
    return std::exchange(managers_, {});
  }

  TManagerPtr Find(TCRConnectionPoolManagerClass manager_class) {
    const auto guard = Lock();
    const auto found = managers_.find(manager_class);
    return found == managers_.end() ? nullptr : found->second;
  }

  TManagerPtr FindOrCreate(TCRConnectionPoolManagerClass manager_class) {
    const auto guard = Lock();
    Require(open_, "Connection pools are not initialized");
    // Checked first because the arguments of `emplace` are evaluated in any case: a manager would
    // be made and thrown away on each request.
    if (!managers_.contains(manager_class)) managers_.emplace(manager_class, manager_class());
    return managers_.at(manager_class);
  }

 private:
  // Each access to the managers starts here, so a forked child sets its parent's aside before it
  // can use one. With one manager in the parent, the child's first call moves it to `inherited_`
  // and records the new mark; later calls find the marks equal. `open_` is kept, so the child need
  // not open pooling again.
  std::unique_lock<std::mutex> Lock() {
    std::unique_lock guard(lock_);
    if (const TProcessMark process = CurrentProcessMark(); process != process_) {
      // After a fork the threads are gone and the sockets are the parent's, so these managers can
      // be neither used nor destroyed.
      inherited_.push_back(std::exchange(managers_, {}));
      process_ = process;
    }
    return guard;
  }

  void StopValidation() {
    const auto guard = Lock();
    for (const auto& entry : managers_) entry.second->StopValidation();
  }

  std::mutex lock_;
  bool open_ = false;
  TProcessMark process_ = CurrentProcessMark();
  TManagers managers_;
  std::vector<TManagers> inherited_;
};

}  // namespace

TCRConnectionPoolManager::~TCRConnectionPoolManager() {
  // The thread works through a plain `this`, so it has to end before the pools and members go.
  StopValidation();
  InternalClear();
}

std::unique_ptr<TCRConnection> TCRConnectionPoolManager::GetConnection(
    TCRConnectionPoolManagerClass manager_class, TCRConnectionParameters& parameters) {
  const TManagerPtr manager = TManagerList::Instance().FindOrCreate(manager_class);
  const auto pool = manager->GetConnectionPool(parameters);
  // Runs after the connection is taken and also when taking it throws, while `manager` and `pool`
  // are still held.
  const TScopeExit release([&] { manager->ReleaseConnectionPool(*pool); });
  return manager->InternalGetConnection(*pool, parameters);
}

void TCRConnectionPoolManager::Clear(TCRConnectionPoolManagerClass manager_class) {
  if (const auto manager = TManagerList::Instance().Find(manager_class)) manager->InternalClear();
}

void TCRConnectionPoolManager::AsyncClear(TCRConnectionPoolManagerClass manager_class) {
  if (const auto manager = TManagerList::Instance().Find(manager_class)) {
    // Works on a copy of the list, without the manager's lock. The pools stay listed and go on
    // serving requests.
    for (const auto& pool : manager->Pools()) pool->AsyncClear();
  }
}

void TCRConnectionPoolManager::StopValidation() {
  std::jthread thread;  // Stops and joins after the lock, which a pass needs, is released.
  const std::lock_guard guard(lock_);
  // Leaves `validate_thread_` empty: a second call does nothing, and the next request for a pool
  // starts a new thread.
  thread.swap(validate_thread_);
}

void TCRConnectionPoolManager::InternalClear() {
  std::vector<TPoolEntry> pools;
  {
    const std::lock_guard guard(lock_);
    pools.swap(pools_);
    // Swept at each clear, so that pools already gone do not pile up in the list.
    std::erase_if(cleared_, [](const auto& pool) { return pool.expired(); });
    for (const TPoolEntry& entry : pools) cleared_.push_back(entry.pool);
  }
  // Requests that arrive by now find an empty list and make new pools, so closing the old ones
  // does not hold them up.
  for (const TPoolEntry& entry : pools) entry.pool->Close();
}

std::unique_ptr<TCRConnection> TCRConnectionPoolManager::InternalGetConnection(
    TCRConnectionPool& pool, TCRConnectionParameters& /*parameters*/) {
  return pool.GetConnection();
}

std::shared_ptr<TCRConnectionPool> TCRConnectionPoolManager::GetConnectionPool(
    const TCRConnectionParameters& parameters) {
  const std::lock_guard guard(lock_);
  if (!validate_thread_.joinable()) {
    validate_thread_ = std::jthread([this](const std::stop_token& stop) { RunValidation(stop); });
  }
  auto entry = std::find_if(pools_.begin(), pools_.end(), [&](const TPoolEntry& candidate) {
    return candidate.pool->ConnectionParameters().Equals(&parameters);
  });
  if (entry == pools_.end()) {
    auto pool = CreateConnectionPool(parameters);
    // A cleared pool with equal parameters may still have connections out. The new pool shares its
    // slots instead of starting with a separate set.
    for (const auto& cleared : cleared_) {
      const auto predecessor = cleared.lock();
      if (predecessor && predecessor->ConnectionParameters().Equals(&parameters)) {
        pool->ShareSlotsOf(*predecessor);
        break;
      }
    }
    // `entry` is the end here, so this appends; the returned iterator stays valid even when the
    // vector has moved.
    entry = pools_.insert(entry, {std::move(pool)});
  }
  // Raised under the same lock as the search, so no validation pass can erase the entry in
  // between.
  ++entry->usage_count;
  return entry->pool;
}

void TCRConnectionPoolManager::ReleaseConnectionPool(const TCRConnectionPool& pool) {
  const std::lock_guard guard(lock_);
  for (TPoolEntry& entry : pools_) {
    // A pool cleared in the meantime is no longer listed; then nothing matches and nothing is
    // counted down.
    if (entry.pool.get() == &pool) --entry.usage_count;
  }
}

std::vector<std::shared_ptr<TCRConnectionPool>> TCRConnectionPoolManager::Pools() {
  const std::lock_guard guard(lock_);
  std::vector<std::shared_ptr<TCRConnectionPool>> pools;
  pools.reserve(pools_.size());
  for (const TPoolEntry& entry : pools_) pools.push_back(entry.pool);
  return pools;
}

// The servers are asked outside the lock, so that a slow one holds up no caller.
void TCRConnectionPoolManager::ValidatePools(const std::stop_token& stop) {
  for (const auto& pool : Pools()) {
    if (stop.stop_requested()) return;
    pool->Validate();
  }
  const std::lock_guard guard(lock_);
  // A pool just made for its first request has no connections but a count of 1, so it stays. Once
  // the count is 0 and its last connection is gone, it is dropped.
  std::erase_if(pools_, [](const TPoolEntry& entry) {
    return entry.usage_count == 0 && entry.pool->GetTotalConnectionsCount() == 0;
  });
}

void TCRConnectionPoolManager::RunValidation(const std::stop_token& stop) {
  // Serves only the wait, which needs a lock; the stop token is what wakes it early.
  std::mutex mutex;
  std::unique_lock guard(mutex);
  std::condition_variable_any stopped;
  auto next_pass = std::chrono::steady_clock::now() + validate_interval_;
  while (!stopped.wait_until(guard, stop, next_pass, [&] { return stop.stop_requested(); })) {
    // Set before the pass, so passes start at a steady pace: with 30 s between them, one that
    // takes 12 s is followed by a wait of 18 s. After one of 40 s the next begins at once.
    next_pass = std::chrono::steady_clock::now() + validate_interval_;
    try {
      ValidatePools(stop);
    } catch (...) {
      // Nothing may leave the thread; the next pass tries again.
    }
  }
}

std::shared_ptr<TCRConnectionPool> TCROverflowConnectionPoolManager::CreateConnectionPool(
    const TCRConnectionParameters& parameters) {
  // The manager owns its pools, so they get only a weak reference to it.
  return std::make_shared<TCROverflowConnectionPool>(weak_from_this(), parameters);
}

std::unique_ptr<TCRConnection> TCROverflowConnectionPoolManager::InternalGetConnection(
    TCRConnectionPool& pool, TCRConnectionParameters& parameters) {
  auto connection = pool.GetConnection();
  // Filled in even when `connection` is null, since the caller then needs both for a connection of
  // its own.
  parameters.Pool = pool.shared_from_this();
  parameters.PoolVersion = pool.ValidateVersion();
  return connection;
}

void InitConnectionPools() { TManagerList::Instance().Open(); }

void FreeConnectionPools() {
  // A request in progress may keep its manager a little longer, so this is not left to destructors.
  for (const auto& entry : TManagerList::Instance().Close()) {
    entry.second->StopValidation();
    entry.second->InternalClear();
  }
}

}  // namespace xelvantis
