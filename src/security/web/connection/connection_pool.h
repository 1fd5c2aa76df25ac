#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <vector>

#include "runtime/threads/pool_aging.h"
#include "security/tls/threads/interval_processor.h"
#include "security/web/connection/secure_connection.h"

namespace xelvantis {

// The web connections of one key. Each lent connection keeps its pool alive, so hold the pool in a
// std::shared_ptr. Thread-safe.
class TScConnectionPool : public std::enable_shared_from_this<TScConnectionPool> {
 public:
  explicit TScConnectionPool(TScSecureConnectionParameters parameters)
      : parameters_(std::move(parameters)) {}

  const TScSecureConnectionParameters& Parameters() const { return parameters_; }

  // Waits while MaxPoolSize connections are lent. A new connection is not connected yet.
  std::shared_ptr<TScSecureConnection> TakeConnection();
  // False when the connection was closed instead of kept.
  bool ReturnConnection(const std::shared_ptr<TScSecureConnection>& connection);
  // The periodic pass that checks, ages and trims the idle connections.
  void Validate();
  // Lent and idle connections together.
  int GetTotalCount() const;
  // Drops the idle connections.
  void Clear();
  // Has every present connection checked before it is used again.
  void IncVersion() { ++version_; }

 private:
  friend class TScSecureConnection;

  struct TIdleConnection {
    std::shared_ptr<TScSecureConnection> connection;
    int64_t stamp = 0;
  };

  TIdleConnection PopIdle();
  TIdleConnection ReserveIdle();
  void PutIdle(TIdleConnection entry);
  void ReleaseSlot();
  bool IsLive(const TScSecureConnection& connection) const;
  bool Revalidate(TScSecureConnection& connection, bool always);

  const TScSecureConnectionParameters parameters_;
  std::atomic<uint64_t> version_ = 0;

  mutable std::mutex mutex_;  // Guards the rest; never held while a connection is called.
  std::condition_variable slot_released_;
  std::deque<TIdleConnection> idle_;  // Oldest first.
  int lent_count_ = 0;
  TPoolAging aging_;
};

// Keeps one pool for each key, and validates them every 30 seconds on a thread of its own.
class TScConnectionPoolManager {
 public:
  // These two use the process's manager, which the first GetConnection makes. A forked child has
  // one of its own: the parent's connections are not its to use.
  static std::shared_ptr<TScSecureConnection> GetConnection(
      const TScSecureConnectionParameters& parameters);
  static void Clear();

  std::shared_ptr<TScConnectionPool> GetPool(const TScSecureConnectionParameters& parameters);
  // Drops the idle connections and forgets the pools. One that has lent connections lasts until
  // they are back.
  void ClearPools();
  // Validates each pool, and forgets those that are empty and unused.
  void ValidatePools();

 private:
  std::mutex mutex_;
  std::vector<std::shared_ptr<TScConnectionPool>> pools_;
  std::unique_ptr<TScIntervalProcessor> validate_thread_;  // Started with the first pool.
};

}  // namespace xelvantis
