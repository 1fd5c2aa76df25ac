/*
 * Builds the client's upgrade request and judges the server's answer to it. The key from
 * GenerateWebSocketKey must reach both PrepareUpgradeRequest and CheckUpgradeResponse unchanged,
 * since the answer is checked against a hash of that key. The same options serve both calls too,
 * as the server may pick only from what they offered.
 */
#include "security/web/websocket/handshake.h"

#include "crypto/base64.h"
#include "crypto/hash/sha.h"
#include "crypto/random/system_random.h"
#include "runtime/text/text.h"
#include "security/web/http/messages.h"
#include "security/web/websocket/frames.h"
#include "security/web/websocket/messages.h"

namespace xelvantis {
namespace {

// RFC 6455 asks for a nonce of 16 bytes, which Base64 turns into 24 characters.
constexpr size_t kKeySize = 16;
// Fixed by RFC 6455 for both sides; with another value no server's answer would match.
constexpr std::string_view kAcceptGuid = "258EAFA5-E914-47DA-95CA-C5AB0DC85B11";

}  // namespace

std::string GenerateWebSocketKey() { return TBase64::Encode(RandomBytes(kKeySize)); }

std::string WebSocketAcceptOf(std::string_view key) {
  THash_SHA1 hash;
  hash.Update(AsBytes(key));
  // The key is hashed as its Base64 text, not decoded, with the GUID after it. The 20-byte digest
  // becomes 28 characters.
  return TBase64::Encode(hash.ComputeHash(AsBytes(kAcceptGuid)));
}

void PrepareUpgradeRequest(TScHttpWebRequest& request, const TScWebSocketClientOptions& options,
                           const std::string& key) {
  request.SetReadWriteTimeout(options.ReadWriteTimeout());
  request.SetCredentials(options.Credentials());
  request.SetIPVersion(options.IPVersion());
  request.SetCookies(TScHttpParser::SplitList(options.Cookies(), ';'));
  request.SetUserAgent(options.UserAgent());
  request.SetUpgrade("websocket");
  request.SetConnection("Upgrade");

  TScWebHeaderCollection& headers = request.Headers();
  // Set before any header goes in, so that OnValidateItem rejects none of those added below.
  headers.OnValidateItem = [](std::string_view) {};
  request.SetHeaders(options.RequestHeaders());
  const auto add = [&](std::string_view name, const std::string& value) {
    // An option left empty sends no header at all, rather than one without a value.
    if (!value.empty()) headers.Add(name, value);
  };
  add("Origin", options.Origin());
  add("Sec-WebSocket-Key", key);
  add(kSubProtocolHeader, options.SubProtocols());
  add("Sec-WebSocket-Version", "13");
  add(kExtensionsHeader, options.Extensions());
}

void CheckUpgradeResponse(const TScHttpWebResponse& response,
                          const TScWebSocketClientOptions& options, std::string_view key) {
  if (response.StatusCode() != scSwitchingProtocols) throw WebSocketException(kNotWebSocketServer);

  const auto require = [&](std::string_view name, const auto& is_right) {
    const auto value = response.Headers().TryGetValue(name);
    if (!value) throw WebSocketException(Format(kHeaderNotFound, name));
    if (!is_right(*value)) throw WebSocketException(Format(kHeaderIncorrect, name));
  };
  require("Upgrade", [](const auto& value) { return SameText(value, "websocket"); });
  // Connection may hold a list, so "keep-alive, Upgrade" passes.
  require("Connection",
          [](const auto& value) { return TScHttpParser::IsInList("Upgrade", value); });
  require("Sec-WebSocket-Accept",
          [&](const auto& value) { return SameText(value, WebSocketAcceptOf(key)); });

  // A server may decline an offer by leaving the header out. One that is present must match: for
  // the offer "chat, superchat", "chat" passes and "other" throws.
  const auto require_offered = [&](std::string_view name, std::string_view offer) {
    if (response.Headers().IndexOf(name) < 0) return;
    require(name, [&](const auto& value) { return TScHttpParser::IsInList(value, offer); });
  };
  require_offered(kExtensionsHeader, options.Extensions());
  require_offered(kSubProtocolHeader, options.SubProtocols());
}

}  // namespace xelvantis
