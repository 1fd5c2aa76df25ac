#include "python/connection/connection.h"

#include <algorithm>

#include "access/pool/pool_manager.h"
#include "binding/client/library/gds.h"
#include "binding/connection/gds_connection.h"
#include "python/connection/connection_string.h"
#include "python/cursor/cursor.h"
#include "python/messages.h"
#include "python/module.h"
#include "runtime/format/format.h"
#include "runtime/threads/process.h"
#include "typemap/map_rules.h"

namespace xelvantis {
namespace {

class TPythonConnectionPoolManager : public TCROverflowConnectionPoolManager {};

TPythonCursor& CursorOf(const PyRef& object) { return NativeOf<TPythonCursor>(object.Get()); }

}  // namespace

TPythonConnection::~TPythonConnection() {
  if (link_) *link_ = nullptr;
  try {
    Close();
  } catch (const std::exception&) {
    // Nobody is left to tell, and nothing is lost: the server rolls back a session that it loses.
  }
}

void TPythonConnection::Open(std::string connect_string) {
  // Closing drops cursors, whose finalisers could open this connection again.
  while (IsOpen()) Close();
  connect_string_ = std::move(connect_string);
  process_ = CurrentProcessMark();
  pooled_ = unproven_ = false;
  engine_ = std::make_unique<TGDSConnection>();
  try {
    TPythonConnectionStringBuilder builder(
        [this](int prop) { return GetProp(prop); },
        [this](int prop, const Variant& value) { SetProp(prop, value); });
    builder.SetConnectionString(*connect_string_);
    if (TPythonModule::Pooling().Enabled && !disable_pooling_) {
      ApplyPooling(builder.GetConnectionString());
    }
    CheckClientLibrary();
    engine_->Connect();
    engine_->MapRules().Clear();
  } catch (...) {
    engine_.reset();
    throw;
  }
}

Variant TPythonConnection::GetProp(int prop) {
  switch (prop) {
    case prPyAutocommit: return BoolToStr(autocommit_);
    case prPyDisablePooling: return BoolToStr(disable_pooling_);
    case prPyPoolId: return pool_id_;
    default: return engine_->GetProp(prop);
  }
}

void TPythonConnection::SetProp(int prop, const Variant& value) {
  switch (prop) {
    case prPyAutocommit: autocommit_ = TryStrToBool(value.AsString()).value_or(true); break;
    case prPyDisablePooling:
      disable_pooling_ = TryStrToBool(value.AsString()).value_or(false);
      break;
    case prPyPoolId: pool_id_ = value.AsInteger(); break;
    default: engine_->SetProp(prop, value);
  }
}

void TPythonConnection::ApplyPooling(std::string pool_key) {
  const TPythonConnectionPool& pool = TPythonModule::Pooling().Pools[pool_id_];
  TCRConnectionParameters key;
  key.ConnectionString = std::move(pool_key);
  key.PoolId = pool_id_;
  key.MinPoolSize = pool.MinSize;
  key.MaxPoolSize = pool.MaxSize;
  key.ConnectionLifeTime = pool.Lifetime;
  key.Validate = pool.Validate;

  auto idle = TCRConnectionPoolManager::GetConnection(ClassOf<TPythonConnectionPoolManager>, key);
  pooled_ = idle != nullptr;
  if (pooled_) {
    engine_ = std::move(idle);
  } else {
    engine_->Pool = key.Pool;
    engine_->PoolVersion = key.PoolVersion;
  }
}

void TPythonConnection::CheckClientLibrary() {
  auto& engine = static_cast<TGDSConnection&>(*engine_);
  engine.InitClientLibrary();
  TGDS& client = engine.GDS();
  const TClientVersion& version = client.ClientVersion();
  if (!version.IsFirebird && version.Version >= kClient4) return;
  client.Refuse();
  const std::string distribution(version.Distribution ? 1 : 0, version.Distribution);
  throw Exception(Format(SClientNotSupported, version.PlatformCode, distribution, version.VerStr,
                         version.Major, version.Minor, version.MinorMinor, version.Build));
}

void TPythonConnection::Close() {
  // Declared first, so dropped last: dropping a cursor can run Python code.
  const std::vector<PyRef> cursors = std::exchange(cursors_, {});
  for (const PyRef& cursor : cursors) CursorOf(cursor).Detach();

  std::unique_ptr<TCRConnection> engine = std::move(engine_);
  if (!engine) return;
  if (IsInherited()) return Abandon(std::move(engine));

  TCRTransaction& transaction = engine->GetInternalTransaction();
  try {
    if (transaction.GetInTransaction()) transaction.Rollback();
  } catch (const std::exception&) {
    // The server rolls back a session that it loses, also one that only this call finds lost.
    if (engine->IsValid) throw;
  }
  if (engine->Pool) {
    TCRConnection::ReturnToPool(std::move(engine));
  } else {
    engine->Disconnect();
  }
}

TCRConnection& TPythonConnection::Engine() {
  if (!GetConnected()) RaisePythonErrorText(ecInterfaceError, SPyConnectionClosed);
  // The parent's session: the child's calls would mix with the parent's on it.
  if (IsInherited()) RaisePythonErrorText(ecInterfaceError, SPyInheritedConnection);
  if (std::exchange(unproven_, false)) ProveSession();
  // Its answers would be another call's, or none: each call would fail in its own way.
  if (Lost()) RaisePythonErrorText(ecXVCOperationalError, SPyConnectionLost);
  return *engine_;
}

bool TPythonConnection::IsInherited() const { return process_ != CurrentProcessMark(); }

void TPythonConnection::Commit() {
  TCRTransaction& transaction = Transaction();
  if (!transaction.GetInTransaction()) return;
  for (const PyRef& cursor : cursors_) CursorOf(cursor).CloseResult();
  transaction.Commit();
}

void TPythonConnection::Rollback() {
  if (Lost() || !Transaction().GetInTransaction()) return;
  try {
    Transaction().Rollback();
  } catch (...) {
    if (Lost()) return;
    unproven_ = true;
    throw;
  }
}

// A rollback that fails leaves the transaction's end unknown, and perhaps the session out of step
// with the server. Before it is used again, it must show that it can run a fresh transaction, or it
// is lost. Closing needs no proof.
void TPythonConnection::ProveSession() noexcept {
  try {
    engine_->Ping();
  } catch (const std::exception&) {
    static_cast<TGDSConnection&>(*engine_).MarkLost();
  }
}

void TPythonConnection::SetAutocommit(bool value) {
  Engine();
  if (value && !autocommit_) Commit();
  autocommit_ = value;
}

TPythonConnection::TLink TPythonConnection::RegisterCursor(TPythonCursor& cursor) {
  if (!link_) link_ = std::make_shared<PyObject*>(Self());
  cursors_.push_back(PyRef::Share(cursor.Self()));
  return link_;
}

PyRef TPythonConnection::UnregisterCursor(TPythonCursor& cursor) {
  // From the back: the cursor that closes is nearly always the newest.
  const auto found = std::find_if(cursors_.rbegin(), cursors_.rend(),
                                  [&](const PyRef& entry) { return entry.Get() == cursor.Self(); });
  PyRef reference = std::move(*found);
  cursors_.erase(found.base() - 1);
  return reference;
}

TCRTransaction& TPythonConnection::BeginImplicitTransaction() {
  TCRTransaction& transaction = Transaction();
  if (!transaction.GetInTransaction()) transaction.StartTransaction();
  return transaction;
}

void TPythonConnection::AfterStatement() {
  if (autocommit_ && Transaction().GetInTransaction()) Transaction().CommitRetaining();
}

// Left in the transaction, half a statement's work would be committed with the next statement, and
// a change of metadata that failed to commit would fail again with each one.
void TPythonConnection::AfterFailedStatement() noexcept {
  try {
    if (autocommit_ && GetConnected()) Rollback();
  } catch (const std::exception&) {
    // The caller needs the statement's error; this one only follows from it.
  }
}

// A retained transaction holds back the server's garbage collection, so autocommit ends it here.
// The results of other cursors, BLOBs included, are in memory and stay.
void TPythonConnection::AfterCursorClosed() {
  if (autocommit_ && GetConnected() && !Lost() && Transaction().GetInTransaction()) {
    Transaction().Commit();
  }
}

int TPythonConnection::Traverse(visitproc visit, void* arg) const {
  for (const PyRef& cursor : cursors_) Py_VISIT(cursor.Get());
  return TPythonDbObject::Traverse(visit, arg);
}

}  // namespace xelvantis
