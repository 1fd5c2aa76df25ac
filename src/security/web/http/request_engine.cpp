/*
 * Carries one GetResponse from the first attempt to the final status. In a loop, Attempt connects,
 * opens a proxy tunnel if need be and exchanges the messages, then Evaluate accepts the response,
 * refuses it or asks for another attempt after a pause, a redirect or a login. The current
 * address, the switch to GET and the counters carry over between attempts, while the response and
 * the errors start afresh. A redirect to another origin sets the request's login, cookies and
 * headers aside until the attempts end. Cancelling breaks the connection, and CheckCanceled then
 * turns that into its own exception.
 */
#include "security/web/http/request_engine.h"
#include "runtime/scope_exit.h"

#include <algorithm>
#include <cerrno>
#include <chrono>

#include "crypto/error.h"
#include "foundation/base/errors.h"
#include "foundation/base/threads/cancellation_token.h"
#include "runtime/text/text.h"
#include "security/web/connection/connection_pool.h"
#include "security/web/http/digest.h"
#include "security/web/http/messages.h"

namespace xelvantis {
namespace {

constexpr int kOk = 200;
constexpr int kFirstRedirect = 300;
constexpr int kLastRedirect = 308;
constexpr int kFirstError = 400;
constexpr int kBadGateway = 502;
constexpr int kServiceUnavailable = 503;
constexpr int kGatewayTimeout = 504;

constexpr std::string_view kAuthorization = "Authorization";

TProxyScheme ProxySchemeFor(const TScUrl& url, TCRSocksVersion socks_version) {
  if (socks_version != svNoSocks) return pxSocks;
  if (url.Protocol.empty() || SameText(url.Protocol, "http:")) return pxHttp;
  return SameText(url.Protocol, "https:") ? pxHttps : pxSocks;
}

// As opposed to a time-out, during which the server may be at work on the request.
bool IsHangUp(const SocketException& error) {
  const int code = error.ErrorCode();
  return code == 0 || code == ECONNRESET || code == ECONNABORTED || code == EPIPE ||
         code == ENOTCONN;
}

std::optional<int64_t> TryGetPosition(TStream* stream) {
  try {
    if (stream) return stream->Position();
  } catch (const Exception&) {
    // It cannot seek, which matters only if the body has to be sent again.
  }
  return std::nullopt;
}

}  // namespace

THttpRequestEngine::THttpRequestEngine(TScHttpWebRequest& request, TScCancellationToken* token)
    : request_(request), token_(token) {
  if (token_) token_->Register(Interrupt, &request_);
}

THttpRequestEngine::~THttpRequestEngine() {
  if (token_) token_->Unregister(Interrupt, &request_);
}

void THttpRequestEngine::Interrupt(void* request) {
  static_cast<TScHttpWebRequest*>(request)->Interrupt();
}

std::unique_ptr<TScHttpWebResponse> THttpRequestEngine::Run() {
  CheckCanceled();
  request_.CheckNotExecuted();
  request_.CheckRequest();
  request_.status_ = 0;
  request_.status_description_.clear();
  request_.chunks_consumed_ = false;

  TOutcome outcome = kRefused;
  try {
    outcome = RunAttempts();
  } catch (const std::exception& error) {
    RecordStatus(error.what());
    request_.CloseConnection();
    // Cancelling breaks the connection, so the error is only its symptom.
    CheckCanceled();
    // What passes this test is an error that came after a status of 300 or more, such as a break
    // while the error body was read; the status tells the caller more. With socket_failure_ set,
    // Status() says 504 though response_ may be null.
    if (socket_failure_ || Status() < kFirstRedirect ||
        dynamic_cast<const HttpException*>(&error)) {
      throw;
    }
    throw StatusFailure();
  }

  if (outcome == kAccepted) {
    response_->response_uri_ = address_;
  } else {
    RecordStatus({});
    if (!IsAllowed()) {
      request_.CloseConnection();
      throw StatusFailure();
    }
  }
  return std::move(response_);
}

THttpRequestEngine::TOutcome THttpRequestEngine::RunAttempts() {
  const auto finish = [this] {
    // The request gets its own login and headers back before the handler looks at it.
    ComeBackToOrigin();
    Fire(request_.OnConnected);
  };
  TOutcome outcome = kRetry;
  RunThenFinish(
      [&] {
        while (outcome == kRetry) {
          Attempt();
          outcome = Evaluate();
          if (outcome == kRetry) {
            request_.CloseConnection();
            RewindBody();
          }
          // Pause returns quietly when it is interrupted, so a cancelled wait turns into an
          // exception here.
          CheckCanceled();
        }
      },
      finish);
  return outcome;
}

void THttpRequestEngine::Attempt() {
  response_.reset();
  socket_failure_ = nullptr;
  error_body_.clear();
  Fire(request_.BeforeSendRequest);
  // The connection is closed between attempts, so the handler may have set another RequestUri, and
  // then the route starts afresh from it. Otherwise url_ stays where the last redirect led. What
  // was set aside comes back before GoTo, whose URL login must win over it.
  if (started_from_ != request_.request_uri_) {
    started_from_ = request_.request_uri_;
    ComeBackToOrigin();
    GoTo(request_.request_uri_);
  }
  body_start_ = TryGetPosition(request_.request_stream_);

  const auto connection = AcquireConnection();
  const bool is_new = !connection->Connected();
  if (is_new) connection->Connect(token_);
  request_.proxy_.SystemProxyFound = connection->GetSystemProxyFound();
  if (is_new && request_.proxy_.IsHttpProxy() && Method() != rmCONNECT) {
    // On false the proxy's refusal is in response_, and Evaluate judges it like a server's.
    if (!OpenTunnel(*connection)) return;
  }

  // A pooled connection may have died while it was idle, which is worth another attempt.
  // A request that would take effect twice is sent again only when that is the likely cause.
  const auto may_repeat = [&](bool hung_up) {
    const bool idempotent = Method() != rmPOST && Method() != rmPATCH;
    // Through the pool, a GET is repeated after a time-out or a hang-up, but a POST only after a
    // hang-up on a connection that was already open. Without the pool the error goes straight out.
    return UsesPool() && (idempotent || (hung_up && !is_new));
  };
  try {
    Exchange(*connection);
  } catch (const SocketException& error) {
    if (!may_repeat(IsHangUp(error))) throw;
    // Status() now gives 504, which leads Evaluate to Reconnect. That rethrows this error when the
    // attempts run out.
    socket_failure_ = std::current_exception();
  } catch (const EScError& error) {
    if (error.ErrorCode != seConnectionClosed || !may_repeat(/*hung_up=*/true)) throw;
    socket_failure_ = std::current_exception();
  }
}

void THttpRequestEngine::GoTo(std::string address) {
  url_ = TScHttpParser::ParseURL(address);
  // A line break in the address would end the request line early. Taking the characters as uint8_t
  // keeps bytes from 0x80 up from counting as negative and thus as control characters.
  if (std::ranges::any_of(address, [](uint8_t c) { return c < ' '; }) ||
      url_.Host.find(' ') != std::string::npos) {
    throw HttpException(kUrlNotSendable);
  }
  address_ = std::move(address);
  if (!url_.User.empty() || !url_.Password.empty()) {
    request_.credentials_.UserName = url_.User;
    request_.credentials_.Password = url_.Password;
  }
}

TScSecureConnectionParameters THttpRequestEngine::ConnectionParameters() const {
  const TScWebProxy& proxy = request_.proxy_;
  TScSecureConnectionParameters parameters;
  parameters.ConnectionGroupName = request_.connection_group_name_;
  parameters.OriginHost = url_.HostName();
  parameters.OriginPort = url_.PortNumber();
  // An HTTP proxy is what the socket connects to, while OriginHost and OriginPort still name the
  // server. With SOCKS, HostName is the origin and the proxy appears only in ProxyOptions.
  const bool via_http_proxy = !proxy.Address.empty() && proxy.SocksVersion == svNoSocks;
  parameters.HostName = via_http_proxy ? proxy.Address : parameters.OriginHost;
  parameters.Port = via_http_proxy ? proxy.Port : parameters.OriginPort;
  parameters.IPVersion = request_.ip_version_;
  parameters.Timeout = request_.read_write_timeout_;
  parameters.IsSecure = url_.IsSecure();
  parameters.SSLOptions = request_.ssl_options_;
  parameters.Synchronous = request_.synchronous_;

  TProxyOptions& options = parameters.ProxyOptions;
  options.Hostname = proxy.Address;
  options.Port = proxy.Port;
  options.Username = proxy.Credentials.UserName;
  options.Password = proxy.Credentials.Password;
  options.SocksVersion = proxy.SocksVersion;
  // OpenTunnel sends the CONNECT, so the connection is told to leave that to its caller.
  options.CallerHandlesHttpProxy = true;
  options.UseSystemSettings = proxy.UseSystemSettings;
  // By value, since a pool keeps the parameters for longer than the request lasts.
  options.OnGetProxyScheme = [scheme = ProxySchemeFor(url_, proxy.SocksVersion)] { return scheme; };
  return parameters;
}

std::shared_ptr<TScSecureConnection> THttpRequestEngine::AcquireConnection() {
  std::shared_ptr<TScSecureConnection> connection;
  if (UsesPool()) {
    connection = TScConnectionPoolManager::GetConnection(ConnectionParameters());
    connection->SetTimeout(request_.read_write_timeout_);
  } else {
    connection = std::make_shared<TScSecureConnection>();
    connection->Init(ConnectionParameters());
  }
  {
    const std::lock_guard lock(request_.mutex_);
    request_.lease_ = std::make_shared<TScConnectionLease>(connection);
  }
  // An Abort that came before lease_ was set had no connection to break, so it is looked for once
  // more. The lock is released by then because CheckCanceled takes it too.
  CheckCanceled();
  return connection;
}

// When the proxy refuses, its reply stands as the response.
bool THttpRequestEngine::OpenTunnel(TScSecureConnection& connection) {
  CheckCanceled();
  response_ = std::make_unique<TScHttpWebResponse>(request_.Lease(), rmCONNECT);
  request_.SendRequest(connection, {url_, rmCONNECT, /*opens_tunnel=*/true}, token_);
  response_->ReadStatusAndHeaders(token_, {.Timeout = request_.read_write_timeout_});
  if (Status() < kOk) throw StatusFailure();
  if (Status() >= kFirstRedirect) return false;
  // Detached first, so that dropping this response leaves the connection for the request that goes
  // through the tunnel.
  response_->Detach();
  response_.reset();
  return true;
}

void THttpRequestEngine::Exchange(TScSecureConnection& connection) {
  CheckCanceled();
  if (url_.IsSecure() && !connection.GetIsSecure()) {
    // The session has to be in place before the switch to TLS. A pooled connection that is secure
    // already skips both.
    if (request_.saved_session_) connection.SetSessionInfo(&*request_.saved_session_);
    connection.SetIsSecure(true);
  }
  response_ = std::make_unique<TScHttpWebResponse>(request_.Lease(), Method());
  request_.SendRequest(connection, {url_, Method()}, token_);
  Fire(request_.AfterSendRequest);
  Fire(request_.OnConnected);
  CheckCanceled();
  response_->ReadStatusAndHeaders(token_, {.Timeout = request_.read_write_timeout_,
                                           .AskedUpgrade = !request_.upgrade_.empty()});
  Fire(request_.AfterRetrieveHeaders);
}

THttpRequestEngine::TOutcome THttpRequestEngine::Evaluate() {
  const int status = Status();
  // A socket failure counts as 504 and leaves here first, as it may have no response for the steps
  // below to look at.
  if (status >= kBadGateway && status <= kGatewayTimeout) return Reconnect(status);
  if (status >= kFirstRedirect && status <= kLastRedirect) return Redirect();
  if (status < kFirstError) return kAccepted;

  // Read now, while the connection is open, for StatusFailure to carry. With an allowed status the
  // body is left for the caller.
  if (!IsAllowed() && (response_->ContentLength() > 0 || response_->Chunked())) {
    error_body_ = response_->ReadAsString();
  }
  return response_->StatusCode() == scUnauthorized ? Authenticate() : kRefused;
}

THttpRequestEngine::TOutcome THttpRequestEngine::Reconnect(int status) {
  // Counts over the whole Run. With a maximum of 10, the waits after 502 and 504 grow from 1 to 10
  // seconds, and the eleventh failure is final.
  if (++reconnections_ > request_.maximum_reconnections_) {
    if (socket_failure_) std::rethrow_exception(socket_failure_);
    return kRefused;
  }
  int seconds = reconnections_;
  if (status == kServiceUnavailable) {
    seconds = response_->RetryAfter();
    // With a time-out of 15, a Retry-After of 10 is waited for, and one of 20 ends the request.
    if (seconds <= 0 || seconds > request_.read_write_timeout_) return kRefused;
  }
  request_.CloseConnection();
  Pause(seconds);
  return kRetry;
}

THttpRequestEngine::TOutcome THttpRequestEngine::Redirect() {
  const std::string location = response_->Location();
  // A POST goes on as a GET after scRedirectMethod and stays a POST after the other codes. A
  // redirect to the same address is followed only along with this change, as otherwise the same
  // request would just be repeated.
  const bool change_to_get =
      Method() == rmCONNECT ||
      (response_->StatusCode() == scRedirectMethod && Method() != rmGET && Method() != rmHEAD);
  // Following a 305 would let the server choose who sees the traffic.
  if (++redirections_ > request_.maximum_redirections_ || location.empty() ||
      (location == address_ && !change_to_get) || response_->StatusCode() == scUseProxy) {
    return kRefused;
  }
  changed_to_get_ |= change_to_get;

  // Comes before LeaveOrigin, so that cookies from the old origin are put aside and not sent to
  // the new one. ForgetDigest does too, or a stale answer would be put aside and later restored.
  if (auto cookies = response_->Cookies(); !cookies.empty()) request_.cookies_ = std::move(cookies);
  ForgetDigest();
  std::string address = TScHttpParser::ResolveURL(url_, location);
  if (!url_.SameOrigin(TScHttpParser::ParseURL(address))) LeaveOrigin();
  GoTo(std::move(address));
  return kRetry;
}

void THttpRequestEngine::LeaveOrigin() {
  TScWebHeaderCollection& headers = request_.headers_;
  TOriginSecrets secrets{std::exchange(request_.credentials_, {}), headers,
                         std::exchange(request_.cookies_, {}), std::exchange(request_.host_, {})};
  // Only the first departure is kept, as that holds what belongs to RequestUri. On a way from A to
  // B to C the login for B is dropped, and even a redirect back to A goes without A's.
  if (!set_aside_) set_aside_ = std::move(secrets);
  for (int i = headers.Count() - 1; i >= 0; --i) {
    if (TScHttpParser::IsInList(Trim(headers.GetKey(i)), "Authorization,Cookie,Host")) {
      headers.Delete(i);
    }
  }
}

// Leaves the request fit to be sent to its RequestUri again, with nothing of another origin's.
void THttpRequestEngine::ComeBackToOrigin() {
  if (!set_aside_) return;
  request_.credentials_ = std::move(set_aside_->credentials);
  set_aside_->headers.AssignTo(request_.headers_);
  request_.cookies_ = std::move(set_aside_->cookies);
  request_.host_ = std::move(set_aside_->host);
  set_aside_.reset();
}

THttpRequestEngine::TOutcome THttpRequestEngine::Authenticate() {
  // Tried once per target and login: a 401 to a fresh answer suggests a wrong login, and answering
  // again could loop.
  if (!digest_tried_ && AnswerDigest()) return kRetry;

  // The handler cannot see where a redirect has led, so its login is meant for RequestUri's server.
  const TScUrl own = TScHttpParser::ParseURL(request_.request_uri_);
  // A move from "http:" to "https:" on the same host still counts as RequestUri's server, though
  // SameOrigin says no.
  const bool moved_to_tls = !own.IsSecure() && url_.IsSecure() && SameText(own.Host, url_.Host);
  if (!own.SameOrigin(url_) && !moved_to_tls) return kRefused;

  const TScNetworkCredential credentials = request_.credentials_;
  const std::string headers = request_.headers_.GetTextWithEquals();
  Fire(request_.OnAuthenticationNeeded);
  // Changed headers are sent as the handler left them. A handler that keeps changing something is
  // asked again at the next 401, and one that changes nothing ends the exchange.
  if (headers != request_.headers_.GetTextWithEquals()) return kRetry;
  if (credentials == request_.credentials_) return kRefused;
  ForgetDigest();
  if (request_.credentials_.AuthenticationType == watDigest) AnswerDigest();
  return kRetry;
}

bool THttpRequestEngine::AnswerDigest() {
  const auto answer = AnswerDigestChallenge(response_->WWWAuthenticate(), request_.credentials_,
                                            RequestMethodName(Method()), url_.Target());
  if (!answer) return false;
  request_.headers_.SetValueByKey(kAuthorization, *answer);
  // Marks the Authorization header as a Digest answer, which SetRequestUri looks for when it
  // removes the old URL's login.
  request_.credentials_.AuthenticationType = watDigest;
  digest_tried_ = true;
  return true;
}

// An answer holds for one target and one login.
void THttpRequestEngine::ForgetDigest() {
  if (std::exchange(digest_tried_, false)) request_.headers_.Remove(kAuthorization);
}

void THttpRequestEngine::RewindBody() {
  if (!std::exchange(request_.chunks_consumed_, false) || changed_to_get_) return;
  // Chunks from OnGetNextChunkData have no position to go back to, just like a stream that cannot
  // seek.
  if (!body_start_) throw HttpException::CreateWithStatus(Status(), kBodyNotRepeatable);
  request_.request_stream_->SetPosition(*body_start_);
}

TScRequestMethod THttpRequestEngine::Method() const {
  return changed_to_get_ ? rmGET : request_.method_;
}

int THttpRequestEngine::Status() const {
  if (socket_failure_) return kGatewayTimeout;
  return response_ ? response_->StatusNumber() : 0;
}

// A CONNECT carries the proxy's login, and a pooled connection already leads past the proxy.
bool THttpRequestEngine::UsesPool() const {
  return !request_.connection_group_name_.empty() && request_.keep_alive_ && Method() != rmCONNECT;
}

bool THttpRequestEngine::IsAllowed() const {
  return request_.allowed_status_codes_.contains(response_->StatusCode());
}

void THttpRequestEngine::RecordStatus(const std::string& fallback_description) {
  const bool described =
      response_ && response_->StatusNumber() != 0 && !response_->StatusDescription().empty();
  request_.status_ = Status();
  request_.status_description_ = described ? response_->StatusDescription() : fallback_description;
}

HttpException THttpRequestEngine::StatusFailure() const {
  const std::string& reason = response_->StatusDescription();
  return HttpException::CreateWithResponse(
      Status(), reason.empty() ? Format(kStatusWithoutReason, Status()) : reason, error_body_);
}

void THttpRequestEngine::CheckCanceled() const {
  if (token_) token_->ThrowIfCancellationRequested();
  const std::lock_guard lock(request_.mutex_);
  if (request_.aborted_) throw OperationCanceledException(kRequestCanceled);
}

void THttpRequestEngine::Pause(int seconds) {
  std::unique_lock lock(request_.mutex_);
  // The predicate holds the wait through spurious wake-ups, and ends it at once if the request was
  // cancelled before it began.
  request_.interrupted_.wait_for(lock, std::chrono::seconds(seconds), [this] {
    return request_.aborted_ || (token_ && token_->IsCancellationRequested());
  });
}

void THttpRequestEngine::Fire(const TScHttpWebRequest::TNotifyEvent& event) {
  if (event) event(request_);
}

}  // namespace xelvantis
