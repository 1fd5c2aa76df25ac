#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "security/web/connection/parameters.h"

namespace xelvantis {

// The "Authorization" value that answers a Digest challenge (RFC 7616) for one request. Nothing
// for another scheme, a qop other than "auth" or an algorithm other than MD5, SHA-256 and
// SHA-512-256. The client's nonce is random unless one is given.
std::optional<std::string> AnswerDigestChallenge(std::string_view challenge,
                                                 const TScNetworkCredential& login,
                                                 std::string_view method, std::string_view target,
                                                 std::string client_nonce = {});

}  // namespace xelvantis
