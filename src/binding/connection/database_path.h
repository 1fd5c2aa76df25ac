#pragma once

#include <atomic>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "crypto/transport/options.h"

// The one text that tells the client library the server, the protocol, the port and the file.
namespace xelvantis {

// NOLINTNEXTLINE(bugprone-reserved-identifier): connection strings know them by these names.
enum TXVCProtocol : uint8_t { _TCP, _NetBEUI, _SPX, _Local };  // NOLINT: keyword values

inline constexpr char kDefaultPort[] = "3050";

// Whether a default port is written into a path like any other. Shared by the whole process.
inline constinit std::atomic<bool> AlwaysAddPort = false;

// The SSL settings of a connection, which travel as a suffix of the path.
struct TGDSSSLOptions {
  bool operator==(const TGDSSSLOptions&) const = default;
  void AssignTo(TGDSSSLOptions& dest) const { dest = *this; }
  bool EqualsTo(const TGDSSSLOptions* other) const { return other && *this == *other; }

  std::string GetPathOptions() const;

  bool Enabled = false;
  std::string ServerPublicFile;
  std::string ServerPublicPath;
  std::string ClientCertFile;
  std::string ClientPassPhraseFile;
  std::string ClientPassPhrase;
};

// Empty when SSL is off. The pass phrase stays out, because error texts echo the path.
std::string BuildSSLPathOptions(const TGDSSSLOptions& options);

struct TDatabaseAddress {
  bool operator==(const TDatabaseAddress&) const = default;

  std::string Server;
  std::string Port = kDefaultPort;
  TXVCProtocol Protocol = _TCP;
  std::string Database;
};

bool IsURLDatabasePath(std::string_view database);

// A URL passes unchanged. Only the TCP form can carry `ssl_text`: rather than connect unprotected,
// the other network forms throw when it is not empty, as does a database that names its own server.
std::string BuildDatabasePath(const TDatabaseAddress& address, TIPVersion ip_version,
                              std::string_view ssl_text);

// Where the file name begins in a full path; nothing when the path names no server.
std::optional<size_t> FindDatabaseFileStart(std::string_view path);

// The inverse of BuildDatabasePath for the TCP, NetBEUI and SPX forms. Without `parse_port` a port
// stays in the server's name.
TDatabaseAddress SplitDatabasePath(std::string_view path, bool parse_port);

}  // namespace xelvantis
