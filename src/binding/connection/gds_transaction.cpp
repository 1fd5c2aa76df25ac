#include "binding/connection/gds_transaction.h"

#include <algorithm>
#include <utility>

#include "binding/client/exchange/info_reader.h"
#include "binding/connection/gds_connection.h"
#include "binding/messages.h"
#include "binding/sql/xvc_sql_info.h"
#include "runtime/scope_exit.h"
#include "runtime/text/text.h"

namespace xelvantis {

void TGDSTransaction::SetProp(int prop, const Variant& value) {
  if (prop == prIsolationLevel || prop == prTransactionReadOnly) {
    TCRTransaction::SetProp(prop, value);
  } else if (prop == prTransactionParams) {
    SetParams(IsolationLevel == ilCustom ? TParamLines{value.AsString()} : TParamLines{});
  }
}

Variant TGDSTransaction::GetProp(int prop) {
  return prop == prTransactionParams ? JoinParamLines(params_) : TCRTransaction::GetProp(prop);
}

void TGDSTransaction::SetParams(const TParamLines& lines) {
  TParamLines params = IsolationLevel == ilCustom ? SplitParamLines(JoinParamLines(lines)) : lines;
  if (params != params_ && native_transaction_) CheckInactive();
  params_ = std::move(params);
}

TBytes TGDSTransaction::BuildTPB() const {
  return xelvantis::BuildTPB(IsolationLevel, ReadOnly, params_);
}

bool TGDSTransaction::IsReadOnlyReadCommitted() const {
  return ReadOnly && IsolationLevel == ilReadCommitted;
}

int64_t TGDSTransaction::GetTransactionId() {
  CheckActive();
  const TBytes reply = QueryInfo(64, [&](int16_t size, uint8_t* buffer) {
    CheckStatus(
        gds_->isc_transaction_info(status_.data(), &handle_, 1, &kInfoTransactionId, size, buffer));
  });
  const std::optional<TInfoCluster> id = TInfoReader(reply).Find(kInfoTransactionId);
  if (id && id->Value.size() == sizeof(uint32_t)) return LoadLE<uint32_t>(id->Value.data());
  if (id && id->Value.size() == sizeof(int64_t)) return id->AsInteger();
  throw Exception(SUnsupportedTransactionIdLength);
}

void TGDSTransaction::StartTransaction() {
  CheckInactive();
  if (Connections().empty()) throw Exception(SNoConnectionsInTransaction);
  EndUnfinished();
  const TBytes tpb = BuildTPB();
  std::vector<ISC_TEB> databases;
  for (TCRConnection* connection : Connections()) {
    if (!connection->GetConnected()) throw Exception(SConnClosedOnTrStart);
    databases.push_back({static_cast<TGDSConnection*>(connection)->DatabaseHandle(),
                         static_cast<ISC_LONG>(tpb.size()), tpb.data()});
  }

  gds_ = &GetConnectionAt(0).GDS();
  const ISC_STATUS result = gds_->isc_start_multiple(
      status_.data(), &handle_, static_cast<int16_t>(databases.size()), databases.data());
  if (result > 0) handle_ = 0;
  CheckStatus(result);
  native_transaction_ = true;
}

void TGDSTransaction::Commit() {
  CheckActive();
  if (!native_transaction_) return;
  const ISC_STATUS result = gds_->isc_commit_transaction(status_.data(), &handle_);
  const TClientHandle unfinished = std::exchange(handle_, 0);
  if (result <= 0) return;
  const TScopeExit roll_back([&] { RollbackQuietly(unfinished); });
  CheckStatus(result);
}

void TGDSTransaction::Rollback() {
  CheckActive();
  if (!native_transaction_) return;
  if (HasLostConnection()) return Abandon();
  const ISC_STATUS result = gds_->isc_rollback_transaction(status_.data(), &handle_);
  if (result > 0 && !EXVCError::IsLostConnection(status_[1], /*session_held=*/true)) {
    unfinished_ = handle_;
  }
  handle_ = 0;
  CheckStatus(result);
}

void TGDSTransaction::CommitRetaining() {
  CheckActive();
  CheckStatus(gds_->isc_commit_retaining(status_.data(), &handle_));
}

void TGDSTransaction::RollbackRetaining() {
  CheckActive();
  CheckStatus(gds_->isc_rollback_retaining(status_.data(), &handle_));
}

void TGDSTransaction::Abandon() noexcept {
  const TClientHandle handle = std::exchange(handle_, 0);
  if (native_transaction_) RollbackQuietly(handle);
  EndUnfinished();
}

void TGDSTransaction::EndUnfinished() noexcept { RollbackQuietly(std::exchange(unfinished_, 0)); }

void TGDSTransaction::RollbackQuietly(TClientHandle handle) noexcept {
  TStatusVector status{};
  if (handle == 0 || !gds_->isc_rollback_transaction.IsLinked()) return;
  if (gds_->isc_rollback_transaction(status.data(), &handle) > 0 &&
      !EXVCError::IsLostConnection(status[1], /*session_held=*/true)) {
    unfinished_ = handle;
  }
}

void TGDSTransaction::Savepoint(std::string_view name) {
  ExecuteSavepointStatement("SAVEPOINT", name);
}

void TGDSTransaction::ReleaseSavepoint(std::string_view name) {
  ExecuteSavepointStatement("RELEASE SAVEPOINT", name);
}

void TGDSTransaction::RollbackToSavepoint(std::string_view name) {
  ExecuteSavepointStatement("ROLLBACK TO SAVEPOINT", name);
}

void TGDSTransaction::ExecuteSavepointStatement(std::string_view verb, std::string_view name) {
  CheckActive();
  if (!IsIdentifier(name)) throw Exception(Format(SInvalidSavepointName, name));
  ExecuteImmediate(Format("%s %s", verb, name));
}

void TGDSTransaction::ExecuteImmediate(const std::string& sql) {
  CheckActive();
  for (int i = 0; i < static_cast<int>(Connections().size()); ++i) {
    TGDSConnection& connection = GetConnectionAt(i);
    const std::string client_sql = connection.ClientSQL(sql);
    CheckStatus(
        gds_->isc_dsql_execute_immediate(status_.data(), connection.DatabaseHandle(), &handle_,
                                         TGDSConnection::ClientSQLLength(client_sql),
                                         client_sql.c_str(), connection.SQLDialect(), nullptr));
  }
}

void TGDSTransaction::AssignConnect(TCRTransaction& source) {
  TCRTransaction::AssignConnect(source);
  const auto& other = dynamic_cast<const TGDSTransaction&>(source);
  handle_ = other.handle_;
  gds_ = other.gds_;
}

void TGDSTransaction::AssignHandle(const TGDSTransaction* other) {
  if (other == this) return;
  CheckInactive();
  if (!other) return;
  handle_ = other->handle_;
  gds_ = other->gds_;
}

TGDSConnection& TGDSTransaction::GetConnectionAt(int index) const {
  CheckListIndex(index, Connections().size());
  return static_cast<TGDSConnection&>(*Connections()[index]);
}

bool TGDSTransaction::HasLostConnection() const {
  return std::any_of(Connections().begin(), Connections().end(), [](TCRConnection* connection) {
    return static_cast<TGDSConnection*>(connection)->ConnectionLost();
  });
}

void TGDSTransaction::CheckStatus(ISC_STATUS result) {
  if (result <= 0) return;
  if (Connections().size() == 1) {
    GetConnectionAt(0).ProcessError(status_.data(), /*raise_error=*/true);
  } else {
    ProcessError(status_.data(), /*raise_error=*/true);
  }
}

// Over several connections the failure is no one connection's to note, but a session that is gone
// is told in the words that each connection uses for it.
void TGDSTransaction::ProcessError(const ISC_STATUS* status, bool raise_error) {
  const EXVCError error = [&] {
    EXVCError raw = gds_->GetErrorText(status, /*utf8=*/false);
    return Connections().empty() ? raw : GetConnectionAt(0).ErrorAsTold(raw);
  }();
  LastErrorCode = error.ErrorCode();
  bool fail = true;
  if (raise_error && OnError) OnError(error, fail);
  if (!fail) throw EAbort();
  throw error;
}

}  // namespace xelvantis
