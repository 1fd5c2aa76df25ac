#include "security/web/tunnel/tunnel_script.h"

#include <algorithm>

#include "crypto/random/system_random.h"
#include "runtime/numbers/number.h"
#include "runtime/text/text.h"
#include "security/core/utils/text_utils.h"
#include "security/web/connection/parameters.h"
#include "security/web/tunnel/messages.h"

namespace xelvantis {
namespace {

constexpr size_t kFlagSize = 3;
constexpr size_t kMaxErrorText = 1024;
constexpr uint64_t kIdPartLimit = 1000000;
constexpr size_t kMinTestReply = 4;
constexpr int kDefaultPingMargin = 7;  // Seconds, when the requests have no time-out.

uint64_t RandomIdPart() {
  return Load<uint64_t>(RandomBytes(sizeof(uint64_t)).data()) % kIdPartLimit;
}

}  // namespace

std::string ScriptUrlOf(std::string_view url) {
  url = Trim(url);
  return std::string(url) + (url.ends_with('/') || url.ends_with(".php") ? "" : "/");
}

// The first line may begin with a line feed of its own.
TTunnelTestReply ParseTestReply(std::string_view reply) {
  const size_t first_end =
      reply.size() < kMinTestReply ? std::string_view::npos : reply.find('\n', 1);
  const size_t second_end =
      first_end == std::string_view::npos ? first_end : reply.find('\n', first_end + 1);
  if (second_end == std::string_view::npos) throw HttpException(kScriptTestInvalid);
  const auto id = TryStrToInt(Trim(reply.substr(0, first_end)));
  const auto keep_alive =
      TryStrToInt(Trim(reply.substr(first_end + 1, second_end - first_end - 1)));
  if (!id || !keep_alive) throw HttpException(kScriptTestInvalid);
  return {*id, *keep_alive};
}

int PingIntervalFor(int keep_alive_seconds, int receive_timeout) {
  const int margin = receive_timeout > 0 ? receive_timeout : kDefaultPingMargin;
  const int seconds =
      keep_alive_seconds > 2LL * margin ? keep_alive_seconds - margin : keep_alive_seconds / 2;
  return SecondsToMilliseconds(std::max(1, seconds));
}

TTunnelCall& TTunnelCall::Send() {
  Response = Request->GetResponse();
  return *this;
}

std::string TTunnelCall::ReadText(size_t limit) {
  TBytes text(limit);
  size_t size = 0;
  while (const size_t count = Response->Read(TByteSpan(text).subspan(size))) size += count;
  return std::string(AsText(text).substr(0, size));
}

std::string TTunnelCall::ReadFlag() {
  std::string flag = ReadText(kFlagSize);
  if (flag.size() < kFlagSize) throw HttpException(kScriptFlagMissing);
  return flag;
}

void TTunnelCall::CheckFlag() {
  const std::string flag = ReadFlag();
  if (flag == kScriptSuccess) return;
  const std::string text = ReadText(kMaxErrorText);
  if (flag != "ER:") throw HttpException(std::string(kScriptUnknownError) + flag + text);
  throw HttpException(text.empty() ? kScriptReportedError : text);
}

TTunnelScript::TTunnelScript(const THttpOptions& http, const TProxyOptions* proxy,
                             std::string user_agent, const std::string& host, int port,
                             TIPVersion ip_version)
    : IPVersion(ip_version),
      http_(http),
      proxy_(proxy ? *proxy : TProxyOptions()),
      user_agent_(std::move(user_agent)),
      script_url_(ScriptUrlOf(http.Url)),
      target_query_(
          Format("&s=%s&p=%d&id=%d_%d", UrlEncode(host), port, RandomIdPart(), RandomIdPart())) {}

std::string TTunnelScript::UrlOf(TTunnelAction action) const {
  return Format("%s?a=%s%s&port=%d", script_url_, static_cast<char>(action),
                action == taConnect || action == taTest ? target_query_ : "",
                action == taConnect ? 0 : ConnectionId.load());
}

TTunnelCall TTunnelScript::NewCall(TTunnelAction action, int seconds) {
  const auto request = std::make_shared<TScHttpWebRequest>(UrlOf(action));
  request->SetMethod(action == taWrite ? rmPOST : rmGET);
  request->SetIPVersion(IPVersion);
  request->SetReadWriteTimeout(seconds);
  request->SetContentType("application/octet-stream");
  request->SetCachePolicy({clNoCacheNoStore});
  request->SetUserAgent(user_agent_);
  // A read or a write that is repeated loses or doubles bytes; the others have limits to keep.
  if (action != taConnect && action != taKeepAlive) request->SetMaximumAutomaticReconnections(0);

  TScNetworkCredential& login = request->Credentials();
  login.AuthenticationType = http_.AuthenticationType == atBasic ? watBasic : watBearerToken;
  login.UserName = http_.Username;
  login.Password = http_.Password;
  login.Token = http_.Token;

  TScWebProxy& proxy = request->Proxy();
  proxy.Address = proxy_.Hostname;
  proxy.Port = proxy_.Port;
  proxy.Credentials.UserName = proxy_.Username;
  proxy.Credentials.Password = proxy_.Password;
  proxy.UseSystemSettings = proxy_.UseSystemSettings;

  TScSSLClientOptions& tls = request->SSLOptions();
  tls.TrustServerCertificate = tls.IgnoreServerCertificateValidity =
      tls.IgnoreServerCertificateConstraints = http_.TrustServerCertificate;

  if (action != taClose) {
    const std::lock_guard lock(mutex_);
    std::erase_if(requests_, [](const auto& entry) { return entry.expired(); });
    requests_.push_back(request);
    if (stopped_) request->Abort();
  }
  return {request, nullptr};
}

void TTunnelScript::Stop() {
  const std::lock_guard lock(mutex_);
  stopped_ = true;
  for (const auto& entry : requests_) {
    if (const auto request = entry.lock()) request->Abort();
  }
}

void TTunnelScript::Resume() {
  const std::lock_guard lock(mutex_);
  stopped_ = false;
}

bool TTunnelScript::Stopped() const {
  const std::lock_guard lock(mutex_);
  return stopped_;
}

}  // namespace xelvantis
