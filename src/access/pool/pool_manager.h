#pragma once

#include <chrono>
#include <memory>
#include <mutex>
#include <stop_token>
#include <thread>
#include <vector>

#include "access/class_ref.h"
#include "access/pool/connection_pool.h"

namespace xelvantis {

using TCRConnectionPoolManagerClass = TClassRef<TCRConnectionPoolManager>;

// Keeps one pool for each distinct key, and a thread that validates them. The process has at most
// one manager of each class, made when the class is first asked for a connection. A forked child
// starts without managers and leaves its parent's idle connections alone.
class TCRConnectionPoolManager : public std::enable_shared_from_this<TCRConnectionPoolManager> {
 public:
  static constexpr std::chrono::milliseconds kValidateInterval{30000};

  explicit TCRConnectionPoolManager(std::chrono::milliseconds validate_interval = kValidateInterval)
      : validate_interval_(validate_interval) {}
  virtual ~TCRConnectionPoolManager();

  // A connection from the pool for `parameters`; null when an overflow pool has none idle.
  // Requires `InitConnectionPools`.
  static std::unique_ptr<TCRConnection> GetConnection(TCRConnectionPoolManagerClass manager_class,
                                                      TCRConnectionParameters& parameters);
  // Closes and drops every pool of the class's manager.
  static void Clear(TCRConnectionPoolManagerClass manager_class);
  // Has every present connection of the class's pools discarded when it is next seen.
  static void AsyncClear(TCRConnectionPoolManagerClass manager_class);

  // Ends the validation thread and waits for it.
  void StopValidation();
  // Closes and drops every pool.
  void InternalClear();

  // Applied to every connection that comes back, before its pool sees it.
  virtual std::unique_ptr<TCRConnection> GetReturnedConnection(
      std::unique_ptr<TCRConnection> connection) {
    return connection;
  }

 protected:
  virtual std::shared_ptr<TCRConnectionPool> CreateConnectionPool(
      const TCRConnectionParameters& parameters) = 0;
  virtual std::unique_ptr<TCRConnection> InternalGetConnection(TCRConnectionPool& pool,
                                                               TCRConnectionParameters& parameters);

 private:
  struct TPoolEntry {
    std::shared_ptr<TCRConnectionPool> pool;
    int usage_count = 0;  // Requests in progress.
  };

  std::shared_ptr<TCRConnectionPool> GetConnectionPool(const TCRConnectionParameters& parameters);
  void ReleaseConnectionPool(const TCRConnectionPool& pool);
  std::vector<std::shared_ptr<TCRConnectionPool>> Pools();
  void ValidatePools(const std::stop_token& stop);
  void RunValidation(const std::stop_token& stop);

  const std::chrono::milliseconds validate_interval_;
  std::mutex lock_;
  std::vector<TPoolEntry> pools_;
  // Cleared pools, alive while they still have connections out.
  std::vector<std::weak_ptr<TCRConnectionPool>> cleared_;
  std::jthread validate_thread_;  // Started with the first pool.
};

// The manager of overflow pools. It leaves the pool and its version in the caller's key; a caller
// that gets null holds a slot, and must copy both into a connection of its own.
class TCROverflowConnectionPoolManager : public TCRConnectionPoolManager {
 public:
  using TCRConnectionPoolManager::TCRConnectionPoolManager;

 protected:
  std::shared_ptr<TCRConnectionPool> CreateConnectionPool(
      const TCRConnectionParameters& parameters) override;
  std::unique_ptr<TCRConnection> InternalGetConnection(
      TCRConnectionPool& pool, TCRConnectionParameters& parameters) override;
};

// Allows pooling. Starts nothing.
void InitConnectionPools();
// Stops the validation threads and closes every pool. Connections still lent are freed when they
// are returned. A process that exits without it still stops the threads, but disconnects nothing:
// by then a client library may be gone.
void FreeConnectionPools();

}  // namespace xelvantis
