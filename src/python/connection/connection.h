#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "access/connection/connection.h"
#include "python/connection/db_object.h"
#include "python/framework/object_type.h"
#include "runtime/threads/process.h"

namespace xelvantis {

class TPythonCursor;

// A database session with one transaction, which all its cursors share. Only Commit and autocommit
// ever commit: every way of ending the session rolls back.
//
// The connection holds a reference to each open cursor, and a cursor none to its connection.
class TPythonConnection final : public TPythonDbObject {
 public:
  // Lets a cursor find the connection's Python object for as long as there is one.
  using TLink = std::shared_ptr<PyObject*>;

  using TPythonDbObject::TPythonDbObject;
  ~TPythonConnection() override;

  // Takes a session from a pool or opens one, after closing any that is open.
  void Open(std::string connect_string);
  // Ends up closed even when it throws.
  void Close();
  bool IsOpen() const { return engine_ != nullptr; }
  bool GetConnected() const { return engine_ && engine_->GetConnected(); }
  // Connected, but the session is gone or no longer answers as it should.
  bool Lost() const { return GetConnected() && !engine_->IsValid; }
  // Raises InterfaceError unless connected, and OperationalError when lost.
  TCRConnection& Engine();
  // True in the child of a fork, which must leave its parent's session alone.
  bool IsInherited() const;

  void Commit();
  // Does nothing when lost: the server rolls back a session that it loses. After a rollback that
  // fails, the connection is usable with a fresh transaction, or lost.
  void Rollback();
  // Turning it on commits.
  void SetAutocommit(bool value);

  const std::optional<std::string>& ConnectString() const { return connect_string_; }
  bool Autocommit() const { return autocommit_; }
  bool Pooled() const { return pooled_; }
  int PoolId() const { return pool_id_; }
  const void* Id() const { return engine_.get(); }

  // For cursors.
  TLink RegisterCursor(TPythonCursor& cursor);
  // Returns the connection's reference, for the caller to drop when it is done.
  PyRef UnregisterCursor(TPythonCursor& cursor);
  TCRTransaction& BeginImplicitTransaction();
  void AfterStatement();
  // Leaves the connection usable with a fresh transaction, or lost.
  void AfterFailedStatement() noexcept;
  void AfterCursorClosed();

  int Traverse(visitproc visit, void* arg) const;

 private:
  TCRMapRules& MapRules() override { return Engine().MapRules(); }
  PyRef ConnectionObject() const override { return PyRef::Share(Self()); }

  Variant GetProp(int prop);
  void SetProp(int prop, const Variant& value);
  void ApplyPooling(std::string pool_key);
  void CheckClientLibrary();
  void ProveSession() noexcept;
  TCRTransaction& Transaction() { return Engine().GetInternalTransaction(); }

  std::unique_ptr<TCRConnection> engine_;
  std::vector<PyRef> cursors_;
  TLink link_;
  std::optional<std::string> connect_string_;
  TProcessMark process_;
  int pool_id_ = 0;
  bool autocommit_ = true;
  bool disable_pooling_ = false;
  bool pooled_ = false;
  bool unproven_ = false;  // A rollback failed since the session last answered.
};

struct TPythonConnectionType : TPythonObjectType {
  TPythonConnectionType();
};

}  // namespace xelvantis
