#pragma once

#include <optional>

#include "security/tls/options/security_options.h"

// A server keeps no sessions: it hands each to its client, sealed. Unless the options say otherwise
// a ticket has these 192 bytes, of which those from 32 to 159 are encrypted with AES-128-CBC:
//
//     0  key name         36  age_add    51  compression          86  master secret (48)
//    16  IV               40  nonce      52  session ID's size   134  random filler
//    32  creation time,   48  protocol   53  session ID (32)     160  HMAC-SHA-256 of all
//        little-endian    49  suite      85  master secret's size     that comes before
namespace xelvantis {

// The process's own keys. They change daily, and each still opens tickets until the next change.
TScTicketKey GetTicketKeys(int64_t now);
// Empty for an unknown name.
TSecretBytes FindTicketKey(TByteView name);

// `now` is in Unix seconds. Counts the ticket in `session`.
TScNewSessionTicket CreateTicket(const TScSecurityOptions& options, TScSSLSessionInfo& session,
                                 int64_t now);

struct TOpenedTicket {
  TScSSLSessionInfo Session;
  TBytes Nonce;
};

// Nothing for a ticket that is not ours, has been altered or is too old.
std::optional<TOpenedTicket> OpenTicket(const TScSecurityOptions& options, TByteView ticket,
                                        std::optional<uint32_t> obfuscated_age, int64_t now);

}  // namespace xelvantis
