#pragma once

#include <set>
#include <string>
#include <string_view>
#include <utility>

#include "runtime/errors/exception.h"

namespace xelvantis {

// Some codes have two names; a response reports the earlier one.
enum TScHttpStatusCode {
  scAccepted,
  scAlreadyReported,
  scBadGateway,
  scBadRequest,
  scConflict,
  scContinue,
  scCreated,
  scEarlyHints,
  scExpectationFailed,
  scFailedDependency,
  scForbidden,
  scFound,
  scGatewayTimeout,
  scGone,
  scHttpVersionNotSupported,
  scIMUsed,
  scInsufficientStorage,
  scInternalServerError,
  scLengthRequired,
  scLocked,
  scLoopDetected,
  scMethodNotAllowed,
  scMisdirectedRequest,
  scMovedPermanently,
  scMultipleChoices,
  scMultiStatus,
  scNetworkAuthenticationRequired,
  scNoContent,
  scNonAuthoritativeInformation,
  scNotAcceptable,
  scNotExtended,
  scNotFound,
  scNotImplemented,
  scNotModified,
  scOK,
  scPartialContent,
  scPaymentRequired,
  scPermanentRedirect,
  scPreconditionFailed,
  scPreconditionRequired,
  scProcessing,
  scProxyAuthenticationRequired,
  scRedirect,
  scRedirectKeepVerb,
  scRedirectMethod,
  scRequestedRangeNotSatisfiable,
  scRequestEntityTooLarge,
  scRequestHeaderFieldsTooLarge,
  scRequestTimeout,
  scRequestUriTooLong,
  scResetContent,
  scSeeOther,
  scServiceUnavailable,
  scSwitchingProtocols,
  scTemporaryRedirect,
  scTooManyRequests,
  scUnauthorized,
  scUnavailableForLegalReasons,
  scUnprocessableEntity,
  scUnsupportedMediaType,
  scUnused,
  scUpgradeRequired,
  scUseProxy,
  scVariantAlsoNegotiates,
  scUnknown,
};

using TScHttpStatusCodes = std::set<TScHttpStatusCode>;

TScHttpStatusCode StatusCodeFromNumber(int number);
// 0 for scUnknown.
int StatusCodeToNumber(TScHttpStatusCode status);

// A request that cannot be sent, a reply that cannot be read, or a status that means failure.
class HttpException : public Exception {
 public:
  explicit HttpException(std::string_view message) : Exception(message) {}

  static HttpException CreateWithStatus(int code, std::string_view message) {
    return CreateWithResponse(code, message, {});
  }
  static HttpException CreateWithStatusCode(TScHttpStatusCode status, std::string_view message) {
    return CreateWithStatus(StatusCodeToNumber(status), message);
  }
  static HttpException CreateWithResponse(int code, std::string_view message,
                                          std::string server_message);

  TScHttpStatusCode GetHttpStatusCode() const { return StatusCodeFromNumber(StatusCode); }

  int StatusCode = 0;         // 0 when there is none.
  std::string ServerMessage;  // The body of the error response.
};

}  // namespace xelvantis
