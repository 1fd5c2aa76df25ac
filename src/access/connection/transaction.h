#pragma once

#include <cstdint>
#include <functional>
#include <mutex>
#include <string_view>
#include <vector>

#include "runtime/errors/exception.h"
#include "runtime/variant/variant.h"

namespace xelvantis {

class TCRConnection;

enum TCRIsolationLevel : uint8_t {
  ilReadCommitted,
  ilReadUnCommitted,
  ilRepeatableRead,
  ilIsolated,
  ilSnapshot,
  ilCustom,
};

enum TCRTransactionAction { taCommit, taRollback };

using TCRErrorProc = std::function<void(const Exception& error, bool& fail)>;
using TCRConnections = std::vector<TCRConnection*>;

// A transaction over one or more connections, which it does not own. A driver supplies the server
// operations.
class TCRTransaction {
 public:
  TCRTransaction() = default;
  TCRTransaction(const TCRTransaction&) = delete;
  TCRTransaction& operator=(const TCRTransaction&) = delete;
  virtual ~TCRTransaction() = default;

  // Each answers whether the list changed.
  virtual bool AddConnection(TCRConnection* connection);
  virtual bool RemoveConnection(TCRConnection* connection);
  const TCRConnections& Connections() const { return connections_; }

  virtual void SetProp(int prop, const Variant& value);
  virtual Variant GetProp(int prop);

  virtual bool GetInTransaction() const { return active_; }
  virtual bool GetActive() const { return GetInTransaction(); }
  void CheckActive() const;
  void CheckInactive() const;

  // Shares the state of `source`, which keeps owning the server's transaction.
  virtual void AssignConnect(TCRTransaction& source);
  bool NativeTransaction() const { return native_transaction_; }

  virtual void StartTransaction();
  virtual void Commit();
  virtual void Rollback();
  virtual void CommitRetaining();
  virtual void RollbackRetaining();
  virtual void Savepoint(std::string_view name);
  virtual void ReleaseSavepoint(std::string_view name);
  virtual void RollbackToSavepoint(std::string_view name);
  // Forgets that the transaction is active without telling the server.
  virtual void Reset() { active_ = false; }

  virtual int64_t GetTransactionId() { return 0; }
  virtual bool IsReadOnlyReadCommitted() const { return false; }

  // Keeps other users of the transaction out for as long as the result lives.
  [[nodiscard]] std::unique_lock<std::recursive_mutex> Lock() { return std::unique_lock(lock_); }

  // Read by the driver when it starts a transaction.
  TCRIsolationLevel IsolationLevel = ilReadCommitted;
  bool ReadOnly = false;

 protected:
  bool active_ = false;
  bool native_transaction_ = true;

 private:
  std::recursive_mutex lock_;
  TCRConnections connections_;
};

}  // namespace xelvantis
