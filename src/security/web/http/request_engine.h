#pragma once

#include <cstdint>
#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "security/web/http/request.h"

namespace xelvantis {

// One call of TScHttpWebRequest::GetResponse: its attempts, each on a connection of its own, and
// what it makes of their statuses.
class THttpRequestEngine {
 public:
  THttpRequestEngine(TScHttpWebRequest& request, TScCancellationToken* token);
  THttpRequestEngine(const THttpRequestEngine&) = delete;
  THttpRequestEngine& operator=(const THttpRequestEngine&) = delete;
  ~THttpRequestEngine();

  std::unique_ptr<TScHttpWebResponse> Run();

 private:
  enum TOutcome { kAccepted, kRetry, kRefused };

  // What a request holds that is meant for its own origin only.
  struct TOriginSecrets {
    TScNetworkCredential credentials;
    TScWebHeaderCollection headers;
    std::vector<std::string> cookies;
    std::string host;
  };

  static void Interrupt(void* request);

  TOutcome RunAttempts();
  void Attempt();
  void GoTo(std::string address);
  TScSecureConnectionParameters ConnectionParameters() const;
  std::shared_ptr<TScSecureConnection> AcquireConnection();
  bool OpenTunnel(TScSecureConnection& connection);
  void Exchange(TScSecureConnection& connection);

  TOutcome Evaluate();
  TOutcome Reconnect(int status);
  TOutcome Redirect();
  void LeaveOrigin();
  void ComeBackToOrigin();
  TOutcome Authenticate();
  bool AnswerDigest();
  void ForgetDigest();
  void RewindBody();

  TScRequestMethod Method() const;
  int Status() const;
  bool UsesPool() const;
  bool IsAllowed() const;
  void RecordStatus(const std::string& fallback_description);
  HttpException StatusFailure() const;

  void CheckCanceled() const;
  void Pause(int seconds);
  void Fire(const TScHttpWebRequest::TNotifyEvent& event);

  TScHttpWebRequest& request_;
  TScCancellationToken* const token_;
  std::unique_ptr<TScHttpWebResponse> response_;

  std::optional<std::string> started_from_;  // The RequestUri that led to the present address.
  std::string address_;
  TScUrl url_;
  bool changed_to_get_ = false;
  std::optional<TOriginSecrets> set_aside_;
  std::optional<int64_t> body_start_;

  int reconnections_ = 0;
  int redirections_ = 0;
  bool digest_tried_ = false;
  std::exception_ptr socket_failure_;  // Of this attempt's pooled connection.
  std::string error_body_;
};

}  // namespace xelvantis
