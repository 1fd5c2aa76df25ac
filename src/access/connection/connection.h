#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "access/class_ref.h"
#include "access/connection/transaction.h"
#include "access/prop_codes.h"
#include "crypto/transport/options.h"
#include "foundation/base/shared_object.h"
#include "foundation/record/data_type.h"
#include "foundation/record/record_types.h"
#include "runtime/variant/variant.h"

namespace xelvantis {

class TCRCommand;
class TCRConnection;
class TCRConnectionPool;
class TCRIOHandler;
class TCRLoader;
class TCRMapRules;
class TCRMetaData;
class TCRRecordSet;
class TSQLInfo;

using TCRCommandClass = TClassRef<TCRCommand>;
using TCRConnectionClass = TClassRef<TCRConnection>;
using TCRLoaderClass = TClassRef<TCRLoader>;
using TCRMapRulesClass = TClassRef<TCRMapRules>;
using TCRMetaDataClass = TClassRef<TCRMetaData>;
using TCRRecordSetClass = TClassRef<TCRRecordSet>;
using TCRTransactionClass = TClassRef<TCRTransaction>;

enum TTimeKind : uint8_t { tkLocal, tkUTC };

// What was being done when a connection was lost.
enum TConnLostCause : uint8_t {
  clUnknown,
  clExecute,
  clOpen,
  clRefresh,
  clApply,
  clServiceQuery,
  clTransStart,
  clConnectionApply,
  clConnect,
};

// The connection was lost and has been restored: repeat the operation.
class EFailOver : public Exception {
 public:
  explicit EFailOver(TConnLostCause cause) : Cause(cause) {}

  TConnLostCause Cause;
};

using TErrorProc =
    std::function<void(const Exception& error, bool& fail, bool& reconnect, bool& reexecute,
                       int reconnect_attempt, TConnLostCause& cause)>;

// A connection to a server, as far as every driver shares it. One thread uses it at a time; only
// the internal command and record set may be borrowed and released from several.
//
// What needs the driver's classes (the internal transaction, the map rules, the identifier rules)
// is made on first use. A driver's destructor disconnects and then calls `FreeInternalObjects`.
class TCRConnection {
 public:
  TCRConnection();
  TCRConnection(const TCRConnection&) = delete;
  TCRConnection& operator=(const TCRConnection&) = delete;
  virtual ~TCRConnection();

  virtual TCRCommandClass GetCommandClass() const = 0;
  virtual TCRRecordSetClass GetRecordSetClass() const = 0;
  virtual TCRTransactionClass GetTransactionClass() const = 0;
  // These two throw unless the driver has such a class.
  virtual TCRLoaderClass GetLoaderClass() const;
  virtual TCRMetaDataClass GetMetaDataClass() const;
  virtual TCRMapRulesClass GetMapRulesClass() const;

  // A driver's `Connect` ends with this one and sets `connected_`.
  virtual void Connect(std::string_view connect_string = {});
  virtual void Disconnect() = 0;
  bool GetConnected() const { return connected_; }
  void SetConnected(bool value);
  // Shares the server handle of `source`.
  virtual void AssignConnect(TCRConnection* source) = 0;
  // Whether this object owns its server handle.
  bool NativeConnection() const { return native_connection_; }

  virtual void Ping() = 0;
  // Asks the server, and clears `IsValid` when it does not answer.
  virtual bool CheckIsValid() = 0;
  virtual std::string GetServerVersion() = 0;
  virtual std::string GetServerVersionFull() = 0;
  virtual std::string GetClientVersion() = 0;

  // Copies the settings, not the state, of `source`.
  virtual void Assign(const TCRConnection& source);
  virtual void SetProp(int prop, const Variant& value);
  virtual Variant GetProp(int prop);

  const std::string& GetUsername() const { return username_; }
  virtual void SetUsername(std::string_view value) { username_ = value; }
  const std::string& GetPassword() const { return password_; }
  virtual void SetPassword(std::string_view value) { password_ = value; }
  const std::string& GetServer() const { return server_; }
  virtual void SetServer(std::string_view value) { server_ = value; }
  TCRIsolationLevel IsolationLevel() const { return isolation_level_; }
  virtual void SetIsolationLevel(TCRIsolationLevel value) { isolation_level_ = value; }

