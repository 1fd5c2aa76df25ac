#pragma once

// The opening handshake (RFC 6455, section 4.1).

#include <string>
#include <string_view>

#include "security/web/http/request.h"
#include "security/web/websocket/options.h"

namespace xelvantis {

std::string GenerateWebSocketKey();
// The "Sec-WebSocket-Accept" that answers `key`.
std::string WebSocketAcceptOf(std::string_view key);

void PrepareUpgradeRequest(TScHttpWebRequest& request, const TScWebSocketClientOptions& options,
                           const std::string& key);
// Throws WebSocketException unless the server has switched protocols, on terms that were offered.
void CheckUpgradeResponse(const TScHttpWebResponse& response,
                          const TScWebSocketClientOptions& options, std::string_view key);

inline constexpr std::string_view kSubProtocolHeader = "Sec-WebSocket-Protocol";
inline constexpr std::string_view kExtensionsHeader = "Sec-WebSocket-Extensions";

}  // namespace xelvantis
