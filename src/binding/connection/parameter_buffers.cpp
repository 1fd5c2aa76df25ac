#include "binding/connection/parameter_buffers.h"

#include <algorithm>
#include <bitset>

#include "binding/messages.h"
#include "runtime/numbers/number.h"
#include "runtime/text/text.h"

namespace xelvantis {
namespace {

// How an item of a database parameter buffer carries its value.
enum class Form {
  kText,
  kFirebirdText,  // Only clients from 3.0 to 5.x know the item; for others it is left out.
  kNumber,        // One byte, or four when it needs them.
  kWideNumber,
  kBareByte,  // No length byte.
  kEmpty,
  kZero,
  kSweep,
};

struct TDPBItem {
  std::string_view Name;
  uint8_t Code;
  Form ValueForm;
};

constexpr TDPBItem kDPBItems[] = {
    {"num_buffers", 5, Form::kNumber},
    {"verify", 9, Form::kNumber},
    {"sweep", 10, Form::kSweep},
    {"dbkey_scope", 13, Form::kNumber},
    {"damaged", 17, Form::kNumber},
    {"license", 18, Form::kText},
    {"sys_user_name", 19, Form::kText},
    {"encrypt_key", 20, Form::kText},
    {"activate_shadow", 21, Form::kZero},
    {"sweep_interval", 22, Form::kWideNumber},
    {"delete_shadow", 23, Form::kZero},
    {"force_write", 24, Form::kNumber},
    {"begin_log", 25, Form::kZero},
    {"quit_log", 26, Form::kZero},
    {"no_reserve", 27, Form::kNumber},
    {"user_name", 28, Form::kText},
    {"password", 29, Form::kText},
    {"password_enc", 30, Form::kText},
    {"online_dump", 33, Form::kBareByte},
    {"old_file_size", 34, Form::kNumber},
    {"old_file_name", 36, Form::kText},
    {"lc_messages", 47, Form::kText},
    {"lc_ctype", 48, Form::kText},
    {"overwrite", 54, Form::kNumber},
    {"sql_role_name", 60, Form::kText},
    {"sql_dialect", 63, Form::kNumber},
    {"process_name", 74, Form::kText},
    {"instance_name", 75, Form::kText},
    {"old_overwrite", 76, Form::kBareByte},
    {kUtf8FileName, 77, Form::kEmpty},
    {"sys_encrypt_password", 85, Form::kText},
    {"wirecompression", 87, Form::kFirebirdText},
    {"session_time_zone", 91, Form::kFirebirdText},
    {"set_bind", 93, Form::kFirebirdText},
    {"decfloat_round", 94, Form::kFirebirdText},
    {"decfloat_traps", 95, Form::kFirebirdText},
};

// The client library knows these names, but a line may not use them.
constexpr std::string_view kUnsupportedDPBNames =
    "cdd_pathname allocation journal page_size buffer_length debug garbage_collect enable_journal "
    "disable_journal number_of_users trace no_garbage_collect sys_user_name_enc interp "
    "old_num_files old_start_page old_start_seqno old_start_file drop_walfile old_dump_id "
    "wal_backup_dir wal_chkptlen wal_numbufs wal_bufsize wal_grp_cmt_wait cache_manager shutdown "
    "online shutdown_delay reserved sec_attach disable_wal connect_timeout dummy_packet_interval "
    "gbak_attach set_page_buffers working_directory set_db_readonly set_db_sql_dialect gfix_attach "
    "gstat_attach gbak_ods_version gbak_ods_minor_version set_group_commit gbak_validate "
    "no_db_triggers trusted_auth";

constexpr uint8_t kDPBVersion = 1;
constexpr uint8_t kDPBNoDBTriggers = 72;
constexpr uint8_t kDPBTrustedAuth = 73;
constexpr uint8_t kDPBConfig = 87;
constexpr uint8_t kSweepRecords = 2;

// In the order of their codes, which start at 1.
constexpr std::string_view kTPBNames[] = {
    "consistency",  "concurrency",    "shared",           "protected",
    "exclusive",    "wait",           "nowait",           "read",
    "write",        "lock_read",      "lock_write",       "verb_time",
    "commit_time",  "ignore_limbo",   "read_committed",   "autocommit",
    "rec_version",  "no_rec_version", "restart_requests", "no_auto_undo",
    "no_savepoint", "lock_timeout"};

enum : uint8_t {
  kTPBVersion = 3,
  kTPBConsistency = 1,
  kTPBConcurrency = 2,
  kTPBShared = 3,
  kTPBExclusive = 5,
  kTPBNoWait = 7,
  kTPBRead = 8,
  kTPBWrite = 9,
  kTPBLockRead = 10,
  kTPBLockWrite = 11,
  kTPBVerbTime = 12,
  kTPBCommitTime = 13,
  kTPBReadCommitted = 15,
  kTPBRecVersion = 17,
  kTPBLockTimeoutItem = 21,  // What the line "lock_timeout" writes.
  kTPBLockTimeout = 22,
};

constexpr int32_t kDefaultLockTimeout = 10;

struct TParamLine {
  TParamLine(std::string_view line, std::string_view prefix) {
    const size_t equals = line.find('=');
    HasValue = equals != std::string_view::npos;
    if (HasValue) Value = line.substr(equals + 1);
    Name = LowerCase(Trim(line.substr(0, equals)));
    IsBlank = Name.empty();
    if (Name.starts_with(prefix)) Name.erase(0, prefix.size());
  }

