#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "access/connection/connection.h"
#include "binding/client/exchange/charset_codec.h"
#include "binding/client/exchange/sqlda.h"
#include "binding/client/exchange/time_zones.h"
#include "binding/client/library/gds.h"
#include "binding/connection/database_info.h"
#include "binding/connection/database_path.h"
#include "binding/connection/gds_transaction.h"
#include "binding/prop_codes.h"

namespace xelvantis {

class TGDSCommand;

struct TServerVersion {
  std::string Text;
  int Major = 0;
  int Minor = -1;
};

// Reads the numbers out of a text like "WI-V6.3.0.4870 Firebird 3.0"; a text without any gives the
// defaults.
TServerVersion ParseServerVersion(std::string_view full_text);

struct TCharsetInfo {
  std::string Name;
  int BytesPerChar = 1;
};

using TQueryRows = std::vector<std::vector<Variant>>;

// One attachment to a database through a client library. Every other class of the binding reaches
// the library, the handle and the facts about the server through its connection, which it borrows.
class TGDSConnection : public TCRConnection {
 public:
  TGDSConnection() = default;
  // Rolls unfinished work back and detaches; it never commits and never throws.
  ~TGDSConnection() override;

  TCRCommandClass GetCommandClass() const override;
  TCRRecordSetClass GetRecordSetClass() const override;
  TCRTransactionClass GetTransactionClass() const override;
  TCRLoaderClass GetLoaderClass() const override;
  TCRMetaDataClass GetMetaDataClass() const override;
  TCRMapRulesClass GetMapRulesClass() const override;
  Ref<TSharedObject> CreateDBObject(TDataType data_type, TCRTransaction* transaction) override;

  void SetProp(int prop, const Variant& value) override;
  Variant GetProp(int prop) override;
  // Lines for the database parameter buffer. They cannot change while the connection is open.
  const TParamLines& GetParams() const { return params_; }
  void AssignParams(TParamLines lines);
  TBytes BuildDPB() const { return BuildDPB(params_); }

  // Chooses and loads the library, unless the connection is open. Connect does so too.
  void InitClientLibrary();
  // Throws "Connection is not connected" until a library is loaded.
  TGDS& GDS() const {
    if (!gds_) RaiseNotConnected();
    return *gds_;
  }

  void Connect(std::string_view connect_string = {}) override;
  // Commits the internal transaction and frees the statements of all commands. The connection ends
  // up closed even when that or the detach throws.
  void Disconnect() override;
  void AssignConnect(TCRConnection* source) override;
  void Ping() override;
  bool CheckIsValid() override;

  // The lines of `Params` become clauses of CREATE DATABASE. Leaves the connection open.
  void CreateDatabase();
  void DropDatabase();
  // `additional_files` holds file names, or pairs of a name and a size in pages.
  void OnlineDump(std::string_view file_name, bool overwrite,
                  const std::vector<Variant>& additional_files = {});

  // The cell that client calls take, and the handle in it.
  TClientHandle* DatabaseHandle() { return &handle_; }
  TClientHandle GetDatabaseHandle() const { return handle_; }
  // Shares a handle that was attached elsewhere, which Disconnect then only forgets.
  void SetDatabaseHandle(TClientHandle handle);

  TGDSTransaction& InternalTransaction();
  const TGDSDatabaseInfo& DatabaseInfo() const { return database_info_; }

  std::string GetServerVersion() override { return ServerVersion().Text; }
  std::string GetServerVersionFull() override;
  std::string GetClientVersion() override;
  int GetServerMajorVersion() { return ServerVersion().Major; }
  int GetServerMinorVersion() { return ServerVersion().Minor; }
  bool IsFirebirdServer();
  bool IsFirebirdServerAtLeast(int major);
  // The limit, in bytes, for the text of a statement and for one message.
  int GetMaxStringSize();

  int SQLDialect() const { return sql_dialect_; }
  bool UseUnicode() const { return use_unicode_; }
  // Changes whenever what is known of the server is dropped, as at each connect, and is never the
  // same for two connections.
  uint64_t ServerGeneration() const { return server_generation_; }
  // The connection's character set, 0 when it names none, and the database's default one.
  int CharsetId() const { return server_.CharsetId; }
  int DBCharsetId() const { return server_.DBCharsetId; }
  // The codec of the connection's character set; null when its text is UTF-8 already, when it
  // names none, and with UseUnicode.
  const TCharsetCodec* TextCodec() const { return server_.Codec; }
  // The codec of text that the server describes as in `charset_id`. A connection that names a set
  // gets all text but bytes in that set, and a NONE column's as it lies, which is how the same
  // connection wrote it; one that names none gets each set's text in that set.
  const TCharsetCodec* CodecOf(int charset_id) const;
  // Bytes per character of those two; 0 until known.
  int CharLength() const { return char_length_; }
  int DBCharLength() const { return server_.DBCharLength; }
  // Whether text blobs of a character set are held as UTF-16. A newer client tells UTF-8 by an id
  // of its own, which is looked for in `newer_charset_id`.
  bool HasWideMemos(int charset_id, int newer_charset_id) const;
  // The SQL type in which this client and this server exchange booleans.
  int BooleanSqlType();
  int GetBytesPerChar(int charset_id, std::string_view column_name);
  // What the database's dictionary says about a character set; null when it lists no such id.
  const TCharsetInfo* FindCharset(int charset_id, TGDSTransaction& transaction);

  // Minutes from UTC that the server gives the zone at that moment; 0 when not connected.
  int GetTimeZoneOffset(std::string_view zone, TDateTime moment);
  // The same for TTimeZoneUtils; empty when not connected.
  TZoneOffsetLookup ZoneOffsetLookup();

