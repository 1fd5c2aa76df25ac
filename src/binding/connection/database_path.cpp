#include "binding/connection/database_path.h"

#include "binding/messages.h"
#include "runtime/errors/exception.h"
#include "runtime/text/text.h"

namespace xelvantis {
namespace {

constexpr char kDefaultService[] = "gds_db";
constexpr std::string_view kSSLMark = "?ssl=true";
constexpr std::string_view kNetBEUIPrefix = "\\\\";

void AppendPathOption(std::string& text, std::string_view name, std::string_view value) {
  if (!value.empty()) text += Format("?%s=%s", name, value);
}

// The position of the first `separator`, provided that some text follows it.
std::optional<size_t> FindInnerSeparator(std::string_view text, char separator) {
  const size_t at = text.find(separator);
  if (at == std::string_view::npos || at + 1 == text.size()) return std::nullopt;
  return at;
}

bool HasServerPortSeparator(std::string_view server) {
  return FindInnerSeparator(server, '/') || FindInnerSeparator(server, '@');
}

bool IsDefaultPort(std::string_view port) {
  return port == kDefaultPort || port == "0" || SameText(port, kDefaultService);
}

std::string ServerWithPort(const TDatabaseAddress& address, char separator, bool needs_port) {
  const std::string& server = address.Server;
  std::string port = address.Port;
  if (HasServerPortSeparator(server)) return server;
  if (needs_port) {
    if (port.empty() || port == "0") port = kDefaultPort;
  } else if (port.empty() || (IsDefaultPort(port) && !AlwaysAddPort)) {
    return server;
  }
  return server.ends_with(separator) ? server + port : server + separator + port;
}

std::string BuildURL(const TDatabaseAddress& address, TIPVersion ip_version) {
  std::string host = address.Server;
  if (const auto slash = FindInnerSeparator(host, '/')) {
    host[*slash] = ':';
  } else if (!address.Port.empty()) {
    host += ':' + address.Port;
  }
  if (!host.empty()) host += '/';
  return (ip_version == ivIPv4 ? "inet4://" : "inet6://") + host + address.Database;
}

// Whether `database` is a whole TCP path, like "host:file", that does not ask for SSL.
bool IsUnprotectedTCPPath(std::string_view database) {
  const std::optional<size_t> start = FindDatabaseFileStart(database);
  return start && database[*start - 1] == ':' && database.find(kSSLMark) > *start;
}

void SplitOffPort(TDatabaseAddress& address, char separator, std::string_view default_port) {
  address.Port = default_port;
  if (const auto at = FindInnerSeparator(address.Server, separator)) {
    address.Port = address.Server.substr(*at + 1);
    address.Server.resize(*at);
  }
}

}  // namespace

std::string TGDSSSLOptions::GetPathOptions() const { return BuildSSLPathOptions(*this); }

std::string BuildSSLPathOptions(const TGDSSSLOptions& options) {
  if (!options.Enabled) return {};
  std::string text(kSSLMark);
  AppendPathOption(text, "serverPublicFile", options.ServerPublicFile);
  AppendPathOption(text, "serverPublicPath", options.ServerPublicPath);
  AppendPathOption(text, "clientCertFile", options.ClientCertFile);
  AppendPathOption(text, "clientPassPhraseFile", options.ClientPassPhraseFile);
  return text + "??";
}

bool IsURLDatabasePath(std::string_view database) {
  return database.find("://") != std::string_view::npos;
}

std::string BuildDatabasePath(const TDatabaseAddress& address, TIPVersion ip_version,
                              std::string_view ssl_text) {
  const std::string& database = address.Database;
  const bool local = address.Server.empty() ? ip_version == ivIPBoth : address.Protocol == _Local;
  const bool ssl = !ssl_text.empty();
  if (IsURLDatabasePath(database)) return database;
  if (local) {
    if (ssl && IsUnprotectedTCPPath(database)) throw Exception(SSSLNeedsServer);
    return database;
  }

  if (ip_version == ivIPBoth && address.Protocol == _TCP) {
    return Format("%s%s:%s", ServerWithPort(address, '/', ssl), ssl_text, database);
  }
  if (ssl) throw Exception(SSSLNeedsTCPPath);
  if (ip_version != ivIPBoth) return BuildURL(address, ip_version);
  if (address.Protocol == _NetBEUI) {
    return Format("%s%s\\%s", kNetBEUIPrefix, ServerWithPort(address, '@', /*needs_port=*/false),
                  database);
  }
  return address.Protocol == _SPX ? address.Server + '@' + database : database;
}

std::optional<size_t> FindDatabaseFileStart(std::string_view path) {
  if (path.starts_with(kNetBEUIPrefix)) {
    const size_t end = path.find('\\', kNetBEUIPrefix.size());
    return end == std::string_view::npos ? kNetBEUIPrefix.size() : end + 1;
  }
  if (const size_t at = path.find('@'); at != std::string_view::npos) return at + 1;

  bool in_brackets = false;  // An IPv6 address has colons of its own.
  for (size_t i = 0; i < path.size(); ++i) {
    if (path[i] == '[' || path[i] == ']') in_brackets = path[i] == '[';
    if (path[i] != ':' || in_brackets) continue;
    if (i + 2 < path.size() && path[i + 1] != '\\') return i + 1;
    break;
  }
  return std::nullopt;
}

TDatabaseAddress SplitDatabasePath(std::string_view path, bool parse_port) {
  TDatabaseAddress address;
  const std::optional<size_t> start = FindDatabaseFileStart(path);
  address.Database = path.substr(start.value_or(0));
  if (!start) return address;

  address.Server = path.substr(0, *start - 1);
  switch (path[*start - 1]) {
    case ':':
      if (parse_port) SplitOffPort(address, '/', kDefaultPort);
      break;
    case '@':
      address.Protocol = _SPX;
      address.Port.clear();
      break;
    default:
      address.Protocol = _NetBEUI;
      address.Server.erase(0, kNetBEUIPrefix.size());
      if (parse_port) SplitOffPort(address, '@', kDefaultService);
  }
  return address;
}

}  // namespace xelvantis
