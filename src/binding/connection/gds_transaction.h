#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "access/connection/transaction.h"
#include "binding/client/library/gds.h"
#include "binding/connection/parameter_buffers.h"

namespace xelvantis {

class TGDSConnection;

// One transaction of the client library over one or more TGDSConnection objects.
class TGDSTransaction : public TCRTransaction {
 public:
  // prTransactionParams holds only with ilCustom. Codes that mean nothing here are ignored.
  void SetProp(int prop, const Variant& value) override;
  Variant GetProp(int prop) override;

  // Lines for the transaction parameter buffer. They cannot change while the transaction runs.
  const TParamLines& GetParams() const { return params_; }
  void SetParams(const TParamLines& lines);
  TBytes BuildTPB() const;

  bool GetInTransaction() const override { return handle_ != 0; }
  bool IsReadOnlyReadCommitted() const override;
  int64_t GetTransactionId() override;

  void StartTransaction() override;
  // The transaction ends either way: a commit that fails rolls back and throws its own error.
  void Commit() override;
  // Silent when a connection is known to be lost, since the server rolls back by itself then. A
  // rollback that fails ends the transaction here all the same; EndUnfinished tries it again.
  void Rollback() override;
  void CommitRetaining() override;
  void RollbackRetaining() override;
  // Rolls back a transaction that this object started, if any, and reports nothing.
  void Abandon() noexcept;
  // Rolls back, and reports nothing of it, a transaction whose rollback failed. Until then the
  // server may hold its locks, and refuse to detach its database.
  void EndUnfinished() noexcept;
  void Reset() override { handle_ = unfinished_ = 0; }

  // `name` must be one identifier, plain or quoted.
  void Savepoint(std::string_view name) override;
  void ReleaseSavepoint(std::string_view name) override;
  void RollbackToSavepoint(std::string_view name) override;
  // Runs a statement without parameters on each connection.
  void ExecuteImmediate(const std::string& sql);

  void AssignConnect(TCRTransaction& source) override;
  // Takes the handle of `other`, or none.
  void AssignHandle(const TGDSTransaction* other);

  // The cell that client calls take.
  TClientHandle* TransactionHandle() { return &handle_; }
  TGDSConnection& GetConnectionAt(int index) const;

  // Sees the errors of a transaction over several connections. With one, the connection's does.
  TCRErrorProc OnError;
  int32_t LastErrorCode = 0;

 protected:
  virtual void ProcessError(const ISC_STATUS* status, bool raise_error);

 private:
  void CheckStatus(ISC_STATUS result);
  bool HasLostConnection() const;
  void RollbackQuietly(TClientHandle handle) noexcept;
  void ExecuteSavepointStatement(std::string_view verb, std::string_view name);

  TClientHandle handle_ = 0;
  TClientHandle unfinished_ = 0;
  TStatusVector status_{};
  TGDS* gds_ = nullptr;
  TParamLines params_;
};

}  // namespace xelvantis
