/*
 * Translates property codes into the connection's fields, for reading and for writing. SetProp and
 * GetProp first handle the codes that need a conversion, a query or a side effect, then look for a
 * plain text or flag field, and hand what is left to the base class. The two lookups return
 * pointers into the object, so one table serves both directions. Some settings reach further on an
 * open connection: a new character set is checked with the server at once, and changed parameter
 * lines close the session.
 */
#include <algorithm>
#include <utility>

#include "binding/connection/gds_connection.h"

namespace xelvantis {

// Null means that the code is no text property, which sends the caller on to the next lookup.
// Writing through the pointer has no side effects, so a property that needs them must be caught in
// SetProp's switch, as prCharset is.
std::string* TGDSConnection::FindTextProp(int prop) {
  switch (prop) {
    case prDatabase: return &database_;
    case prPort: return &port_;
    case prCharset: return &charset_;
    case prRole: return &role_;
    case prClientLibrary: return &client_library_;
    case prSSLServerPublicFile: return &ssl_options_.ServerPublicFile;
    case prSSLServerPublicPath: return &ssl_options_.ServerPublicPath;
    case prSSLClientCertFile: return &ssl_options_.ClientCertFile;
    case prSSLClientPassPhraseFile: return &ssl_options_.ClientPassPhraseFile;
    case prSSLClientPassPhrase: return &ssl_options_.ClientPassPhrase;
    default: return nullptr;
  }
}

bool* TGDSConnection::FindFlagProp(int prop) {
  switch (prop) {
    case prUseSSL: return &ssl_options_.Enabled;
    case prUseUnicode: return &use_unicode_;
    case prEnableMemos: return &EnableMemos;
    case prTrustedAuthentication: return &trusted_authentication_;
    case prNoDBTriggers: return &no_db_triggers_;
    case prWireCompression: return &wire_compression_;
    case prTimeZoneObjects: return &TimeZoneObjects;
    default: return nullptr;
  }
}

void TGDSConnection::SetProp(int prop, const Variant& value) {
  switch (prop) {
    case prCharset: return SetCharset(value.AsString());
    case prCharLength: return SetCharLength(static_cast<uint16_t>(value.AsInteger()));
    case prConnectionParams: return SetParamsText(value.AsString());
    case prIPVersion: ip_version_ = static_cast<TIPVersion>(value.AsInteger()); return;
    case prProtocol: protocol_ = static_cast<TXVCProtocol>(value.AsInteger()); return;
    case prSQLDialect: sql_dialect_ = value.AsInteger(); return;
    case prExactNumerics: ExactNumerics = value.AsBoolean(); return;
    case prAlwaysAddPort: AlwaysAddPort = value.AsBoolean(); return;
    // Accepted and ignored, without reaching the base class.
    case prReserved1007:
    case prReserved1029:
    case prReserved1037: return;
    default: break;
  }
  if (std::string* text = FindTextProp(prop)) {
    *text = value.AsString();
  } else if (bool* flag = FindFlagProp(prop)) {
    *flag = value.AsBoolean();
    // Switching Unicode changes the set that is sent, so a length fixed by the user no longer
    // applies. The next ReadCharsetInfo works it out anew.
    if (prop == prUseUnicode) auto_char_length_ = true;
  } else {
    TCRConnection::SetProp(prop, value);
  }
}

Variant TGDSConnection::GetProp(int prop) {
  switch (prop) {
    case prIPVersion: return ip_version_;
    case prProtocol: return protocol_;
    case prSQLDialect: return sql_dialect_;
    case prDBSQLDialect: return server_.DBSQLDialect;
    // 0 stands for "automatic", even when the length in use has been learnt from the server.
    case prCharLength: return auto_char_length_ ? 0 : char_length_;
    // Turns the byte limit into characters: 65536 bytes at 3 per character give 21845. The length
    // is 0 until known, and max keeps that from dividing by zero.
    case prMaxStringSize: return GetMaxStringSize() / std::max(char_length_, 1);
    case prConnectionParams: return JoinParamLines(params_);
    case prAlwaysAddPort: return AlwaysAddPort.load();
    case prDatabaseReadOnly:
      // Asked once and kept until the server facts are reset.
      if (!server_.ReadOnly) server_.ReadOnly = database_info_.GetInfoBool(kInfoDbReadOnly);
      return *server_.ReadOnly;
    default: break;
  }
  if (const std::string* text = FindTextProp(prop)) return *text;
  if (const bool* flag = FindFlagProp(prop)) return *flag;
  return TCRConnection::GetProp(prop);
}

void TGDSConnection::SetCharset(std::string name) {
  if (name == charset_) return;
  // The new name has to be in place first, because ReadCharsetInfo looks it up through
  // ClientCharset. If the server query fails, the old name returns.
  std::string old_name = std::exchange(charset_, std::move(name));
  try {
    ReadCharsetInfo();
  } catch (...) {
    charset_ = std::move(old_name);
    throw;
  }
}

void TGDSConnection::SetCharLength(int value) {
  // The mode has to match as well as the number. With an automatic length of 4, setting 4 goes on
  // and fixes it.
  if (value == char_length_ && auto_char_length_ == (value == 0)) return;
  char_length_ = value;
  auto_char_length_ = value == 0;
  if (auto_char_length_) ReadCharsetInfo();
}

void TGDSConnection::SetParamsText(std::string_view text) {
  // A pool resets the settings of a connection that it hands out, and Connect added this line.
  if (Pool && text.empty() && std::count(params_.begin(), params_.end(), kUtf8FileName) > 0) return;
  TParamLines lines = SplitParamLines(text);
  // The lines are sent only when attaching, so a change takes effect through a new session. They
  // are stored after the close, and a close that throws leaves the old ones.
  if (lines != params_) Disconnect();
  params_ = std::move(lines);
}

void TGDSConnection::AssignParams(TParamLines lines) {
  // Unlike SetParamsText this refuses to work on an open connection instead of closing it.
  CheckClosed();
  params_ = std::move(lines);
}

}  // namespace xelvantis
