#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "crypto/transport/options.h"
#include "security/web/http/request.h"

namespace xelvantis {

// What a request asks of the script, by the letter in its query.
enum TTunnelAction : char {
  taConnect = 'c',
  taTest = 't',
  taWrite = 'w',
  taRead = 'r',
  taWait = 's',
  taKeepAlive = 'l',
  taClose = 'x',
};

// The first three bytes of a reply when all is well.
inline constexpr std::string_view kScriptSuccess = "OK:";

// The script's address in `url`: trimmed, and with a "/" unless it ends in one or in ".php".
std::string ScriptUrlOf(std::string_view url);

// What the script says to a test request once the connection is made.
struct TTunnelTestReply {
  int ConnectionId = 0;
  int KeepAliveSeconds = 0;
};
// Reads the two lines that follow the flag. Throws HttpException unless both are numbers.
TTunnelTestReply ParseTestReply(std::string_view reply);
// The milliseconds of silence after which the script is told to keep the connection: early
// enough that the request, with its own `receive_timeout`, arrives within `keep_alive_seconds`.
int PingIntervalFor(int keep_alive_seconds, int receive_timeout);

// One request to the script, and its reply once it is sent.
struct TTunnelCall {
  std::shared_ptr<TScHttpWebRequest> Request;
  std::unique_ptr<TScHttpWebResponse> Response;

  TTunnelCall& Send();
  // Takes the reply's first three bytes.
  std::string ReadFlag();
  // Throws HttpException, with the script's own text, unless they are kScriptSuccess.
  void CheckFlag();
  // Up to `limit` more bytes of the reply.
  std::string ReadText(size_t limit);
};

// The script on a web server that relays a TCP connection, and the requests that address it.
// Thread-safe.
class TTunnelScript {
 public:
  TTunnelScript(const THttpOptions& http, const TProxyOptions* proxy, std::string user_agent,
                const std::string& host, int port, TIPVersion ip_version);

  // `seconds` is the request's read and write time-out.
  TTunnelCall NewCall(TTunnelAction action, int seconds);
  // Aborts the calls that are under way, and all but taClose that are made before Resume.
  void Stop();
  void Resume();
  bool Stopped() const;

  std::atomic<TIPVersion> IPVersion;
  // The script's number for the relayed connection.
  std::atomic<int> ConnectionId = 0;

 private:
  std::string UrlOf(TTunnelAction action) const;

  const THttpOptions http_;
  const TProxyOptions proxy_;
  const std::string user_agent_;
  const std::string script_url_;
  const std::string target_query_;

  mutable std::mutex mutex_;
  std::vector<std::weak_ptr<TScHttpWebRequest>> requests_;
  bool stopped_ = false;
};

}  // namespace xelvantis
