/*
 * Applies option changes under the client's control. Guarded setters pass through WhileClosed to
 * the client's ChangeOption, while the time-out skips that check and is passed on to a live
 * session.
 */
#include "security/web/websocket/options.h"

#include "security/web/websocket/client.h"
#include "security/web/websocket/session.h"

namespace xelvantis {

void TScWebSocketOptionGroup::WhileClosed(const std::function<void()>& change) {
  client_.ChangeOption(change);
}

// Uses the setters, so equal values pass even on an open client. The first guarded value that
// differs throws there, and what was assigned before it stays.
void TScWebSocketClientOptions::Assign(const TScWebSocketClientOptions& source) {
  SetIPVersion(source.ip_version_);
  SetReadWriteTimeout(source.read_write_timeout_);
  SetOrigin(source.origin_);
  SetSubProtocols(source.sub_protocols_);
  SetExtensions(source.extensions_);
  SetCookies(source.cookies_);
  SetUserAgent(source.user_agent_);
  MaxFragmentSize = source.MaxFragmentSize.load();
  SetCredentials(source.credentials_);
  SetRequestHeaders(source.request_headers_);
}

void TScWebSocketClientOptions::SetRequestHeaders(const TScWebHeaderCollection& value) {
  // Contents are not compared, so even an equal collection needs a closed client; only assigning
  // the collection to itself is a no-op.
  if (&value != &request_headers_) WhileClosed([&] { value.AssignTo(request_headers_); });
}

void TScWebSocketClientOptions::SetReadWriteTimeout(int seconds) {
  if (read_write_timeout_.exchange(seconds) == seconds) return;
  if (const auto session = GetClient().Session()) session->connection->SetTimeout(seconds);
}

int TScWebSocketClientOptions::TimeoutMilliseconds() const {
  const int seconds = read_write_timeout_;
  // Every negative value becomes -1; 30 becomes 30000.
  return seconds < 0 ? -1 : SecondsToMilliseconds(seconds);
}

void TScHeartBeatOptions::Assign(const TScHeartBeatOptions& source) {
  SetEnabled(source.enabled_);
  SetInterval(source.interval_);
  SetTimeout(source.timeout_);
}

void TScWatchDogOptions::Assign(const TScWatchDogOptions& source) {
  SetEnabled(source.enabled_);
  SetAttempts(source.attempts_);
  SetInterval(source.interval_);
}

}  // namespace xelvantis
