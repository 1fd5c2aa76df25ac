#include "access/connection/connection.h"

#include <utility>

#include "access/command/command.h"
#include "access/messages.h"
#include "access/pool/connection_pool.h"
#include "access/record_set/record_set.h"
#include "access/settings/option_props.h"
#include "crypto/transport/io_handler.h"
#include "runtime/errors/not_overridden.h"
#include "runtime/scope_exit.h"
#include "typemap/map_rules.h"

namespace xelvantis {
namespace {

TOptionProps OptionProps(TCRConnection& connection) {
  return {&connection.HttpOptions, &connection.ProxyOptions, &connection.SSLOptions,
          &connection.SSHOptions};
}

// Whether `step` ran without an error.
bool Succeeds(const std::function<void()>& step) {
  try {
    step();
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

}  // namespace

TCRConnection::TCRConnection() = default;

TCRConnection::~TCRConnection() {
  FreeInternalObjects();
  RegisterWith(nullptr);
  if (Pool) Pool->ReleaseSlot();
}

void TCRConnection::FreeInternalObjects() {
  cached_record_set_.reset();
  cached_command_.reset();
  internal_transaction_.reset();
}

TCRLoaderClass TCRConnection::GetLoaderClass() const {
  RaiseFunctionNotOverridden("TCRConnection.GetLoaderClass");
}

TCRMetaDataClass TCRConnection::GetMetaDataClass() const {
  RaiseFunctionNotOverridden("TCRConnection.GetMetaDataClass");
}

TCRMapRulesClass TCRConnection::GetMapRulesClass() const { return ClassOf<TCRMapRules>; }

void TCRConnection::Connect(std::string_view /*connect_string*/) {
  ConnectTime = std::chrono::steady_clock::now();
  IsValid = true;
}

void TCRConnection::SetConnected(bool value) {
  if (value) {
    Connect();
  } else {
    Disconnect();
  }
}

void TCRConnection::Assign(const TCRConnection& source) {
  SetServer(source.server_);
  SetUsername(source.username_);
  SetPassword(source.password_);
  EnableBCD = source.EnableBCD;
  EnableFMTBCD = source.EnableFMTBCD;
  Option47 = source.Option47;
  TimeKind = source.TimeKind;
  OnError = source.OnError;
  IOHandler = source.IOHandler;
  HttpOptions.Assign(source.HttpOptions);
  ProxyOptions.Assign(source.ProxyOptions);
  SSHOptions.Assign(source.SSHOptions);
  SSLOptions.Assign(source.SSLOptions);
}

void TCRConnection::SetProp(int prop, const Variant& value) {
  switch (prop) {
    case prUsername: SetUsername(value.AsString()); break;
    case prPassword: SetPassword(value.AsString()); break;
    case prServer: SetServer(value.AsString()); break;
    case prAutoCommit: AutoCommit = value.AsBoolean(); break;
    case prConvertEOL: ConvertEOL = value.AsBoolean(); break;
    case prKeepServerInfo: KeepServerInfo = value.AsBoolean(); break;
    case prIsolationLevel:
      SetIsolationLevel(static_cast<TCRIsolationLevel>(value.AsInt64()));
      break;
    case prEnableBCD: EnableBCD = value.AsBoolean(); break;
    case prEnableFMTBCD: EnableFMTBCD = value.AsBoolean(); break;
    case prDefaultSortType: DefaultSortType = static_cast<TSortType>(value.AsInt64()); break;
    case prOption47: Option47 = value.AsBoolean(); break;
    case prTimeKind: TimeKind = static_cast<TTimeKind>(value.AsInt64()); break;
    case prDisconnectedMode:
    case prDatabase:
    case prPort: break;
    default:
      if (!OptionProps(*this).Set(prop, value)) RaiseInvalidProp("TCRConnection.SetProp", prop);
  }
}

Variant TCRConnection::GetProp(int prop) {
  switch (prop) {
    case prUsername: return username_;
    case prPassword: return password_;
    case prServer: return server_;
    case prAutoCommit: return AutoCommit;
    case prIsolationLevel: return isolation_level_;
    case prOption47: return Option47;
    case prTimeKind: return TimeKind;
    case prDisconnectedMode:
    case prMaxStringSize:
    case prReserved35: return 0;
    default:
      if (auto value = OptionProps(*this).Get(prop)) return *std::move(value);
      RaiseInvalidProp("TCRConnection.GetProp", prop);
  }
}

TCRTransaction& TCRConnection::GetInternalTransaction() {
  if (!internal_transaction_) {
    internal_transaction_ = GetTransactionClass()();
    internal_transaction_->AddConnection(this);
  }
  return *internal_transaction_;
}

const TSQLInfo& TCRConnection::GetSQLInfo() {
  if (!sql_info_) sql_info_ = CreateSQLInfo();
  return *sql_info_;
}

TCRMapRules& TCRConnection::MapRules() {
  if (!map_rules_) map_rules_ = CreateMapRules();
  return *map_rules_;
}

std::unique_ptr<TSQLInfo> TCRConnection::CreateSQLInfo() const {
  return GetCommandClass()()->CreateSQLInfo();
}

std::unique_ptr<TCRMapRules> TCRConnection::CreateMapRules() const { return GetMapRulesClass()(); }

Ref<TSharedObject> TCRConnection::CreateDBObject(TDataType /*data_type*/,
                                                 TCRTransaction* /*transaction*/) {
  throw Exception(kOperationNotSupported);
}

std::unique_ptr<TCRCommand> TCRConnection::CreateCommand() {
  auto command = GetInternalCommandClass()();
  command->SetConnection(this);
  InitCommandProp(*command);
  return command;
}

std::unique_ptr<TCRRecordSet> TCRConnection::CreateRecordSet() {
  auto record_set = GetRecordSetClass()();
  record_set->SetConnection(this);
  InitRecordSetProp(*record_set);
  return record_set;
}

void TCRConnection::InitRecordSetProp(TCRRecordSet& record_set) {
  record_set.SetProp(prInlineStrings, false);
  record_set.SetProp(prLongCharsAsStrings, true);
  record_set.SetProp(prFetchAll, true);
}

std::unique_ptr<TCRCommand> TCRConnection::GetInternalCommand() {
  const std::lock_guard guard(cache_lock_);
  auto command = std::move(cached_command_);
  return command && IsCommandReusable(*command) ? std::move(command) : CreateCommand();
}

void TCRConnection::ReleaseCommand(std::unique_ptr<TCRCommand> command) {
  const std::lock_guard guard(cache_lock_);
  if (!cached_command_) cached_command_ = std::move(command);
}

std::unique_ptr<TCRRecordSet> TCRConnection::GetInternalRecordSet() {
  const std::lock_guard guard(cache_lock_);
  auto record_set = std::move(cached_record_set_);
  return record_set && IsRecordSetReusable(*record_set) ? std::move(record_set) : CreateRecordSet();
}

void TCRConnection::ReleaseRecordSet(std::unique_ptr<TCRRecordSet> record_set) {
  if (!record_set) return;
  record_set->Close();
  const std::lock_guard guard(cache_lock_);
  if (!cached_record_set_) cached_record_set_ = std::move(record_set);
}

void TCRConnection::ExecSQL(std::string_view sql) {
  auto command = GetInternalCommand();
  const TScopeExit release([&] { ReleaseCommand(std::move(command)); });
  command->SetSQL(sql);
  command->Execute();
}

std::unique_ptr<TCRRecordSet> TCRConnection::OpenInternalRecordSet(std::string_view sql) {
  auto record_set = GetInternalRecordSet();
  record_set->SetSQL(sql);
  record_set->Open();
  if (record_set->GetRecordCount() > 0) return record_set;
  ReleaseRecordSet(std::move(record_set));
  return nullptr;
}

void TCRConnection::DoError(const Exception& error, bool& fail) {
  if (in_process_error_ || !OnError) return;
  in_process_error_ = true;
  const TScopeExit done([this] { in_process_error_ = false; });

  for (int attempt = 0;; ++attempt) {
    bool reconnect = attempt > 0;
    bool reexecute = false;
    TConnLostCause cause = clUnknown;
    // A copy, since the handler may replace itself.
    if (const TErrorProc handler = OnError) {
      handler(error, fail, reconnect, reexecute, attempt, cause);
    }
    if (!reconnect) {
      if (attempt > 0) ReportReconnectError();
      return;
    }
    if (TryReconnect(/*disconnect_first=*/attempt == 0)) {
      if (reexecute) throw EFailOver(cause);
      return;
    }
  }
}

bool TCRConnection::TryReconnect(bool disconnect_first) {
  if (disconnect_first) {
    // The link is already broken, so failing to close it is no reason to give up.
    Succeeds([this] {
      const Variant mode = GetProp(prDisconnectedMode);
      SetProp(prDisconnectedMode, 1);
      Succeeds([this] { Disconnect(); });
      SetProp(prDisconnectedMode, mode);
    });
  }
  return Succeeds([this] {
    Connect();
    if (OnReconnectSuccess) OnReconnectSuccess();
  });
}

// The handler sees the connection as still open, so that it can close whatever depends on it.
void TCRConnection::ReportReconnectError() {
  if (!OnReconnectError) return;
  connected_ = true;
  Succeeds(OnReconnectError);
  connected_ = false;
}

void TCRConnection::ReturnToPool(std::unique_ptr<TCRConnection>&& connection) {
  Require(connection && connection->Pool, "The connection has no pool");
  // Once the pool has the connection, another thread may free it.
  connection->OnError = nullptr;
  connection->RegisterWith(connection->IOHandler);
  connection->Pool->ReturnConnection(std::move(connection));
}

void TCRConnection::RegisterWith(TCRIOHandler* handler) {
  if (handler == registered_handler_) return;
  if (registered_handler_) TCRIOHandlerUtils::UnRegisterClient(*registered_handler_, this);
  registered_handler_ = handler;
  if (handler) TCRIOHandlerUtils::RegisterClient(*handler, this);
}

}  // namespace xelvantis
