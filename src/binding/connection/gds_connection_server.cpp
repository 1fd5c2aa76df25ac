// What a connection knows about its server, and the queries by which it finds out.

#include <algorithm>
#include <atomic>

#include "binding/connection/gds_connection.h"
#include "binding/record_set/gds_record_set.h"
#include "runtime/numbers/number.h"
#include "runtime/text/text.h"

namespace xelvantis {
namespace {

// ReadCharsetInfo reads the five columns by position, so their order is fixed. CST is the
// connection's set and DB_CST the database's default. The first condition filled in picks DB_CST,
// the second CST.
constexpr char kCharsetQuery[] =
    "SELECT CST.RDB$CHARACTER_SET_ID CONN_CH, CST.RDB$BYTES_PER_CHARACTER CONN_CH_LEN,\r\n"
    "DB.RDB$CHARACTER_SET_NAME DB_CH, DB_CST.RDB$BYTES_PER_CHARACTER DB_CH_LEN, "
    "DB_CST.RDB$CHARACTER_SET_ID DB_CH_ID\r\n"
    "FROM RDB$CHARACTER_SETS CST, RDB$DATABASE DB, RDB$CHARACTER_SETS DB_CST\r\n"
    "WHERE %s\r\nAND %s";

// The condition that the character set with this alias is the database's default one.
std::string IsDatabaseCharset(std::string_view alias) {
  // A database without a default set may hold NULL instead of a name, and that is matched with the
  // NONE row. The alias is used three times, hence the numbered placeholder.
  return Format(
      "((%0:s.RDB$CHARACTER_SET_NAME = DB.RDB$CHARACTER_SET_NAME) OR "
      "((%0:s.RDB$CHARACTER_SET_NAME = 'NONE') AND (DB.RDB$CHARACTER_SET_NAME IS NULL) AND "
      "NOT(DB.RDB$RELATION_ID IS NULL)))",
      alias);
}

}  // namespace

TServerVersion ParseServerVersion(std::string_view full_text) {
  constexpr size_t kShortestText = 7;
  const std::string_view word = full_text.substr(0, full_text.find(' '));
  const size_t point = word.find('.');
  // The test for point < 2 also keeps word[point - 2] below inside the text.
  if (full_text.size() < kShortestText || point == std::string_view::npos || point < 2) return {};
  // Takes one or two digits before the point. "WI-V6.3.0.4870" has its point at 5 and a V at 3, so
  // the number starts at 4 and gives "6.3.0.4870", 6 and 3. In "LI-V10.1.0" the digit at 4 is
  // taken in, for 10 and 1.
  const size_t start = IsDigit(word[point - 2]) ? point - 2 : point - 1;
  return {std::string(word.substr(start)), StrToInt(word.substr(start, point - start)),
          StrToInt(word.substr(point + 1, 1))};
}

const TServerVersion& TGDSConnection::ServerVersion() {
  if (server_.Version.Text.empty()) server_.Version = ParseServerVersion(GetServerVersionFull());
  return server_.Version;
}

std::string TGDSConnection::GetServerVersionFull() {
  if (server_.VersionFull.empty()) {
    // IsFirebirdServer has to run first, since it fills the optional that is read here.
    server_.VersionFull = IsFirebirdServer() ? *server_.FirebirdVersion
                                             : database_info_.GetInfoString(kInfoIscVersion);
  }
  return server_.VersionFull;
}

std::string TGDSConnection::GetClientVersion() {
  Require(gds_ != nullptr, "No client library is loaded");
  return gds_->ClientVersion().VerStr;
}

bool TGDSConnection::IsFirebirdServer() {
  // The optional tells "not asked yet" from "asked, and the answer was empty", so a server of the
  // other kind is not asked again each time.
  if (!server_.FirebirdVersion) {
    server_.FirebirdVersion = database_info_.GetInfoString(kInfoFirebirdVersion);
  }
  return !server_.FirebirdVersion->empty();
}

bool TGDSConnection::IsFirebirdServerAtLeast(int major) {
  return IsFirebirdServer() && GetServerMajorVersion() >= major;
}

int TGDSConnection::GetMaxStringSize() {
  // The test of connected_ comes first, so a closed connection gets the lower limit without a
  // query.
  return connected_ && IsFirebirdServerAtLeast(3) ? 262'144 : 65'536;
}

bool TGDSConnection::HasWideMemos(int charset_id, int newer_charset_id) const {
  return use_unicode_ &&
         (charset_id == kCharsetNone || charset_id == kCharsetUnicodeFss ||
          charset_id == kCharsetFirebirdUtf8 ||
          (newer_charset_id == kCharsetUtf8 && GDS().ClientVersion().Version > kClient7));
}

int TGDSConnection::BooleanSqlType() {
  const TClientVersion& client = GDS().ClientVersion();
  // A client from kClient7 on settles the type alone. Only for those between kClient3 and kClient7
  // does the server have to be asked; older ones use a short integer.
  if (client.Version >= kClient7) return kSqlBoolean;
  return client.Version >= kClient3 && IsFirebirdServer() ? kSqlFirebirdBoolean : kSqlShort;
}

int TGDSConnection::GetBytesPerChar(int charset_id, std::string_view column_name) {
  switch (charset_id) {
    case kCharsetUnicodeFss: {
      // Servers outside these versions give the dictionary's columns one byte for each character.
      const bool in_bytes = column_name.starts_with("RDB$") &&
                            (GetServerMajorVersion() < 2 || GetServerMajorVersion() > 7);
      return in_bytes ? 1 : 3;
    }
    case kCharsetFirebirdUtf8:
    case kCharsetUtf8: return 4;
    default: {
      constexpr int kTwoByteCharsets[] = {5, 6, 8, 44, 56, 57, 64};
      // binary_search needs the list in ascending order, so a new id must go in at its place.
      return std::binary_search(kTwoByteCharsets, std::end(kTwoByteCharsets), charset_id) ? 2 : 1;
    }
  }
}

// Reads the whole dictionary at the first call and answers later ones from memory. The pointer
// leads into server_.Charsets and holds only until the server facts are reset, for example by a
// disconnect.
const TCharsetInfo* TGDSConnection::FindCharset(int charset_id, TGDSTransaction& transaction) {
  if (server_.Charsets.empty()) {
    for (const auto& row : QueryRows(transaction,
                                     "SELECT RDB$CHARACTER_SET_ID, RDB$CHARACTER_SET_NAME, "
                                     "RDB$BYTES_PER_CHARACTER FROM RDB$CHARACTER_SETS")) {
      server_.Charsets[row[0].AsInteger()] = {row[1].AsString(), row[2].AsInteger()};
    }
  }
  const auto found = server_.Charsets.find(charset_id);
  return found == server_.Charsets.end() ? nullptr : &found->second;
}

const TCharsetCodec* TGDSConnection::CodecOf(int charset_id) const {
  // Octets are bytes, not text, and are not converted whatever set the connection names.
  if (use_unicode_ || charset_id == kCharsetOctets) return nullptr;
  return CharsetId() != kCharsetNone ? server_.Codec : TCharsetCodec::Find(charset_id);
}

// One counter serves all connections, and being atomic it gives no number twice even across
// threads. It starts at 1, which leaves 0 to a connection that has not drawn one yet.
uint64_t TGDSConnection::NewServerGeneration() {
  static std::atomic<uint64_t> last{0};
  return ++last;
}

void TGDSConnection::ResetServerInfo() {
  server_ = {};
  server_generation_ = NewServerGeneration();
  // A length that the user fixed survives; an automatic one becomes unknown again.
  if (auto_char_length_) char_length_ = 0;
}

void TGDSConnection::ReadServerInfo() {
  lost_ = false;
  // Set before the queries, because ReadCharsetInfo returns at once on a closed connection. The
  // reset comes before them too, or it would wipe what they find.
  connected_ = true;
  ResetServerInfo();
  server_.DBSQLDialect = static_cast<int>(database_info_.GetInfoInt(kInfoDbSqlDialect));
  sql_dialect_ = std::min(sql_dialect_, server_.DBSQLDialect);
  ReadCharsetInfo();
}

void TGDSConnection::ReadCharsetInfo() {
  // On a closed connection the new settings are just kept, and Connect comes back here later.
  if (!connected_) return;
  const std::string name = ClientCharset();
  // The set is the one the server uses for the attachment, which it also finds by an alias; a
  // server that does not tell it is asked for the set of that name.
  const int64_t attached = name.empty() ? 0 : database_info_.GetInfoInt(kInfoAttachmentCharset);
  // Without a name, the database's default set is looked up, which still gives the length of a
  // character.
  const std::string condition =
      name.empty()   ? IsDatabaseCharset("CST")
      : attached > 0 ? Format("(CST.RDB$CHARACTER_SET_ID = %d)", static_cast<int>(attached))
                     : Format("(CST.RDB$CHARACTER_SET_NAME = UPPER(%s))", QuotedStr(name));

  InInternalTransaction([&](TGDSTransaction& transaction) {
    const TQueryRows rows =
        QueryRows(transaction, Format(kCharsetQuery, IsDatabaseCharset("DB_CST"), condition));
    // With no match the code goes on with defaults, but two matches would leave the choice to
    // chance.
    Require(rows.size() <= 1, "The character set is ambiguous");
    // Done before the early return below, so that time zones work even when the set was not found.
    PrepareTimeZones(transaction);

    // A connection without a name keeps 0 here although the row holds the default set's id.
    // CodecOf relies on that to tell the two kinds of connection apart.
    server_.CharsetId = name.empty() || rows.empty() ? 0 : rows[0][0].AsInteger();
    server_.Codec = use_unicode_ ? nullptr : TCharsetCodec::Find(server_.CharsetId);
    if (auto_char_length_) char_length_ = rows.empty() ? 1 : rows[0][1].AsInteger();
    if (rows.empty()) return;
    // No name for the default set means NONE: id 0 and one byte per character.
    const bool has_default = !rows[0][2].IsEmptyOrNull();
    server_.DBCharLength = has_default ? rows[0][3].AsInteger() : 1;
    server_.DBCharsetId = has_default ? rows[0][4].AsInteger() : 0;
  });
}

// A client that cannot name zones needs each value's offset, and the server's list of names.
void TGDSConnection::PrepareTimeZones(TGDSTransaction& transaction) {
  TTimeZoneUtils* zones = GDS().TimeZoneUtils();
  if (!zones || zones->UseClientTimeZones() || !IsFirebirdServerAtLeast(4)) return;
  // The setting belongs to the session, so it is made even when the names are loaded already. The
  // names are kept in the library's object and are read only if it has none.
  ExecSQL("SET BIND OF TIME ZONE TO EXTENDED");
  if (zones->TimeZoneNamesLoaded()) return;

  std::map<uint16_t, std::string> names;
  for (const auto& row : QueryRows(transaction, "select * from RDB$TIME_ZONES")) {
    if (row.size() < 2 || row[0].IsEmptyOrNull() || row[1].IsEmptyOrNull()) continue;
    names[static_cast<uint16_t>(row[0].AsInteger())] = row[1].AsString();
  }
  zones->SetTimeZoneNames(std::move(names));
}

int TGDSConnection::GetTimeZoneOffset(std::string_view zone, TDateTime moment) {
  // Zero-based position of the effective offset, which includes daylight saving time: 120 for
  // Berlin in July.
  constexpr size_t kEffectiveOffset = 4;
  if (!connected_) return 0;
  const Variant bound = Variant::FromDateTime(moment);
  int offset = 0;
  InInternalTransaction([&](TGDSTransaction& transaction) {
    // Both bounds are the same moment, so the answer is the period that contains it. With no row
    // the offset stays 0.
    for (const auto& row : QueryRows(transaction,
                                     "Select * From rdb$time_zone_util.transitions("
                                     ":TIME_ZONE_NAME, :FROM_TIMESTAMP, :TO_TIMESTAMP)",
                                     {zone, bound, bound})) {
      if (row.size() > kEffectiveOffset && !row[kEffectiveOffset].IsEmptyOrNull()) {
        offset = row[kEffectiveOffset].AsInteger();
      }
    }
  });
  return offset;
}

TZoneOffsetLookup TGDSConnection::ZoneOffsetLookup() {
  if (!connected_) return {};
  // The function holds a bare pointer to this connection and must not be called after it is
  // destroyed.
  return
      [this](std::string_view zone, TDateTime moment) { return GetTimeZoneOffset(zone, moment); };
}

// Ends the transaction only when it had to be started for this work.
void TGDSConnection::InInternalTransaction(const std::function<void(TGDSTransaction&)>& work) {
  TGDSTransaction& transaction = InternalTransaction();
  // Work that joins an open transaction leaves it open, even when it throws; what becomes of it is
  // up to whoever started it.
  if (transaction.GetInTransaction()) return work(transaction);
  transaction.StartTransaction();
  try {
    work(transaction);
  } catch (...) {
    transaction.Abandon();
    throw;
  }
  transaction.Commit();
}

TQueryRows TGDSConnection::QueryRows(TGDSTransaction& transaction, std::string_view sql,
                                     const std::vector<Variant>& params) {
  TClosing<TGDSRecordSet> query;
  query.SetConnection(this);
  InitRecordSetProp(query);
  // Replaces the internal transaction that InitRecordSetProp has just set, so it has to come after
  // that call.
  query.SetTransaction(&transaction);
  query.SetProp(prQueryRowsAffected, false);
  query.SetTrimFixedChar(true);
  query.SetSQL(sql);
  // Values go to the parameters by position, and the SQL must be set first for those to exist.
  // Dates are bound as date and time and everything else as a string.
  for (int i = 0; i < static_cast<int>(params.size()); ++i) {
    TParamDesc& param = query.Command().Params[i];
    param.SetDataType(params[i].VarType() == varDate ? dtDateTime : dtString);
    param.SetValue(params[i]);
  }
  query.Open();
  return query.ReadRows();
}

}  // namespace xelvantis
