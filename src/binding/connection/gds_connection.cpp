// Attaching, detaching and errors. The properties and the facts about the server have files of
// their own.

#include "binding/connection/gds_connection.h"

#include <algorithm>
#include <exception>

#include "binding/array/xvc_array.h"
#include "binding/client/exchange/client_text.h"
#include "binding/command/gds_command.h"
#include "binding/data_types.h"
#include "binding/messages.h"
#include "binding/record_set/gds_record_set.h"
#include "binding/services/gds_loader.h"
#include "binding/services/gds_metadata.h"
#include "runtime/scope_exit.h"
#include "runtime/text/text.h"

namespace xelvantis {

// The order matters here. Abandon still needs the library to detach, so the library is let go only
// afterwards. Unregistering then keeps the library's unload callback from running on an object
// that is gone.
TGDSConnection::~TGDSConnection() {
  Abandon();
  UseLibrary(nullptr);
  FreeInternalObjects();
}

TCRCommandClass TGDSConnection::GetCommandClass() const { return ClassOf<TGDSCommand>; }

TCRRecordSetClass TGDSConnection::GetRecordSetClass() const {
  return ClassOf<TClosing<TGDSRecordSet>>;
}

TCRTransactionClass TGDSConnection::GetTransactionClass() const { return ClassOf<TGDSTransaction>; }

TCRLoaderClass TGDSConnection::GetLoaderClass() const { return ClassOf<TGDSLoader>; }
TCRMetaDataClass TGDSConnection::GetMetaDataClass() const { return ClassOf<TGDSMetaData>; }
TCRMapRulesClass TGDSConnection::GetMapRulesClass() const { return ClassOf<TXVCMapRules>; }

// Arrays are the one kind of object made here, and any other type throws. The cast is unchecked,
// so a transaction passed in must be a TGDSTransaction; otherwise the array would work on an
// object of the wrong layout.
Ref<TSharedObject> TGDSConnection::CreateDBObject(TDataType data_type,
                                                  TCRTransaction* transaction) {
  if (data_type != dtArray) throw Exception(SInvalidDBObjectType);
  return MakeRef<TCustomXVCArray>(this, static_cast<TGDSTransaction*>(transaction));
}

TGDSTransaction& TGDSConnection::InternalTransaction() {
  return static_cast<TGDSTransaction&>(GetInternalTransaction());
}

void TGDSConnection::InitCommandProp(TCRCommand& command) {
  command.SetTransaction(&InternalTransaction());
}

// Starts a record set on the internal transaction. QueryRows calls this first and then puts the
// caller's transaction in its place.
void TGDSConnection::InitRecordSetProp(TCRRecordSet& record_set) {
  TCRConnection::InitRecordSetProp(record_set);
  record_set.SetTransaction(&InternalTransaction());
  record_set.SetProp(prDetectComputedColumns, false);
}

// An open connection keeps its library, because its handle has a meaning only to the library that
// issued it.
void TGDSConnection::InitClientLibrary() {
  if (connected_) return;
  UseLibrary(&GDSList().GetGDS(client_library_, DefaultClientLibraryName(database_)));
}

// Moves the registration from the old library to the new one. Asking for the library already in
// use changes nothing, so a connection is not registered twice. Null only unregisters.
void TGDSConnection::UseLibrary(TGDS* gds) {
  if (gds == gds_) return;
  if (gds_) gds_->UnregisterConnection(this);
  gds_ = gds;
  if (!gds) return;
  // Called when the library goes away while the connection still uses it. Abandon runs while gds_
  // is still set, since Detach calls through it, and only then is the pointer cleared. From there
  // on GDS() throws until a library is chosen again.
  const auto client_library_unloaded = [this] {
    Abandon();
    gds_ = nullptr;
  };
  gds->RegisterConnection(client_library_unloaded, this);
}

void TGDSConnection::RaiseNotConnected() { throw Exception(SConnectionNotConnected); }

void TGDSConnection::CheckClosed() const {
  if (connected_) throw Exception(SConnectionOpen);
}

std::string TGDSConnection::DatabasePath() const {
  return BuildDatabasePath({GetServer(), port_, protocol_, database_}, ip_version_,
                           ssl_options_.GetPathOptions());
}

// With Unicode on, each set but UTF8 is replaced: both "WIN1252" and an empty name give
// "UNICODE_FSS". Without it the name goes as it was set, and an empty one means that the
// connection names no set, which ReadCharsetInfo treats as a case of its own.
std::string TGDSConnection::ClientCharset() const {
  return use_unicode_ && !SameText(charset_, "UTF8") ? "UNICODE_FSS" : charset_;
}

// The result contains the password, so a caller should wipe it after use, as Attach does. It needs
// a loaded library, because the client's version is one of the inputs; GDS() throws without one.
TBytes TGDSConnection::BuildDPB(const TParamLines& params) const {
  return xelvantis::BuildDPB({.UserName = GetUsername(),
                              .Password = GetPassword(),
                              .Charset = ClientCharset(),
                              .Role = role_,
                              .TrustedAuthentication = trusted_authentication_,
                              .NoDBTriggers = no_db_triggers_,
                              .WireCompression = wire_compression_,
                              .SQLDialect = sql_dialect_,
                              .Params = params},
                             GDS().ClientVersion());
}

// Changes the caller's list in place. Connect passes params_ itself, so the line stays among the
// settings after connecting, and the check for an existing one keeps a reconnect from adding a
// second. SetParamsText and CreateDatabase take the extra line into account.
void TGDSConnection::AddUtf8FileName(TParamLines& params) const {
  const auto is_that = [](const std::string& line) { return SameText(line, kUtf8FileName); };
  if (GDS().ClientVersion().IsBetween(kClient25, kClient6) &&
      std::none_of(params.begin(), params.end(), is_that)) {
    params.emplace_back(kUtf8FileName);
  }
}

void TGDSConnection::Attach(TClientHandle& handle, const TParamLines& params) {
  const std::string path = DatabasePath();
  TBytes dpb = BuildDPB(params);
  // Clears the buffer with the password on each way out, including the throws below.
  const TScopeExit forget_password([&] { Wipe(dpb); });
  // Both lengths travel as signed 16-bit numbers. 32767 bytes still fit, while 32768 would turn
  // into -32768 in the casts below.
  if (path.size() > INT16_MAX || dpb.size() > INT16_MAX) throw Exception(SAttachRequestTooLong);

  // The client library attaches only into a handle that is zero. After a failure it is zeroed
  // again, so that no caller takes a leftover value for an attachment.
  handle = 0;
  if (GDS().isc_attach_database(status_.data(), static_cast<int16_t>(path.size()), path.c_str(),
                                &handle, static_cast<int16_t>(dpb.size()), dpb.data()) > 0) {
    handle = 0;
    // No character set has been agreed on yet.
    HandleError(GDS().GetErrorText(status_.data(), /*utf8=*/false), /*raise_error=*/true);
  }
}

void TGDSConnection::Connect(std::string_view connect_string) {
  if (connected_) return;
  // The library must be there before AddUtf8FileName and Attach, which both go through GDS().
  InitClientLibrary();
  AddUtf8FileName(params_);
  try {
    Attach(handle_, params_);
  } catch (const EFailOver&) {
    return;  // The error handler has connected in the meantime.
  }
  TCRConnection::Connect(connect_string);
  try {
    // ReadServerInfo sets connected_ before its first query. If a query then fails, Abandon below
    // finds an open connection and really detaches it; with connected_ still false it would do
    // nothing.
    ReadServerInfo();
  } catch (const EFailOver&) {
    return;
  } catch (...) {
    Abandon();  // Left open, it would pass the next Connect without knowing its character set.
    throw;
  }
}

void TGDSConnection::Disconnect() {
  if (!connected_) return;
  try {
    // Statements go first, then the commit, then the detach. If one of the first two steps throws,
    // the work is abandoned and the connection closed before the error goes on to the caller.
    ReleaseStatements();
    if (InternalTransaction().GetInTransaction()) InternalTransaction().Commit();
  } catch (...) {
    Abandon();
    throw;
  }
  // Read before the detach, so that only a loss noticed earlier silences an error of the detach
  // itself.
  const bool was_lost = lost_;
  // Detach has already marked the connection closed when its result is checked, so an error thrown
  // below leaves it closed, and ErrorAsTold passes that error on unchanged. Where no client call
  // was made the result is 0 and the check passes.
  const ISC_STATUS result = Detach();
  // A handle that the client library no longer knows: the library ended the session before this
  // call, and left nothing to detach.
  if (!was_lost && !EXVCError::IsUnknownHandle(status_[1])) Check(status_, result);
}

// ConnectionClosing has to take its command off the list through RemoveStatement, as the loop ends
// only when the list is empty. Taking the last element afresh each time allows the list to shrink
// during the call.
void TGDSConnection::ReleaseStatements() noexcept {
  while (!statements_.empty()) statements_.back()->ConnectionClosing();
}

// To be called only while connected, which Disconnect and Abandon check. The state is reset
// whatever the client call returns, and the result is handed back for the caller to judge.
ISC_STATUS TGDSConnection::Detach() noexcept {
  if (gds_) InternalTransaction().EndUnfinished();
  // A handle taken over by SetDatabaseHandle belongs to someone else, so it is forgotten and not
  // detached. A library without this entry point is passed over as well, and both cases count as
  // success.
  const bool detaches = native_connection_ && gds_->isc_detach_database.IsLinked();
  const ISC_STATUS result = detaches ? gds_->isc_detach_database(status_.data(), &handle_) : 0;
  MarkClosed();
  return result;
}

// Resets the state without calling the server, so DropDatabase can use it once the attachment is
// gone. native_connection_ goes back to true because the next Connect will own its handle.
void TGDSConnection::MarkClosed() noexcept {
  InternalTransaction().Reset();
  connected_ = false;
  native_connection_ = true;
  handle_ = 0;
  if (!KeepServerInfo) ResetServerInfo();
}

// Closes without committing and without throwing, for destructors and error paths. On a closed
// connection it does nothing, so it may safely follow a close that has already succeeded.
void TGDSConnection::Abandon() noexcept {
  if (!connected_) return;
  ReleaseStatements();
  InternalTransaction().Abandon();
  Detach();
}

void TGDSConnection::AssignConnect(TCRConnection* source) {
  if (source == this) return;
  // The old session ends before anything is copied, since closing resets server_ and would wipe
  // the copied facts. A null source therefore just closes the connection.
  Disconnect();
  if (!source) return;

  // A source of another class throws std::bad_cast here, after this connection has already been
  // closed.
  auto& other = dynamic_cast<TGDSConnection&>(*source);
  port_ = other.port_;
  charset_ = other.charset_;
  char_length_ = other.char_length_;
  server_ = other.server_;
  // The facts are copied but not the generation, which must differ between connections even when
  // they share one session.
  server_generation_ = NewServerGeneration();
  // A dialect above the database's is lowered: 3 here against a database of dialect 1 gives 1.
  sql_dialect_ = std::min(sql_dialect_, server_.DBSQLDialect);
  use_unicode_ = other.use_unicode_;
  client_library_ = other.client_library_;
  TimeZoneObjects = other.TimeZoneObjects;
  // Must come before the handle is set. With no library yet, SetDatabaseHandle would choose one by
  // this connection's own settings, while the handle belongs to the other's library.
  UseLibrary(other.gds_);
  SetDatabaseHandle(other.handle_);
  if (!gds_ || gds_->ClientVersion().Version >= kClient3) return;

  // With clients older than kClient3 the internal transaction is passed on too. An active one is
  // committed before the hand-over and started again for the source afterwards.
  TGDSTransaction& theirs = other.InternalTransaction();
  const bool was_active = theirs.GetInTransaction();
  if (was_active) theirs.Commit();
  InternalTransaction().AssignConnect(theirs);
  if (was_active) theirs.StartTransaction();
}

void TGDSConnection::SetDatabaseHandle(TClientHandle handle) {
  if (handle == handle_) return;
  // An attachment of the connection's own has to be closed by the caller first, or this throws. A
  // borrowed one is simply replaced. Passing 0 ends the borrowing and leaves the connection
  // closed.
  if (native_connection_) CheckClosed();
  Disconnect();
  if (handle == 0) return;
  if (!gds_) InitClientLibrary();
  handle_ = handle;
  // Set after Disconnect, which puts the flag back to true. It is what later keeps Detach from
  // ending a session that it doesn't own.
  native_connection_ = false;
  lost_ = false;
  connected_ = true;
}

void TGDSConnection::Ping() {
  InInternalTransaction([this](TGDSTransaction&) { ExecSQL("SELECT 1 FROM RDB$DATABASE"); });
}

// Asks the server for a small fact as a sign of life. Once IsValid is false the server is not
// asked again, and the failure is reported through the result, not thrown.
bool TGDSConnection::CheckIsValid() {
  try {
    if (IsValid) database_info_.GetInfoInt(kInfoBaseLevel);
  } catch (const Exception&) {
    IsValid = false;
  }
  return IsValid;
}

void TGDSConnection::CreateDatabase() {
  CheckClosed();
  InitClientLibrary();
  TParamLines clauses = params_;
  // The remaining lines become SQL clauses, and this one is an attach parameter, which an earlier
  // Connect may have left in params_.
  std::erase_if(clauses, [](const std::string& line) { return SameText(line, kUtf8FileName); });
  const std::string sql =
      Format("CREATE DATABASE %s %s", QuotedStr(DatabasePath()), JoinParamLines(clauses));

  TSQLDA no_values;
  SetFormat(no_values);
  no_values.AllocSQLDA(0);
  // CREATE DATABASE runs outside any transaction, hence the zero handle. The call stores the new
  // attachment in handle_.
  TClientHandle no_transaction = 0;
  const std::string client_sql = ClientSQL(sql);
  Check(status_, GDS().isc_dsql_execute_immediate(status_.data(), &handle_, &no_transaction,
                                                  ClientSQLLength(client_sql), client_sql.c_str(),
                                                  sql_dialect_, no_values.Area()));
  // Calls the base class alone: this class's own Connect would attach a second time.
  TCRConnection::Connect();
  lost_ = false;
  connected_ = true;
  server_.DBSQLDialect = static_cast<int>(database_info_.GetInfoInt(kInfoDbSqlDialect));
}

void TGDSConnection::DropDatabase() {
  if (!connected_) throw Exception(SConnectionClosed);
  // After a successful drop MarkClosed has run, and this does nothing.
  const TScopeExit close([this] { Abandon(); });  // When the database could not be dropped.
  ReleaseStatements();
  Check(status_, GDS().isc_drop_database(status_.data(), &handle_));
  MarkClosed();
}

void TGDSConnection::OnlineDump(std::string_view file_name, bool overwrite,
                                const std::vector<Variant>& additional_files) {
  CheckClosed();
  InitClientLibrary();
  // Works on a copy, so that the dump items do not stay behind and start another dump at the next
  // Connect.
  TParamLines params = params_;
  params.insert(params.end(), {"online_dump=1", Format("old_overwrite=%d", overwrite ? 1 : 0),
                               Format("old_file_name=%s", file_name)});
  // The second entry decides how the list is read. {"a", 1000, "b", 2000} is taken as pairs, {"a",
  // "b"} as names alone. A list that changes its pattern, such as {"a", "b", 5}, throws at the
  // entry that does not fit.
  const bool has_sizes = additional_files.size() > 1 && additional_files[1].IsInteger();
  for (size_t i = 0; i < additional_files.size(); ++i) {
    const Variant& entry = additional_files[i];
    const bool is_size = has_sizes && i % 2 == 1;
    if (is_size ? !entry.IsInteger() : !entry.IsString()) throw Exception(SInvalidDumpArgument);
    params.push_back((is_size ? "old_file_size=" : "old_file_name=") + entry.AsString());
  }
  AddUtf8FileName(params);

  // Attaching with these items makes the dump.
  TClientHandle dump = 0;
  // The attachment goes into a local handle, so the connection itself stays closed throughout.
  Attach(dump, params);
  Check(status_, GDS().isc_detach_database(status_.data(), &dump));
}

bool TGDSConnection::HoldsBeyondFss(std::string_view text) {
  // In UTF-8 the characters beyond U+FFFF are those of four bytes, with a lead byte from 0xF0 up.
  // U+1F600 starts with F0 and is found; U+20AC is E2 82 AC and passes.
  const auto is_four_byte_lead = [](uint8_t byte) { return byte >= 0xF0; };
  return std::any_of(text.begin(), text.end(), is_four_byte_lead);
}

void TGDSConnection::CheckSendable(std::string_view text, int column_charset_id) const {
  const bool sent_as_fss = CharsetId() == kCharsetUnicodeFss ||
                           (CharsetId() == kCharsetNone && column_charset_id == kCharsetUnicodeFss);
  if (sent_as_fss && HoldsBeyondFss(text)) {
    throw Exception(SBeyondUnicodeFss);
  }
}

std::string TGDSConnection::ClientSQL(std::string_view sql) const {
  // Checked before any conversion, because the client call reads a terminated string.
  if (sql.find('\0') != std::string_view::npos) throw Exception(SZeroInSQL);
  CheckSendable(sql);
  const TCharsetCodec* codec = TextCodec();
  if (!codec) return ToClientText(sql, use_unicode_);
  std::string text;
  codec->EncodeAll(sql, text, SSQLTextHolder);
  return text;
}

void TGDSConnection::SetFormat(TSQLDA& area) const {
  area.SetFormat(GDS().ClientVersion().HasSecondLayout(), use_unicode_, TextCodec());
}

void TGDSConnection::ProcessError(const ISC_STATUS* status, bool raise_error) {
  HandleError(GDS().GetErrorText(status, use_unicode_, TextCodec()), raise_error);
}

void TGDSConnection::NoteError(const EXVCError& error) noexcept {
  if (EXVCError::IsLostConnection(error.IscErrorCode(), /*session_held=*/connected_)) MarkLost();
}

// Never returns: it throws the error, or EAbort when a handler has cleared `fail`. Without
// raise_error no handler is asked and the error is thrown directly.
void TGDSConnection::HandleError(const EXVCError& error, bool raise_error) {
  LastErrorCode = error.ErrorCode();
  // Noted before the handler runs, so that the handler already sees ConnectionLost.
  NoteError(error);
  // Worded before DoError, since a handler may close the connection and the wording depends on
  // connected_.
  const EXVCError told = ErrorAsTold(error);
  bool fail = true;
  if (raise_error) DoError(told, fail);
  if (!fail) throw EAbort();
  throw told;
}

// The library's words alone would read as one call's failure, or as the caller's fault, rather
// than the end of the session.
EXVCError TGDSConnection::ErrorAsTold(const EXVCError& error) const {
  // A failed attach comes through here unchanged, as there was no session yet to lose. Otherwise
  // only the message differs; the codes and the SQL state stay those of the original error.
  if (!connected_ || !EXVCError::IsLostConnection(error.IscErrorCode(), /*session_held=*/true)) {
    return error;
  }
  const char* text =
      EXVCError::IsUnknownHandle(error.IscErrorCode()) ? SSessionEnded : SSessionLost;
  return EXVCError(error.ErrorCode(), error.IscErrorCode(), Format(text, error.Message()),
                   error.SqlErrorMessage(), error.SqlState());
}

}  // namespace xelvantis