  std::string Name;
  std::string_view Value;
  bool HasValue;
  bool IsBlank;
};

void AppendText(TBytes& buffer, uint8_t code, std::string_view name, std::string_view text) {
  if (text.size() > UINT8_MAX) throw Exception(Format(SItemTooLong, name));
  buffer.insert(buffer.end(), {code, static_cast<uint8_t>(text.size())});
  Append(buffer, AsBytes(text));
}

void AppendByte(TBytes& buffer, uint8_t code, uint8_t value) {
  buffer.insert(buffer.end(), {code, 1, value});
}

void AppendInt32(TBytes& buffer, uint8_t code, int32_t value) {
  buffer.insert(buffer.end(), {code, sizeof value});
  AppendLE<int32_t>(buffer, value);
}

const TDPBItem& FindDPBItem(std::string_view name) {
  for (const TDPBItem& item : kDPBItems) {
    if (item.Name == name) return item;
  }
  const std::vector<std::string_view> unsupported = Split(kUnsupportedDPBNames, ' ');
  const bool known = std::find(unsupported.begin(), unsupported.end(), name) != unsupported.end();
  throw Exception(Format(known ? SDPBConstantNotSupported : SDPBConstantUnknown, name));
}

void AppendDPBItem(TBytes& buffer, std::string_view name, std::string_view value,
                   const TClientVersion& client) {
  const TDPBItem& item = FindDPBItem(name);
  switch (item.ValueForm) {
    case Form::kText: return AppendText(buffer, item.Code, name, value);
    case Form::kFirebirdText:
      if (!client.IsBetween(kClient3, kClient6)) return;
      return AppendText(buffer, item.Code, name,
                        Format(item.Code == kDPBConfig ? "WireCompression=%s" : "%s", value));
    case Form::kNumber:
      if (const int32_t number = StrToInt(value); number >= 0 && number <= UINT8_MAX) {
        return AppendByte(buffer, item.Code, static_cast<uint8_t>(number));
      }
      [[fallthrough]];
    case Form::kWideNumber: return AppendInt32(buffer, item.Code, StrToInt(value));
    case Form::kBareByte:
      buffer.insert(buffer.end(), {item.Code, static_cast<uint8_t>(StrToInt(value))});
      return;
    case Form::kEmpty: return AppendText(buffer, item.Code, name, {});
    case Form::kZero: return AppendByte(buffer, item.Code, 0);
    case Form::kSweep: return AppendByte(buffer, item.Code, kSweepRecords);
  }
}

TBytes IsolationItems(TCRIsolationLevel level, bool read_only) {
  const uint8_t access = read_only ? kTPBRead : kTPBWrite;
  switch (level) {
    case ilReadCommitted: return {kTPBReadCommitted, kTPBRecVersion, kTPBNoWait, access};
    case ilRepeatableRead:
    case ilSnapshot: return {kTPBConcurrency, kTPBNoWait, access};
    case ilIsolated: return {kTPBConsistency, access};
    case ilCustom: return {};
    default: throw Exception(SUnsupportedIsolationLevel);
  }
}

uint8_t FindTPBCode(std::string_view name) {
  const auto* found = std::find(std::begin(kTPBNames), std::end(kTPBNames), name);
  if (found == std::end(kTPBNames)) throw Exception(Format(STPBConstantUnknown, name));
  const auto code = static_cast<uint8_t>(found - kTPBNames + 1);
  if (code == kTPBVerbTime || code == kTPBCommitTime) {
    throw Exception(Format(STPBConstantNotSupported, name));
  }
  return code;
}

}  // namespace

TParamLines SplitParamLines(std::string_view text) {
  TParamLines lines(1);
  char quote = 0;
  for (const char c : Trim(text)) {
    if (!quote && (c == ';' || c == '\r' || c == '\n')) {
      lines.emplace_back();
      continue;
    }
    if (c == quote) {
      quote = 0;
    } else if (!quote && (c == '\'' || c == '"')) {
      quote = c;
    }
    lines.back() += c;
  }
  std::erase(lines, std::string());
  return lines;
}

std::string JoinParamLines(const TParamLines& lines) {
  return std::string(Trim(Join(lines, "\n")));
}

TBytes BuildDPB(const TAttachOptions& options, const TClientVersion& client) {
  TBytes buffer{kDPBVersion};
  const auto append = [&](std::string_view name, std::string_view value) {
    if (!value.empty()) AppendDPBItem(buffer, name, value, client);
  };
  append("user_name", options.UserName);
  append("password", options.Password);
  append("lc_ctype", options.Charset);
  append("sql_role_name", options.Role);
  if (options.TrustedAuthentication) AppendByte(buffer, kDPBTrustedAuth, 0);
  if (options.NoDBTriggers) AppendByte(buffer, kDPBNoDBTriggers, 1);
  if (options.WireCompression) append("wirecompression", "True");
  append("sql_dialect", std::to_string(options.SQLDialect));

  for (const std::string& text : options.Params) {
    const TParamLine line(text, "isc_dpb_");
    if (line.IsBlank || (!line.HasValue && !SameText(Trim(text), kUtf8FileName))) continue;
    AppendDPBItem(buffer, line.Name, Trim(line.Value), client);
  }
  return buffer;
}

TBytes BuildTPB(TCRIsolationLevel isolation_level, bool read_only, const TParamLines& params) {
  TBytes buffer{kTPBVersion};
  std::bitset<std::size(kTPBNames) + 1> written;
  for (const uint8_t code : IsolationItems(isolation_level, read_only)) {
    buffer.push_back(code);
    written.set(code);
  }

  for (const std::string& text : params) {
    const TParamLine line(text, "isc_tpb_");
    if (line.IsBlank) continue;
    const uint8_t code = FindTPBCode(line.Name);
    // Each reserved table has an item and a mode of its own; anything else is said once.
    if (code == kTPBLockRead || code == kTPBLockWrite) {
      AppendText(buffer, code, line.Name, line.Value);
    } else if (written[code] && (code < kTPBShared || code > kTPBExclusive)) {
      continue;
    } else if (code == kTPBLockTimeout) {
      AppendInt32(buffer, kTPBLockTimeoutItem,
                  TryStrToInt(line.Value).value_or(kDefaultLockTimeout));
    } else {
      buffer.push_back(code);
    }
    written.set(code);
  }
  return buffer;
}

}  // namespace xelvantis
