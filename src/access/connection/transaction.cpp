/*
 * Keeps the part of a transaction that needs no server: its connections, its settings and whether
 * it is active. The operations that do need one throw here, so a driver overrides those it
 * supports. The state checks go through the virtual `GetInTransaction`, so a driver that tracks
 * the state itself is respected.
 */
#include "access/connection/transaction.h"

#include <algorithm>

#include "access/messages.h"
#include "access/prop_codes.h"
#include "runtime/errors/not_overridden.h"

namespace xelvantis {

bool TCRTransaction::AddConnection(TCRConnection* connection) {
  // A connection is listed once; adding it again answers false.
  if (std::count(connections_.begin(), connections_.end(), connection) > 0) return false;
  connections_.push_back(connection);
  return true;
}

bool TCRTransaction::RemoveConnection(TCRConnection* connection) {
  return std::erase(connections_, connection) > 0;
}

void TCRTransaction::SetProp(int prop, const Variant& value) {
  switch (prop) {
    case prIsolationLevel: IsolationLevel = static_cast<TCRIsolationLevel>(value.AsInt64()); break;
    case prTransactionReadOnly: ReadOnly = value.AsBoolean(); break;
    default: RaiseInvalidProp("TCRTransaction.SetProp", prop);
  }
}

Variant TCRTransaction::GetProp(int prop) {
  switch (prop) {
    // Widened to an integer to match `SetProp`, which reads the level with `AsInt64`.
    case prIsolationLevel: return int64_t{IsolationLevel};
    case prTransactionReadOnly: return ReadOnly;
    default: RaiseInvalidProp("TCRTransaction.GetProp", prop);
  }
}

void TCRTransaction::CheckActive() const {
  if (!GetInTransaction()) throw Exception(kNotInTransaction);
}

void TCRTransaction::CheckInactive() const {
  if (GetInTransaction()) throw Exception(kInTransaction);
}

void TCRTransaction::AssignConnect(TCRTransaction& source) {
  active_ = source.GetInTransaction();
  // An active source keeps ownership, so this object is marked as not native. An inactive one
  // leaves the flag as it was.
  if (active_) native_transaction_ = false;
}

void TCRTransaction::StartTransaction() {
  RaiseProcedureNotOverridden("TCRTransaction.StartTransaction");
}

void TCRTransaction::Commit() { RaiseProcedureNotOverridden("TCRTransaction.Commit"); }

void TCRTransaction::Rollback() { RaiseProcedureNotOverridden("TCRTransaction.Rollback"); }

// Unlike the three operations above, retaining and savepoints are optional: without an override
// they are reported as unsupported.
void TCRTransaction::CommitRetaining() { throw Exception(kOperationNotSupported); }

void TCRTransaction::RollbackRetaining() { throw Exception(kOperationNotSupported); }

void TCRTransaction::Savepoint(std::string_view /*name*/) {
  throw Exception(kOperationNotSupported);
}

void TCRTransaction::ReleaseSavepoint(std::string_view /*name*/) {
  throw Exception(kOperationNotSupported);
}

void TCRTransaction::RollbackToSavepoint(std::string_view /*name*/) {
  throw Exception(kOperationNotSupported);
}

}  // namespace xelvantis