  virtual TCRTransaction& GetInternalTransaction();
  const TSQLInfo& GetSQLInfo();
  TCRMapRules& MapRules();

  // A new value of a structured type.
  virtual Ref<TSharedObject> CreateDBObject(TDataType data_type, TCRTransaction* transaction);
  // A new command or record set on this connection, set up for the driver's own statements.
  std::unique_ptr<TCRCommand> CreateCommand();
  std::unique_ptr<TCRRecordSet> CreateRecordSet();

  // The connection keeps one of each for reuse. Releasing null does nothing, and one that is never
  // released is simply freed.
  std::unique_ptr<TCRCommand> GetInternalCommand();
  void ReleaseCommand(std::unique_ptr<TCRCommand> command);
  std::unique_ptr<TCRRecordSet> GetInternalRecordSet();
  void ReleaseRecordSet(std::unique_ptr<TCRRecordSet> record_set);

  void ExecSQL(std::string_view sql);
  // The internal record set, open on `sql`; null when the query has no rows.
  std::unique_ptr<TCRRecordSet> OpenInternalRecordSet(std::string_view sql);

  // Lets `OnError` see a server error and, if it asks, reconnects. The caller raises the error
  // when `fail` is still set. Throws EFailOver when the operation should be repeated.
  virtual void DoError(const Exception& error, bool& fail);
  bool InProcessError() const { return in_process_error_; }

  // Hands `connection` to its pool. Without a pool it throws and leaves it with the caller.
  static void ReturnToPool(std::unique_ptr<TCRConnection>&& connection);

  TErrorProc OnError;
  std::function<void()> OnReconnectError;
  std::function<void()> OnReconnectSuccess;

  bool AutoCommit = false;
  bool ConvertEOL = false;  // Record sets read a lone line feed as CR LF.
  bool KeepServerInfo = false;
  bool EnableBCD = false;
  bool EnableFMTBCD = false;
  bool Option47 = true;
  TTimeKind TimeKind = tkLocal;
  TSortType DefaultSortType = stCaseSensitive;

  TCRIOHandler* IOHandler = nullptr;  // Must outlive the connection.
  THttpOptions HttpOptions;
  TProxyOptions ProxyOptions;
  TSSHOptions SSHOptions;
  TSSLOptions SSLOptions;

  bool IsValid = true;
  std::chrono::steady_clock::time_point ConnectTime;
  // The pool in which this connection holds a slot, until it is returned or destroyed.
  std::shared_ptr<TCRConnectionPool> Pool;
  int64_t PoolVersion = 0;

 protected:
  virtual std::unique_ptr<TSQLInfo> CreateSQLInfo() const;
  virtual std::unique_ptr<TCRMapRules> CreateMapRules() const;
  virtual TCRCommandClass GetInternalCommandClass() const { return GetCommandClass(); }
  virtual bool IsCommandReusable(TCRCommand& /*command*/) { return true; }
  virtual void InitCommandProp(TCRCommand& /*command*/) {}
  virtual bool IsRecordSetReusable(TCRRecordSet& /*record_set*/) { return true; }
  virtual void InitRecordSetProp(TCRRecordSet& record_set);

  // Frees the cached record set and command, then the internal transaction, all of which may still
  // call the driver's connection.
  void FreeInternalObjects();

  bool connected_ = false;
  bool native_connection_ = true;

 private:
  bool TryReconnect(bool disconnect_first);
  void ReportReconnectError();
  void RegisterWith(TCRIOHandler* handler);

  std::string username_;
  std::string password_;
  std::string server_;
  TCRIsolationLevel isolation_level_ = ilReadCommitted;
  bool in_process_error_ = false;
  TCRIOHandler* registered_handler_ = nullptr;

  std::unique_ptr<TSQLInfo> sql_info_;
  std::unique_ptr<TCRMapRules> map_rules_;
  std::unique_ptr<TCRTransaction> internal_transaction_;

  std::recursive_mutex cache_lock_;
  std::unique_ptr<TCRCommand> cached_command_;
  std::unique_ptr<TCRRecordSet> cached_record_set_;
};

}  // namespace xelvantis