  // Throws for a character beyond U+FFFF in text that goes as UNICODE_FSS, which cannot hold one:
  // all text of a UNICODE_FSS connection, whatever the database's default set, and what a
  // connection that names no set writes to a UNICODE_FSS column. The server would silently spoil
  // it, dropping its upper bits as it converts the text to another set, or storing its bytes as
  // they come, which then read as another character. `column_charset_id` is the set of the column
  // that the text goes to, where that is known.
  void CheckSendable(std::string_view text, int column_charset_id = kCharsetNone) const;
  // Whether UTF-8 `text` holds a character beyond U+FFFF.
  static bool HoldsBeyondFss(std::string_view text);
  // `sql` as the client library takes it. Throws for a zero character, which would cut it short.
  std::string ClientSQL(std::string_view sql) const;
  // The length that goes with that text. Given 0, the engine reads up to the terminator, but
  // then places an error at the end of the text at a line and column of chance; so 0 goes only
  // with text too long for the 16 bits.
  static uint16_t ClientSQLLength(std::string_view client_sql) {
    return client_sql.size() <= UINT16_MAX ? static_cast<uint16_t>(client_sql.size()) : 0;
  }
  // Gives `area` the layout that the library takes.
  void SetFormat(TSQLDA& area) const;
  // The whole result of one of the binding's own queries, with fixed-length text trimmed.
  TQueryRows QueryRows(TGDSTransaction& transaction, std::string_view sql,
                       const std::vector<Variant>& params = {});

  // Throws through ProcessError when `result`, of a call that was given `status`, is a failure.
  void Check(const TStatusVector& status, ISC_STATUS result) {
    if (result > 0) [[unlikely]] {
      ProcessError(status.data(), /*raise_error=*/true);
    }
  }
  // Throws the EXVCError that `status` describes. With `raise_error`, OnError sees it first, and
  // EAbort is thrown instead when that clears its `fail`.
  virtual void ProcessError(const ISC_STATUS* status, bool raise_error);
  // Whether an error has shown that the server is gone. Failures to clean up are not reported then.
  bool ConnectionLost() const { return lost_; }
  // Marks the connection lost when `error` says so. For failures that do not pass ProcessError,
  // which then throw ErrorAsTold(error).
  void NoteError(const EXVCError& error) noexcept;
  // `error` as the connection reports it: on a session held open, one that shows the session gone
  // says so first, with the library's words after it.
  EXVCError ErrorAsTold(const EXVCError& error) const;
  // For a session that no longer answers as it should, though no call has said that it is gone.
  void MarkLost() noexcept {
    lost_ = true;
    IsValid = false;
  }

  // A command lists itself here while it holds a statement.
  void AddStatement(TGDSCommand& command) { statements_.push_back(&command); }
  void RemoveStatement(TGDSCommand& command) { std::erase(statements_, &command); }

  bool EnableMemos = false;      // prEnableMemos
  bool ExactNumerics = false;    // prExactNumerics
  bool TimeZoneObjects = false;  // prTimeZoneObjects
  int32_t LastErrorCode = 0;

 protected:
  void InitCommandProp(TCRCommand& command) override;
  void InitRecordSetProp(TCRRecordSet& record_set) override;

 private:
  // What has been learnt about the server, most of it on first need.
  struct TServerInfo {
    int DBSQLDialect = 3;
    int CharsetId = 0;
    int DBCharsetId = 0;
    int DBCharLength = 0;
    const TCharsetCodec* Codec = nullptr;
    std::optional<bool> ReadOnly;
    std::optional<std::string> FirebirdVersion;
    std::string VersionFull;
    TServerVersion Version;
    std::map<int, TCharsetInfo> Charsets;
  };

  std::string* FindTextProp(int prop);
  bool* FindFlagProp(int prop);
  void SetCharset(std::string name);
  void SetCharLength(int value);
  void SetParamsText(std::string_view text);

  void UseLibrary(TGDS* gds);
  [[noreturn]] static void RaiseNotConnected();
  void CheckClosed() const;
  std::string DatabasePath() const;
  std::string ClientCharset() const;
  TBytes BuildDPB(const TParamLines& params) const;
  void AddUtf8FileName(TParamLines& params) const;
  void Attach(TClientHandle& handle, const TParamLines& params);
  void HandleError(const EXVCError& error, bool raise_error);
  void ReleaseStatements() noexcept;
  ISC_STATUS Detach() noexcept;
  void MarkClosed() noexcept;
  void Abandon() noexcept;

  void InInternalTransaction(const std::function<void(TGDSTransaction&)>& work);
  static uint64_t NewServerGeneration();
  void ResetServerInfo();
  void ReadServerInfo();
  void ReadCharsetInfo();
  void PrepareTimeZones(TGDSTransaction& transaction);
  const TServerVersion& ServerVersion();

  TGDS* gds_ = nullptr;
  TClientHandle handle_ = 0;
  TStatusVector status_{};
  std::atomic<bool> lost_ = false;
  std::vector<TGDSCommand*> statements_;
  TGDSDatabaseInfo database_info_{this};
  TServerInfo server_;
  uint64_t server_generation_ = 0;

  std::string client_library_;
  std::string database_;
  std::string port_ = kDefaultPort;
  TXVCProtocol protocol_ = _TCP;
  TIPVersion ip_version_ = ivIPBoth;
  TGDSSSLOptions ssl_options_;
  std::string role_;
  std::string charset_;
  TParamLines params_;
  int sql_dialect_ = 3;
  int char_length_ = 0;
  bool auto_char_length_ = true;
  bool use_unicode_ = false;
  bool trusted_authentication_ = false;
  bool no_db_triggers_ = false;
  bool wire_compression_ = false;
};

}  // namespace xelvantis
