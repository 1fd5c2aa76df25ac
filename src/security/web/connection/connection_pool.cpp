#include "security/web/connection/connection_pool.h"

#include <utility>

#include "runtime/threads/event.h"
#include "runtime/threads/immortal.h"
#include "runtime/threads/per_process.h"
#include "security/web/connection/messages.h"

namespace xelvantis {
namespace {

constexpr int kValidateIntervalMs = 30000;

}  // namespace

std::shared_ptr<TScSecureConnection> TScConnectionPool::TakeConnection() {
  if (parameters_.MaxPoolSize <= 0) throw Exception(kWebPoolExhausted);
  std::shared_ptr<TScSecureConnection> connection;
  {
    std::unique_lock lock(mutex_);
    slot_released_.wait(lock, [&] { return lent_count_ < parameters_.MaxPoolSize; });
    ++lent_count_;
    connection = PopIdle().connection;
  }
  // Whatever its stamp, an idle connection is looked at: the peer may have written to it since.
  if (connection && Revalidate(*connection, /*always=*/true)) {
    connection->pool_ = shared_from_this();
    return connection;
  }

  // From here on the connection holds the slot, and gives it back should Init fail.
  connection = std::make_shared<TScSecureConnection>();
  connection->pool_ = shared_from_this();
  connection->pool_version_ = version_;
  connection->Init(parameters_);
  return connection;
}

bool TScConnectionPool::ReturnConnection(const std::shared_ptr<TScSecureConnection>& connection) {
  const auto self = shared_from_this();
  Require(connection && connection->TakePool() == self, "The connection is not lent by this pool");
  if (connection->Connected() && IsLive(*connection) && Revalidate(*connection, /*always=*/false)) {
    PutIdle({connection});
    return true;
  }
  connection->Abort();
  ReleaseSlot();
  return false;
}

void TScConnectionPool::Validate() {
  TPoolAging::TPass pass = [&] {
    const std::lock_guard lock(mutex_);
    return aging_.BeginPass(std::ssize(idle_), parameters_.MinPoolSize);
  }();
  // Each connection is examined once; then more go until the pass has dropped its share.
  for (; pass.ToVisit > 0 || pass.ToClose > 0; --pass.ToVisit) {
    TIdleConnection entry = ReserveIdle();
    if (!entry.connection) return;
    if (pass.ToVisit > 0 && entry.stamp > pass.OldestStamp && IsLive(*entry.connection) &&
        Revalidate(*entry.connection, /*always=*/entry.stamp <= pass.LastStamp)) {
      PutIdle(std::move(entry));
    } else {
      entry.connection->Abort();
      ReleaseSlot();
      --pass.ToClose;
    }
  }
}

int TScConnectionPool::GetTotalCount() const {
  const std::lock_guard lock(mutex_);
  return lent_count_ + static_cast<int>(idle_.size());
}

void TScConnectionPool::Clear() {
  std::deque<TIdleConnection> dropped;
  const std::lock_guard lock(mutex_);
  dropped.swap(idle_);
}

// The caller holds the lock.
TScConnectionPool::TIdleConnection TScConnectionPool::PopIdle() {
  TIdleConnection oldest;
  if (!idle_.empty()) {
    oldest = std::move(idle_.front());
    idle_.pop_front();
  }
  return oldest;
}

TScConnectionPool::TIdleConnection TScConnectionPool::ReserveIdle() {
  const std::lock_guard lock(mutex_);
  if (!idle_.empty()) ++lent_count_;
  return PopIdle();
}

// A connection that has no stamp yet is one that has just been used.
void TScConnectionPool::PutIdle(TIdleConnection entry) {
  const std::lock_guard lock(mutex_);
  if (entry.stamp == 0) entry.stamp = aging_.NextStamp();
  idle_.push_back(std::move(entry));
  --lent_count_;
  slot_released_.notify_one();
}

void TScConnectionPool::ReleaseSlot() {
  const std::lock_guard lock(mutex_);
  --lent_count_;
  slot_released_.notify_one();
}

bool TScConnectionPool::IsLive(const TScSecureConnection& connection) const {
  return parameters_.ConnectionLifetime == 0 ||
         std::cmp_less_equal(GetTickCount() - connection.connect_tick_,
                             parameters_.ConnectionLifetime);
}

// Unless `always`, trusts the connection if none of the pool's was closed since its last check.
bool TScConnectionPool::Revalidate(TScSecureConnection& connection, bool always) {
  const uint64_t version = version_;
  const bool trusted = std::exchange(connection.pool_version_, version) >= version;
  return (trusted && !always) || connection.IsValid();
}

std::shared_ptr<TScSecureConnection> TScConnectionPoolManager::GetConnection(
    const TScSecureConnectionParameters& parameters) {
  return Immortal<TPerProcess<TScConnectionPoolManager>>()
      .Get()
      .GetPool(parameters)
      ->TakeConnection();
}

void TScConnectionPoolManager::Clear() {
  Immortal<TPerProcess<TScConnectionPoolManager>>().Get().ClearPools();
}

std::shared_ptr<TScConnectionPool> TScConnectionPoolManager::GetPool(
    const TScSecureConnectionParameters& parameters) {
  const std::lock_guard lock(mutex_);
  for (const auto& pool : pools_) {
    if (pool->Parameters().IsEqual(&parameters)) return pool;
  }
  if (!validate_thread_) {
    validate_thread_ = std::make_unique<TScIntervalProcessor>();
    validate_thread_->SetInterval(kValidateIntervalMs);
    validate_thread_->SetOnTimer([this](TScIntervalProcessor&) { ValidatePools(); });
  }
  return pools_.emplace_back(std::make_shared<TScConnectionPool>(parameters));
}

void TScConnectionPoolManager::ClearPools() {
  const auto pools = [this] {
    const std::lock_guard lock(mutex_);
    return std::exchange(pools_, {});
  }();
  for (const auto& pool : pools) pool->Clear();
}

void TScConnectionPoolManager::ValidatePools() {
  const auto snapshot = [this] {
    const std::lock_guard lock(mutex_);
    return pools_;
  };
  for (const auto& pool : snapshot()) pool->Validate();

  const std::lock_guard lock(mutex_);
  // A pool that nobody else holds can gain a holder only through GetPool, which needs the lock.
  std::erase_if(
      pools_, [](const auto& pool) { return pool.use_count() == 1 && pool->GetTotalCount() == 0; });
}

}  // namespace xelvantis
