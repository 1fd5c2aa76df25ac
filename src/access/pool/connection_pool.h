#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>

#include "access/connection/connection.h"
#include "access/pool/connection_parameters.h"
#include "runtime/threads/pool_aging.h"

namespace xelvantis {

class TCRConnectionPoolManager;

// The count of connections lent under one key. A pool that takes the place of a cleared one shares
// its count, so that what the old pool still has out counts against the limit until it comes back.
class TPoolSlots {
 public:
  // Waits while `limit` slots are taken, then takes one.
  void Take(int limit);
  // Takes one, however many are taken.
  void TakeAnyway();
  void Release();
  int Taken() const;

 private:
  mutable std::mutex lock_;
  std::condition_variable released_;
  int taken_ = 0;
};

// The connections of one pool key. A pool is shared by its manager and by every connection that it
// has lent, so it outlasts them all; always hold it in a `std::shared_ptr`. Safe for any thread.
class TCRConnectionPool : public std::enable_shared_from_this<TCRConnectionPool> {
 public:
  TCRConnectionPool(std::weak_ptr<TCRConnectionPoolManager> manager,
                    const TCRConnectionParameters& parameters);
  virtual ~TCRConnectionPool() = default;

  const TCRConnectionParameters& ConnectionParameters() const { return *parameters_; }

  // Takes one slot, which is given back when the connection is returned or destroyed.
  virtual std::unique_ptr<TCRConnection> GetConnection() = 0;
  // Takes back a connection whose `Pool` is this one. False: it was disconnected and freed.
  bool ReturnConnection(std::unique_ptr<TCRConnection>&& connection);
  // Gives back the slot of a connection that will not be returned.
  void ReleaseSlot();

  // The periodic pass that checks, ages and trims the idle connections.
  virtual void Validate() {}
  // Frees the idle connections.
  virtual void Clear() {}
  // Has every present connection discarded when it is next seen.
  virtual void AsyncClear() {}
  // Has every present connection checked before it is used again.
  virtual void Invalidate() {}
  // Frees the idle connections, and from now on every connection that is returned.
  void Close();
  // Counts this pool's connections together with those of `predecessor`, a closed pool of the same
  // key. Called before this pool lends any.
  void ShareSlotsOf(const TCRConnectionPool& predecessor) { slots_ = predecessor.slots_; }

  // Lent and idle connections together.
  virtual int GetTotalConnectionsCount() const;
  // The stamp that a connection attached to this pool now must carry as its `PoolVersion`.
  virtual int64_t ValidateVersion() const { return 0; }

 protected:
  // `connection` no longer points at the pool but still holds its slot.
  virtual bool PutConnection(std::unique_ptr<TCRConnection> connection) = 0;

  // Guards all that changes in a pool but its slots, which are taken without it. Never held while
  // a connection is called.
  mutable std::mutex lock_;
  std::shared_ptr<TPoolSlots> slots_ = std::make_shared<TPoolSlots>();
  bool closed_ = false;

 private:
  const std::weak_ptr<TCRConnectionPoolManager> manager_;
  const std::unique_ptr<const TCRConnectionParameters> parameters_;
};

// The working pool. It opens connections of `GetConnectorClass` as they are asked for, and makes a
// caller wait while `MaxPoolSize` of them are lent.
class TCRLocalConnectionPool : public TCRConnectionPool {
 public:
  using TCRConnectionPool::TCRConnectionPool;
  ~TCRLocalConnectionPool() override;

  std::unique_ptr<TCRConnection> GetConnection() override;
  void Validate() override;
  void Clear() override;
  void AsyncClear() override;
  void Invalidate() override;
  int GetTotalConnectionsCount() const override;
  int64_t ValidateVersion() const override;
  int PooledCount() const;

 protected:
  bool PutConnection(std::unique_ptr<TCRConnection> connection) override;

  // Whether more than `MaxPoolSize` connections may be lent at once.
  virtual bool Overflow() const { return false; }
  virtual TCRConnectionClass GetConnectorClass() const;
  virtual std::unique_ptr<TCRConnection> CreateNewConnector();
  virtual void InitConnectorParams(TCRConnection& connection);
  virtual void CopyConnectionOptions(TCRConnection& connection);
  virtual void OpenConnector(TCRConnection& connection);

 private:
  struct TIdleConnection {
    std::unique_ptr<TCRConnection> connection;
    int64_t stamp = 0;  // From `aging_`, when it was put back.
  };

  TIdleConnection PopIdle();
  TIdleConnection TakeIdle();
  bool InternalPutConnection(TIdleConnection entry, bool restamp);
  void Discard(std::unique_ptr<TCRConnection> connection);
  bool IsLive(const TCRConnection& connection) const;
  bool IsUsable(TCRConnection& connection, bool force_check);

  std::deque<TIdleConnection> idle_;  // Oldest first.
  TPoolAging aging_;
  int64_t validate_version_ = 0;    // Connections stamped below it are checked.
  int64_t invalidate_version_ = 0;  // Connections stamped below it are discarded.
};

// A pool that never waits and never connects. With nothing idle it answers null but still takes a
// slot: the caller opens its own connection and attaches it through `Pool` and `PoolVersion`.
class TCROverflowConnectionPool : public TCRLocalConnectionPool {
 public:
  using TCRLocalConnectionPool::TCRLocalConnectionPool;

 protected:
  bool Overflow() const override { return true; }
  std::unique_ptr<TCRConnection> CreateNewConnector() override { return nullptr; }
};

}  // namespace xelvantis
