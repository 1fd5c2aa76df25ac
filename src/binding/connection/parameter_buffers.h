#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "access/connection/transaction.h"
#include "binding/client/library/client_version.h"
#include "runtime/text/bytes.h"

// The tagged byte strings that carry the options of an attachment and of a transaction.
namespace xelvantis {

// Free-form options: each line is "name" or "name=value".
using TParamLines = std::vector<std::string>;

// Splits at semicolons and line breaks outside quotes. The quotes stay; empty parts are dropped.
TParamLines SplitParamLines(std::string_view text);
std::string JoinParamLines(const TParamLines& lines);

// The line that tells the server that the database path is UTF-8.
inline constexpr char kUtf8FileName[] = "utf8_filename";

struct TAttachOptions {
  std::string UserName;
  std::string Password;
  std::string Charset;
  std::string Role;
  bool TrustedAuthentication = false;
  bool NoDBTriggers = false;
  bool WireCompression = false;
  int SQLDialect = 3;
  TParamLines Params;
};

// Both throw for a name that is unknown or unsupported and for text above 255 bytes. No message
// repeats a text value, which may be a password.
TBytes BuildDPB(const TAttachOptions& options, const TClientVersion& client);
TBytes BuildTPB(TCRIsolationLevel isolation_level, bool read_only, const TParamLines& params);

}  // namespace xelvantis
